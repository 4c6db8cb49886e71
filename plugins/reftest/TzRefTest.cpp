// The reference manager of the test plug-in folder: one reference document,
// open until a test closes it, whose options live in the application's
// profile ("View"/"BrowseView" and "View"/"EditKWTree" as "TRUE" or
// "FALSE", "View"/"RefEdView" as a number).
#include <string>

#include "tz/core/TzRefDll.h"
#include "tz/kb/TzApp.h"
#include "tz/platform/PluginExport.h"

namespace {

bool Flag(const char* key) {
    CTzApp* app = TzGetApp();
    return app && app->GetProfileString("View", key, "FALSE") == "TRUE";
}

void SetFlag(const char* key, int on) {
    if (CTzApp* app = TzGetApp()) app->WriteProfileString("View", key, on ? "TRUE" : "FALSE");
}

class RefDoc : public CTzRefDoc {
public:
    int IsBrowseView() override { return Flag("BrowseView"); }
    void SetBrowseView(int browse) override { SetFlag("BrowseView", browse); }
    int IsEditKWTree() override { return Flag("EditKWTree"); }
    void SetEditKWTree(int edit) override { SetFlag("EditKWTree", edit); }
    void SetRefEdView(int view) override {
        if (CTzApp* app = TzGetApp()) app->WriteProfileInt("View", "RefEdView", view);
    }
};

class RefMgr : public CTzRefMgr {
public:
    CDocument* FindRefDoc() override { return nullptr; }
    int FindReplace(TzWParam, TzLParam) override { return 0; }
    int OpenEditView() override { return 0; }
    int ShowRefSummary(TzWParam, TzLParam) override { return 0; }
    int ShowRefView(TzWParam, TzLParam) override { return 0; }
    CTzRefDoc* FindRefDocOptions() override { return open ? &doc : nullptr; }

    RefDoc doc;
    bool open = true;
};

RefMgr g_manager;

}  // namespace

// arg: the address of a CTzRefMgr pointer, filled in.
TZ_PLUGIN_EXPORT int GetRefMgr(void* arg) {
    if (!arg) return -1;
    *static_cast<CTzRefMgr**>(arg) = &g_manager;
    return 1;
}

// arg: an int, non-zero opens the reference document, 0 closes it.
TZ_PLUGIN_EXPORT int SetRefDocOpen(void* arg) {
    g_manager.open = arg && *static_cast<int*>(arg) != 0;
    return 1;
}
