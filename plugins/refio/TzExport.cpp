// The reference export of the open reference document.
#include "TzExport.h"

#include <QFile>
#include <QFileDialog>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TzBibWriter.h"
#include "tz/core/TzUser.h"
#include "tz/gui/Desktop.h"
#include "tz/gui/Frame.h"
#include "tz/kb/TzApp.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PathMap.h"
#include "tz/platform/Text.h"

TZ_IMPLEMENT_DYNCREATE(CTzExport, CObject)

namespace {

constexpr const char* kProgram = "WinTzB";
constexpr const char* kSeparator = ";===========================";

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file's name without folder and extension.
std::string TitleOf(const std::string& path) {
    std::string name = FileNameOf(path);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

struct ListLine {
    int mask;  // 1 or 2
    uint32_t bit;
    const char* label;
    int field;  // index into the texts; -1 number, -2 deleted, -3 selected
};
// The text list's lines in the order written; labels are ten wide.
constexpr ListLine kListLines[] = {
    {1, 0x4, "Ref ID  = ", -1},         {1, 0x8, "Status  = ", -2},        {1, 0x10, "Marks   = ", -3},
    {1, 0x20, "Type    = ", 0},         {1, 0x40, "Ref Key = ", 1},        {1, 0x80, "Title   = ", 2},
    {1, 0x100, "Author  = ", 3},        {1, 0x200, "Year    = ", 4},       {1, 0x400, "Month   = ", 5},
    {1, 0x800, "Lang    = ", 6},        {1, 0x1000, "Keyword = ", 7},      {1, 0x1, "Abstrct = ", 8},
    {1, 0x2, "Notes   = ", 9},          {1, 0x20000, "Ref To  = ", 10},    {1, 0x40000, "Ref By  = ", 11},
    {1, 0x80000, "Address = ", 12},     {1, 0x100000, "Pub     = ", 13},   {1, 0x200000, "Editor  = ", 14},
    {1, 0x400000, "Journal = ", 15},    {1, 0x2000, "Book    = ", 16},     {1, 0x10000, "Report  = ", 17},
    {1, 0x800000, "Pages   = ", 18},    {1, 0x1000000, "Volume  = ", 19},  {1, 0x2000000, "Series  = ", 20},
    {1, 0x4000000, "Number  = ", 21},   {1, 0x8000000, "Edition = ", 22},  {1, 0x10000000, "Chapter = ", 23},
    {1, 0x40000000, "Org     = ", 24},  {1, 0x4000, "Inst    = ", 25},     {1, 0x8000, "School  = ", 26},
    {1, 0x20000000, "Loc     = ", 27},  {1, 0x80000000, "CallNo  = ", 28}, {2, 0x1, "Email   = ", 29},
    {2, 0x2, "URL     = ", 30},
};

struct TopicLine {
    const char* label;
    int field;  // as above
};
constexpr TopicLine kTopicLines[] = {
    {"Reference type ...: ", 0},  {"Reference id .....: ", -1}, {"Reference key ....: ", 1},
    {"Item deleted .....: ", -2}, {"Item selected ....: ", -3}, {"title ............: ", 2},
    {"author(s) ........: ", 3},  {"year .............: ", 4},  {"language .........: ", 6},
    {"month ............: ", 5},  {"keywords .........: ", 7},  {"abstract .........: ", 8},
    {"notes ............: ", 9},  {"refers to ........: ", 10}, {"referenced by ....: ", 11},
    {"address ..........: ", 12}, {"publisher ........: ", 13}, {"editor ...........: ", 14},
    {"journal/conference: ", 15}, {"book title .......: ", 16}, {"report type ......: ", 17},
    {"pages ............: ", 18}, {"volume ...........: ", 19}, {"series ...........: ", 20},
    {"number ...........: ", 21}, {"edition ..........: ", 22}, {"chapter ..........: ", 23},
    {"organization .....: ", 24}, {"institution ......: ", 25}, {"school ...........: ", 26},
    {"location .........: ", 27}, {"library call # ...: ", 28}, {"email ............: ", 29},
    {"url ..............: ", 30},
};

// The label of a topic line without its dots and colon.
std::string PlainLabel(const char* label) {
    std::string text = label;
    const size_t end = text.find_first_of(" :");
    return text.substr(0, text.find(" .") != std::string::npos ? text.find(" .") : end);
}

// Writes the bytes to a new file in the folder of `path` and renames it over
// `path`; false when any step failed (the temporary file is then removed).
bool WriteReplacing(const std::string& path, const std::string& bytes, bool& opened) {
    std::string tmpl = path + ".XXXXXX";
    const int fd = mkstemp(tmpl.data());
    opened = fd >= 0;
    if (fd < 0) return false;
    fchmod(fd, 0644);
    bool ok = true;
    for (size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += size_t(n);
    }
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    ok = ok && std::rename(tmpl.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(tmpl.c_str());
    return ok;
}

}  // namespace

CTzExport::CTzExport() : m_pApp(TzGetApp()), m_wrapper('\\') {}

void CTzExport::ReadOptions() {
    auto on = [&](const char* key, const char* def) { return m_pApp->GetProfileString("Export", key, def) == "TRUE"; };
    m_bOnlySelected = on("OnlySelected", "FALSE");
    m_bExportDeleted = on("ExportDeleted", "TRUE");
    m_bExportAbstract = on("ExportAbstract", "TRUE");
    m_bExportNotes = on("ExportNotes", "TRUE");
}

int CTzExport::ExportReferences(CTzRefDoc* doc) {
    m_pDoc = doc;
    if (!doc || !m_pApp) return 0;
    if (m_pApp->GetProfileString("Export", "ShowOnExport", "TRUE") == "TRUE" && m_pApp->CallAdminDll("RefExport") != 1)
        return 0;
    const std::string path = ChooseFile(m_pApp->GetProfileInt("Export", "ExportType", 2));
    if (path.empty()) return 0;
    if (std::filesystem::exists(path) &&
        TzMessageBox("DBS125 OK to replace file " + path + "?", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return 0;
    return ExportFile(doc, path);
}

std::string CTzExport::ChooseFile(int type) {
    const char* ext = type == 1 ? "txt" : type == 3 ? "htx" : "bib";
    const std::string title = TitleOf(m_pDoc->GetRefPathName());
    const QString initial =
        QFile::decodeName(tz::NativePath(m_pApp->GetTzBaseDir() + title + "." + ext).c_str());
    CMDIFrameWnd* main = AfxGetMainWnd();
    const QStringList filters = {"Text files (*.txt)", "Bibtex files (*.bib)", "Knowledge Base (*.htx)",
                                 "HTML (*.htm)", "All files (*)"};
    QFileDialog dlg(main ? main->GetWidget() : nullptr, "Reference Export File Name", initial, filters.join(";;"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setOption(QFileDialog::DontConfirmOverwrite);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setDefaultSuffix(ext);
    if (type >= 1 && type <= 5) dlg.selectNameFilter(filters[type - 1]);
    dlg.selectFile(initial);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    return QFile::encodeName(dlg.selectedFiles().front()).toStdString();
}

int CTzExport::ExportFile(CTzRefDoc* doc, const std::string& path) {
    m_pDoc = doc;
    if (!m_pDoc || !m_pApp) return 0;
    const std::string fileName = FileNameOf(path);
    std::ostringstream out;
    int count = 0;
    bool opened = false, written = false;
    m_notes.clear();
    {
        CWaitCursor wait;
        ReadOptions();
        switch (m_pApp->GetProfileInt("Export", "ExportType", 2)) {
            case 1: count = WriteTextList(out); break;
            case 2: count = WriteBibTeX(out); break;
            case 3: count = WriteTopicFile(out, TitleOf(path)); break;
            case 4: count = WriteHtml(out, TitleOf(path)); break;
            default: break;
        }
        written = WriteReplacing(path, out.str(), opened);
    }
    if (!opened) {
        Show("DBS125 Unable to open " + fileName + ".", MB_ICONINFORMATION, 2);
        return 0;
    }
    if (!written) {
        Show("DBS125 Unable to write " + fileName + "; the file was left as it was.", MB_ICONEXCLAMATION, 2);
        return 0;
    }
    std::string text = "DBS125 " + std::to_string(count) + " selected references exported to " + fileName + ".";
    for (const std::string& line : m_notes) text += "\n" + line;
    Show(text, MB_ICONINFORMATION, 3);
    return 1;
}

RefRecord* CTzExport::Take(int refNo, Layout layout) {
    m_pCurRef = m_pDoc->GoToRef(refNo);
    RefRecord* ref = m_pCurRef;
    if (!ref) return nullptr;
    if (ref->deleted == 1 && (layout != Layout::BibTeX || !m_bExportDeleted)) return nullptr;
    if (m_bOnlySelected && ref->selected != 1) return nullptr;
    if (layout == Layout::BibTeX && ref->texts[0].empty()) return nullptr;
    return ref;
}

int CTzExport::WriteTextList(std::ostream& out) {
    m_nFieldMask1 = uint32_t(m_pApp->GetProfileInt("Export", "ExportField1", 0));
    m_nFieldMask2 = uint32_t(m_pApp->GetProfileInt("Export", "ExportField2", 0));
    const bool userFields = m_pApp->GetProfileString("Export", "UserFields", "FALSE") == "TRUE";
    if (userFields && m_nFieldMask1 == 0 && m_nFieldMask2 == 0) return 0;
    m_wrapper.SetText(std::string(userFields ? 10 : 4, ' '));
    std::string when;
    m_pApp->GetDateTimeText(when);
    out << "Selected references exported from " << kProgram << " " << when << "\r\n\r\n";
    int count = 0;
    for (int n = m_pDoc->GetFirstRefNo(); n <= m_pDoc->GetLastRefNo(); ++n) {
        const RefRecord* ref = Take(n, Layout::List);
        if (!ref) continue;
        ++count;
        m_strWork.clear();
        if (userFields) {
            for (const ListLine& line : kListLines) {
                if (!((line.mask == 1 ? m_nFieldMask1 : m_nFieldMask2) & line.bit)) continue;
                std::string value;
                if (line.field == -1) value = std::to_string(ref->refNo);
                else if (line.field == -2) value = ref->deleted ? "Ref Deleted" : "Ref NOT Deleted";
                else if (line.field == -3) value = ref->selected ? "Ref Selected" : "Ref NOT Selected";
                else if (ref->texts[size_t(line.field)].empty()) continue;
                else value = ref->texts[size_t(line.field)];
                m_wrapper.WrapLine(m_strWork, line.label + value);
            }
        } else {
            char number[16];
            std::snprintf(number, sizeof number, "%3d ", count);
            const std::string& publisher = ref->texts[13];
            m_wrapper.WrapLine(m_strWork, number + ref->texts[3]);
            m_wrapper.WrapLine(m_strWork, "    " + ref->texts[2]);
            m_wrapper.WrapLine(m_strWork,
                               "    " + (publisher.empty() ? "" : publisher + " ") + "(" + ref->texts[4] + ")");
        }
        m_strWork += "\r\n";
        out << m_strWork;
    }
    return count;
}

int CTzExport::WriteBibTeX(std::ostream& out) {
    std::string when;
    m_pApp->GetDateTimeText(when);
    out << "% Selected references exported from " << kProgram << " " << when << "\r\n\r\n";
    const tzbib::ExportOptions options{m_bExportAbstract, m_bExportNotes};
    int count = 0;
    for (int n = m_pDoc->GetFirstRefNo(); n <= m_pDoc->GetLastRefNo(); ++n) {
        const RefRecord* ref = Take(n, Layout::BibTeX);
        if (!ref) continue;
        const std::string& key = ref->texts[tzbib::kKeyText];
        const std::string written = tzbib::CitationKey(ref->texts);
        if (written != key)
            m_notes.push_back("Ref " + std::to_string(n) + ": the key \"" + key + "\" is written as " + written +
                              ", and whole in a key field.");
        out << tzbib::FormatEntry(ref->texts, options);
        ++count;
    }
    return count;
}

int CTzExport::WriteTopicFile(std::ostream& out, const std::string& topicName) {
    const std::string date = m_pApp->GetDateText();
    std::string when;
    m_pApp->GetDateTimeText(when);
    std::string author;
    if (CTzUser* user = m_pApp->GetUser()) author = user->GetUserName();
    out << ";start(" << topicName << ")\r\n;title() References from " << kProgram << "\r\n;cdate:" << date
        << "\r\n;bdate:" << date << "\r\n;author:" << author << "\r\nSelected references exported from " << kProgram
        << " " << when << "\r\n;end(" << topicName << ")\r\n"
        << kSeparator << "\r\n";
    m_usedNames = {tz::Lowered(topicName)};
    m_wrapper.SetText(std::string(18, ' ') + ": ");
    int count = 0;
    for (int n = m_pDoc->GetFirstRefNo(); n <= m_pDoc->GetLastRefNo(); ++n) {
        if (!Take(n, Layout::Topic)) continue;
        FormatTopicRecord(m_strWork);
        out << m_strWork;
        ++count;
    }
    return count;
}

std::string CTzExport::NodeName(const RefRecord& ref, std::set<std::string>& used) {
    const std::string& key = ref.texts[1];
    bool usable = !key.empty();
    for (char c : key)
        if (c == ')' || c == ';' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) usable = false;
    std::string name = usable && !used.count(tz::Lowered(key)) ? key : "Ref" + std::to_string(ref.refNo);
    used.insert(tz::Lowered(name));
    return name;
}

int CTzExport::FormatTopicRecord(std::string& text) {
    const RefRecord& ref = *m_pCurRef;
    const std::string name = NodeName(ref, m_usedNames);
    const std::string date = m_pApp->GetDateText();
    text = ";start(" + name + ")\r\n;cdate:" + date + "\r\n;bdate:" + date + "\r\n";
    for (const TopicLine& line : kTopicLines) {
        std::string value;
        if (line.field == -1) value = std::to_string(ref.refNo);
        else if (line.field == -2) value = ref.deleted == 1 ? "True" : "False";
        else if (line.field == -3) value = ref.selected == 1 ? "True" : "False";
        else value = ref.texts[size_t(line.field)];
        m_wrapper.WrapLine(text, line.label + value);
    }
    text += ";end(" + name + ")\r\n" + kSeparator + "\r\n";
    return 1;
}

std::string CTzExport::HtmlEscape(const std::string& text) { return tz::MarkupEscaped(text); }

namespace {

// An escaped value with its line breaks as <br>; an http or https address
// as a link when `link` is set.
std::string HtmlValue(const std::string& value, bool link) {
    const std::string lower = tz::Lowered(value.substr(0, 8));
    const bool address = link && (lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0) &&
                         value.find_first_of(" \t\r\n") == std::string::npos;
    std::string text;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\r' || value[i] == '\n') {
            if (value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n') ++i;
            text += "<br>";
            continue;
        }
        text += CTzExport::HtmlEscape(std::string(1, value[i]));
    }
    if (!address) return text;
    // The address with the characters a URI may not hold percent-encoded.
    std::string href;
    for (unsigned char c : value) {
        if (c <= ' ' || c >= 0x7F || std::strchr("\"<>\\^`{|}", c)) {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", c);
            href += code;
        } else {
            href += char(c);
        }
    }
    return "<a href=\"" + CTzExport::HtmlEscape(href) + "\">" + text + "</a>";
}

}  // namespace

int CTzExport::WriteHtml(std::ostream& out, const std::string& title) {
    std::string when;
    m_pApp->GetDateTimeText(when);
    const std::string heading = "Selected references exported from " + std::string(kProgram) + " " + when;
    out << "<!DOCTYPE html>\r\n<html lang=\"en\">\r\n<head>\r\n<meta charset=\"utf-8\">\r\n<title>"
        << HtmlEscape(title.empty() ? std::string("References") : title) << "</title>\r\n</head>\r\n<body>\r\n<h1>"
        << HtmlEscape(heading) << "</h1>\r\n";
    int count = 0;
    for (int n = m_pDoc->GetFirstRefNo(); n <= m_pDoc->GetLastRefNo(); ++n) {
        const RefRecord* ref = Take(n, Layout::List);
        if (!ref) continue;
        ++count;
        m_strWork = "<section id=\"ref" + std::to_string(ref->refNo) + "\">\r\n<h2>" + std::to_string(count) + ". " +
                    HtmlValue(ref->texts[2].empty() ? ref->texts[1] : ref->texts[2], false) +
                    "</h2>\r\n<dl>\r\n<dt>id</dt><dd>" + std::to_string(ref->refNo) + "</dd>\r\n";
        for (const TopicLine& line : kTopicLines) {
            if (line.field < 0 || ref->texts[size_t(line.field)].empty()) continue;
            m_strWork += "<dt>" + HtmlEscape(PlainLabel(line.label)) + "</dt><dd>" +
                         HtmlValue(ref->texts[size_t(line.field)], line.field == 30) + "</dd>\r\n";
        }
        m_strWork += "</dl>\r\n</section>\r\n";
        out << m_strWork;
    }
    out << "</body>\r\n</html>\r\n";
    return count;
}

void CTzExport::Show(const std::string& text, unsigned style, int level) {
    m_strMessage = text;
    if (level >= 0) m_pApp->LogMsg(text, level);
    TzMessageBox(text, style);
}
