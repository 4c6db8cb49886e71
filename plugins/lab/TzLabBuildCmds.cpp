// The lab view's build and run commands: most call an export of another
// plug-in with a fresh parameter block; Build File List Two and Build
// Pointer List are the view's own.
#include <cstdio>
#include <string>
#include <vector>

#include "TzLabFileList.h"
#include "TzLabV.h"
#include "tz/core/TzBSelf.h"
#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/gui/Desktop.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzEntries.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzPList.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PathMap.h"

namespace {
constexpr uint32_t kInteractive = 0x1000000;
constexpr uint32_t kContentModified = 0x40000;

void Log(const std::string& text, int level) {
    if (CTzApp* app = TzGetApp()) app->LogMsg(text, level);
}
}  // namespace

void CTzLabV::CallPlugin(const char* plugin, const char* exportName, uint32_t type, const std::string& text) {
    CTzApp* app = TzGetApp();
    if (!app) return;
    CTzNetMsg msg;
    msg.m_nType = type;
    msg.m_strText = text;
    app->CallDll(plugin, exportName, &msg);
}

void CTzLabV::CallPluginNone(const char* plugin, const char* exportName) {
    if (CTzApp* app = TzGetApp()) app->CallDll(plugin, exportName, nullptr);
}

void CTzLabV::CallPluginWithView(const char* plugin, const char* exportName, uint32_t type) {
    CTzApp* app = TzGetApp();
    if (!app) return;
    CTzNetMsg msg;
    msg.m_nType = type;
    app->CallDll2(plugin, exportName, &msg, static_cast<CObject*>(this));
}

void CTzLabV::OnBuildStructure() { CallPluginNone("TzBDLL11", "BuildStructure"); }

void CTzLabV::OnAnalyzeStructure() { CallPluginNone("TzBDLL11", "AnalyzeStructure"); }

void CTzLabV::OnBuildTzBIndex() { CallPlugin("TzBDLL03", "BuildTzBIndex", kInteractive); }

void CTzLabV::OnBuildFileIndex() {
    Log("VAS146 Start CTzLabV Build IDX File.", 4);
    CTzSDoc* sdoc = GetSDoc();
    CallPlugin("TzBDLL03", "BuildSIndex", kInteractive, sdoc ? sdoc->GetSubject() : std::string());
    Log("VAS146 ------------------------------------", 4);
}

void CTzLabV::OnBuildStandardNodes() {
    CWaitCursor wait;
    CallPlugin("TzBDLL15", "ScanOneTopic", kInteractive);
}

void CTzLabV::OnBuildPointerList() {
    CWaitCursor wait;
    CTzApp* app = TzGetApp();
    if (auto* plist = app ? dynamic_cast<CTzPList*>(app->GetComponent("TzPList")) : nullptr) plist->BuildList(true);
}

void CTzLabV::OnBeginSleep() {
    CTzApp* app = TzGetApp();
    if (!app) return;
    if (auto* self = dynamic_cast<CTzBSelf*>(app->GetComponent("TzBMgr")); self && self->TestFlags(kContentModified)) {
        TzMessageBox("VAS266 TzB needs to be BackedUp prior to this function!.", MB_OK, "Request cannot run.");
        return;
    }
    CallPlugin("TzBDLL15", "RunSleepMode", 0x1001000);
}

void CTzLabV::OnStopSleep() { CallPlugin("TzBDLL15", "StopSleepMode", kInteractive); }

void CTzLabV::OnThinkAbout() { CallPluginWithView("TzBDLL08", "StartThinking", 0); }

void CTzLabV::OnStartThinking() {
    if (GetSDoc()) CallPluginWithView("TzBDLL08", "StartThinking", kInteractive);
}

void CTzLabV::OnRunSpecialModifications() { CallPlugin("TzBDLL11", "ScanAllTzBTopics", 4); }

// Offers the topic files of every folder of the path table to the file
// table, with the folder's place in the path table as directory id.
void CTzLabV::OnBuildFileListTwo() {
    Log("VAS145 Start CTzLabV Build File List Two.", 4);
    CTzApp* app = TzGetApp();
    CTzD* paths = app ? app->GetPathTable() : nullptr;
    CTzF* files = app ? app->GetFileTable() : nullptr;
    if (paths && files) tz::lab::OfferTopicFiles(*paths, *files, false);
    Log("VAS145 ------------------------------------", 4);
}
