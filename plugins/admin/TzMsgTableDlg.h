// The message-table dialog "Load and Display message": shows the entry of
// the shared string tables whose number is typed. "Display" shows the text
// and keeps the dialog open; only "Cancel" closes it.
#pragma once

#include <QDialog>
#include <string>

class QLineEdit;

class CTzMsgTableDlg : public QDialog {
public:
    explicit CTzMsgTableDlg(QWidget* parent = nullptr);

    // The display step: reads the number, loads its entry into the text
    // field and writes both fields back. Without an entry of that number it
    // shows "Error Loading String # <number>" and leaves the text as it is.
    void Display();

    unsigned m_nMessage = 0;  // the number field
    std::string m_strMessage;  // the text field

protected:
    // The default button runs the display step instead of closing.
    void accept() override { Display(); }

private:
    bool ReadFields();
    void WriteFields();

    QLineEdit* m_number = nullptr;
    QLineEdit* m_text = nullptr;
};
