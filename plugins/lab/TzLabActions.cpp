// The lab view's action-list commands: Process Action List (the main list),
// Process Relocation List, Edit and Load Action List (the view's relocation
// list), and what the processing run needs of the view.
#include <QApplication>

#include "TzActionList.h"
#include "TzLabV.h"
#include "tz/core/TzBSelf.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzOptions.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/nodeview/TzNDoc.h"

namespace {

// The lab view that carries out an action list's view work.
class LabActionHost : public tz::topicops::TzActionLab {
public:
    explicit LabActionHost(CTzLabV& view) : m_view(view) {}

    bool AskOk(const std::string& text, const std::string& caption) override {
        return TzMessageBox(text, MB_OKCANCEL, caption) == IDOK;
    }
    void ModifyPointers(const std::string& oldName, const std::string& newName, uint32_t mask) override {
        m_view.ModifyPointers(oldName, newName, mask);
    }
    void DeleteUnusedPointers() override {
        constexpr uint32_t kApplyQuiet = LABOPT_APPLY | LABOPT_QUIET;
        m_view.SetLabOptions(kApplyQuiet, kApplyQuiet);
        m_view.DisplayTopicContents(false, false, nullptr);
        m_view.SetLabOptions(kApplyQuiet, 0);
    }
    void UpdateViews() override {
        if (CTzNDoc* doc = m_view.GetNodeDoc()) doc->UpdateAllViews(nullptr, 0, nullptr);
    }

private:
    CTzLabV& m_view;
};

// The lab view through the application's loader, with the lab switched on;
// the loader opens it on the active node document when none is open.
CTzLabV* GetLabView() {
    CTzApp* app = TzGetApp();
    if (!app || !app->IsOpt(TZOPT_LAB)) return nullptr;
    CTzLabV* view = nullptr;
    app->CallDll("TzBDLL14", "GetTzBLab", &view);
    return view;
}

void Process(CTzAList& list) {
    CTzLabV* view = GetLabView();
    if (!view) {
        tz::topicops::ProcessActionList(list, nullptr);
        return;
    }
    LabActionHost host(*view);
    tz::topicops::ProcessActionList(list, &host);
}

}  // namespace

CTzAList& CTzLabV::RelocationList() {
    if (!m_pRelocList) m_pRelocList = std::make_unique<CTzAList>(uint8_t{1});
    if (!m_pActionList) m_pActionList = m_pRelocList.get();
    return *m_pRelocList;
}

void CTzLabV::OnProcessActionList() {
    CTzApp* app = TzGetApp();
    if (auto* list = app ? dynamic_cast<CTzAList*>(app->GetComponent("TzAList")) : nullptr) Process(*list);
}

void CTzLabV::OnProcessRelocationList() {
    const char* const caption = "Process Action List 01";
    if (!m_pActionList) {
        QApplication::beep();
        TzMessageBox("VAS244 No Action List active.", MB_OK, caption);
        return;
    }
    CTzApp* app = TzGetApp();
    auto* state = app ? dynamic_cast<CTzBSelf*>(app->GetComponent("TzBMgr")) : nullptr;
    if (!state || state->TestFlags(TZB_CONTENT_MODIFIED)) {
        QApplication::beep();
        TzMessageBox("VAS244 TzB needs to be BackedUp prior to this function!.", MB_OK, caption);
        return;
    }
    app->LogMsg("VAS244 Start ProcessActionList01.", 3);
    Process(*m_pActionList);
}

void CTzLabV::OnEditActionList() {
    CTzAList& list = RelocationList();
    const bool saved = list.IsModified() && list.SaveModified();
    list.EditActionList();
    if (!saved) return;
    WriteLine("Action List Saved");
    UpdateLabViews();
}

void CTzLabV::OnLoadActionList() {
    if (!RelocationList().Reload()) return;
    WriteLine("Action List Loaded");
    UpdateLabViews();
}
