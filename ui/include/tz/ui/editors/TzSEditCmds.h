// The control and the commands that the two rich-edit editors share: the
// rich-edit node editor (CTzSEdit) and the topic file editor (CTzFEdit).
//
// The control is a QTextEdit in plain-text mode (the rich-edit control's
// stand-in) whose Tab key and context menu go to the editor. The shared
// commands are a command target of their own that each editor routes to
// after its own table and before its document: Close and Esc, the
// timestamps (the rich-edit rules of TzSEditShared.h), the framework
// rich-edit view's editing commands (Undo, Cut, Copy, Paste, Find, Replace,
// Repeat, Select all) and the update rules both editors have.
#pragma once

#include <string>

#include <QTextEdit>

#include "tz/gui/CmdTarget.h"

class CRichEditView;
class CTzApp;
class CTzNDoc;
class QMenu;

// The editors' context menu: menu resource 236, first pop-up.
inline constexpr unsigned kTzRichEditMenuId = 236;

class TzRichEditCtrl;

class CTzSEditCmds : public CCmdTarget {
    TZ_DECLARE_DYNAMIC(CTzSEditCmds)
    TZ_DECLARE_MESSAGE_MAP()

public:
    explicit CTzSEditCmds(CRichEditView& view);

    // A new control for the view's widget, its Tab key and context menu tied
    // to these commands.
    TzRichEditCtrl* CreateControl(QWidget* parent);

    // Replaces the selection by blanks up to the next multiple of four, as
    // one undo step.
    void InsertTabSpaces();
    // Replaces the selection by the text (8-bit, UTF-8 shown) as one undo step.
    void ReplaceSel(const std::string& text);
    // The context menu (owned by the caller): resource 236's first pop-up.
    // There are no embedded items that could be active, so there always is
    // one unless the resource is missing.
    QMenu* GetContextMenu() const;
    // Shows the context menu at a global position and runs the chosen
    // command through the view, else through the main frame.
    void ShowContextMenu(const QPoint& globalPos);

    // Commands.
    void OnFileClose();
    void OnInsertTimestamp();
    void OnInsertBreakTimestamp();
    void OnInsertProjectTimestamp();
    void OnEditUndo();
    void OnEditCut();
    void OnEditCopy();
    void OnEditPaste();
    void OnEditSelectAll();
    void OnEditFind();
    void OnEditRepeat();
    void OnEditReplace();
    void OnUpdateFileSave(CCmdUI* ui);
    void OnUpdateBrowse(CCmdUI* ui);
    void OnUpdateLab(CCmdUI* ui);
    void OnUpdateEditNode(CCmdUI* ui);
    void OnUpdateDisable(CCmdUI* ui);
    void OnUpdateEditUndo(CCmdUI* ui);

private:
    QTextEdit* Edit() const;
    CTzNDoc* NodeDoc() const;
    void InsertStamp(unsigned id);

    CRichEditView& m_view;
    CTzApp* m_pApp;
    std::string m_strFind;     // the last text found
    std::string m_strReplace;  // and its last replacement
};

// The control. Tab without Ctrl or Alt inserts the blanks of the Tab rule;
// the context menu is the editors'.
class TzRichEditCtrl : public QTextEdit {
public:
    TzRichEditCtrl(CTzSEditCmds& cmds, QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    CTzSEditCmds& m_cmds;
};
