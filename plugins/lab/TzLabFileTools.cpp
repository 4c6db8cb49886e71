// The lab view's tools over the whole file table and link table: the list
// of topic files that failed to open, the look-up of the current file name,
// the five table tools of each table, the link table's consistency test and
// the read-all-files reports (into the view or appended to "TzB.RPT").
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

#include "TzLabDisplayKit.h"
#include "TzLabFileList.h"
#include "TzLabScan.h"
#include "TzLabV.h"
#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/core/TzL.h"
#include "tz/core/TzUser.h"
#include "tz/gui/Desktop.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzEntries.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PathMap.h"
#include "tz/ui/nodeview/TzNDoc.h"

namespace {
constexpr uint32_t kPauseAtPageEnd = 0x8000000;  // user option "Pause at end of page"
constexpr const char* kRuleLine = "-------- ------------  ------- -----  ------ -----  -------- -----  ------ -----";

using tz::lab::Fmt;
using tz::lab::Log;

CTzUser* CurrentUser() { return TzGetApp() ? TzGetApp()->GetUser() : nullptr; }
CTzF* FileTable() { return TzGetApp() ? TzGetApp()->GetFileTable() : nullptr; }
CTzL* LinkTable() { return TzGetApp() ? TzGetApp()->GetLinkTable() : nullptr; }

// One table tool: its operation's result in a box after logging it.
struct TableToolText {
    const char* success;
    const char* failure;
    const char* caption;
};

void ReportTableTool(const TableToolText& text, bool ok, int successLevel, int failureLevel) {
    const char* line = ok ? text.success : text.failure;
    Log(line, ok ? successLevel : failureLevel);
    TzMessageBox(line, MB_OK, text.caption);
}

void RunTableTool(const TableToolText& text, const std::function<bool()>& operation) {
    CWaitCursor wait;
    ReportTableTool(text, operation(), 4, 2);
}

bool EmptyFileTable(CTzF* files, int level) {
    if (files && files->GetCount() > 0) return false;
    Log("VAS501 File List One is empty.", level);
    TzMessageBox("VAS501 File List One is empty.", MB_OK, "Display FL1");
    return true;
}

std::string LinkLine(const CTzLLE& e) {
    return Fmt("%5d %3d %c %4d %s", int(e.m_nLID), int(e.m_strName.size()), e.m_cFlag, int(e.m_nFID), e.m_strName.c_str());
}

std::string CountsLine(const std::string& name, const TzStatementCounts& c) {
    return Fmt("For file=%-13s #starts=%5zu, #files=%5zu, #title =%5zu, #bdate=%5zu", name.c_str(), c.starts, c.files,
               c.titles, c.bdates);
}
}  // namespace

void CTzLabV::UpdateLabViews() {
    if (m_pLabDoc) m_pLabDoc->UpdateAllViews(nullptr, 0, nullptr);
}

// ---- List Files Missing, Locate File Name ----

void CTzLabV::OnListFilesMissing() {
    CTzUser* user = CurrentUser();
    CTzF* files = FileTable();
    if (!user || EmptyFileTable(files, 26)) return;
    m_strPrintTitle = "Missing Files Report";
    tz::lab::ListFilesMissing(*this, *files, 4, (user->GetUserOpt() & kPauseAtPageEnd) != 0, [this] { UpdateLabViews(); });
    UpdateLabViews();
}

void CTzLabV::OnLocateFileName() { tz::lab::LocateFileName(FileTable(), m_strCurFile, m_nLastFileId); }

// ---- the table tools ----

void CTzLabV::OnClearFileList() {
    CTzF* files = FileTable();
    if (!files) return;
    static const TableToolText text{"VAP221 File Table Cleared.", "VAE221 Error Clearing File Table.", "Clear File List"};
    if (files->IsModified() &&
        TzMessageBox("VAS152 File Table has unsaved changes. Discard?", MB_OKCANCEL, text.caption) != IDOK)
        return;
    ReportTableTool(text, files->RemoveAll(), 3, 3);
}

void CTzLabV::OnExportFileTable() {
    if (CTzF* t = FileTable())
        RunTableTool({"VAP251 File Table Exported.", "VAE251 Error Exporting File Table.", "Export File List"},
                     [t] { return t->ExportFileTable(); });
}

void CTzLabV::OnImportFileTable() {
    if (CTzF* t = FileTable())
        RunTableTool({"VAP252 File Table Imported.", "VAE252 Error Importing File Table.", "Import File List"},
                     [t] { return t->ReadFileTable(); });
}

void CTzLabV::OnStoreFileList() {
    if (CTzF* t = FileTable())
        RunTableTool({"VAP222 File Table Stored.", "VAE222 Error Storing File Table.", "Store File List"},
                     [t] { return t->StoreFileList(); });
}

void CTzLabV::OnLoadFileList() {
    if (CTzF* t = FileTable())
        RunTableTool({"VAP223 File Table Loaded.", "VAE223 Error loading File Table.", "Load File List"},
                     [t] { return t->LoadFileList(); });
}

void CTzLabV::OnClearLinkList() {
    CTzL* links = LinkTable();
    if (!links) return;
    CWaitCursor wait;
    static const TableToolText text{"VAS152 Link Table Cleared.", "VAE152 Error Clearing Link Table.", "Clear Link List"};
    if (links->IsModified() &&
        TzMessageBox("VAS152 Link Table has unsaved changes. Discard?", MB_OKCANCEL, text.caption) != IDOK)
        return;
    ReportTableTool(text, links->RemoveAll(), 4, 2);
}

void CTzLabV::OnExportLinkTable() {
    if (CTzL* t = LinkTable())
        RunTableTool({"VAP253 Link Table Exported.", "VAE253 Error Exporting Link Table.", "Export Link List"},
                     [t] { return t->ExportLinkTable(); });
}

void CTzLabV::OnImportLinkTable() {
    if (CTzL* t = LinkTable())
        RunTableTool({"VAP254 Link Table Imported.", "VAE254 Error Importing Link Table.", "Import Link List"},
                     [t] { return t->ReadLinkTable(); });
}

void CTzLabV::OnStoreLinkList() {
    if (CTzL* t = LinkTable())
        RunTableTool({"VAS509 Link Table Stored.", "VAE130 Error Storing Link Table.", "Store Link List"},
                     [t] { return t->StoreLinkList(); });
}

void CTzLabV::OnLoadLinkList() {
    if (CTzL* t = LinkTable())
        RunTableTool({"VAS507 Link Table Loaded.", "VAE128 Error loading Link Table.", "Load Link List"},
                     [t] { return t->LoadLinkList(); });
}

// ---- Test Link List One ----

void CTzLabV::OnTestLinkList() {
    CTzL* links = LinkTable();
    CTzF* files = FileTable();
    if (!CurrentUser() || !links || !files) return;
    if (links->GetCount() == 0) {
        TzMessageBox("Directory List is empty.", MB_OK, "Test Link List");
        return;
    }
    const bool strict = !TestLabOption(LABOPT_EXTENSIONS);
    const char* const header = "LID   Len F FID  Contents";
    const char* const dashes = "----- --- - ---- ------------------------------------------";
    int scanned = 0;
    int errors = 0;
    {
        CWaitCursor wait;
        BeginReport();
        m_strPrintTitle = "Test Link List Report";
        WriteLine(header);
        WriteLine(dashes);
        const int fileCount = files->GetCount();
        for (int i = 0; i < links->GetCount(); ++i) {
            CTzL::Position pos{};
            const CTzLLE* e = links->GetLinkAt(i, pos);
            if (!e) break;
            ++scanned;
            bool listed = false;
            if (e->m_nFID == 0 || e->m_nFID > fileCount) {
                listed = true;
            } else if (const CTzFLE* f = files->FindById(e->m_nFID); !f) {
                WriteLine(Fmt("Invalid FLE for nFID '%d'.", int(e->m_nFID)));
                ++errors;
                continue;
            } else if (f->m_nDID == 0 || (strict && e->m_strName.find(";;") != std::string::npos)) {
                listed = true;
            }
            if (!listed) continue;
            ++errors;
            const std::string line = LinkLine(*e);
            WriteLine(line);
            Log(line, 15);
        }
        WriteLine(dashes);
        WriteLine(header);
        UpdateLabViews();
    }
    TzMessageBox(Fmt("VAS168 %d errors in %d LLE's scanned.", errors, scanned), MB_OK, "Test Link List is complete");
}

// ---- read-all-files reports ----

bool CTzLabV::OpenTopicFile(const std::string& name) {
    CTzApp* app = TzGetApp();
    CTzD* paths = app ? app->GetPathTable() : nullptr;
    const std::string* dir = paths ? paths->FindTopicDir(name) : nullptr;
    m_strCurFileDir = dir ? *dir : std::string();
    m_strCurFile = name;
    m_strTopicPath = tz::NativePath(m_strCurFileDir + name);
    std::FILE* f = std::fopen(m_strTopicPath.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

CTzLabV::FileReadTotals CTzLabV::ReadAllFiles(const std::function<void(const std::string&, const TzStatementCounts*)>& onFile) {
    FileReadTotals totals;
    CTzF* files = FileTable();
    totals.listed = static_cast<size_t>(files->GetCount());
    for (size_t i = 0; i < totals.listed; ++i) {
        const CTzFLE* e = files->GetFileAt(static_cast<int>(i));
        if (!e) break;
        const std::string name = e->m_strName;
        TzStatementCounts counts;
        if (!OpenTopicFile(name) || !TzCountStatements(m_strTopicPath, counts)) {
            ++totals.missing;
            onFile(name, nullptr);
            continue;
        }
        totals.sums += counts;
        onFile(name, &counts);
    }
    return totals;
}

void CTzLabV::RunFileReport(const char* title, bool detail, bool missingMode) {
    m_strPrintTitle = title;
    m_nFileReportMode = missingMode ? 1 : 0;
    CTzF* files = FileTable();
    if (EmptyFileTable(files, 12)) return;
    if (TzMessageBox("Starting to read all files: ENTER to Continue", MB_OKCANCEL, "File Report") != IDOK) return;
    FileReadTotals totals;
    {
        CWaitCursor wait;
        BeginReport();
        if (detail) WriteLine(kRuleLine);
        totals = ReadAllFiles([&](const std::string& name, const TzStatementCounts* counts) {
            if (!counts) {
                if (missingMode) WriteLine(Fmt("VAS503 Unable to open %s.", name.c_str()));
                return;
            }
            if (!detail) return;
            WriteLine(CountsLine(name, *counts));
            UpdateLabViews();  // the report grows while the files are read
        });
    }
    if (detail) WriteLine(kRuleLine);
    for (const std::string& line : SummaryLines(totals, "VAP528 ")) {
        WriteLine(line);
        Log(line, 4);
    }
    UpdateLabViews();
}

std::vector<std::string> CTzLabV::SummaryLines(const FileReadTotals& t, const std::string& prefix) {
    return {prefix + "File summary report",
            prefix + Fmt("Total files in list ..:%6zu", t.listed),
            prefix + Fmt("Number read ..........:%6zu", t.listed - t.missing),
            prefix + Fmt("#starts ..............:%6zu", t.sums.starts),
            prefix + Fmt("#files ...............:%6zu", t.sums.files),
            prefix + Fmt("#title ...............:%6zu", t.sums.titles),
            prefix + Fmt("#bdate ...............:%6zu", t.sums.bdates)};
}

void CTzLabV::OnFileSummaryReport() {
    Log("VAS127 Start CTzLabV File Summary Report.", 16);
    RunFileReport("Read All Files: File Summary Report", false, false);
    Log("VAS127 ------------------------------------", 16);
}

void CTzLabV::OnFileDetailReport() {
    Log("VAS135 Start CTzLabV FLE Detail Report.", 16);
    RunFileReport("Read All Files: FLE Detail Report", true, false);
    Log("VAS135 ------------------------------------", 16);
}

void CTzLabV::OnFileMissingReport() {
    Log("VAS136 Start CTzLabV File Missing Report.", 16);
    RunFileReport("Read All Files: Missing Files Report", false, true);
    Log("VAS136 ------------------------------------", 16);
}

void CTzLabV::OnFileReportToRpt() {
    CTzApp* app = TzGetApp();
    CTzF* files = FileTable();
    if (!app || EmptyFileTable(files, 12)) return;
    if (TzMessageBox("Starting to read all files: ENTER to Continue", MB_OKCANCEL, "File Report to RPT") != IDOK) return;
    const std::string path = tz::NativePath(app->GetTzBaseDir() + "TzB.RPT");
    std::FILE* rpt = std::fopen(path.c_str(), "ab");
    if (!rpt) {
        Log("VAE126 Unable to open TzB.RPT", 2);
        return;
    }
    {
        CWaitCursor wait;
        // Text lines end in CR LF, spelled out.
        auto put = [rpt](std::string text) {
            std::string out;
            for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
            std::fwrite(out.data(), 1, out.size(), rpt);
        };
        const std::string program = tz::lab::ProgramName();
        put("\n" + program + ": Start to read all files:");
        put("\n" + program + ": started " + tz::lab::TimeText());
        put(std::string("\n") + kRuleLine);
        const FileReadTotals totals = ReadAllFiles([&](const std::string& name, const TzStatementCounts* counts) {
            if (counts) put("\n" + CountsLine(name, *counts));
        });
        put(std::string("\n") + kRuleLine);
        put("\n" + program + ": ended   " + tz::lab::TimeText());
        put("\n" + program + ": File summary report\n");
        const std::vector<std::string> lines = SummaryLines(totals, "");
        for (size_t i = 1; i < lines.size(); ++i) put("\n" + lines[i]);
        std::fclose(rpt);
    }
    TzMessageBox("Report is complete.", MB_OK, "File Report to RPT");
}
