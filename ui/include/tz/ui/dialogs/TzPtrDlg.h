// The "Item Pointer" dialog (dialog 156), in which the user adds, modifies,
// removes or views a pointer: its kind, file and link (node) name, an alias
// to the open topic and a remote system. The dialog only edits its fields:
// the caller sets the mode flags and the fields, runs DoModal and reads the
// fields after IDOK.
//
// Modes: add, remove, show (show wins for the caption and makes everything
// read only); none of them is modify. Without the modify flag the pointer's
// file and link name cannot be changed.
#pragma once

#include <QDialog>

#include <cstdint>
#include <optional>
#include <string>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

inline constexpr int IDD_TZ_POINTER = 156;

// Control ids of dialog 156.
enum : int {
    IDC_PTR_TZB = 1213,
    IDC_PTR_DBF = 1214,
    IDC_PTR_HTML = 1236,
    IDC_PTR_RUN = 1390,
    IDC_PTR_MODIFY = 1041,
    IDC_PTR_ALIAS = 1399,
    IDC_PTR_REMOTE = 1417,
    IDC_PTR_NODE = 1042,
    IDC_PTR_SYSTEM = 1418,
    IDC_PTR_FILE = 1039,
    IDC_PTR_FILE_LABEL = 1428,
    IDC_PTR_BROWSE_PROGRAM = 1426,
    IDC_PTR_LINK = 1020,
    IDC_PTR_LINK_LABEL = 1429,
    IDC_PTR_BROWSE_DATA = 1427,
    IDC_PTR_CHANGE_DATE = 1022,
    IDC_PTR_LINK_EXT = 1040,
    IDC_PTR_INFO = 1066,
    IDC_PTR_LEVEL1 = 1067,
    IDC_PTR_LEVEL2 = 1068,
};

// Pointer kinds of the dialog.
inline constexpr uint8_t TZ_PTRDLG_TZB = 1;
inline constexpr uint8_t TZ_PTRDLG_DBF = 2;
inline constexpr uint8_t TZ_PTRDLG_HTML = 4;
inline constexpr uint8_t TZ_PTRDLG_RUN = 8;

// What a browse button asks the file chooser.
struct TzFileChoice {
    std::string startName;   // system form, without quotes
    std::string defaultExt;  // "exe" or "txt"
    std::string title;
    std::string filters;     // "Description|pattern|...||"
};

class CTzPtrDlg : public QDialog {
public:
    explicit CTzPtrDlg(QWidget* parent = nullptr);
    ~CTzPtrDlg() override;

    // Sets the dialog up from the fields and runs it; IDOK or IDCANCEL. After
    // IDOK the fields hold what the user entered.
    int DoModal();
    // The set-up that DoModal runs before the dialog shows.
    bool OnInitDialog();

    uint8_t m_nPtrType = TZ_PTRDLG_TZB;
    uint32_t m_bShowMode = 0;
    uint32_t m_bAddMode = 0;
    uint32_t m_bRemoveMode = 0;
    QPushButton* m_btnBrowseProgram = nullptr;  // 1426: browses for the file name
    QPushButton* m_btnBrowseData = nullptr;     // 1427: browses for the link name
    std::string m_strFileName;
    std::string m_strLinkName;
    std::string m_strNodeName;
    std::string m_strLinkExt;
    uint32_t m_bModify = 0;
    uint32_t m_bAlias = 0;
    uint32_t m_bRemote = 0;
    std::string m_strSystemName;
    std::string m_strChangeDate;
    std::string m_strInfo;
    uint8_t m_nSecLevel1 = 0;
    uint8_t m_nSecLevel2 = 0;

    // The web address filled in as the link name of a new HTML pointer.
    static constexpr const char* kSampleWebAddress = "https://www.example.com/welcome.html";
    static constexpr const char* kSampleSystemName = "rso:HarrowLaneSoftware";

protected:
    // Binds the controls to the fields: fields to controls (save false) or
    // controls to fields (save true).
    virtual void DoDataExchange(bool save);
    void UpdateData(bool save) { DoDataExchange(save); }

    // Pointer kinds (the radio buttons), alias, remote system, browsing.
    void OnTzBPointer();
    void OnDbfPointer();
    void OnHtmlPointer();
    void OnRunPointer();
    void OnAlias();
    void OnRemoteSystem();
    void OnBrowseProgram();
    void OnBrowseDataFile();

    // The file name of the topic open in the active window; none without one.
    virtual std::optional<std::string> ActiveTopicFile() const;
    // The file-open dialog: the chosen path in system form, none on cancel.
    virtual std::optional<std::string> ChooseFile(const TzFileChoice& choice);

private:
    void BuildControls();
    void RunKindHandler();
    // What every kind handler does after setting its kind and samples.
    void ShowKind(bool aliasAndRemote, const char* fileLabel, const char* linkLabel, QLineEdit* focus);
    void Browse(std::string& field, const char* profileKey, const TzFileChoice& choice);
    bool AliasAndRemoteAllowed() const { return !m_bShowMode && m_bModify; }

    QRadioButton* m_rbTzB = nullptr;
    QRadioButton* m_rbDbf = nullptr;
    QRadioButton* m_rbHtml = nullptr;
    QRadioButton* m_rbRun = nullptr;
    QCheckBox* m_chkModify = nullptr;
    QCheckBox* m_chkAlias = nullptr;
    QCheckBox* m_chkRemote = nullptr;
    QLineEdit* m_edNode = nullptr;
    QLineEdit* m_edSystem = nullptr;
    QLineEdit* m_edFile = nullptr;
    QLineEdit* m_edLink = nullptr;
    QLineEdit* m_edChangeDate = nullptr;
    QLineEdit* m_edLinkExt = nullptr;
    QLineEdit* m_edInfo = nullptr;
    QLineEdit* m_edLevel1 = nullptr;
    QLineEdit* m_edLevel2 = nullptr;
    QLabel* m_lblFile = nullptr;
    QLabel* m_lblLink = nullptr;
};
