// The network test driver's window: a text view (".xtx" topics, template
// 227) that plays the script "NScript.dbf" of the knowledge-base folder
// against the node servers of other systems. It opens client sessions
// through its node document, moves the topic document through their topic
// files and nodes, and shows and logs each step; the script itself is
// interpreted by TzNDrvScript, for which this view is the session.
//
// Timer 2 (two seconds) asks for one step at a tick, by posting
// ID_DRIVE_NEXT_EVENT to the view, when the client socket had nothing to
// read and the topic document does not wait for a reply of the server.
// Timer 3 is the script's single-shot pause. "Start Script" (33205) starts
// a run, Enter (32796) closes the session and starts again, Esc (32797)
// ends the run, closes the session and the window.
//
// Created by class name ("CTzNDrv"); user-interface thread only. It adds no
// virtual operation to the text view's.
#pragma once

#include <cstdint>
#include <string>

#include "tz/ui/nodeview/TzNDrvScript.h"
#include "tz/ui/textview/TzSView.h"

class CCmdUI;
class CTzNode;

// The step message the view posts to itself (wParam 1, lParam 2).
inline constexpr unsigned ID_DRIVE_NEXT_EVENT = 0x5BE;

class CTzNDrv : public CTzSView {
    TZ_DECLARE_DYNCREATE(CTzNDrv)
    TZ_DECLARE_MESSAGE_MAP()

public:
    static constexpr unsigned kStepTimerId = 2;
    static constexpr unsigned kStepTimerMs = 2000;
    static constexpr unsigned kPauseTimerId = 3;

    // Loads the script of the knowledge-base folder.
    CTzNDrv();
    // Reports the sessions and nodes processed.
    ~CTzNDrv() override;

    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, TzLParam hint, CObject* hintObject) override;
    void OnDraw(CDC* dc) override;
    bool DestroyWindow() override;

    // ---- commands and messages --------------------------------------------
    void OnStartScript();
    void OnNEXT();
    void OnEscape();
    // ID_DRIVE_NEXT_EVENT: one step; 1.
    intptr_t GetNextScriptEntry(TzWParam wParam, TzLParam lParam);
    void OnUpdateSave(CCmdUI* ui);
    void OnTimer(unsigned id) override;

    // ---- timer -------------------------------------------------------------
    void StartTimer();
    void StopTimer();
    bool IsTimerOn() const { return m_nTimerID != 0; }

    // ---- the network actions ---------------------------------------------
    void NextNode();
    void ChangeTopic();
    void OpenSession();
    void NodeNotAvailable() { m_script.NodeNotAvailable(); }
    // The topic document's current node on the screen, in the titles and the
    // status bar.
    void DisplayNode();
    // The located statement is a pointer: follow it; false when refused.
    bool FollowPointer(uint8_t& kind, int& result);
    void CheckPosition(const std::string& node);
    void UpdateStatusBar();

    TzNDrvScript& Script() { return m_script; }

private:
    class Session : public TzNDrvSession {
    public:
        explicit Session(CTzNDrv& view) : m_view(view) {}
        Readiness StepReadiness() override;
        void NextNode(TzNDrvScript&) override { m_view.NextNode(); }
        void ChangeTopic(TzNDrvScript&) override { m_view.ChangeTopic(); }
        void OpenSession(TzNDrvScript&) override { m_view.OpenSession(); }
        void SetBusy(bool on) override;
        bool HasNodeDocument() override;
        bool HasClientSocket() override;
        void StopClient() override;
        void Show(const std::string& line) override { m_view.ShowLine(line); }
        void UpdateViews() override;
        void StopTimer() override { m_view.StopTimer(); }
        void StartPause(int ms) override;

    private:
        CTzNDrv& m_view;
    };

    // Appends the line to the screen and repaints.
    void ShowLine(const std::string& line);
    void Repaint();
    void UpdateViews();
    // A traced operation's start and end (support switch 0x20).
    void TraceStart(const char* line, const char* name);
    void TraceEnd(const char* line, const char* name);
    // The script's node name into the view's, and the view's into the script.
    void SetNode(const std::string& node);

    Session m_session{*this};
    TzNDrvScript m_script{m_session};
    CTzNDoc* m_pDoc = nullptr;        // the view's document, from the initial update
    CTzNode* m_pCurNode = nullptr;    // the node last located
    unsigned m_nTimerID = 0;
};
