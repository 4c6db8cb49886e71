// The backup dialogs over a TzBackupForm: "Run TzB Backup Process" (221,
// CTzBackupDlg, with the log's error count) and "Run Application Backup
// Process" (222, CTzABackup). Controls carry their ids as object names:
// 1011 "Backup to same device", 1066 the target, 1434 "Copy modified",
// 1435 "Copy all", 1451 the browse button "B", 1189 the error count.
#pragma once

#include <QDialog>

#include "TzBackupForm.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;

class CTzBackupDialog : public QDialog {
public:
    CTzBackupDialog(TzBackupForm& form, TzBackupForm::Kind kind, QWidget* parent = nullptr);

    void accept() override;

    // Runs the dialog of the form's kind; true for OK.
    static bool Ask(TzBackupForm& form);
    static bool AskApplication(TzBackupForm& form);

private:
    void ReadControls();
    void ShowTarget();
    void Browse();

    TzBackupForm& m_form;
    QCheckBox* m_sameDevice = nullptr;
    QLineEdit* m_target = nullptr;
    QRadioButton* m_modified = nullptr;
    QRadioButton* m_all = nullptr;
};

// The names of the dialogs as the system knows them.
using CTzBackupDlg = CTzBackupDialog;
using CTzABackup = CTzBackupDialog;
