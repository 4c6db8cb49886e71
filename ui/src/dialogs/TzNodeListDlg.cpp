#include "tz/ui/dialogs/TzNodeListDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "tz/core/TzMFrame.h"
#include "tz/gui/Text.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/dialogs/TzDlgDdx.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/ui/dialogs/models/TzNodeListModel.h"

CTzNodeListDlg::CTzNodeListDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(TzDlgName(IDD_TZ_NODE_LIST));
    setWindowTitle(QStringLiteral("Select Node for Link"));
    m_edFile = TzNamed(new QLineEdit(this), IDC_NODELIST_FILE);
    m_edNode = TzNamed(new QLineEdit(this), IDC_NODELIST_NODE);
    m_list = TzNamed(new QListWidget(this), IDC_NODELIST_LIST);
    const auto [ok, cancel, row] = TzOkCancelButtons(this, [this] { OnOK(); });
    cancel->setAutoDefault(false);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { OnOK(); });

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("From"), this), 0, 0);
    grid->addWidget(m_edFile, 0, 1);
    grid->addWidget(m_edNode, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("To"), this), 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("File name"), this), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Node name"), this), 1, 2);
    grid->addWidget(m_list, 2, 0, 1, 3);
    grid->addWidget(cancel, 3, 0);
    grid->addWidget(ok, 3, 2, Qt::AlignRight);
}

CTzNDoc* CTzNodeListDlg::ActiveNodeDoc() const {
    CTzApp* app = TzGetApp();
    CTzMFrame* frame = app ? app->GetMainFrame() : nullptr;
    return frame ? dynamic_cast<CTzNDoc*>(frame->GetActiveNodeDoc()) : nullptr;
}

bool CTzNodeListDlg::OnInitDialog() {
    DoDataExchange(false);
    m_list->clear();
    CTzNetMsg msg;
    msg.m_nType = 0;
    msg.m_strText = m_strFromNode;
    CTzNDoc* doc = ActiveNodeDoc();
    if (doc) doc->RequestNodeList(&msg);
    for (const std::string& line : tz::dlg::NodeListLines(msg.m_List1)) m_list->addItem(TzToQString(line));
    if (m_list->count() == 0) {
        setResult(QDialog::Rejected);
        return false;
    }
    m_list->setCurrentRow(0);
    return true;
}

int CTzNodeListDlg::DoModal() {
    if (!OnInitDialog()) return IDCANCEL;
    return TzExecModal(*this);
}

void CTzNodeListDlg::DoDataExchange(bool save) {
    if (save) {
        m_strFromFile = TzText(m_edFile);
        m_strFromNode = TzText(m_edNode);
        const QListWidgetItem* item = m_list->currentItem();
        m_strSelection = item ? TzFromQString(item->text()) : std::string();
        return;
    }
    m_edFile->setText(TzToQString(m_strFromFile));
    m_edNode->setText(TzToQString(m_strFromNode));
}

void CTzNodeListDlg::OnOK() {
    DoDataExchange(true);
    accept();
}
