// A combo box window on QComboBox: a list of texts in the order added, each
// kept byte for byte (8-bit text), and the exact-text search of the platform.
#pragma once

#include <string>

#include "tz/gui/Wnd.h"

class QComboBox;

// The platform's answer of a combo-box operation that finds or adds nothing.
inline constexpr int CB_ERR = -1;

class CComboBox : public CWnd {
public:
    // Makes the box, a child of `parent`'s widget when there is one.
    bool Create(CWnd* parent, unsigned id);
    QComboBox* GetComboBox() const;

    // Appends the text; its index, or CB_ERR without a box.
    int AddString(const std::string& text);
    int GetCount() const;
    // The text at `index`; empty when there is none.
    std::string GetLBText(int index) const;
    // The index of the first item after `startAfter` whose whole text equals
    // `text` without regard to ASCII case, searching on from the start to
    // `startAfter` (-1 searches the whole list); CB_ERR when none.
    int FindStringExact(int startAfter, const std::string& text) const;
    void ResetContent();
};
