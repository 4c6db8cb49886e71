// The plug-in's one reference manager (CTzRefMgr): how code outside the
// plug-in finds the open reference document and asks for its views, plus a
// flag word, a state word mirrored into the settings, a lock and one stored
// word written to "Obj.OB1" in the knowledge-base folder.
//
// The manager is whole from the start, with its lock made, also when the
// plug-in is loaded before the program has a main window.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "tz/core/TzRefDll.h"
#include "tz/platform/Object.h"

class CTzApp;

// The first open reference document of the application's templates, in
// order; null when none is open.
CDocument* TzFindRefDoc();
// The active MDI child's reference document; with a child of another
// document the first open one; null without a main window, an active child
// or a document in it.
CDocument* TzGetActiveRefDoc();

class CTzRefManager : public CObject, public CTzRefMgr {
    TZ_DECLARE_DYNCREATE(CTzRefManager)

public:
    CTzRefManager();
    explicit CTzRefManager(CTzApp* app);
    ~CTzRefManager() override;

    CDocument* FindRefDoc() override;
    CDocument* GetActiveRefDoc() override;
    int FindReplace(TzWParam wParam, TzLParam lParam) override;
    int OpenEditView() override;
    int ShowRefSummary(TzWParam wParam, TzLParam lParam) override;
    int ShowRefView(TzWParam wParam, TzLParam lParam) override;
    int GetStatusText(std::string& text) override;
    int SetFlags(uint32_t clear, uint32_t set) override;
    int TestFlags(uint32_t mask) override { return (m_nFlags & mask) != 0; }
    int TestState(uint32_t mask) override { return (m_nState & mask) != 0; }
    int SetState(uint32_t clear, uint32_t set, int unused) override;
    int TzUnLock() override;
    int TzLock() override;
    int SetModified(int modified) override { return m_bModified = modified; }
    int IsModified() override { return m_bModified; }
    int SaveModified() override;
    int Store() override;
    CTzRefDoc* FindRefDocOptions() override;

    // The archive form: the stored word alone, 4 bytes little-endian.
    void Serialize(CArchive& ar) override;
    int GetLockCount() const { return m_nLockCount; }

    // Results of TzLock, as the lock's wait gives them.
    static constexpr int kLockTaken = 0;
    static constexpr int kLockTimeout = 258;

private:
    uint32_t m_nStored = 0;
    CTzApp* m_pApp = nullptr;
    std::timed_mutex m_lock;
    int m_nLockCount = 0;
    int m_bModified = 0;
    std::string m_strMessage;
    uint32_t m_nFlags = 0;
    uint32_t m_nState = 0;
};
