// A small rich-edit view base: the framework's rich-edit view (a QTextEdit
// in plain-text mode) with character-format operations on the selection,
// printing through the framework's print commands (half-inch margins) and
// the control's web address detection switch. The topic file editor builds
// on it.
//
// A character format is the rich-edit control's record: a mask of the parts
// that count, effect bits, the height in twips and the face name. Reading a
// selection's format clears the mask bit of every part that is not the same
// all over the selection; applying one changes only the parts its mask
// names, on the selection only.
//
// Created by class name ("CECView").
#pragma once

#include <cstdint>
#include <string>

#include "tz/gui/RichEditView.h"
#include "tz/gui/Wnd.h"

class CTzApp;
class CTzUser;
class QTextEdit;

// Mask bits and effects of a character format.
inline constexpr uint32_t CFM_BOLD = 0x00000001;
inline constexpr uint32_t CFM_ITALIC = 0x00000002;
inline constexpr uint32_t CFM_UNDERLINE = 0x00000004;
inline constexpr uint32_t CFM_KERNING = 0x00100000;
inline constexpr uint32_t CFM_FACE = 0x20000000;
inline constexpr uint32_t CFM_COLOR = 0x40000000;
inline constexpr uint32_t CFM_SIZE = 0x80000000;
inline constexpr uint32_t CFE_BOLD = 0x0001;
inline constexpr uint32_t CFE_ITALIC = 0x0002;
inline constexpr uint32_t CFE_UNDERLINE = 0x0004;

struct TzCharFormat {
    // The size of the basic character-format record.
    static constexpr uint32_t kBasicSize = 60;
    uint32_t cbSize = kBasicSize;
    uint32_t dwMask = 0;
    uint32_t dwEffects = 0;
    int yHeight = 0;          // twips (1/20 point)
    uint32_t crTextColor = 0; // 0x00BBGGRR
    int kerning = 0;          // 1 while the font is kerned
    std::string szFaceName;
};

// The format of the selection (of the character at the caret when nothing
// is selected) for the parts the mask asks, with the control's font for
// parts the text does not set.
TzCharFormat TzReadSelectionFormat(const QTextEdit& edit, uint32_t mask);
// Applies the parts that the format's mask names to the selection.
void TzApplySelectionFormat(QTextEdit& edit, const TzCharFormat& format);

class CECView : public CRichEditView {
    TZ_DECLARE_DYNCREATE(CECView)
    TZ_DECLARE_MESSAGE_MAP()

public:
    // The format parts Select Font reads: bold, italic, underline, face,
    // size and colour.
    static constexpr uint32_t kFontMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_FACE | CFM_SIZE | CFM_COLOR;

    CECView();

    // ---- own operations, in their order ------------------------------------
    using CView::Create;
    // Makes the view's window (its control) in the parent window at the
    // rectangle (the parent's client coordinates).
    virtual bool Create(unsigned style, const TzRect& rect, CWnd* parent, unsigned id);
    // Switches the control's detection of web addresses; 0 on success.
    virtual int AutoURLDetect(bool enable);

    // ---- character formats of the selection --------------------------------
    void GetSelectionFormat(TzCharFormat& format, uint32_t mask) const;
    void SetSelectionEffect(uint32_t mask, uint32_t effects);
    void SetSelectionBold(bool bold);
    void SetSelectionItalic(bool italic);
    void SetSelectionFace(const std::string& face);
    void SetSelectionPointSize(int points);

    bool IsAutoURLDetect() const { return m_bAutoURL; }

    // Printing: the dialog, the default printer, the preview.
    void OnFilePrint();
    void OnFilePrintDirect();
    void OnFilePrintPreview();

protected:
    CTzApp* m_pApp;
    CTzUser* m_pUser;

private:
    bool m_bAutoURL = false;
};
