// Do-nothing stand-ins for the window layer's node document and main frame:
// every operation answers false, zero or null, posting a message succeeds and
// the event timer starts. A test derives from one and overrides only what it
// records or answers differently.
#pragma once

#include <string>

#include "tz/core/TzMFrame.h"

class CTzNullNDoc : public CTzNDocLink {
public:
    void UpdateAllViews(CView*, TzLParam, CObject*) override {}
    void SetModifiedFlag(bool) override {}
    void SetPathName(const std::string&, bool) override {}
    bool SendAndReceive(CTzNetMsg*) override { return false; }
    void CloseROSocket() override {}
    bool RecvNetMsg(CTzNetMsg*) override { return false; }
    bool SendNetMsg(CTzNetMsg*) override { return false; }
    void CloseNodeView() override {}
    void AutoOpenTree() override {}
    bool RequestIPAddress(std::string&, const std::string&) override { return false; }
    void CheckModifyAllowed() override {}
    bool StartRSOClient(const std::string&) override { return false; }
    CTzSDoc* GetSDoc() override { return nullptr; }
    void BuildLogonRequest(CTzNetMsg*) override {}
};

class CTzNullMFrame : public CTzMFrame {
public:
    bool PostMessage(unsigned, TzWParam, TzLParam) override { return true; }
    CView* ActivateViewOfClass(CTzNDocLink*, const CRuntimeClass*) override { return nullptr; }
    CView* OpenViewOfClass(CDocTemplate*, CTzNDocLink*, const CRuntimeClass*) override { return nullptr; }
    const CRuntimeClass* GetNodeViewClass() override { return nullptr; }
    const CRuntimeClass* GetChildFrameClass() override { return nullptr; }
    const CRuntimeClass* GetNodeDocClass() override { return nullptr; }
    bool OpenRSOView(const std::string&, const std::string&, const std::string&, const std::string&) override {
        return false;
    }
    void TakePendingOpenName(std::string& text) override { text.clear(); }
    bool RunFunction(std::string&, std::string&) override { return false; }
    bool RunTextEditor(const std::string&, const std::string&) override { return false; }
    bool RunWebBrowser(const std::string&) override { return false; }
    bool OpenUrl(const std::string&) override { return false; }
    int OpenRefFieldEditor() override { return 0; }
    CTzNDocLink* FindFirstNodeDoc() override { return nullptr; }
    CTzNDocLink* GetActiveNodeDoc() override { return nullptr; }
    CTzSDoc* GetActiveSDoc() override { return nullptr; }
    CTzRAOSD* FindFirstRAOSD() override { return nullptr; }
    CTzRAOCD* FindFirstRAOCD() override { return nullptr; }
    int ShowRefView(TzWParam, TzLParam) override { return 0; }
    int OnFindReplace(TzWParam, TzLParam) override { return 0; }
    void BrowseNodes() override {}
    void CloseAllDocuments() override {}
    void CountDocTemplates(const CRuntimeClass*) override {}
    void InitialShowWindow(int) override {}
    int StartEventTimer(unsigned) override { return 1; }
    void KillEventTimer() override {}
    int OnTimerEvent(unsigned, unsigned) override { return 0; }
    void SwitchLogFiles() override {}
    int OnBeginRAOSessionMsg(TzWParam, TzLParam) override { return 0; }
    int StartNetworkTimer(unsigned) override { return 1; }
};
