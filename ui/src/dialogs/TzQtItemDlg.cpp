#include "tz/ui/dialogs/TzQtItemDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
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

#include "tz/gui/Text.h"
#include "tz/core/TzF.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzItemNames.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/dialogs/TzDlgDdx.h"

namespace {

constexpr int kItemNameMax = 60;
constexpr int kItemPlaceMax = int(tz::kMaxFolderNameLength);
constexpr int kItemTopicMax = 13;

CTzD* ItemPathTable() {
    CTzApp* app = TzGetApp();
    return app ? app->GetPathTable() : nullptr;
}

CTzF* ItemFileTable() {
    CTzApp* app = TzGetApp();
    return app ? app->GetFileTable() : nullptr;
}

bool ItemTablesValid() {
    CTzApp* app = TzGetApp();
    return app && app->GetProfileString("TzBase", "TzBaseValid", "FALSE") == "TRUE";
}

}  // namespace

CTzQtItemDlg::CTzQtItemDlg(CTzSDoc* doc, QWidget* parent)
    : QDialog(parent), m_model(*this, ItemPathTable(), ItemFileTable(), doc && doc->IsRemote()) {
    TzLog("CAS101 Start CTzItemDlg Construct.", 16);
    setObjectName(TzDlgName(IDD_TZ_ITEM));
    setWindowTitle(QStringLiteral("Knowledge Item"));
    BuildControls();
}

// The focus-out filters call back into this dialog: they go first (see the
// Locate dialog).
CTzQtItemDlg::~CTzQtItemDlg() {
    // (The filter has no meta-object of its own: found by its C++ type.)
    std::vector<QObject*> filters;
    for (QObject* child : children())
        if (dynamic_cast<TzFocusOutFilter*>(child)) filters.push_back(child);
    for (QObject* filter : filters) delete filter;
}

std::unique_ptr<CTzItemDlg> CTzQtItemDlg::Make(CTzSDoc* doc) { return std::make_unique<CTzQtItemDlg>(doc); }

void CTzQtItemDlg::BuildControls() {
    auto edit = [this](int id) { return TzNamed(new QLineEdit(this), id); };
    auto check = [this](const char* text, int id) { return TzNamed(new QCheckBox(QString::fromLatin1(text), this), id); };
    auto label = [this](const char* text) { return new QLabel(QString::fromLatin1(text), this); };

    m_edThis = edit(IDC_ITEM_THIS);
    m_edThis->setReadOnly(true);
    m_edFocus = edit(IDC_ITEM_FOCUS_ITEM);
    m_edFocus->setReadOnly(true);
    m_edAuthor = edit(IDC_ITEM_AUTHOR);
    m_edLevel = edit(IDC_ITEM_LEVEL);
    m_chkNew = check("New", IDC_ITEM_NEW);
    m_chkEditNew = check("Edit New", IDC_ITEM_EDIT_NEW);
    m_chkRemember = check("Remember Position in Node", IDC_ITEM_REMEMBER);
    m_chkSetFocus = check("Set current to focus", IDC_ITEM_SET_FOCUS);
    m_cbGroup = TzNamed(new QComboBox(this), IDC_ITEM_GROUP);
    m_cbSubject = TzNamed(new QComboBox(this), IDC_ITEM_SUBJECT);
    m_cbTopic = TzNamed(new QComboBox(this), IDC_ITEM_TOPIC);
    m_cbTopic->setEditable(true);
    m_cbTopic->setInsertPolicy(QComboBox::NoInsert);
    connect(m_cbGroup, &QComboBox::activated, this, [this] { OnGroupSelected(); });
    connect(m_cbSubject, &QComboBox::activated, this, [this] { OnSubjectSelected(); });
    m_cbTopic->lineEdit()->installEventFilter(new TzFocusOutFilter(this, [this] { TakeTopic(); }));

    m_updateBox = TzNamed(new QGroupBox(QStringLiteral("Allow Update By"), this), IDC_ITEM_UPDATE_BOX);
    auto* updateLayout = new QVBoxLayout(m_updateBox);
    auto* updateGroup = new QButtonGroup(this);
    const char* updateTexts[] = {"Author", "Group", "Any"};
    for (int i = 0; i < 3; ++i) {
        m_rbUpdate[i] = TzNamed(new QRadioButton(QString::fromLatin1(updateTexts[i]), m_updateBox), IDC_ITEM_BY_AUTHOR + i);
        updateLayout->addWidget(m_rbUpdate[i]);
        updateGroup->addButton(m_rbUpdate[i]);
        connect(m_rbUpdate[i], &QRadioButton::clicked, this, [this, i] { m_nUpdatePermission = i + 1; });
    }

    auto* shareBox = new QGroupBox(QStringLiteral("Share Level"), this);
    auto* shareLayout = new QVBoxLayout(shareBox);
    auto* shareGroup = new QButtonGroup(this);
    auto share = [&](const char* text, int id, int level) {
        auto* r = TzNamed(new QRadioButton(QString::fromLatin1(text), shareBox), id);
        shareLayout->addWidget(r);
        shareGroup->addButton(r);
        connect(r, &QRadioButton::clicked, this, [this, level] { OnShareLevel(level); });
        return r;
    };
    shareLayout->addWidget(m_edLevel);
    m_rbPrivate = share("Private", IDC_ITEM_PRIVATE, 1);
    m_rbShare = share("Share", IDC_ITEM_SHARE, 2);
    m_rbPublic = share("Public", IDC_ITEM_PUBLIC, 127);

    m_lblWarning = TzNamed(label("No Warning Message"), IDC_ITEM_WARNING);
    auto* ok = TzNamed(new QPushButton(QStringLiteral("OK"), this), IDOK);
    auto* cancel = TzNamed(new QPushButton(QStringLiteral("Cancel"), this), IDCANCEL);
    m_ok = ok;
    ok->setDefault(true);
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout;
    int row = 0;
    grid->addWidget(label("This Item"), row, 0);
    grid->addWidget(m_edThis, row, 1);
    grid->addWidget(m_chkNew, row++, 2);
    grid->addWidget(label("Focus Item"), row, 0);
    grid->addWidget(m_edFocus, row, 1);
    grid->addWidget(m_chkEditNew, row++, 2);
    grid->addWidget(m_chkSetFocus, row, 1);
    grid->addWidget(m_chkRemember, row++, 2);
    grid->addWidget(label("Group"), row, 0);
    grid->addWidget(m_cbGroup, row++, 1);
    grid->addWidget(label("Subject"), row, 0);
    grid->addWidget(m_cbSubject, row++, 1);
    grid->addWidget(label("Topic"), row, 0);
    grid->addWidget(m_cbTopic, row++, 1);
    grid->addWidget(label("Author"), row, 0);
    grid->addWidget(m_edAuthor, row++, 1);
    grid->addWidget(m_updateBox, 2, 2, 3, 1);
    grid->addWidget(shareBox, 5, 2, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_lblWarning, 1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

void CTzQtItemDlg::ShowList(QComboBox* combo, const TzComboList& list) {
    combo->clear();
    for (const std::string& item : list.items) combo->addItem(TzToQString(item));
    combo->setCurrentIndex(list.selected);
}

bool CTzQtItemDlg::OnInitDialog() {
    if (!m_strFirstCaption.empty()) setWindowTitle(TzToQString(m_strFirstCaption));
    if (!ItemPathTable()) return true;
    m_chkNew->setEnabled(false);
    m_model.Fill();
    ShowList(m_cbGroup, m_model.Groups());
    m_cbGroup->setEnabled(m_bPlacesChoosable);
    ShowList(m_cbSubject, m_model.Subjects());
    m_cbSubject->setEnabled(m_bPlacesChoosable);
    CTzF* files = ItemFileTable();
    if (!m_model.IsRemote() && (!files || files->GetCount() == 0)) return true;
    ShowList(m_cbTopic, m_model.Topics());
    m_cbTopic->setEnabled(m_bNew);

    m_lblWarning->setText(TzToQString(TzItemDlgModel::WarningText(ItemTablesValid())));
    const bool showUpdate = m_bShowUpdatePermission && !m_bFocusMode;
    m_updateBox->setVisible(showUpdate);
    for (int i = 0; i < 3; ++i) {
        m_rbUpdate[i]->setChecked(m_nUpdatePermission == i + 1);
        m_rbUpdate[i]->setEnabled(m_bUpdatePermissionChangeable);
    }
    m_chkSetFocus->setEnabled(m_bFocusSwitchChangeable);
    m_chkSetFocus->setVisible(m_bFocusMode);
    const int tick = TzItemDlgModel::ShareTick(m_nSecLevel, m_nDefaultSecLevel);
    m_rbPrivate->setChecked(tick == 1);
    m_rbShare->setChecked(tick == 2);
    m_rbPublic->setChecked(tick == 127);
    for (QRadioButton* r : {m_rbPrivate, m_rbShare, m_rbPublic}) r->setEnabled(m_bShareLevelChangeable);
    m_edLevel->setEnabled(false);
    if (!m_strSecondCaption.empty()) setWindowTitle(TzToQString(m_strSecondCaption));
    if (!m_bGroupSubjectEnabled) {
        m_cbGroup->setEnabled(false);
        m_cbSubject->setEnabled(false);
    }
    m_edAuthor->setEnabled(false);
    if (m_strAuthor.empty()) m_strAuthor = "unspecified";
    m_chkEditNew->setEnabled(m_bNew);
    if (m_bNew) m_bEditNew = true;
    m_chkRemember->setEnabled(m_bRememberPosChangeable);
    DoDataExchange(false);
    if (!m_bTopicEnabled) m_cbTopic->setEnabled(false);
    if (!m_bPlacesChoosable) {
        m_ok->setFocus();
        return false;
    }
    return true;
}

int CTzQtItemDlg::DoModal() {
    OnInitDialog();
    return TzExecModal(*this);
}

bool CTzQtItemDlg::DoDataExchange(bool save) {
    TzLog("CAS102 Start CTzItemDlg Do Data Exchange.", 16);
    if (!save) {
        m_edThis->setText(TzToQString(m_strThisItem));
        m_edFocus->setText(TzToQString(m_strFocusItem));
        m_edAuthor->setText(TzToQString(m_strAuthor));
        m_edLevel->setText(QString::number(m_nSecLevel));
        m_chkNew->setChecked(m_bNew);
        m_chkEditNew->setChecked(m_bEditNew);
        m_chkRemember->setChecked(m_bRememberPos);
        m_chkSetFocus->setChecked(m_bSetFocus);
        m_cbTopic->setEditText(TzToQString(m_strTopic));
        return true;
    }
    const std::string thisItem = TzText(m_edThis);
    const std::string focusItem = TzText(m_edFocus);
    const std::string group = TzText(m_cbGroup);
    const std::string subject = TzText(m_cbSubject);
    const std::string topic = TzText(m_cbTopic);
    if (!TzDdvMaxChars(m_edThis, thisItem, kItemNameMax) || !TzDdvMaxChars(m_edFocus, focusItem, kItemNameMax) ||
        !TzDdvMaxChars(m_cbGroup, group, kItemPlaceMax) || !TzDdvMaxChars(m_cbSubject, subject, kItemPlaceMax) ||
        !TzDdvMaxChars(m_cbTopic, topic, kItemTopicMax))
        return false;
    m_strThisItem = thisItem;
    m_strFocusItem = focusItem;
    m_strGroup = group;
    m_strSubject = subject;
    m_strTopic = topic;
    m_bNew = m_chkNew->isChecked();
    m_bEditNew = m_chkEditNew->isChecked();
    m_bRememberPos = m_chkRemember->isChecked();
    m_bSetFocus = m_chkSetFocus->isChecked();
    return true;
}

void CTzQtItemDlg::OnGroupSelected() {
    if (!ItemPathTable()) return;
    m_model.ChooseGroup(TzText(m_cbGroup));
    ShowList(m_cbSubject, m_model.Subjects());
    ShowList(m_cbTopic, m_model.Topics());
}

void CTzQtItemDlg::OnSubjectSelected() {
    if (!ItemPathTable()) return;
    m_model.ChooseSubject(TzText(m_cbSubject));
    ShowList(m_cbTopic, m_model.Topics());
}

void CTzQtItemDlg::TakeTopic() {
    m_strSubject = TzText(m_cbSubject);
    m_model.TakeTopic(TzText(m_cbTopic));
}

void CTzQtItemDlg::OnShareLevel(int level) {
    DoDataExchange(true);
    m_nSecLevel = uint8_t(level);
    m_bSecLevelGiven = true;
    DoDataExchange(false);
}

void CTzQtItemDlg::OnOK() {
    TakeTopic();
    if (m_bNew && !m_model.IsRemote() && m_strTopicFile.empty()) {
        TzMessageBox("CAS149 Topic Name = '" + m_strTopic + "' is Invalid.", MB_OK | MB_ICONEXCLAMATION);
        m_cbTopic->setFocus();
        return;
    }
    if (DoDataExchange(true)) accept();
}
