#include "TzWizCommon.h"

#include <strings.h>

#include "../admin/TzAdminIds.h"
#include "TzWizAdmin.h"
#include "TzWizDriver.h"
#include "TzWizPages.h"
#include "tz/core/TzBSelf.h"
#include "tz/core/TzMFrame.h"
#include "tz/core/TzUser.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzDBFile.h"
#include "tz/kb/TzMessages.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/Text.h"

namespace {
std::string Field(CTzDBFile& table, int n) {
    const std::string* field = table.GetField(n);
    return field ? *field : std::string();
}
}  // namespace


std::vector<TzWizRecord> TzWizActiveRecords(CTzDBFile* table, const char* kind) {
    std::vector<TzWizRecord> records;
    if (!table) return records;
    const int lines = table->CountLines();
    for (int n = 1; n <= lines; ++n) {
        table->GetLineText(n);
        if (Field(*table, 1) != "0" || (kind && !tz::EqualNoCase(Field(*table, 6), kind))) continue;
        records.push_back({n, Field(*table, 6), Field(*table, 7), Field(*table, 8), Field(*table, 9),
                           Field(*table, 10), Field(*table, 11)});
    }
    return records;
}

bool TzWizFindRecord(CTzDBFile* table, const char* kind, const std::string& id, TzWizRecord& out) {
    for (const TzWizRecord& r : TzWizActiveRecords(table, kind)) {
        if (!tz::EqualNoCase(r.f7, id)) continue;
        out = r;
        return true;
    }
    return false;
}

bool TzWizFindByName(CTzDBFile* table, const char* kind, const std::string& name, TzWizRecord& out) {
    for (const TzWizRecord& r : TzWizActiveRecords(table, kind)) {
        if (!tz::EqualNoCase(r.f8, name)) continue;
        out = r;
        return true;
    }
    return false;
}

void TzWizBeep(CTzApp* app) {
    if (app) app->LogMsg("LAS208 Beep.", 26);
}

void TzWizInform(CTzApp* app, const std::string& text) {
    if (app) app->LogMsg(text, 2);
    TzMessageBox(text, MB_OK | MB_ICONINFORMATION);
}

bool TzWizRefuseId(CTzApp* app, const std::string& what, const std::string& id) {
    TzWizInform(app, "LAS143 Invalid " + what + " ID '" + id + "': use 1 to 8 letters, digits or _.");
    return false;
}

bool TzWizCheckId(CTzApp* app, const std::string& what, const std::string& id) {
    return TzIsAdminId(id) || TzWizRefuseId(app, what, id);
}

bool TzWizCheckSystemRights(TzWizRun& run) {
    TzWizAdmin* admin = run.Admin();
    if (TzWizMayDefineSystem(TzWizUserRights(run.App(), admin && admin->HasUserTable()))) return true;
    TzWizInform(run.App(), "LAS144 Only the System Administrator may change these settings.");
    return false;
}

void TzWizMarkStructure(CTzApp* app) {
    if (!app) return;
    if (auto* self = dynamic_cast<CTzBSelf*>(app->GetComponent("TzBMgr"))) self->SetFlags(0, TZB_STRUCTURE_MODIFIED);
}

void TzWizPostBuildTables(CTzApp* app) {
    if (CTzMFrame* frame = app ? app->GetMainFrame() : nullptr) frame->PostMessage(WM_TZ_BUILD_TABLES, 0, 0);
}

std::string TzWizUserName(CTzApp* app) {
    CTzUser* user = app ? app->GetUser() : nullptr;
    return user ? user->GetUserName() : std::string();
}

std::string TzWizUserId(CTzApp* app) {
    CTzUser* user = app ? app->GetUser() : nullptr;
    return user ? user->GetUserID() : std::string();
}

bool TzWizIsSysAdmin(CTzApp* app) {
    CTzUser* user = app ? app->GetUser() : nullptr;
    return user && user->IsSystemAdmin() != 0;
}

bool TzWizIsMember(CTzApp* app) {
    CTzUser* user = app ? app->GetUser() : nullptr;
    return user && user->IsSystemMember();
}

std::string TzWizBaseId(CTzApp* app) { return app ? app->GetProfileString("TzBase", "TzBaseID", "KB1") : "KB1"; }
