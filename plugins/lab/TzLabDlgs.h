// The lab's small modal dialogs: three prompts for a number (a file id, a
// link id, a subject id) and the knowledge-base IQ calculator.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

class QLineEdit;

// "Please enter an integer between 1 and <bound>." (the standard range
// message of the prompts).
std::string TzRangeText(uint32_t bound);

// A prompt for one unsigned number. On OK the edit must hold a decimal
// number with 1 <= value <= upper bound; anything else shows the range
// message and keeps the dialog open. The caller sets both members first.
class CTzIdDlg : public QDialog {
public:
    struct Layout {
        int templateId;
        const char* title;
        int staticId;
        const char* text;
        int editId;
    };
    CTzIdDlg(const Layout& layout, QWidget* parent);

    int DoModal();
    // Controls into the members (save) or back; false when a check refused.
    bool DoDataExchange(bool save);
    // OK: takes the value when it passes the checks and closes.
    void OnOK();

    uint32_t m_nUpper = 1;
    uint32_t m_nValue = 0;

private:
    QLineEdit* m_edValue = nullptr;
};

// "File ID" (template 158): the starting file id.
class CTzFileDlg : public CTzIdDlg {
public:
    explicit CTzFileDlg(QWidget* parent = nullptr);
};

// "Link ID" (template 142): the starting link id.
class CTzLinkDlg : public CTzIdDlg {
public:
    explicit CTzLinkDlg(QWidget* parent = nullptr);
};

// "Directory Identification" (template 143): a subject id; the caller sets
// the bound.
class CTzSubDlg : public CTzIdDlg {
public:
    explicit CTzSubDlg(QWidget* parent = nullptr);
};

// The average File IQ of `nodes` nodes with `links` links, as the calculator
// shows it; false (text unchanged) when `nodes` is 0.
bool TzCalIQText(int nodes, int links, std::string& text);

// "Calculate TzB IQ" (template 290): numbers of nodes and links in, the
// average File IQ out. OK and Cancel only close it.
class CTzCalIQ : public QDialog {
public:
    explicit CTzCalIQ(QWidget* parent = nullptr);

    int DoModal();
    // Calculate (button 1451): reads both numbers, sets the result unless
    // the number of nodes is 0, writes the members back.
    void OnCalculate();
    bool DoDataExchange(bool save);

    int m_nNodes = 0;
    int m_nLinks = 0;
    std::string m_strResult;

private:
    QLineEdit* m_edNodes = nullptr;
    QLineEdit* m_edLinks = nullptr;
    QLineEdit* m_edResult = nullptr;
};
