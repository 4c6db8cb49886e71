// The transcript pane of a discussion window: a read-only rich-edit view on
// a light grey ground to which the document appends every received line.
// A line that arrives while the user is not typing in the window's input
// view marks the main window's title with "[M]" (once, until the user goes to
// a discussion's input view), and either beeps or, while
// the user is away, answers once per absence with the away line. The
// moderator's clear notice empties the transcript, shows itself and re-arms
// the away answer.
//
// Created by class name ("CTzChatView"); user-interface thread only.
#pragma once

#include <string>

#include "tz/gui/RichEditView.h"
#include "tz/ui/discussion/TzChatDoc.h"

class CCmdUI;
class CTzApp;

// The beginning of the line by which the discussion server announces that
// the moderator cleared the discussion (a typed line begins with a handle).
inline constexpr const char* kTzChatClearNotice = "Discussion messages cleared by Moderator ";
// The away answer.
inline constexpr const char* kTzChatAwayLine = "I am away from my desk (system generated message).";
// The main window's title mark while received lines wait unread: set once,
// however many lines come, and taken away when the user goes to a
// discussion's input view.
inline constexpr const char* kTzChatTitleMark = "[M]";

bool TzIsChatClearNotice(const std::string& line);

// What a received line sets off, and the away state after it.
struct TzChatLineReaction {
    bool clear = false;     // empty the transcript before the line
    bool markTitle = false;
    bool beep = false;
    bool sendAway = false;  // send the away line
};
// typing: the input view has the keyboard focus; away: "I am Away" is on
// (only known with a network manager, hasNet). awaySent is updated.
TzChatLineReaction TzReactToChatLine(const std::string& line, bool typing, bool hasNet, bool away,
                                     bool& awaySent);

class CTzChatView : public CRichEditView, public TzChatLineView {
    TZ_DECLARE_DYNCREATE(CTzChatView)
    TZ_DECLARE_MESSAGE_MAP()

public:
    CTzChatView();

    CTzChatDoc* GetChatDoc() const;

    // Appends the line (with its reaction above); nothing without a document.
    void Message(const std::string& line) override;

    void OnInitialUpdate() override;

    void OnUpdateUserChat(CCmdUI* ui);
    void OnUpdateEditCut(CCmdUI* ui);
    void OnUpdateEditPaste(CCmdUI* ui);

protected:
    QWidget* CreateViewWidget(QWidget* parent) override;

private:
    void Append(const std::string& line);
    bool UserIsTyping() const;

    CTzApp* m_pApp;
};
