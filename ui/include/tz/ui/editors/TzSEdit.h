// The rich-edit node editor: a second editor of the text of the topic
// document's current node, a rich-edit view (a QTextEdit in plain-text mode)
// opened by the main frame's Edit Configuration on the node editor's
// template. Like the node editor it holds the topic file's update lock from
// its first update until its window is destroyed, refuses compound nodes,
// offers once to re-wrap lines longer than 80 characters (a Yes/No box,
// whatever the user's option or the node's auto-wrap letter say), restores
// the node's top line and caret and writes the text back on Save and on the
// question when it closes. Unlike it, it sets no text limit: the whole text
// is loaded, and a text the control did not take whole is refused rather
// than edited cut. While it is open the node document's modified state is
// its control's; a successful Save leaves the editor unmodified.
//
// Tab inserts blanks to the next multiple of four; the timestamps follow the
// rich-edit rules (TzSEditShared.h); the shared commands are CTzSEditCmds'.
//
// Created by class name ("CTzSEdit").
#pragma once

#include <string>

#include <QFont>

#include "tz/gui/RichEditView.h"
#include "tz/ui/editors/TzSEditCmds.h"
#include "tz/ui/editors/TzSEditShared.h"
#include "tz/ui/editors/TzTypedText.h"

class CTzApp;
class CTzNDoc;
class CTzNode;
class CTzSDoc;

class CTzSEdit : public CRichEditView, public TzTypedTextView {
    TZ_DECLARE_DYNCREATE(CTzSEdit)
    TZ_DECLARE_MESSAGE_MAP()

public:
    // The editor frame's first size; on a screen 480 pixels high the
    // shorter height.
    static constexpr int kFrameWidth = 640;
    static constexpr int kFrameHeight = 482;
    static constexpr int kFrameHeightSmall = 336;

    CTzSEdit();
    // Clears the node document's node-edit flag.
    ~CTzSEdit() override;

    // The first update: lock, find the node, load, restore.
    void OnInitialUpdate() override;
    bool OnCmdMsg(unsigned id, TzCmdCall call, CCmdUI* ui) override;

    // Commands of its own.
    void FileSave();
    void OnShowFontSize();
    // The question of the editor's close: "VES102 Save changes to File %s?".
    bool SettleTypedText(unsigned buttons) override;
    // The document's mark stands for the control's unsaved text.
    bool HoldsTypedText() override;

    // The stream-out callback: appends the block to `out` and reports it
    // taken; 0 is success.
    static int StreamOutText(std::string& out, const char* block, long size, long* taken);

    // ---- state a caller may inspect ----------------------------------------
    // The control's text with CR LF line ends, as bytes.
    std::string GetNodeText() const;
    // The caret (start of the selection) counted as the node counts it.
    int GetNodeCaret() const;
    int GetStartCursor() const { return m_nCursor; }
    bool IsLocked() const { return m_bLocked; }
    CTzNode* GetNode() const { return m_pNode; }
    CTzSEditCmds& Commands() { return m_cmds; }

    // The sound of a refused lock; a test replaces it.
    using BeepFn = void (*)();
    static BeepFn SetBeep(BeepFn beep);

protected:
    QWidget* CreateViewWidget(QWidget* parent) override;
    void OnDestroy() override;

private:
    CTzNDoc* NodeDoc() const;
    // Yes at the close: the node's text replaced and the file saved; false
    // (after its box) when either is refused.
    bool ReplaceOnClose();
    void Log(const std::string& text, int level) const;
    // Steps of the first update after the lock.
    bool LoadControl(CTzNDoc& doc);
    void PlaceFrame(CFrameWnd& frame);
    void RestorePosition(CTzNDoc& doc, const std::string& text);
    // Streams the control's text out through StreamOutText; false on error.
    bool StreamOut(std::string& text) const;
    // Stores a caret that moved since the start into the node (not forced).
    void StoreMovedCaret();
    void StampNode();
    void CloseFrame();

    CTzApp* m_pApp;
    CTzSDoc* m_pSDoc = nullptr;
    CTzNode* m_pNode = nullptr;
    std::string m_strFile;
    std::string m_strNode;
    QFont m_font;  // the fixed-pitch font of the control
    std::string m_strMsg;
    int m_nCursor = 0;
    bool m_bLocked = false;
    CTzSEditCmds m_cmds{*this};
    TzControlText m_text;
};
