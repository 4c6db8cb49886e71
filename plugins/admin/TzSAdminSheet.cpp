#include "TzSAdminSheet.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "TzAdminPages.h"
#include "TzSAdminObj.h"
#include "TzSAdminPS.h"
#include "tz/gui/Text.h"

namespace {

QString Id(int id) { return QString::number(id); }

// Builders of the controls; each control is named by its id.
struct Form {
    QWidget* page;
    QFormLayout* layout;

    QLineEdit* Edit(int id, const char* label, int limit = 0) {
        auto* edit = new QLineEdit(page);
        edit->setObjectName(Id(id));
        if (limit) edit->setMaxLength(limit);
        layout->addRow(QString::fromUtf8(label), edit);
        return edit;
    }
    QComboBox* Combo(int id, const char* label, bool editable) {
        auto* combo = new QComboBox(page);
        combo->setObjectName(Id(id));
        combo->setEditable(editable);
        combo->setInsertPolicy(QComboBox::NoInsert);
        layout->addRow(QString::fromUtf8(label), combo);
        return combo;
    }
    QCheckBox* Check(int id, const char* text) {
        auto* box = new QCheckBox(QString::fromUtf8(text), page);
        box->setObjectName(Id(id));
        layout->addRow(box);
        return box;
    }
};

void SetText(QLineEdit* edit, const std::string& text) {
    const QSignalBlocker block(edit);
    if (edit->text() != TzToQString(text)) edit->setText(TzToQString(text));
}

void SetCheck(QCheckBox* box, bool on) {
    const QSignalBlocker block(box);
    box->setChecked(on);
}

void SetList(QComboBox* combo, const TzPageList& list, const std::string& text) {
    const QSignalBlocker block(combo);
    combo->clear();
    for (const std::string& item : list.Items()) combo->addItem(TzToQString(item));
    combo->setCurrentIndex(list.Selected());
    if (combo->isEditable()) combo->setEditText(TzToQString(text));
}

std::string Text(const QString& text) { return TzFromQString(text); }

template <class Model>
class PageBase : public CTzAdminPageWidget {
public:
    PageBase(CTzSAdminPS& tables, QWidget* parent) : CTzAdminPageWidget(parent), m_model(tables) {
        m_model.m_onBeep = [] { QApplication::beep(); };
        m_form = {this, new QFormLayout(this)};
    }
    void OK() override {
        m_model.OnOK();
        Refresh();
    }
    Model m_model;

protected:
    // After an action of the user: the controls show the model again.
    template <class F>
    auto Do(F f) {
        return [this, f](auto&&... args) {
            f(args...);
            Refresh();
        };
    }
    Form m_form{};
};

class UserPage : public PageBase<CTzGUserPg> {
public:
    UserPage(CTzSAdminPS& tables, QWidget* parent) : PageBase(tables, parent) {
        m_name = m_form.Combo(1091, "User Name", true);
        m_org = m_form.Edit(1092, "User Organization");
        m_id = m_form.Edit(1371, "User ID", 8);
        m_password = m_form.Edit(1099, "User Password");
        m_rights = m_form.Edit(1376, "Admin Level", 9);
        m_rightsButton = new QPushButton(QStringLiteral("B"), this);
        m_rightsButton->setObjectName(Id(1426));
        m_form.layout->addRow(m_rightsButton);
        m_access = m_form.Edit(1372, "Access Level");
        m_token = m_form.Edit(1369, "User Token", 8);
        m_token->setEchoMode(QLineEdit::Password);
        m_hashed = m_form.Edit(1374, "Hashed Token");
        m_add = m_form.Check(1384, "Add");
        m_inactive = m_form.Check(1385, "Inactive");
        m_remove = m_form.Check(1386, "Remove");
        m_org->setEnabled(false);
        m_password->setEnabled(false);
        m_access->setEnabled(false);
        // Rights change only through the rights dialog.
        m_rights->setReadOnly(true);
        m_hashed->setReadOnly(true);

        connect(m_name, &QComboBox::activated, this,
                Do([this](int index) { m_model.OnSelectUser(Text(m_name->itemText(index))); }));
        connect(m_name->lineEdit(), &QLineEdit::textEdited, this, [this] { m_model.OnChanged(); });
        connect(m_name->lineEdit(), &QLineEdit::editingFinished, this,
                Do([this] { m_model.OnKillFocusUser(Text(m_name->currentText())); }));
        connect(m_id, &QLineEdit::textEdited, this, [this](const QString& text) {
            m_model.m_strUserID = Text(text);
            m_model.OnChanged();
        });
        connect(m_token, &QLineEdit::textEdited, this,
                [this](const QString& text) { m_model.OnChangeToken(Text(text)); });
        connect(m_token, &QLineEdit::editingFinished, this, Do([this] { m_model.OnKillFocusToken(); }));
        connect(m_add, &QCheckBox::clicked, this, Do([this](bool on) { m_model.OnAdd(on); }));
        connect(m_inactive, &QCheckBox::clicked, this, [this](bool on) {
            m_model.m_bInactive = on;
            m_model.OnChanged();
        });
        connect(m_remove, &QCheckBox::clicked, this, Do([this](bool on) { m_model.OnRemove(on); }));
        connect(m_rightsButton, &QPushButton::clicked, this, Do([this](bool) { m_model.OnRights(); }));
    }
    void InitDialog() override {
        m_model.OnInitDialog();
        m_token->setEnabled(m_model.m_bTokenRequired);
        Refresh();
    }
    void Refresh() override {
        const CTzGUserPg& m = m_model;
        SetList(m_name, m.m_names, m.m_strUserName);
        SetText(m_org, m.m_strOrganization);
        SetText(m_id, m.m_strUserID);
        SetText(m_password, m.m_strPassword);
        SetText(m_rights, m.m_strRights);
        SetText(m_access, m.m_strAccessLevel);
        SetText(m_token, m.m_strToken);
        SetText(m_hashed, m.m_strHashedToken);
        SetCheck(m_add, m.m_bAdd);
        SetCheck(m_inactive, m.m_bInactive);
        SetCheck(m_remove, m.m_bRemove);
    }

private:
    QComboBox* m_name;
    QLineEdit *m_org, *m_id, *m_password, *m_rights, *m_access, *m_token, *m_hashed;
    QPushButton* m_rightsButton;
    QCheckBox *m_add, *m_inactive, *m_remove;
};

class GroupPage : public PageBase<CTzGroupPg> {
public:
    GroupPage(CTzSAdminPS& tables, QWidget* parent) : PageBase(tables, parent) {
        const bool group = tables.m_nMode == ADM_MODE_GROUP;
        m_group = m_form.Combo(1017, "Group ID", true);
        if (group) m_group->setObjectName(QStringLiteral("TzGroupList"));
        m_group->lineEdit()->setMaxLength(8);
        m_name = m_form.Edit(1378, "Group Name");
        m_owner = m_form.Edit(1371, "Group Owner", 8);
        m_drive = m_form.Edit(1380, "Group Drive", 2);
        m_members = m_form.Combo(1091, "Group members", true);
        m_addGroup = m_form.Check(1384, "Add Group");
        m_inactive = m_form.Check(1385, "Inactive");
        m_remove = m_form.Check(1386, "Remove");
        m_addMember = m_form.Check(1011, "Add Member");
        m_removeMember = m_form.Check(1012, "Remove Member");
        m_addMember->setEnabled(false);
        for (QWidget* w : std::initializer_list<QWidget*>{m_name, m_owner, m_addGroup, m_inactive, m_remove, m_drive})
            w->setEnabled(!group);
        m_members->setEnabled(group);
        m_removeMember->setEnabled(group);
        if (tables.m_nMode == ADM_MODE_CONFIG) m_drive->setEnabled(false);

        connect(m_group, &QComboBox::activated, this, Do([this](int index) {
                    m_model.m_groups.Select(index);
                    m_model.OnSelectGroup();
                }));
        connect(m_group->lineEdit(), &QLineEdit::textEdited, this, [this] { m_model.OnChanged(); });
        connect(m_group->lineEdit(), &QLineEdit::editingFinished, this,
                Do([this] { m_model.OnKillFocusGroup(Text(m_group->currentText())); }));
        connect(m_members->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
            m_model.m_members.m_text = Text(text);
            m_model.m_bAddMember = true;
            m_model.OnChanged();
            SetCheck(m_addMember, true);
        });
        connect(m_members->lineEdit(), &QLineEdit::editingFinished, this,
                Do([this] { m_model.OnKillFocusMember(Text(m_members->currentText())); }));
        connect(m_members, &QComboBox::activated, this, [this](int index) { m_model.m_members.Select(index); });
        Edited(m_name, &CTzGroupPg::m_strGroupName);
        Edited(m_owner, &CTzGroupPg::m_strOwner);
        Edited(m_drive, &CTzGroupPg::m_strDrive);
        connect(m_addGroup, &QCheckBox::clicked, this, Do([this](bool on) { m_model.OnAddGroup(on); }));
        connect(m_inactive, &QCheckBox::clicked, this, [this](bool on) {
            m_model.m_bInactive = on;
            m_model.OnChanged();
        });
        connect(m_remove, &QCheckBox::clicked, this, Do([this](bool on) { m_model.OnRemove(on); }));
        connect(m_removeMember, &QCheckBox::clicked, this, Do([this](bool on) { m_model.OnRemoveMember(on); }));
    }
    void InitDialog() override {
        m_model.OnInitDialog();
        Refresh();
    }
    void SetActive() override {
        m_model.OnSetActive();
        Refresh();
    }
    void Refresh() override {
        const CTzGroupPg& m = m_model;
        SetList(m_group, m.m_groups, m.m_strGroupID);
        SetList(m_members, m.m_members, m.m_members.m_text);
        SetText(m_name, m.m_strGroupName);
        SetText(m_owner, m.m_strOwner);
        SetText(m_drive, m.m_strDrive);
        SetCheck(m_addGroup, m.m_bAddGroup);
        SetCheck(m_inactive, m.m_bInactive);
        SetCheck(m_remove, m.m_bRemove);
        SetCheck(m_addMember, m.m_bAddMember);
        SetCheck(m_removeMember, m.m_bRemoveMember);
    }

private:
    void Edited(QLineEdit* edit, std::string CTzGroupPg::*member) {
        connect(edit, &QLineEdit::textEdited, this, [this, member](const QString& text) {
            m_model.*member = Text(text);
            m_model.OnChanged();
        });
    }
    QComboBox *m_group, *m_members;
    QLineEdit *m_name, *m_owner, *m_drive;
    QCheckBox *m_addGroup, *m_inactive, *m_remove, *m_addMember, *m_removeMember;
};

class SubjectPage : public PageBase<CTzSubjectPg> {
public:
    SubjectPage(CTzSAdminPS& tables, QWidget* parent) : PageBase(tables, parent) {
        m_drive = m_form.Edit(1380, "Subject Drive", 2);
        m_base = m_form.Edit(1087, "Knowledge Base ID", 8);
        m_group = m_form.Combo(1017, "Group ID", false);
        m_subject = m_form.Combo(1018, "Subject ID", true);
        m_subject->lineEdit()->setMaxLength(8);
        m_name = m_form.Edit(1440, "Subject Name");
        m_entry = m_form.Combo(1095, "Table Entry", true);
        m_add = m_form.Check(1384, "Add");
        m_inactive = m_form.Check(1385, "Inactive");
        m_remove = m_form.Check(1386, "Remove");
        m_entry->setEnabled(false);
        m_inactive->setEnabled(false);
        if (tables.m_nMode == ADM_MODE_GROUP) {
            m_drive->setEnabled(false);
            m_base->setEnabled(false);
        }
        connect(m_group, &QComboBox::activated, this,
                Do([this](int index) { m_model.OnSelectGroup(Text(m_group->itemText(index))); }));
        connect(m_subject, &QComboBox::activated, this,
                Do([this](int index) { m_model.OnSelectSubject(Text(m_subject->itemText(index))); }));
        connect(m_subject->lineEdit(), &QLineEdit::textEdited, this, [this] { m_model.OnChanged(); });
        connect(m_subject->lineEdit(), &QLineEdit::editingFinished, this,
                Do([this] { m_model.OnKillFocusSubject(Text(m_subject->currentText())); }));
        connect(m_base, &QLineEdit::textEdited, this,
                [this](const QString& text) { m_model.OnChangeBaseID(Text(text)); });
        connect(m_base, &QLineEdit::editingFinished, this, Do([this] { m_model.OnKillFocusBaseID(); }));
        connect(m_drive, &QLineEdit::editingFinished, this,
                Do([this] { m_model.OnKillFocusDrive(Text(m_drive->text())); }));
        connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
            m_model.OnChangeName(Text(text));
            SetCheck(m_add, true);
        });
        connect(m_add, &QCheckBox::clicked, this, [this](bool on) {
            m_model.m_bAdd = on;
            m_model.OnChanged();
        });
        connect(m_remove, &QCheckBox::clicked, this, [this](bool on) {
            m_model.m_bRemove = on;
            m_model.OnChanged();
        });
    }
    void InitDialog() override {
        m_model.OnInitDialog();
        Refresh();
    }
    void SetActive() override {
        m_model.OnSetActive();
        Refresh();
    }
    void Refresh() override {
        const CTzSubjectPg& m = m_model;
        SetText(m_drive, m.m_strDrive);
        SetText(m_base, m.m_strTzBaseID);
        SetList(m_group, m.m_groups, {});
        SetList(m_subject, m.m_subjects, m.m_strSubjectID);
        SetText(m_name, m.m_strSubjectName);
        SetList(m_entry, m.m_entries, m.m_strEntry);
        SetCheck(m_add, m.m_bAdd);
        SetCheck(m_inactive, m.m_bInactive);
        SetCheck(m_remove, m.m_bRemove);
    }

private:
    QLineEdit *m_drive, *m_base, *m_name;
    QComboBox *m_group, *m_subject, *m_entry;
    QCheckBox *m_add, *m_inactive, *m_remove;
};

QString PageTitle(const std::string& page) {
    if (page == "TzGUserPg") return QStringLiteral("User");
    if (page == "TzGroupPg") return QStringLiteral("Group");
    return QStringLiteral("Subject");
}

}  // namespace

CTzSAdminSheet::CTzSAdminSheet(CTzSAdminPS& tables, const std::vector<std::string>& pages,
                               const std::vector<std::string>& /*ownedGroups: the group page lists them itself*/)
    : m_tables(tables) {
    setObjectName(QStringLiteral("TzSAdminSheet"));
    setWindowTitle(TzToQString(m_tables.Title()));
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    for (const std::string& name : pages) {
        CTzAdminPageWidget* page = nullptr;
        if (name == "TzGUserPg")
            page = new UserPage(m_tables, m_tabs);
        else if (name == "TzGroupPg")
            page = new GroupPage(m_tables, m_tabs);
        else
            page = new SubjectPage(m_tables, m_tabs);
        page->setObjectName(QString::fromStdString(name));
        m_pages.push_back(page);
        m_tabs->addTab(page, PageTitle(name));
    }
    layout->addWidget(m_tabs);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CTzSAdminSheet::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    connect(m_tabs, &QTabWidget::currentChanged, this, &CTzSAdminSheet::ShowPage);
    ShowPage(m_tabs->currentIndex());
}

CTzAdminPageWidget* CTzSAdminSheet::Page(int index) const {
    return index >= 0 && index < static_cast<int>(m_pages.size()) ? m_pages[static_cast<std::size_t>(index)] : nullptr;
}

void CTzSAdminSheet::ShowPage(int index) {
    CTzAdminPageWidget* page = Page(index);
    if (!page) return;
    if (!page->m_bCreated) {
        page->m_bCreated = true;
        page->InitDialog();
    }
    page->SetActive();
}

void CTzSAdminSheet::accept() {
    for (CTzAdminPageWidget* page : m_pages)
        if (page->m_bCreated) page->OK();
    QDialog::accept();
}
