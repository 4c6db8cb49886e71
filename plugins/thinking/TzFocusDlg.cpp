#include "TzFocusDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "tz/core/TzFocus.h"
#include "tz/core/TzUser.h"
#include "tz/gui/Frame.h"
#include "tz/gui/Text.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzNode.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/dialogs/TzDlgDdx.h"

namespace {

constexpr int kMaxPlace = 8;
constexpr int kMaxItem = 60;
constexpr uint32_t kExportOption = 0x400000;  // the user's node-document option

class CTzFocusDlg : public QDialog {
public:
    CTzFocusDlg(CTzSDoc& doc, CTzNetMsg& msg, QWidget* parent) : QDialog(parent), m_msg(msg), m_app(TzGetApp()) {
        setObjectName(TzDlgName(IDD_TZ_FOCUS));
        setWindowTitle(QStringLiteral("Knowledge Focus Area"));
        m_group = Combo(IDC_FOCUS_GROUP, doc.GetGroup());
        m_subject = Combo(IDC_FOCUS_SUBJECT, doc.GetSubject());
        m_topic = Combo(IDC_FOCUS_TOPIC, doc.GetTitle());
        std::string nodeName;
        bool hasCursor = false;
        if (CTzNode* node = doc.GetCNode()) {
            nodeName = node->GetNodeName();
            int position = 0;
            hasCursor = node->GetCursor(nodeName, position);
        }
        m_thisItem = Edit(IDC_FOCUS_THIS_ITEM, nodeName);
        m_focusItem = Edit(IDC_FOCUS_ITEM, doc.GetFocusArea());
        m_new = Check(IDC_FOCUS_NEW, "New");
        m_setCurrent = Check(IDC_FOCUS_SET_CURRENT, "Set current to focus");
        m_keepCursor = Check(IDC_FOCUS_KEEP_CURSOR, "Maintain Cursor Position");
        m_keepCursor->setChecked(hasCursor);
        m_clear = Check(IDC_FOCUS_CLEAR, "Clear Current Focus");
        m_save = Check(IDC_FOCUS_SAVE, "Save Current Focus");
        m_export = Check(IDC_FOCUS_EXPORT, "Export Current Focus");
        CTzUser* user = m_app ? m_app->GetUser() : nullptr;
        m_export->setEnabled(user && user->TestNDocOpt(kExportOption));
        connect(m_setCurrent, &QCheckBox::clicked, this, [this](bool on) { SetBit(kFocusSetCurrent, on); });
        connect(m_keepCursor, &QCheckBox::clicked, this, [this](bool on) { SetBit(kFocusKeepCursor, on); });
        Layout();
    }

private:
    QComboBox* Combo(int id, const std::string& name) {
        auto* combo = TzNamed(new QComboBox(this), id);
        combo->setEditable(true);
        combo->lineEdit()->setMaxLength(std::max<int>(kMaxPlace, int(name.size())));
        combo->addItem(TzToQString(name));
        combo->setEnabled(false);  // the names are locked
        return combo;
    }
    QLineEdit* Edit(int id, const std::string& text) {
        auto* edit = TzNamed(new QLineEdit(this), id);
        edit->setText(TzToQString(text));
        return edit;
    }
    QCheckBox* Check(int id, const char* text) { return TzNamed(new QCheckBox(QString::fromLatin1(text), this), id); }

    void Layout() {
        auto* grid = new QGridLayout;
        const std::pair<const char*, QWidget*> rows[] = {{"Group", m_group},         {"Subject", m_subject},
                                                         {"Topic", m_topic},         {"This Item", m_thisItem},
                                                         {"Focus Item", m_focusItem}};
        int row = 0;
        for (const auto& [label, widget] : rows) {
            grid->addWidget(new QLabel(QString::fromLatin1(label), this), row, 0);
            grid->addWidget(widget, row++, 1);
        }
        auto* boxes = new QVBoxLayout;
        for (QCheckBox* box : {m_new, m_setCurrent, m_keepCursor, m_clear, m_save, m_export}) boxes->addWidget(box);
        const TzOkCancel buttons = TzOkCancelRow(this, [this] { OnOK(); });
        buttons.cancel->setAutoDefault(false);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(grid);
        layout->addLayout(boxes);
        layout->addLayout(buttons.row);
    }

    void SetBit(uint32_t bit, bool on) { m_msg.m_nType = on ? (m_msg.m_nType | bit) : (m_msg.m_nType & ~bit); }

    void OnOK() {
        const std::string thisItem = TzText(m_thisItem);
        if (!TzDdvMaxChars(m_thisItem, thisItem, kMaxItem)) return;
        if (!TzDdvMaxChars(m_focusItem, TzText(m_focusItem), kMaxItem)) return;
        m_msg.m_strText = thisItem;
        SetBit(kFocusSetCurrent, m_setCurrent->isChecked());
        SetBit(kFocusKeepCursor, m_keepCursor->isChecked());
        CTzUser* user = m_app ? m_app->GetUser() : nullptr;
        if (CTzFocus* focus = user ? user->GetFocus() : nullptr) {
            if (m_clear->isChecked()) focus->ClearFocus();
            if (m_save->isChecked()) focus->StoreFocus();
            if (m_export->isChecked()) focus->ExportFocus();
        }
        accept();
    }

    CTzNetMsg& m_msg;
    CTzApp* m_app;
    QComboBox* m_group = nullptr;
    QComboBox* m_subject = nullptr;
    QComboBox* m_topic = nullptr;
    QLineEdit* m_thisItem = nullptr;
    QLineEdit* m_focusItem = nullptr;
    QCheckBox* m_new = nullptr;
    QCheckBox* m_setCurrent = nullptr;
    QCheckBox* m_keepCursor = nullptr;
    QCheckBox* m_clear = nullptr;
    QCheckBox* m_save = nullptr;
    QCheckBox* m_export = nullptr;
};

}  // namespace

int TzRunFocusDlg(CTzSDoc& doc, CTzNetMsg& msg) {
    CMDIFrameWnd* main = AfxGetMainWnd();
    CTzFocusDlg dlg(doc, msg, main ? main->GetWidget() : nullptr);
    return dlg.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}
