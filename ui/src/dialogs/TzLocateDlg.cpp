#include "tz/ui/dialogs/TzLocateDlg.h"

#include <vector>

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "tz/core/TzMFrame.h"
#include "tz/gui/Text.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzItemNames.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/dialogs/TzDlgDdx.h"
#include "tz/ui/nodeview/TzNDoc.h"

namespace {

constexpr int kLocatePlaceMax = int(tz::kMaxFolderNameLength);

}  // namespace

CTzLocateDlg::CTzLocateDlg(QWidget* parent) : QDialog(parent), m_model(*this, TzGetApp()) {
    setObjectName(TzDlgName(IDD_TZ_LOCATE));
    setWindowTitle(QStringLiteral("Locate Node"));
    BuildControls();
}

// The focus-out filters call back into this dialog: they go first, so that
// the focus leaving the children as the widget base destroys them reaches no
// half-destroyed dialog.
CTzLocateDlg::~CTzLocateDlg() {
    // (The filter has no meta-object of its own: found by its C++ type.)
    std::vector<QObject*> filters;
    for (QObject* child : children())
        if (dynamic_cast<TzFocusOutFilter*>(child)) filters.push_back(child);
    for (QObject* filter : filters) delete filter;
}

void CTzLocateDlg::BuildControls() {
    m_edFind = TzNamed(new QLineEdit(this), IDC_LOC_FIND);
    m_edRef = TzNamed(new QLineEdit(this), IDC_LOC_REF);
    m_cbGroup = TzNamed(new QComboBox(this), IDC_LOC_GROUP);
    m_cbSubject = TzNamed(new QComboBox(this), IDC_LOC_SUBJECT);
    m_cbTopic = TzNamed(new QComboBox(this), IDC_LOC_TOPIC);
    m_cbTopic->setEditable(true);
    connect(m_cbGroup, &QComboBox::activated, this, [this] { OnGroupChosen(); });
    connect(m_cbSubject, &QComboBox::activated, this, [this] { OnSubjectChosen(); });
    m_cbTopic->installEventFilter(new TzFocusOutFilter(this, [this] { OnTopicLeft(); }));
    if (m_cbTopic->lineEdit()) m_cbTopic->lineEdit()->installEventFilter(new TzFocusOutFilter(this, [this] { OnTopicLeft(); }));
    m_edRef->installEventFilter(new TzFocusOutFilter(this, [this] { OnReferenceLeft(); }));

    auto* levels = new QGroupBox(QStringLiteral("Security Level"), this);
    auto* levelLayout = new QVBoxLayout(levels);
    auto* levelGroup = new QButtonGroup(this);
    auto level = [&](const char* text, int id, int value) {
        auto* r = TzNamed(new QRadioButton(QString::fromLatin1(text), levels), id);
        levelLayout->addWidget(r);
        levelGroup->addButton(r);
        m_levels.emplace_back(r, value);
        connect(r, &QRadioButton::clicked, this, [this, value] { m_nSecLevel = uint8_t(value); });
    };
    level("Private and below", IDC_LOC_PRIVATE, TZLOC_LEVEL_PRIVATE);
    level("Share and below", IDC_LOC_SHARE, TZLOC_LEVEL_SHARE);
    level("Public only", IDC_LOC_PUBLIC, TZLOC_LEVEL_PUBLIC);

    auto* scopes = new QGroupBox(QStringLiteral("Range"), this);
    auto* scopeLayout = new QVBoxLayout(scopes);
    auto* scopeGroup = new QButtonGroup(this);
    auto scope = [&](const char* text, int id, int value) {
        auto* r = TzNamed(new QRadioButton(QString::fromLatin1(text), scopes), id);
        scopeLayout->addWidget(r);
        scopeGroup->addButton(r);
        m_scopes.emplace_back(r, value);
        connect(r, &QRadioButton::clicked, this, [this, value] {
            m_nScope = value;
            if (value == TZLOC_SCOPE_TOPIC) OnTopicLeft();
        });
    };
    scope("Locate in TzB", IDC_LOC_IN_TZB, TZLOC_SCOPE_TZB);
    scope("Locate in Group", IDC_LOC_IN_GROUP, TZLOC_SCOPE_GROUP);
    scope("Locate in Subject", IDC_LOC_IN_SUBJECT, TZLOC_SCOPE_SUBJECT);
    scope("Locate in Topic", IDC_LOC_IN_TOPIC, TZLOC_SCOPE_TOPIC);

    auto* ok = TzNamed(new QPushButton(QStringLiteral("OK"), this), IDOK);
    auto* cancel = TzNamed(new QPushButton(QStringLiteral("Cancel"), this), IDCANCEL);
    auto* help = TzNamed(new QPushButton(QStringLiteral("Help"), this), IDC_LOC_HELP);
    ok->setDefault(true);
    cancel->setAutoDefault(false);
    help->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { OnHelp(); });

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Enter word(s) to locate"), this), 0, 0);
    grid->addWidget(m_edFind, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Group"), this), 1, 0);
    grid->addWidget(m_cbGroup, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Subject"), this), 2, 0);
    grid->addWidget(m_cbSubject, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Topic"), this), 3, 0);
    grid->addWidget(m_cbTopic, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Reference"), this), 4, 0);
    grid->addWidget(m_edRef, 4, 1);
    grid->addWidget(scopes, 1, 2, 4, 1);
    grid->addWidget(levels, 1, 3, 4, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(help);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

std::optional<std::vector<std::string>> CTzLocateDlg::NodeDocGroups() const {
    CTzApp* app = TzGetApp();
    CTzMFrame* frame = app ? app->GetMainFrame() : nullptr;
    auto* doc = frame ? dynamic_cast<CTzNDoc*>(frame->GetActiveNodeDoc()) : nullptr;
    if (!doc) return std::nullopt;
    CTzNetMsg msg;
    doc->RequestGroupList(&msg);
    return msg.m_List1;
}

void CTzLocateDlg::ShowList(QComboBox* combo, const TzComboList& list) {
    combo->clear();
    for (const std::string& item : list.items) combo->addItem(TzToQString(item));
    combo->setCurrentIndex(list.selected);
}

bool CTzLocateDlg::OnInitDialog() {
    // The node document's list only when the tables are there to fill the rest.
    const bool filled = m_model.Open(NodeDocGroups());
    if (filled) {
        ShowList(m_cbGroup, m_model.Groups());
        ShowList(m_cbSubject, m_model.Subjects());
        ShowList(m_cbTopic, m_model.Topics());
        CheckRadios();
    }
    setWindowTitle(QString::fromLatin1(TzLocateModel::Caption(m_model.Mode())));
    m_edFind->setEnabled(m_model.FindEnabled());
    m_edRef->setEnabled(m_model.RefEnabled());
    DoDataExchange(false);
    return true;
}

int CTzLocateDlg::DoModal() {
    OnInitDialog();
    return TzExecModal(*this);
}

void CTzLocateDlg::CheckRadios() {
    for (auto& [radio, value] : m_levels) radio->setChecked(value == m_nSecLevel);
    for (auto& [radio, value] : m_scopes) radio->setChecked(value == m_nScope);
}

bool CTzLocateDlg::DoDataExchange(bool save) {
    if (!save) {
        m_edFind->setText(TzToQString(m_strFind));
        m_edRef->setText(TzToQString(m_strRef));
        if (!m_strTopic.empty()) m_cbTopic->setEditText(TzToQString(m_strTopic));
        return true;
    }
    const std::string group = TzText(m_cbGroup);
    const std::string subject = TzText(m_cbSubject);
    if (!TzDdvMaxChars(m_cbGroup, group, kLocatePlaceMax) || !TzDdvMaxChars(m_cbSubject, subject, kLocatePlaceMax)) return false;
    m_strFind = TzText(m_edFind);
    m_strTopic = TzText(m_cbTopic);
    m_strGroup = group;
    m_strSubject = subject;
    m_strRef = TzText(m_edRef);
    return true;
}

void CTzLocateDlg::OnGroupChosen() {
    m_model.ChooseGroup(TzText(m_cbGroup));
    ShowList(m_cbSubject, m_model.Subjects());
    ShowList(m_cbTopic, m_model.Topics());
}

void CTzLocateDlg::OnSubjectChosen() {
    m_model.ChooseSubject(TzText(m_cbSubject));
    ShowList(m_cbTopic, m_model.Topics());
}

void CTzLocateDlg::OnTopicLeft() { m_model.CheckTopic(TzText(m_cbTopic)); }

bool CTzLocateDlg::OnReferenceLeft() {
    if (!m_edRef->isEnabled()) return true;
    m_strRef = TzText(m_edRef);
    if (m_model.LeaveReference()) return true;
    TzMessageBox("CSS121 Reference Name = '" + m_strRef + "' is Invalid.", MB_OK | MB_ICONEXCLAMATION);
    return false;
}

void CTzLocateDlg::OnHelp() { TzMessageBox(TzLocateModel::HelpText(), MB_OK | MB_ICONINFORMATION); }

void CTzLocateDlg::OnOK() {
    if (!DoDataExchange(true)) return;
    OnTopicLeft();
    if (!OnReferenceLeft()) {
        m_edRef->setFocus();
        return;
    }
    m_model.StoreChoices();
    accept();
}
