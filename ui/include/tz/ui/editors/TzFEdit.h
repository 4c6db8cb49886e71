// The topic file editor: shows the whole topic file of a node document,
// statements and all, each line ending in CR LF, lets the user edit it freely
// and writes the edited text back as the file's complete new contents
// (CTzSDoc::ReplaceFile, then the topic document's save) under the file's
// update lock, which it holds from its first update until its window is
// destroyed. Closing offers to save, unlocks and releases a remote file at
// its site. The whole file is loaded; a text the control did not take whole
// is refused rather than edited cut.
//
// Opened by the main frame's Edit Topic File through the file-editor
// template (131). Tab inserts blanks to the next multiple of four, the
// timestamps follow the rich-edit rules, Select Font applies face, whole
// points, bold and italic to the selection; the shared commands are
// CTzSEditCmds'.
//
// Created by class name ("CTzFEdit").
#pragma once

#include <string>

#include <QFont>

#include "tz/ui/editors/TzECView.h"
#include "tz/ui/editors/TzSEditCmds.h"
#include "tz/ui/editors/TzSEditShared.h"
#include "tz/ui/editors/TzTypedText.h"

class CTzNDoc;
class CTzNode;
class CTzSDoc;
class QFont;

class CTzFEdit : public CECView, public TzTypedTextView {
    TZ_DECLARE_DYNCREATE(CTzFEdit)
    TZ_DECLARE_MESSAGE_MAP()

public:
    CTzFEdit();
    // Clears the node document's file-edit flag.
    ~CTzFEdit() override;

    // The first update: lock, load the whole file.
    void OnInitialUpdate() override;
    bool OnCmdMsg(unsigned id, TzCmdCall call, CCmdUI* ui) override;

    // Writes the control's text back as the whole topic file and saves it;
    // false (after its box) when the topic document refuses either.
    bool ReplaceFileText();
    // The question of the editor's close: "VFS102 Save changes to File %s?".
    bool SettleTypedText(unsigned buttons) override;
    // The document's mark stands for the control's unsaved text.
    bool HoldsTypedText() override;

    // Commands of its own.
    void FileSave();
    // The font dialog on the selection's format; OK applies the choice.
    void OnSelectFont();
    // Applies a chosen font to the selection: face, the size in whole points
    // (tenths of a point divided by 10, the fraction dropped), bold and
    // italic, in that order. Colour and underline are not applied.
    void ApplyChosenFont(const QFont& font);

    // ---- state a caller may inspect ----------------------------------------
    // The control's text with CR LF line ends, as bytes.
    std::string GetFileText() const;
    CTzSEditCmds& Commands() { return m_cmds; }

    // The sound of a refused lock; a test replaces it.
    using BeepFn = void (*)();
    static BeepFn SetBeep(BeepFn beep);

protected:
    QWidget* CreateViewWidget(QWidget* parent) override;
    void OnDestroy() override;

private:
    CTzNDoc* NodeDoc() const;
    void Log(const std::string& text, int level) const;
    // The file's lines, each with CR LF.
    std::string LoadFileText() const;

    CTzSDoc* m_pSDoc = nullptr;
    CTzNode* m_pNode = nullptr;
    std::string m_strFile;
    std::string m_strNode;
    QFont m_font;
    std::string m_strMsg;
    CTzSEditCmds m_cmds{*this};
    TzControlText m_text;
};
