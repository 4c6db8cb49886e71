#include "TzLabNodeIndex.h"

#include <ctime>

#include "TzLabV.h"
#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/core/TzL.h"
#include "tz/core/TzPrgDlg.h"
#include "tz/gui/Desktop.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzEntries.h"
#include "tz/platform/File.h"
#include "tz/platform/MessageBox.h"
#include "TzLabDlgs.h"

namespace {
void Log(const std::string& text, int level) {
    if (CTzApp* app = TzGetApp()) app->LogMsg(text, level);
}

std::string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%m/%d/%Y", &local);
    return text;
}
}  // namespace

int CTzLabV::BuildNodeIndex(int dirId) {
    CTzApp* app = TzGetApp();
    CTzF* files = app ? app->GetFileTable() : nullptr;
    CTzL* links = app ? app->GetLinkTable() : nullptr;
    if (!files || !links) return 0;
    const TzNodeIndexSource source(*files, *links);
    return WriteNodeIndex(dirId, source);
}

int CTzLabV::WriteNodeIndex(int dirId, const TzNodeIndexSource& source) {
    std::vector<TzNodeIndexJob> jobs(1);
    if (!NodeIndexJob(dirId, jobs[0])) return 0;
    CWaitCursor wait;
    SaveNodeIndexes(jobs, source);
    return jobs[0].saved ? 1 : 0;
}

bool CTzLabV::NodeIndexJob(int dirId, TzNodeIndexJob& job) {
    CTzApp* app = TzGetApp();
    CTzD* paths = app ? app->GetPathTable() : nullptr;
    const std::string* dir = paths ? paths->GetDirAt(dirId) : nullptr;
    if (!dir || dir->empty()) return false;
    job.dirId = dirId;
    job.dir = *dir;
    job.subject = TzSubjectOfDir(*dir);
    return !job.subject.empty();
}

// Saves the files, then reports each in order: the progress text, and the
// log line or the box of a file that could not be written.
void CTzLabV::SaveNodeIndexes(std::vector<TzNodeIndexJob>& jobs, const TzNodeIndexSource& source) {
    CTzApp* app = TzGetApp();
    if (!app) return;
    const std::string copyright =
        app->GetProfileString("TzBase", "Copyright", "(c)Copyright TzB Owner, Owner City, State");
    const std::string copyDate = app->GetProfileString("TzBase", "CopyDate", "1997");
    TzSaveNodeIndexes(jobs, source, Today(), copyright, copyDate);
    auto* progress = dynamic_cast<CTzPrgDlg*>(app->GetComponent("TzPrgDlg"));
    for (const TzNodeIndexJob& job : jobs) {
        if (progress) progress->SetProgressText("Build Node Index for " + job.subject);
        if (job.saved) {
            Log("VAF167 " + job.subject + ".LDX replaced.", 3);
            continue;
        }
        const std::string message = "VAE167 Unable to open " + job.dir + job.subject + ".LDX";
        TzMessageBox(message, MB_OK, "Build LDX");
        Log(message, 4);
    }
}

void CTzLabV::OnBuildNodeIndex() {
    Log("VAS167 Start CTzLabV Build LDXn.", 4);
    CTzApp* app = TzGetApp();
    CTzD* paths = app ? app->GetPathTable() : nullptr;
    const int dirs = paths ? paths->GetDirCount() : 0;
    if (dirs <= 0) {
        TzMessageBox("Directory List is empty.", MB_OK, "Build LDX");
        return;
    }
    CWnd* parent = GetParent();
    CTzSubDlg dlg(parent ? parent->GetWidget() : nullptr);
    dlg.m_nValue = static_cast<uint32_t>(m_nNodeIndexSubject);
    dlg.m_nUpper = static_cast<uint32_t>(dirs);
    if (dlg.DoModal() != IDOK) return;
    m_nNodeIndexSubject = static_cast<int>(dlg.m_nValue);
    BuildNodeIndex(m_nNodeIndexSubject);
    ++m_nNodeIndexSubject;
    TzMessageBox("VAS167 LDX build is complete.", MB_OK, "Build LDX");
    Log("VAS167 ------------------------------------", 4);
}

void CTzLabV::OnBuildIndexFiles() {
    if (TzMessageBox("VAS233 This function will read all Files: proceed?.", MB_OKCANCEL, "Build Index Files") != IDOK)
        return;
    CTzApp* app = TzGetApp();
    CTzD* paths = app ? app->GetPathTable() : nullptr;
    CTzF* files = app ? app->GetFileTable() : nullptr;
    CTzL* links = app ? app->GetLinkTable() : nullptr;
    if (!paths) return;
    Log("VAS233 Start CTzLabV Build LDX Files.", 4);
    if (files && links) {
        // One pass over each table serves every directory.
        const TzNodeIndexSource source(*files, *links);
        std::vector<TzNodeIndexJob> jobs;
        for (int d = 1, n = paths->GetDirCount(); d <= n; ++d) {
            TzNodeIndexJob job;
            if (NodeIndexJob(d, job)) jobs.push_back(std::move(job));
        }
        CWaitCursor wait;
        SaveNodeIndexes(jobs, source);
    }
    OnBuildTzBIndex();
    Log("VAS233 ------------------------------------", 4);
}
