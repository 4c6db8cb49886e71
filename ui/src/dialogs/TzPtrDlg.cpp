#include "tz/ui/dialogs/TzPtrDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <strings.h>

#include "tz/kb/TzApp.h"
#include "tz/ui/dialogs/TzDlgCtrl.h"
#include "tz/core/TzMFrame.h"
#include "tz/core/TzMainApp.h"
#include "tz/kb/TzSDoc.h"
#include "tz/kb/TzString.h"
#include "tz/gui/Text.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PathMap.h"
#include "tz/platform/Text.h"
#include "tz/ui/dialogs/TzDlgDdx.h"

namespace {

constexpr char kProgramFilters[] = "EXE files (*.exe)|*.exe|All files (*.*)|*.*||";
constexpr char kDataFilters[] =
    "Text files    (*.txt)|*.txt|"
    "Word files    (*.rtf)|*.rtf|"
    "Acrobat files (*.pdf)|*.pdf|"
    "Excel files   (*.xls)|*.xls|"
    "All files     (*.*)|*.*||";

template <class W>
W* Named(W* widget, int id) {
    widget->setObjectName(TzCtrlName(id));
    return widget;
}

std::string Text(const QLineEdit* edit) { return TzFromQString(edit->text()); }

uint8_t Level(const QLineEdit* edit, uint8_t old) {
    bool ok = false;
    const unsigned value = edit->text().trimmed().toUInt(&ok);
    return ok && value <= 255 ? static_cast<uint8_t>(value) : old;
}

// "Description|pattern|...||" as the file dialog's name filters; "*.*"
// means every file.
QString QtFilters(const std::string& filters) {
    QStringList out;
    CTzString items('|');
    items.SetText(filters);
    for (int n = 1;; n += 2) {
        std::string description, pattern;
        if (!items.CopyItem(description, n) || !items.CopyItem(pattern, n + 1)) break;
        if (pattern == "*.*") pattern = "*";
        const std::size_t paren = description.find('(');
        out << TzToQString(tz::Trimmed(description.substr(0, paren)) + " (" + pattern + ")");
    }
    return out.join(QStringLiteral(";;"));
}

std::string WithoutQuotes(const std::string& text) {
    CTzString s;
    s.SetText(text);
    s.RemoveQuotes();
    return s.GetText();
}

std::string WithQuotes(const std::string& text) {
    CTzString s;
    s.SetText(text);
    s.AddQuotes();
    return s.GetText();
}

}  // namespace

CTzPtrDlg::CTzPtrDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(TzDlgName(IDD_TZ_POINTER));
    setWindowTitle(QStringLiteral("Item Pointer"));
    BuildControls();
}

CTzPtrDlg::~CTzPtrDlg() = default;

void CTzPtrDlg::BuildControls() {
    auto edit = [this](int id, bool readOnly) {
        auto* e = Named(new QLineEdit(this), id);
        e->setReadOnly(readOnly);
        return e;
    };
    auto label = [this](const char* text) { return new QLabel(QString::fromLatin1(text), this); };

    auto* kinds = new QGroupBox(QStringLiteral("Pointer Type"), this);
    auto* kindLayout = new QVBoxLayout(kinds);
    auto* group = new QButtonGroup(this);
    auto radio = [&](const char* text, int id, uint8_t kind) {
        auto* r = Named(new QRadioButton(QString::fromLatin1(text), kinds), id);
        kindLayout->addWidget(r);
        group->addButton(r, kind);
        connect(r, &QRadioButton::clicked, this, [this] {
            UpdateData(true);
            RunKindHandler();
        });
        return r;
    };
    m_rbTzB = radio("TzB", IDC_PTR_TZB, TZ_PTRDLG_TZB);
    m_rbDbf = radio("DBF", IDC_PTR_DBF, TZ_PTRDLG_DBF);
    m_rbHtml = radio("HTML", IDC_PTR_HTML, TZ_PTRDLG_HTML);
    m_rbRun = radio("Run", IDC_PTR_RUN, TZ_PTRDLG_RUN);

    m_chkModify = Named(new QCheckBox(QStringLiteral("Modify"), this), IDC_PTR_MODIFY);
    m_chkAlias = Named(new QCheckBox(QStringLiteral("Alias"), this), IDC_PTR_ALIAS);
    m_chkRemote = Named(new QCheckBox(QStringLiteral("Access Remote System"), this), IDC_PTR_REMOTE);
    connect(m_chkAlias, &QCheckBox::clicked, this, [this] { OnAlias(); });
    connect(m_chkRemote, &QCheckBox::clicked, this, [this] { OnRemoteSystem(); });

    m_edNode = edit(IDC_PTR_NODE, true);
    m_edSystem = edit(IDC_PTR_SYSTEM, false);
    m_edFile = edit(IDC_PTR_FILE, false);
    m_edLink = edit(IDC_PTR_LINK, false);
    m_edChangeDate = edit(IDC_PTR_CHANGE_DATE, true);
    m_edLinkExt = edit(IDC_PTR_LINK_EXT, true);
    m_edInfo = edit(IDC_PTR_INFO, true);
    m_edLevel1 = edit(IDC_PTR_LEVEL1, true);
    m_edLevel2 = edit(IDC_PTR_LEVEL2, true);
    m_lblFile = Named(label("File name"), IDC_PTR_FILE_LABEL);
    m_lblLink = Named(label("Link name"), IDC_PTR_LINK_LABEL);
    m_btnBrowseProgram = Named(new QPushButton(QStringLiteral("B"), this), IDC_PTR_BROWSE_PROGRAM);
    m_btnBrowseData = Named(new QPushButton(QStringLiteral("B"), this), IDC_PTR_BROWSE_DATA);
    m_btnBrowseProgram->setAutoDefault(false);
    m_btnBrowseData->setAutoDefault(false);
    m_btnBrowseProgram->hide();
    m_btnBrowseData->hide();
    connect(m_btnBrowseProgram, &QPushButton::clicked, this, [this] { OnBrowseProgram(); });
    connect(m_btnBrowseData, &QPushButton::clicked, this, [this] { OnBrowseDataFile(); });

    auto* ok = Named(new QPushButton(QStringLiteral("OK"), this), IDOK);
    auto* cancel = Named(new QPushButton(QStringLiteral("Cancel"), this), IDCANCEL);
    ok->setDefault(true);
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, [this] {
        UpdateData(true);
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout;
    int row = 0;
    grid->addWidget(label("Node Name"), row, 0);
    grid->addWidget(m_edNode, row++, 1, 1, 2);
    grid->addWidget(label("System Name"), row, 0);
    grid->addWidget(m_edSystem, row++, 1, 1, 2);
    grid->addWidget(m_lblFile, row, 0);
    grid->addWidget(m_edFile, row, 1);
    grid->addWidget(m_btnBrowseProgram, row++, 2);
    grid->addWidget(m_lblLink, row, 0);
    grid->addWidget(m_edLink, row, 1);
    grid->addWidget(m_btnBrowseData, row++, 2);
    grid->addWidget(label("Change Date"), row, 0);
    grid->addWidget(m_edChangeDate, row++, 1, 1, 2);
    grid->addWidget(label("Link extension"), row, 0);
    grid->addWidget(m_edLinkExt, row++, 1, 1, 2);
    grid->addWidget(m_edInfo, row++, 0, 1, 3);
    auto* levels = new QHBoxLayout;
    levels->addWidget(m_edLevel1);
    levels->addWidget(label("Security Levels"));
    levels->addWidget(m_edLevel2);
    grid->addLayout(levels, row++, 0, 1, 3);

    auto* side = new QVBoxLayout;
    side->addWidget(ok);
    side->addWidget(cancel);
    side->addWidget(kinds);
    side->addWidget(m_chkModify);
    side->addWidget(m_chkAlias);
    side->addWidget(m_chkRemote);
    side->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(side);
}

int CTzPtrDlg::DoModal() {
    OnInitDialog();
    return TzExecModal(*this);
}

bool CTzPtrDlg::OnInitDialog() {
    if (std::optional<std::string> topic = ActiveTopicFile();
        topic && strcasecmp(topic->c_str(), m_strFileName.c_str()) == 0)
        m_bAlias = 1;

    const char* caption = m_bAddMode ? "Add Item Pointer" : m_bRemoveMode ? "Remove Item Pointer" : "Modify Item Pointer";
    if (m_bShowMode) caption = "Show Item Pointer";
    setWindowTitle(QString::fromLatin1(caption));

    if (m_bShowMode) m_bModify = 0;
    m_chkModify->setEnabled(m_bModify != 0);
    m_edFile->setReadOnly(!m_bModify);
    m_edLink->setReadOnly(!m_bModify);
    m_chkAlias->setEnabled(m_bModify != 0);
    m_chkRemote->setEnabled(m_bModify != 0);
    m_btnBrowseProgram->setEnabled(m_bModify != 0);
    m_btnBrowseData->setEnabled(m_bModify != 0);

    if (const std::size_t ext = m_strLinkName.find(";;"); ext != std::string::npos)
        m_strLinkExt = m_strLinkName.substr(ext + 2);

    RunKindHandler();

    for (QRadioButton* r : {m_rbTzB, m_rbDbf, m_rbHtml, m_rbRun}) r->setEnabled(m_bAddMode != 0);
    m_rbDbf->setEnabled(false);
    m_edSystem->setReadOnly(true);
    return true;
}

void CTzPtrDlg::DoDataExchange(bool save) {
    if (save) {
        if (m_rbTzB->isChecked()) m_nPtrType = TZ_PTRDLG_TZB;
        if (m_rbDbf->isChecked()) m_nPtrType = TZ_PTRDLG_DBF;
        if (m_rbHtml->isChecked()) m_nPtrType = TZ_PTRDLG_HTML;
        if (m_rbRun->isChecked()) m_nPtrType = TZ_PTRDLG_RUN;
        m_bModify = m_chkModify->isChecked();
        m_bAlias = m_chkAlias->isChecked();
        m_bRemote = m_chkRemote->isChecked();
        m_strNodeName = Text(m_edNode);
        m_strSystemName = Text(m_edSystem);
        m_strFileName = Text(m_edFile);
        m_strLinkName = Text(m_edLink);
        m_strChangeDate = Text(m_edChangeDate);
        m_strLinkExt = Text(m_edLinkExt);
        m_strInfo = Text(m_edInfo);
        m_nSecLevel1 = Level(m_edLevel1, m_nSecLevel1);
        m_nSecLevel2 = Level(m_edLevel2, m_nSecLevel2);
        return;
    }
    m_rbTzB->setChecked(m_nPtrType == TZ_PTRDLG_TZB);
    m_rbDbf->setChecked(m_nPtrType == TZ_PTRDLG_DBF);
    m_rbHtml->setChecked(m_nPtrType == TZ_PTRDLG_HTML);
    m_rbRun->setChecked(m_nPtrType == TZ_PTRDLG_RUN);
    m_chkModify->setChecked(m_bModify != 0);
    m_chkAlias->setChecked(m_bAlias != 0);
    m_chkRemote->setChecked(m_bRemote != 0);
    m_edNode->setText(TzToQString(m_strNodeName));
    m_edSystem->setText(TzToQString(m_strSystemName));
    m_edFile->setText(TzToQString(m_strFileName));
    m_edLink->setText(TzToQString(m_strLinkName));
    m_edChangeDate->setText(TzToQString(m_strChangeDate));
    m_edLinkExt->setText(TzToQString(m_strLinkExt));
    m_edInfo->setText(TzToQString(m_strInfo));
    m_edLevel1->setText(QString::number(m_nSecLevel1));
    m_edLevel2->setText(QString::number(m_nSecLevel2));
}

// ------------------------------------------------------------ pointer kinds

void CTzPtrDlg::RunKindHandler() {
    switch (m_nPtrType) {
    case TZ_PTRDLG_DBF: OnDbfPointer(); break;
    case TZ_PTRDLG_HTML: OnHtmlPointer(); break;
    case TZ_PTRDLG_RUN: OnRunPointer(); break;
    default: OnTzBPointer(); break;
    }
}

void CTzPtrDlg::ShowKind(bool aliasAndRemote, const char* fileLabel, const char* linkLabel, QLineEdit* focus) {
    const bool run = m_nPtrType == TZ_PTRDLG_RUN;
    m_btnBrowseProgram->setVisible(run);
    m_btnBrowseData->setVisible(run);
    // Alias and remote access follow the modify rule of the set-up: a
    // pointer that may not be changed cannot be redirected either.
    m_chkAlias->setEnabled(aliasAndRemote && AliasAndRemoteAllowed());
    m_chkRemote->setEnabled(aliasAndRemote && AliasAndRemoteAllowed());
    if (m_bShowMode) m_edFile->setReadOnly(true);
    m_lblFile->setText(QString::fromLatin1(fileLabel));
    m_lblLink->setText(QString::fromLatin1(linkLabel));
    UpdateData(false);
    focus->setFocus();
}

void CTzPtrDlg::OnTzBPointer() {
    m_nPtrType = TZ_PTRDLG_TZB;
    if (m_bAddMode && m_strFileName.empty()) {
        const bool shortName = !m_strNodeName.empty() && m_strNodeName.size() <= 8;
        m_strFileName = (shortName ? m_strNodeName : std::string("Topic01")) + ".htx";
    }
    ShowKind(true, "File name", "Link name", m_edFile);
}

void CTzPtrDlg::OnDbfPointer() {
    m_nPtrType = TZ_PTRDLG_DBF;
    ShowKind(false, "File name", "Link name", m_edFile);
}

void CTzPtrDlg::OnHtmlPointer() {
    m_nPtrType = TZ_PTRDLG_HTML;
    if (m_bAddMode) {
        m_strFileName = "Web";
        m_strLinkName = kSampleWebAddress;
    }
    ShowKind(false, "File name", "Link name", m_edLink);
}

void CTzPtrDlg::OnRunPointer() {
    m_nPtrType = TZ_PTRDLG_RUN;
    if (m_bAddMode) {
        m_strFileName = "NotePad";
        m_strLinkName = "File01.txt";
    }
    ShowKind(false, "Program name", "File name", m_edFile);
}

// ------------------------------------------------------ alias and remote

void CTzPtrDlg::OnAlias() {
    // The box has already changed; the field still tells what it was.
    const uint32_t wasAlias = m_bAlias;
    UpdateData(true);
    m_bAlias = wasAlias;
    if (std::optional<std::string> topic = ActiveTopicFile()) {
        if (!m_bAlias) {
            m_strFileName = *topic;
            m_bAlias = 1;
            m_edLink->setFocus();
        } else {
            m_bAlias = 0;
            m_edFile->setFocus();
        }
    }
    UpdateData(false);
}

void CTzPtrDlg::OnRemoteSystem() {
    UpdateData(true);
    if (!m_bRemote) {
        m_edSystem->setReadOnly(true);
        return;
    }
    m_edSystem->setReadOnly(false);
    if (m_bModify && m_strSystemName.empty()) m_strSystemName = kSampleSystemName;
    UpdateData(false);
    m_edSystem->setFocus();
}

std::optional<std::string> CTzPtrDlg::ActiveTopicFile() const {
    CTzApp* app = TzGetApp();
    CTzMFrame* frame = app ? app->GetMainFrame() : nullptr;
    CTzSDoc* doc = frame ? frame->GetActiveSDoc() : nullptr;
    if (!doc) return std::nullopt;
    return doc->GetFileName();
}

// ---------------------------------------------------------------- browsing

void CTzPtrDlg::OnBrowseProgram() {
    Browse(m_strFileName, "RunExeFile", {{}, "exe", "Run Pointer Program Name", kProgramFilters});
}

void CTzPtrDlg::OnBrowseDataFile() {
    Browse(m_strLinkName, "RunDataFile", {{}, "txt", "Run Pointer File Name", kDataFilters});
}

void CTzPtrDlg::Browse(std::string& field, const char* profileKey, const TzFileChoice& how) {
    UpdateData(true);
    CTzApp* app = TzGetApp();
    TzFileChoice choice = how;
    if (m_bAddMode && app) choice.startName = app->GetProfileString("Files", profileKey, "");
    if (choice.startName.empty()) choice.startName = field;
    choice.startName = WithoutQuotes(choice.startName);

    std::optional<std::string> chosen = ChooseFile(choice);
    if (!chosen) return;
    field = WithQuotes(*chosen);
    if (app) app->WriteProfileString("Files", profileKey, field);
    UpdateData(false);
}

std::optional<std::string> CTzPtrDlg::ChooseFile(const TzFileChoice& choice) {
    QFileDialog dialog(this, TzToQString(choice.title));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(TzToQString(choice.defaultExt));
    dialog.setNameFilter(QtFilters(choice.filters));
    if (!choice.startName.empty()) dialog.selectFile(TzToQString(tz::NativePath(choice.startName)));
    while (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        const QString path = dialog.selectedFiles().front();
        // A name that does not exist yet is taken only when the user says so.
        if (!QFileInfo::exists(path) &&
            TzMessageBox(TzFromQString(path) + "\nThis file does not exist.\nCreate the file?",
                         MB_YESNO | MB_ICONQUESTION) != IDYES)
            continue;
        return tz::DrivePath(TzFromQString(path));
    }
    return std::nullopt;
}
