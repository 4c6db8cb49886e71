#include "TzNoteBuild.h"

#include <cstdlib>
#include <memory>

#include "TzIndexBuild.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzDate.h"
#include "tz/kb/TzMessages.h"
#include "tz/kb/TzNode.h"
#include "tz/kb/TzSDoc.h"
#include "tz/kb/TzTableSupport.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PlainName.h"

using tztable::Format;

namespace {

constexpr const char* kSep = ";===========================";
constexpr const char* kWeek = "   --------";
constexpr const char* kRule = "-------- ----- -- -- -------------------------------------------------------";
constexpr const char* kCaption = "Build Note File";
constexpr const char* kNotesDir = "NotesDir.htx";
constexpr const char* kNotesDirNode = "NOTESDIR";
constexpr const char* kDefaultCopyright = "(c)Copyright yyyy TzB Owner, Owner City, State";
constexpr int kMonday = 1;
constexpr int kFriday = 5;

void Line(std::string& text, const std::string& line) {
    text += line;
    text += "\r\n";
}

// The two lines the note directory node gains: links to the year's months.
std::string DirectoryLines(const std::string& yy) {
    std::string lines;
    for (int half = 0; half < 2; ++half) {
        std::string line(14, ' ');
        for (int m = 1 + half * 6; m <= 6 + half * 6; ++m) line += Format("^%.2d/%s^ ", m, yy.c_str());
        Line(lines, line);
    }
    return lines;
}

// Appends the directory lines to the "NOTESDIR" node and saves the topic.
void ExtendDirectory(CTzSDoc& doc, const std::string& yy) {
    const std::string node = kNotesDirNode;
    if (!doc.FindNode(&node) || !doc.GetCNode()) return;
    std::string text;
    if (!doc.GetCNode()->GetNodeText(node, text)) return;
    if (doc.ReplaceNode(node, text + DirectoryLines(yy))) doc.SaveFile(false);
}

}  // namespace

std::string TzComposeNoteTopic(const std::string& yy, int month, int year, const std::string& copyright) {
    std::string letter;
    CTzDate::MonthLetter(month, letter);
    return TzComposeNoteTopic("Notes" + yy + letter, yy, month, year, copyright, {});
}

std::string TzComposeNoteTopic(const std::string& self, const std::string& yy, int month, int year,
                               const std::string& copyright, const std::function<void(std::string&)>& dayBody) {
    const std::string mmyy = Format("%.2d/%s", month, yy.c_str());
    const std::string name = CTzDate::GetMonthName(month);
    const int days = CTzDate::DaysInMonth(year, month);
    std::string t;
    t.reserve(12000);
    Line(t, ";start(" + self + ")");
    Line(t, ";copyright: " + copyright);
    Line(t, Format(" -^%.2d/%s^", month, yy.c_str()));
    Line(t, ";end(" + self + ")");
    Line(t, kSep);
    Line(t, ";start(" + mmyy + ")");
    Line(t, " -^" + name + "^");
    Line(t, kWeek);
    int weekday = CTzDate::FirstWeekday(year, month);
    bool endedOnFriday = false;
    for (int d = 1; d <= days; ++d) {
        Line(t, Format(" -^%.2d/%.2d/%s^", month, d, yy.c_str()) + (weekday == kMonday ? "Monday" : ""));
        endedOnFriday = weekday == kFriday;
        if (endedOnFriday) Line(t, kWeek);
        weekday = (weekday + 1) % 7;
    }
    if (!endedOnFriday) Line(t, kWeek);
    Line(t, ";end(" + mmyy + ")");
    Line(t, kSep);
    Line(t, ";start(" + name + ")");
    Line(t, kSep);
    for (int d = 1; d <= days; ++d) {
        const std::string day = Format("%.2d/%.2d/%s", month, d, yy.c_str());
        Line(t, ";start(" + day + ")");
        Line(t, ";cursor(0)");
        if (dayBody) {
            dayBody(t);
        } else {
            Line(t, kRule);
            Line(t, kRule);
        }
        Line(t, ";end(" + day + ")");
        Line(t, kSep);
    }
    Line(t, ";end(" + name + ")");
    Line(t, kSep);
    return t;
}

int TzBuildNoteFiles(CTzApp& app, const std::string& fileName) {
    if (fileName.size() < 7) return -7;  // no year characters
    const std::string yy = fileName.substr(5, 2);
    // The year characters become part of file names: "/", "\", ":" and the
    // like never reach the disk.
    if (!tz::IsPlainName("Notes" + yy + "A.htx")) return -7;
    const long n = std::strtol(yy.c_str(), nullptr, 10);
    if (n < 0 || n > 99) return -7;
    const int year = 2000 + static_cast<int>(n);

    auto doc = std::make_unique<CTzSDoc>();
    doc->SetMode8(false);
    if (!doc->ChangeFile(kNotesDir, "") || !doc->LockThisFile()) return -7;
    const std::string folder = doc->GetDirectory();
    const std::string copyright = app.GetProfileString("TzBase", "Copyright", kDefaultCopyright);
    int created = 0;
    for (int m = 1; m <= 12; ++m) {
        std::string letter;
        CTzDate::MonthLetter(m, letter);
        const std::string name = Format("Notes%s%s.htx", yy.c_str(), letter.c_str());
        if (!TzFindFileNoCase(folder, name).empty()) continue;  // the user's already
        if (!TzWriteGeneratedTopic(folder, name, TzComposeNoteTopic(yy, m, year, copyright))) {
            const std::string failed = Format("LJS107 Unable to open %s", (folder + name).c_str());
            TzMessageBox(failed, MB_OK, kCaption);
            TzLog(failed, 4);
            continue;
        }
        ++created;
        TzLog(Format("LJS107 Note File %s created", name.c_str()), 3);
        doc->AddPointer(Format("%.2d/%s", m, yy.c_str()), name, "", 1);
    }
    // The directory lists a year only when a month of it was made now.
    if (created > 0) ExtendDirectory(*doc, yy);
    if (doc->IsFileLocked()) doc->UnLockThisFile();
    const std::string done = Format("LJS107 Note Files for %d created", year);
    TzLog(done, 4);
    TzMessageBox(done, MB_OK, kCaption);
    return 7;
}
