// The two dialogs of the record list: "Select View" (CTzDBVDlg), which asks
// for the view definition and the table a new record list shows, and
// "Modify Field Value" (CTzDBUFldDlg), which asks the field replacement of
// the document for a field number, the value to look for and the new value.
#pragma once

#include <QDialog>

#include <string>

class CTzDBDoc;
class CTzDBF;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class CTzDBVDlg : public QDialog {
public:
    // The preset buttons: control id, view name and table name.
    struct Preset {
        int id;
        const char* caption;
        const char* view;
        const char* table;
    };
    static const Preset kPresets[10];

    CTzDBVDlg(CTzDBDoc* doc, QWidget* parent = nullptr);

    const std::string& ViewName() const { return m_strViewName; }
    const std::string& TableName() const { return m_strTableName; }
    bool IsOkOnSelect() const { return m_bOkOnSelect; }

    // A preset by its control id (1324 to 1336): selects its view and table
    // when both are listed (a beep otherwise) and, with "OK on select",
    // ends the dialog with OK.
    void SelectPreset(int id);
    // A new selection in the view list: its tables fill the table list.
    void OnViewChanged();
    // The controls' values into the members (OK, "OK on select").
    void TakeValues();

    QComboBox* ViewList() const { return m_pViews; }
    QComboBox* TableList() const { return m_pTables; }
    QCheckBox* OkOnSelectBox() const { return m_pOkOnSelect; }

    void accept() override;

private:
    void FillTables();

    CTzDBDoc* m_pDoc;
    std::string m_strViewName;
    std::string m_strTableName;
    bool m_bOkOnSelect = true;
    QComboBox* m_pViews = nullptr;
    QComboBox* m_pTables = nullptr;
    QCheckBox* m_pOkOnSelect = nullptr;
    bool m_bFilling = false;
};

class CTzDBUFldDlg : public QDialog {
public:
    explicit CTzDBUFldDlg(CTzDBF* table, QWidget* parent = nullptr);

    int FieldNumber() const { return m_nField; }
    const std::string& NewValue() const { return m_strNewValue; }
    const std::string& CurrentValue() const { return m_strCurrentValue; }
    const std::string& FieldName() const { return m_strFieldName; }
    int RecordPosition() const { return m_nPosition; }

    // The field number left its control: its field name is shown (a beep
    // and an empty name for a number that names no field).
    void OnFieldNumberDone();
    // Shows the field's value in the record at the record position and
    // moves on; past the last record "Reached end of Records" and back to 1.
    void OnNextValue();
    // The controls' values into the members.
    void TakeValues();

    QLineEdit* FieldNumberEdit() const { return m_pField; }
    QLineEdit* NewValueEdit() const { return m_pNew; }
    QLineEdit* CurrentValueEdit() const { return m_pCurrent; }
    QLineEdit* FieldNameEdit() const { return m_pName; }

    void accept() override;

private:
    int m_nField = 0;
    std::string m_strNewValue;
    std::string m_strCurrentValue;
    std::string m_strFieldName;
    int m_nPosition = 1;
    CTzDBF* m_pTable;
    QLineEdit* m_pField = nullptr;
    QLineEdit* m_pNew = nullptr;
    QLineEdit* m_pCurrent = nullptr;
    QLineEdit* m_pName = nullptr;
};
