#include "TzIndexBuild.h"

#include <strings.h>

#include <algorithm>
#include <filesystem>

#include "tz/kb/TzDBFile.h"
#include "tz/kb/TzPath.h"
#include "tz/kb/TzTableSupport.h"
#include "tz/platform/File.h"
#include "tz/platform/PathMap.h"

using tztable::Format;

namespace {

constexpr const char* kSep = ";===========================";
constexpr const char* kU1 = "---- -------- -------- --------------------------------------";
constexpr const char* kU2 = "----- -------- -------------------------------------";
constexpr const char* kH1 = "SLvl Group    Subject  Description";
constexpr const char* kHG = "GID   Group    Description";
constexpr const char* kHS = "SID   Subject  Description";

bool SameNoCase(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

std::string Field(CTzDBFile& table, int n) {
    const std::string* field = table.GetField(n);
    return field ? *field : std::string();
}

std::string TrimRight(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// The characters [first, first + count) of a row; shorter rows give less.
std::string Columns(const std::string& row, size_t first, size_t count) {
    return first < row.size() ? row.substr(first, count) : std::string();
}

// Topic text, every line ended by CR LF.
class TopicText {
public:
    TopicText() { m_text.reserve(12000); }
    TopicText& operator<<(const std::string& line) {
        m_text += line;
        m_text += "\r\n";
        return *this;
    }
    std::string Take() { return std::move(m_text); }

private:
    std::string m_text;
};

std::string SubjectLine(const TzIndexSubject& s, const TzDescriptions& d) {
    return Format("%5d %-15s %s", int(s.sid), Format("%c%s;;sub%c", '~', s.name.c_str(), '~').c_str(),
                  d.Subject(s.name).c_str());
}

// The rows of the first node: one per subject of a listed group, in the
// order of share level, group and subject (each without regard to case,
// equal keys in the order of the lists).
std::vector<std::string> LevelRows(const TzIndexSource& source) {
    std::vector<std::string> rows;
    for (const std::string& group : source.groups)
        for (const TzIndexSubject& s : source.subjects)
            if (SameNoCase(s.group, group))
                rows.push_back(Format("%4d %-8s %-8s ", s.level, group.c_str(), s.name.c_str()));
    auto compare = [](const std::string& a, const std::string& b, size_t first, size_t count) {
        return strcasecmp(Columns(a, first, count).c_str(), Columns(b, first, count).c_str());
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const std::string& a, const std::string& b) {
        if (int c = compare(a, b, 0, 4)) return c < 0;
        if (int c = compare(a, b, 5, 8)) return c < 0;
        return compare(a, b, 14, 8) < 0;
    });
    return rows;
}

void WriteLevels(const TzIndexSource& source, TopicText& out) {
    const std::vector<std::string> rows = LevelRows(source);
    std::string lastLevel, lastGroup;
    bool first = true;
    for (const std::string& row : rows) {
        const std::string level = Columns(row, 0, 4);
        const std::string group = TrimRight(Columns(row, 5, 8));
        const std::string subject = TrimRight(Columns(row, 14, std::string::npos));
        const std::string description = source.descriptions.Subject(subject);
        if (first || level != lastLevel) out << kU1;
        if (first || group != lastGroup)
            out << Format("%s^%-14s~%-14s %s", level.c_str(), (group + ";;grp^").c_str(), (subject + ";;sub~").c_str(),
                          description.c_str());
        else
            out << Format("%s %-9s~%-14s %s", level.c_str(), group.c_str(), (subject + ";;sub~").c_str(),
                          description.c_str());
        lastLevel = level;
        lastGroup = group;
        first = false;
    }
    out << kU1 << kH1 << "";
    out << Format("%d of %d Subjects displayed at %s", int(rows.size()), source.subjectCount,
                  source.dateTime.c_str());
}

}  // namespace

void TzDescriptions::TakeGroups(CTzDBFile& table) {
    const int lines = table.CountLines();
    for (int n = 1; n <= lines; ++n) {
        table.GetLineText(n);
        if (Field(table, 1) != "0" || !SameNoCase(Field(table, 6), "Group")) continue;
        m_groups.emplace_back(Field(table, 7), Field(table, 8));
    }
}

void TzDescriptions::TakeSubjects(CTzDBFile& table) {
    const int lines = table.CountLines();
    for (int n = 1; n <= lines; ++n) {
        table.GetLineText(n);
        if (Field(table, 1) != "0" || !SameNoCase(Field(table, 6), "Subject")) continue;
        m_subjects.emplace_back(Field(table, 7), Field(table, 8));
    }
}

std::string TzDescriptions::Group(const std::string& name) const {
    for (const auto& [group, text] : m_groups)
        if (SameNoCase(group, name)) return text;
    return {};
}

std::string TzDescriptions::Subject(const std::string& name) const {
    for (const auto& [subject, text] : m_subjects)
        if (subject == name) return text;
    return {};
}

std::string TzComposeIndexTopic(const TzIndexSource& source, const std::function<void(const std::string&)>& status) {
    auto say = [&status](const char* text) {
        if (status) status(text);
    };
    const TzDescriptions& d = source.descriptions;
    TopicText out;
    out << ";start(" + source.base + ")" << ";title()TzB Index" << ";copyright: " + source.copyright
        << ";bdate:" + source.date << ";author:System" << " - List of^Groups^" << " - List of^Subjects^" << "" << kH1;
    WriteLevels(source, out);
    out << ";end(" + source.base + ")" << kSep;

    say("All Groups");
    out << ";start(Groups)" << ";title()TzB Groups" << ";bdate:" + source.date << kHG << kU2;
    int written = 0;
    for (const std::string& group : source.groups)
        out << Format("%5d %-15s %s", ++written, Format("%c%s;;grp%c", '~', group.c_str(), '~').c_str(),
                      d.Group(group).c_str());
    out << kU2 << kHG << "";
    out << Format("%d of %d Groups displayed at %s", written, source.groupCount, source.dateTime.c_str());
    out << ";end(Groups)" << kSep;

    say("All Subjects");
    out << ";start(Subjects)" << ";title()TzB Subjects" << ";bdate:" + source.date << kHS << kU2;
    for (const TzIndexSubject& s : source.subjects) out << SubjectLine(s, d);
    out << kU2 << kHS << "";
    out << Format("%d of %d Subjects displayed at %s", int(source.subjects.size()), source.subjectCount,
                  source.dateTime.c_str());
    out << ";end(Subjects)" << kSep;

    say("Add Nodes");
    for (const std::string& group : source.groups) {
        out << ";start(" + group + ";;grp)" << ";title()" + group << kHS << kU2;
        for (const TzIndexSubject& s : source.subjects)
            if (SameNoCase(s.group, group)) out << SubjectLine(s, d);
        out << kU2 << kHS << ";end(" + group + ";;grp)" << kSep;
    }

    say("Add Pointers");
    for (const TzIndexSubject& s : source.subjects)
        out << ";start(" + s.name + ";;sub)" << ";status:special" << ";file() " + s.name + ".idx Subject Index"
            << ";end(" + s.name + ";;sub)" << kSep;
    return out.Take();
}

std::string TzComposeSubjectIndex(const std::string& copyright, const std::string& date,
                                  const std::vector<TzIndexedTopic>& topics) {
    struct Entry {
        std::string key, pointer;
    };
    std::vector<Entry> entries;
    TopicText out;
    out << ";start(Subject Index)" << ";title() Topic index " << ";copyright: " + copyright << ";bdate:" + date
        << ";author:System";
    for (const TzIndexedTopic& topic : topics) {
        CTzPath path;
        path.SetFilePath(topic.name);
        const std::string title = path.GetTitle();
        const std::string& extension = path.GetExtension();
        const bool htx = SameNoCase(extension, "htx");
        const bool keyed = !extension.empty() && !htx;
        const std::string key = keyed ? title + ";;" + extension : title;
        const int width = keyed ? static_cast<int>(extension.size()) + 11 : 9;
        out << Format(" -^%-*s   %s", width, (key + "^").c_str(), topic.caption.c_str());
        entries.push_back({key, topic.name + (htx ? std::string() : " " + title)});
    }
    out << "" << std::string(14, ' ') + "^Notice^ This material is not to be copied." << "" << copyright + ", "
        << ";end(Subject Index)" << kSep;
    out << ";start(Notice)" << ";file() Notice.htx" << ";end(Notice)" << kSep;
    for (const Entry& e : entries) out << ";start(" + e.key + ")" << ";file() " + e.pointer << ";end(" + e.key + ")" << kSep;
    return out.Take();
}

std::string TzFindFileNoCase(const std::string& folder, const std::string& name) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(tz::NativePath(folder), error)) {
        const std::string held = entry.path().filename().string();
        if (SameNoCase(held, name)) return held;
    }
    return {};
}

bool TzWriteGeneratedTopic(const std::string& folder, const std::string& name, const std::string& text) {
    const std::string held = TzFindFileNoCase(folder, name);
    return tz::SaveFileAtomic(folder + (held.empty() ? name : held), text);
}
