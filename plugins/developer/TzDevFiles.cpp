// The developer view's topic-file analysis: File List, File Dump, Count
// Bytes, Find String, Count Good Starts, and the read-all-files census on
// the screen or appended to "TzB.RPT". Files are read as whole lines through
// the lab's scan engine: no line is cut at 80 characters and the counters
// never wrap.
#include <QFile>
#include <QFileDialog>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "TzDev.h"
#include "TzLabDisplayKit.h"
#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/gui/Wnd.h"
#include "tz/gui/Desktop.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzEntries.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PathMap.h"
#include "tz/ui/dialogs/TzFNameDlg.h"
#include "tz/ui/dialogs/TzFindDlg.h"
#include "tz/platform/Text.h"

using tz::lab::Fmt;

namespace {
constexpr const char* kScreenRule = "-------- ------------  ------- -----  ------ -----  -" "------ -----  ------ -----";
constexpr const char* kRptRule =
    "-------- ------------  ------- -----  ------ -----  -" "------ -----  ------ -----  ------ -----";
constexpr const char* kDumpRule = "------ ----------- ---------- -------" "--- -----------  ----------------------";
constexpr int kDumpRowsPerPage = 20;
constexpr size_t kDumpRowBytes = 20;

std::string_view WithoutCr(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

bool BeginsWithEnd(std::string_view line) {
    return line.size() >= 5 && tz::Lowered(line.substr(0, 5)) == ";end(";
}

// The census line of one file, with or without the ends column.
std::string CensusLine(const std::string& name, const CTzDev::FileCensus& c, bool withEnds) {
    std::string line = Fmt("For file=%-13s #starts=%5zu, #files=%5zu, #title =%5zu, #bdate=%5zu", name.c_str(),
                           c.starts, c.files, c.titles, c.bdates);
    if (withEnds) line += Fmt(", #end  =%5zu", c.endMatches);
    return line;
}

// The character File Dump shows for a byte: line feed, carriage return, tab
// and character 26 have stand-ins.
char DumpChar(unsigned char c) {
    switch (c) {
    case '\n': return 25;
    case '\r': return 17;
    case '\t': return 20;
    case 26: return 24;
    default: return static_cast<char>(c);
    }
}
}  // namespace

// ---- the topic file ----

bool CTzDev::OpenTopicFile(const std::string& name) {
    CTzApp* app = TzGetApp();
    CTzD* paths = app ? app->GetPathTable() : nullptr;
    const std::string* dir = paths ? paths->FindTopicDir(name) : nullptr;
    m_strFileDir = dir ? *dir : std::string();
    m_strFileName = name;
    std::FILE* f = std::fopen(tz::NativePath(TopicPath()).c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

bool CTzDev::CountFile(const std::string& path, FileCensus& census) {
    FileCensus c;
    TzStatementCounts counts;
    const bool opened = TzForEachLine(path, [&](std::string_view line) {
        ++c.records;
        TzCountLine(line, counts);
        if (BeginsWithEnd(line)) ++c.ends;
        if (tz::Lowered(line).find(";end(") != std::string::npos)
            ++c.endMatches;
    });
    if (!opened) return false;
    c.starts = counts.starts;
    c.files = counts.files;
    c.titles = counts.titles;
    c.bdates = counts.bdates;
    census = c;
    return true;
}

// ---- single-file tools ----

void CTzDev::OnFileList() {
    if (!OpenTopicFile(m_strFileName)) {
        TzMessageBox(Fmt("Error opening file %s.", m_strFileName.c_str()), MB_OK, "List File");
        return;
    }
    BeginReport();
    m_strPrintTitle = Fmt("List File = %s.", m_strFileName.c_str());
    TzForEachLine(tz::NativePath(TopicPath()), [this](std::string_view line) { WriteLine(std::string(WithoutCr(line))); });
    Log(Fmt("VAP535 TzNV: GetCount = %d", m_screen.DisplayLines()), 6);
    FinishReport();
}

std::string CTzDev::FileDumpRow(long offset, const std::string& bytes) {
    std::string row = Fmt("%6ld :", offset);
    for (size_t group = 0; group < 4; ++group) {
        if (group) row += ' ';
        for (size_t i = group * 5; i < group * 5 + 5; ++i)
            row += i < bytes.size() ? Fmt("%.2X", unsigned(static_cast<unsigned char>(bytes[i]))) : std::string("  ");
    }
    row += ":  :";
    for (size_t i = 0; i < bytes.size() && i < kDumpRowBytes; ++i) row += DumpChar(static_cast<unsigned char>(bytes[i]));
    return row + ":";
}

// The file's folder is looked up as for the other single-file tools, so
// that a name just given by Change File Name is found.
void CTzDev::OnFileDump() {
    std::FILE* f = OpenTopicFile(m_strFileName) ? std::fopen(tz::NativePath(TopicPath()).c_str(), "rb") : nullptr;
    if (!f) {
        TzMessageBox(Fmt("Error opening file %s.", m_strFileName.c_str()), MB_OK, "Dump File");
        return;
    }
    BeginReport();
    m_strPrintTitle = Fmt("Dump File = %s.", m_strFileName.c_str());
    long offset = 0;
    bool more = true;
    for (int page = 1; more; ++page) {
        if (page > 1) BeginReport();
        WriteLine(Fmt("File = %-12s                                     page = %-4d", m_strFileName.c_str(), page));
        WriteLine(kDumpRule);
        for (int row = 0; row < kDumpRowsPerPage; ++row) {
            char buffer[kDumpRowBytes];
            const size_t got = std::fread(buffer, 1, kDumpRowBytes, f);
            if (got == 0) {
                more = false;
                break;
            }
            WriteLine(FileDumpRow(offset, std::string(buffer, got)));
            offset += static_cast<long>(got);
            if (got < kDumpRowBytes) {
                more = false;
                break;
            }
        }
        if (more) {
            const int c = std::fgetc(f);
            if (c == EOF) more = false;
            else std::ungetc(c, f);
        }
        WriteLine(kDumpRule);
        FinishReport();
        if (TzMessageBox("ENTER to Continue", MB_OKCANCEL, "Dump File") != IDOK) break;
    }
    std::fclose(f);
}

void CTzDev::OnCountBytes() {
    if (!OpenTopicFile(m_strFileName)) {
        TzMessageBox(Fmt("Error opening file %s.", m_strFileName.c_str()), MB_OK, "Count Bytes");
        return;
    }
    // Read as text: a CR before a line feed is not counted.
    size_t count = 0;
    TzForEachLine(tz::NativePath(TopicPath()), [&](std::string_view line) { count += WithoutCr(line).size() + 1; });
    if (std::FILE* f = std::fopen(tz::NativePath(TopicPath()).c_str(), "rb")) {
        // The last line counts its line feed only when it has one.
        if (std::fseek(f, -1, SEEK_END) == 0 && std::fgetc(f) != '\n' && count) --count;
        std::fclose(f);
    }
    TzMessageBox(Fmt("File %s contains %zu characters.", m_strFileName.c_str(), count), MB_OK, "Count Bytes");
    Log(Fmt("VAP527 File %s contains %zu characters.", m_strFileName.c_str(), count), 26);
}

void CTzDev::OnFindString() {
    if (!OpenTopicFile(m_strFileName)) return;
    CTzFindDlg dlg(nullptr);
    dlg.m_strFind = ";start(";
    if (dlg.DoModal() != IDOK) return;
    const std::string key = tz::Lowered(dlg.m_strFind.substr(0, 63));
    BeginReport();
    m_strPrintTitle = "Find String In File";
    WriteLine("Line Source");
    WriteLine("---- ----------------------------------------");
    int number = 0;
    TzForEachLine(tz::NativePath(TopicPath()), [&](std::string_view raw) {
        ++number;
        const std::string_view line = WithoutCr(raw);
        if (key.empty() || tz::Lowered(line).find(key) == std::string::npos) return;
        WriteLine(Fmt("%4d %s", number, std::string(line.substr(0, 40)).c_str()));
    });
    WriteLine("---- ----------------------------------------");
    FinishReport();
}

void CTzDev::OnCountGoodStarts() {
    if (!OpenTopicFile(m_strFileName)) return;
    FileCensus c;
    if (!CountFile(tz::NativePath(TopicPath()), c)) return;
    const std::string counts = Fmt("VAS130 TzDev File[%s] has Starts/Ends %zu %zu for %zu records.",
                                   m_strFileName.c_str(), c.starts, c.ends, c.records);
    if (c.starts != c.ends) Log(counts, 10);
    const std::string text =
        Fmt("VAP529 For file = %s, Good Starts = %zu", m_strFileName.c_str(), c.starts) + Fmt(", Good Ends = %zu", c.endMatches);
    Log(text, 12);
    TzMessageBox(text, MB_OK, "Count TzF Starts");
}

// ---- read-all-files census ----

namespace {
CTzF* FileTableOrSay() {
    CTzApp* app = TzGetApp();
    CTzF* files = app ? app->GetFileTable() : nullptr;
    if (files && files->GetCount() > 0) return files;
    if (app) app->LogMsg("VAS501 File List One is empty.", 12);
    TzMessageBox("VAS501 File List One is empty.", MB_OK, "Display FL1");
    return nullptr;
}
}  // namespace

CTzDev::CensusTotals CTzDev::ReadAllFiles(CTzF& files,
                                          const std::function<void(const CTzFLE&, const FileCensus*)>& each) {
    CensusTotals totals;
    for (int i = 0; i < files.GetCount(); ++i) {
        const CTzFLE* e = files.GetFileAt(i);
        if (!e) continue;
        ++totals.listed;
        FileCensus c;
        if (!OpenTopicFile(e->m_strName) || !CountFile(tz::NativePath(TopicPath()), c)) {
            ++totals.unopened;
            each(*e, nullptr);
            continue;
        }
        each(*e, &c);
        totals.sums.starts += c.starts;
        totals.sums.files += c.files;
        totals.sums.titles += c.titles;
        totals.sums.bdates += c.bdates;
        totals.sums.endMatches += c.endMatches;
    }
    return totals;
}

void CTzDev::RunScreenCensus() {
    CTzF* files = FileTableOrSay();
    if (!files) return;
    if (TzMessageBox("Starting to read all files: ENTER to Continue", MB_OKCANCEL, "File Report") != IDOK) return;
    CensusTotals totals;
    {
        CWaitCursor wait;
        BeginReport();
        if (m_bDetail) WriteLine(kScreenRule);
        totals = ReadAllFiles(*files, [this](const CTzFLE& e, const FileCensus* c) {
            if (!c) {
                if (m_bMissing) WriteLine(Fmt("VAS503 Unable to open %s.", e.m_strName.c_str()));
            } else if (m_bDetail) {
                WriteLine(CensusLine(e.m_strName, *c, false));
                FinishReport();
            }
        });
    }
    const size_t listed = totals.listed, unopened = totals.unopened;
    const FileCensus& sums = totals.sums;
    if (m_bDetail) WriteLine(kScreenRule);
    const std::string lines[] = {"VAP528 File summary report",
                                 Fmt("VAP528 Total files in list ..:%6zu", listed),
                                 Fmt("VAP528 Number read ..........:%6zu", listed - unopened),
                                 Fmt("VAP528 #starts ..............:%6zu", sums.starts),
                                 Fmt("VAP528 #files ...............:%6zu", sums.files),
                                 Fmt("VAP528 #title ...............:%6zu", sums.titles),
                                 Fmt("VAP528 #bdate ...............:%6zu", sums.bdates)};
    for (const std::string& line : lines) {
        WriteLine(line);
        Log(line, 4);
    }
    FinishReport();
}

void CTzDev::RunCensusReport(const char* code, const char* name, const char* title, bool detail, bool missing) {
    Log(std::string(code) + " Start CTzDev " + name + ".", 16);
    m_bDetail = detail;
    m_bMissing = missing;
    m_strPrintTitle = title;
    RunScreenCensus();
    Log(std::string(code) + " ------------------------------------", 16);
}

void CTzDev::OnFileSummaryReport() {
    RunCensusReport("VAS127", "File Summary Report", "Read All Files: File Summary Report", false, false);
}

void CTzDev::OnFileDetailReport() {
    RunCensusReport("VAS135", "FLE Detail Report", "Read All Files: FLE Detail Report", true, false);
}

void CTzDev::OnFileMissingReport() {
    RunCensusReport("VAS136", "File Missing Report", "Read All Files: Missing Files Report", false, true);
}

// Appends one report to "TzB.RPT" in the knowledge-base folder; its lines
// end in CR LF, as the lab's reports to that file do.
void CTzDev::OnFileReportToRpt() {
    CTzApp* app = TzGetApp();
    CTzF* files = app ? FileTableOrSay() : nullptr;
    if (!files) return;
    if (TzMessageBox("Starting to read all files: ENTER to Continue", MB_OKCANCEL, "File Report to RPT") != IDOK) return;
    std::FILE* rpt = std::fopen(tz::NativePath(app->GetTzBaseDir() + "TzB.RPT").c_str(), "ab");
    if (!rpt) {
        Log("VAE126 Unable to open TzB.RPT", 2);
        return;
    }
    {
        CWaitCursor wait;
        auto put = [rpt](const std::string& text) {
            std::string out;
            for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
            std::fwrite(out.data(), 1, out.size(), rpt);
        };
        const std::string program = tz::lab::ProgramName();
        put("\n" + program + ": Start to read all files:");
        m_strNow = tz::lab::TimeText();
        put("\n" + program + ": started " + m_strNow);
        put(std::string("\n") + kRptRule);
        const CensusTotals totals = ReadAllFiles(*files, [&](const CTzFLE& e, const FileCensus* c) {
            if (c) put("\n" + CensusLine(e.m_strName, *c, true));
        });
        const size_t listed = totals.listed, unopened = totals.unopened;
        const FileCensus& sums = totals.sums;
        put(std::string("\n") + kRptRule);
        m_strNow = tz::lab::TimeText();
        put("\n" + program + ": ended   " + m_strNow);
        put("\n" + program + ": File summary report\n");
        put(Fmt("\nTotal files in list ..:%6zu", listed));
        put(Fmt("\nNumber read ..........:%6zu", listed - unopened));
        put(Fmt("\n#starts ..............:%6zu", sums.starts));
        put(Fmt("\n#files ...............:%6zu", sums.files));
        put(Fmt("\n#title ...............:%6zu", sums.titles));
        put(Fmt("\n#bdate ...............:%6zu", sums.bdates));
        put(Fmt("\n#end .................:%6zu", sums.endMatches));
        std::fclose(rpt);
    }
    TzMessageBox("Report is complete.", MB_OK, "File Report to RPT");
}

// Change File Name: the name the file tools work on; no file changes name.
void CTzDev::OnChangeFileName() {
    CTzFNameDlg dlg(GetParent() ? GetParent()->GetWidget() : nullptr);
    dlg.m_strFileName = m_strFileName;
    if (dlg.DoModal() == IDOK) m_strFileName = dlg.m_strFileName;
    CTzApp* app = TzGetApp();
    CTzD* paths = app ? app->GetPathTable() : nullptr;
    const std::string* dir = paths ? paths->FindTopicDir(m_strFileName) : nullptr;
    TzMessageBox("New Path Name = " + (dir ? *dir : std::string()) + m_strFileName, MB_OK, "Change Tz File Name");
}

// ---- source lister ----

std::vector<std::string> CTzDev::SourceListing(const std::string& path) {
    static const std::string kSep = "   ---------------------------- --------------------  ---------------------";
    std::vector<std::string> out;
    TzForEachLine(path, [&](std::string_view raw) {
        const std::string line(WithoutCr(raw));
        if (line.rfind("// TzSep", 0) == 0) {
            out.push_back(kSep);
        } else if (line.rfind("// TzRem:", 0) == 0) {
            out.push_back(kSep);
            out.push_back(line);
            out.push_back(kSep);
        } else if (line.find("Change date:") != std::string::npos) {
            const size_t build = line.find("Build date:");
            if (build == std::string::npos) return;
            std::string head = line.substr(0, build);
            head.erase(head.find_last_not_of(" \t") + 1);
            if (head.size() < 32) head.resize(32, ' ');
            out.push_back(head + line.substr(build));
        }
    });
    return out;
}

void CTzDev::OnListClassFunctions() {
    CTzApp* app = TzGetApp();
    const std::string folder = app ? tz::NativePath(app->GetTzBaseDir()) : std::string();
    QFileDialog dlg(GetParent() ? GetParent()->GetWidget() : nullptr, "MFC File Name", QString::fromStdString(folder),
                    "Source files (*.cpp);;Header files (*.h);;All files    (*.*)");
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setDefaultSuffix("cpp");
    dlg.selectFile("tzview.cpp");
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
    const std::string path = QFile::encodeName(dlg.selectedFiles().front()).toStdString();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        TzMessageBox(Fmt("VAS232 Unable to open %s.", path.c_str()), MB_OK | MB_ICONINFORMATION);
        return;
    }
    std::fclose(f);
    std::string now;
    if (app) app->GetDateTimeText(now);
    BeginReport();
    WriteLine(Fmt("   %s Functions as of %s", std::filesystem::path(path).stem().string().c_str(), now.c_str()));
    for (const std::string& line : SourceListing(path)) WriteLine(line);
    m_strNodeName = "*";
    FinishReport();
}
