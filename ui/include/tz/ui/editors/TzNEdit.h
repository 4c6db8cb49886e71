// The node editor: a plain text view, the second view of a node document,
// in which the user edits the text of the topic document's current node.
// It holds the topic file's update lock from its first update until its
// window is destroyed, refuses compound nodes and texts over 65,535
// characters, offers once to re-wrap lines longer than 80 characters to the
// standard width, restores the node's top line and caret, and writes the
// text back (with the change date, the editor and a moved caret) on Save and
// on the question when it closes. Tab inserts blanks to the next multiple of
// four; the timestamp commands insert the date and time and keep the project
// object's codes.
//
// Created by class name ("CTzNEdit") through the editor template (131).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tz/gui/View.h"
#include "tz/ui/editors/TzTypedText.h"

class CTzApp;
class CTzNDoc;
class CTzNode;
class CTzSDoc;
class QFont;
class QPlainTextEdit;
class QTextDocument;

// Caret positions of a node's text count each line end as two characters
// (CR LF); the edit control counts one. The mapper turns one into the other
// over the control's line lengths (line ends not counted). A node position
// between the CR and the LF maps to the end of its line; positions past the
// end map to the end.
class TzCaretMapper {
public:
    explicit TzCaretMapper(std::vector<int> lineLengths);
    // The lines of a text with LF line ends (a CR before an LF is dropped).
    static TzCaretMapper FromText(std::string_view text);
    // The control's lines.
    static TzCaretMapper FromControl(const QPlainTextEdit& edit);
    // The lines of an edit control's document.
    static TzCaretMapper FromDocument(const QTextDocument& doc);

    int ToControl(int nodePos) const;
    int ToNode(int controlPos) const;

private:
    std::vector<int> m_lines;
};

class CTzNEdit : public CView, public TzTypedTextView {
    TZ_DECLARE_DYNCREATE(CTzNEdit)
    TZ_DECLARE_MESSAGE_MAP()

public:
    // The node text's size the editor takes; longer texts are refused.
    static constexpr int kTextLimit = 65535;
    // Lines longer than this are offered the standard width.
    static constexpr int kStandardWidth = 80;
    // The user option that says the standard-width question is answered.
    static constexpr uint32_t kUserOptNoWidthOffer = 0x100000;

    CTzNEdit();
    ~CTzNEdit() override;

    // The first update: lock, load, restore (see the .cpp for its steps).
    void OnInitialUpdate() override;

    // Writes the control's text back as the node's text and saves the topic
    // file; false (after the box) when either is refused.
    bool ReplaceNodeText();
    // The question of the editor's close: "VES102 Save changes to node %s?".
    bool SettleTypedText(unsigned buttons) override;
    // The document's mark stands for the control's unsaved text.
    bool HoldsTypedText() override;
    // Cuts a line of 78 or more characters after its last blank at or before
    // index 76 (the blank stays with the first part), else after 78
    // characters; `line` becomes the rest and `length` its length. Shorter
    // lines are left alone and the first part is empty.
    static void SplitAtStandardWidth(std::string& line, std::string& first, int& length);
    // Replaces the selection by blanks up to the next multiple of four (1 to
    // 4), as one undo step.
    void InsertTabSpaces();

    // Commands.
    void FileSave();
    void OnFileClose();
    void OnUpdateAndClose();
    void OnInsertTimestamp();
    void OnInsertBreakTimestamp();
    void OnInsertProjectTimestamp();
    void OnInsertResumeTimestamp();
    void OnShowTextSize();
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

    // ---- state a caller may inspect ----------------------------------------
    QPlainTextEdit* GetEditCtrl() const;
    // The control's whole text with CR LF line ends.
    std::string GetNodeText() const;
    // The caret (start of the selection) counted as the node counts it.
    int GetNodeCaret() const;
    int GetStartCursor() const { return m_nCursor; }
    bool IsLocked() const { return m_bLocked; }
    CTzNode* GetNode() const { return m_pNode; }
    int GetLimitText() const { return m_nLimit; }

    // The sound of a refused lock; a test replaces it.
    using BeepFn = void (*)();
    static BeepFn SetBeep(BeepFn beep);

protected:
    QWidget* CreateViewWidget(QWidget* parent) override;
    void OnDestroy() override;

private:
    CTzNDoc* NodeDoc() const;
    void Log(const std::string& text, int level) const;
    void Timing(const char* phase, const char* name) const;
    // Updates all other views, then posts WM_CLOSE to the parent frame.
    void UpdateOthersAndClose();
    // The node's text lines (from the first one, split when asked) with CR LF.
    std::string LoadNodeText(bool& offer);
    bool AskStandardWidth();
    // The control's text from a text with CR LF line ends, unmodified.
    void SetControlText(const std::string& text);
    void PlaceCaretAtNodePos(int nodePos);
    // Replaces the selection by `text` as one undo step.
    void ReplaceSel(const std::string& text);
    // Stores a caret that moved since the start into the node (not forced).
    void StoreMovedCaret();
    // Inserts the timestamp of the command (the node editor's rules).
    void InsertStamp(unsigned id);
    // The control keeps at most the limit's characters (line ends count two).
    void EnforceLimit(int position, int added);
    void OnControlChanged();

    CTzApp* m_pApp;
    CTzSDoc* m_pSDoc = nullptr;
    CTzNode* m_pNode = nullptr;
    std::string m_strFile;
    std::string m_strNode;
    std::string m_strMsg;
    bool m_bLocked = false;
    int m_nCursor = 0;
    int m_nLimit = 30000;      // the control's text limit
    bool m_bLoading = false;   // control changes that do not modify the document
    std::string m_strFind;     // the last text found
    std::string m_strReplace;  // and its last replacement
};
