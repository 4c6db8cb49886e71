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

// Only the options are kept; the record operations answer "nothing there".
class RefDoc : public CTzRefDoc {
public:
    char* InitNewRecord(uint32_t) override { return nullptr; }
    int ReadExtraHeader(TzFile&) override { return 0; }
    int WriteExtraHeader(TzFile&, int) override { return 0; }
    int WriteHeader(TzFile&, int) override { return 0; }
    int ReadHeader(TzFile&) override { return 0; }
    int64_t ReadRecord(uint32_t, char*) override { return 0; }
    int WriteRecord(CView*, uint32_t, const char*) override { return 0; }
    void UpdateRecordViews(CView*, uint32_t, int) override {}
    uint32_t CreateNewRecord() override { return 0; }
    int SeekRecord(uint32_t) override { return 0; }
    RefRecord* GoToRef(int) override { return nullptr; }
    void StepRef(int) override {}
    void SelectRef(int) override {}
    int GetCurRefNo() override { return 0; }
    int GetFirstRefNo() override { return 0; }
    int GetLastRefNo() override { return 0; }
    int IsKWTreeModified() override { return 0; }
    int ReplaceRef(int) override { return 0; }
    int BuildIndexes(int) override { return 0; }
    int IsSummaryOn() override { return 0; }
    int GetRefEdView() override {
        CTzApp* app = TzGetApp();
        return app ? app->GetProfileInt("View", "RefEdView", 1) : 1;
    }
    uint32_t GetExportField1() override { return 0; }
    uint32_t GetExportField2() override { return 0; }
    int FindReplace(TzWParam, TzLParam) override { return 0; }
    void SetSummary(int) override {}
    void SetKWTreeModified() override {}
    int SaveKeywordTree() override { return 0; }
    CView* GetRefListView() override { return nullptr; }
    int PromptActiveList(int) override { return 0; }
    int SetActiveList(int, const std::string&) override { return 0; }
    void AppendRef() override {}
    void GetSubStringStrict(const std::string&, int) override {}
    void GetSubString(const std::string&, int) override {}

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
