// The input pane of a discussion window: a plain multi-line edit in which
// Enter sends the whole text as one discussion line and empties the pane.
// The pane owns the window's one-second timer, which reads what has arrived
// on the connection and, while automatic discussion is on, sends a
// generated line at each tick. It also sets the window's title to the
// group's ("<group> Group Discussion").
//
// Created by class name ("CTzCSendView"); user-interface thread only.
#pragma once

#include <random>
#include <string>

#include "tz/gui/View.h"
#include "tz/ui/discussion/TzChatDoc.h"
#include "tz/ui/editors/TzTypedText.h"

class CCmdUI;
class CTzApp;
class QPlainTextEdit;

// A generated discussion line: pattern 32107 + (r1 mod 36) of the string
// table with word 32143 + (r2 mod 6) in place of its "%s"; empty when either
// string is missing. r1 and r2 are non-negative.
std::string TzMakeChatLine(unsigned r1, unsigned r2);

// The window's title for a group: "<group> Group Discussion", or "Group
// Discussion" for no group.
std::string TzChatWindowTitle(const std::string& group);

class CTzCSendView : public CView, public TzTypedTextView {
    TZ_DECLARE_DYNCREATE(CTzCSendView)
    TZ_DECLARE_MESSAGE_MAP()

public:
    CTzCSendView();

    CTzChatDoc* GetChatDoc() const;
    QPlainTextEdit* GetEditCtrl() const;

    void OnInitialUpdate() override;
    // Stops the timer first.
    bool DestroyWindow() override;

    // Starts the one-second timer unless it runs; logs the outcome.
    void StartTimer();
    void StopTimer();
    bool IsTimerOn() const { return m_nTimerID != 0; }

    // Enter: the edit's whole text (line breaks as CR LF) goes to the
    // document's SendText and the edit is emptied. Without a connection the
    // text stays in the edit and the log says it was not sent.
    void OnSendMessage();
    // A place of typed text: a line typed and not sent asks "DHS133 Send the
    // line typed in the discussion?"; Yes sends it (or, without a
    // connection, logs it with its text), No lets it go with the window.
    bool SettleTypedText(unsigned buttons) override;
    bool HoldsTypedText() override;
    // One tick: reads what has arrived, then the automatic line.
    void OnTimer(unsigned id) override;
    std::string MakeRandomChatText();
    // Seeds the generator of the automatic lines.
    void SeedChatText(unsigned seed) { m_random.seed(seed); }

    // The moderator's command message (production version only): the
    // command chosen in the "Message" dialog goes to the server.
    void OnSendCmdMessage();
    void OnAutoChat();
    void OnUpdateAutoChat(CCmdUI* ui);
    void OnUpdateUserChat(CCmdUI* ui);

protected:
    QWidget* CreateViewWidget(QWidget* parent) override;

private:
    // The edit's text with CR LF line breaks.
    std::string TypedLine() const;
    CTzApp* m_pApp;
    unsigned m_nTimerID = 0;
    std::minstd_rand m_random;
};
