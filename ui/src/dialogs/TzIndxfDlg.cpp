#include "tz/ui/dialogs/TzIndxfDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "tz/core/TzMFrame.h"
#include "tz/gui/Text.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzNode.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/dialogs/TzDlgDdx.h"
#include "tz/ui/dialogs/models/TzSmallDlgModels.h"

CTzIndxfDlg::CTzIndxfDlg(QWidget* parent) : QDialog(parent), m_pApp(TzGetApp()) {
    TzLog("CCS101 Start CTzIndxfDlg Construct.", 16);
    setObjectName(TzDlgName(IDD_TZ_INDEX_LIST));
    setWindowTitle(QStringLiteral("Index List"));
    m_list = TzNamed(new QListWidget(this), IDC_INDEX_LIST);
    const TzOkCancel buttons = TzOkCancelRow(this, [this] { OnOK(); });
    buttons.cancel->setAutoDefault(false);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { OnOK(); });

    auto* layout = new QVBoxLayout(this);
    auto* labels = new QHBoxLayout;
    for (const char* label : {"Index File", "Index Node", "Origional File", "Origional Node"})
        labels->addWidget(new QLabel(QString::fromLatin1(label), this));
    layout->addLayout(labels);
    layout->addWidget(m_list);
    layout->addLayout(buttons.row);
}

CTzSDoc* CTzIndxfDlg::ActiveSDoc() const {
    CTzMFrame* frame = m_pApp ? m_pApp->GetMainFrame() : nullptr;
    return frame ? frame->GetActiveSDoc() : nullptr;
}

bool CTzIndxfDlg::OnInitDialog() {
    m_list->clear();
    CTzSDoc* sdoc = ActiveSDoc();
    if (!sdoc) return true;
    CTzNode* node = sdoc->GetCurrentNode();
    if (!node) node = sdoc->GetFirstNodePointer();
    const std::string key = node ? node->GetIndexKey() : std::string();
    const std::string value = node ? node->GetIndexValue() : std::string();
    const tz::dlg::IndexList list = tz::dlg::IndexListLines(sdoc->GetIndexEntries(), key, value);
    QStringList lines;
    lines.reserve(qsizetype(list.lines.size()));
    for (const std::string& line : list.lines) lines.append(TzToQString(line));
    m_list->addItems(lines);
    if (list.selected >= 0) m_list->setCurrentRow(list.selected);
    return true;
}

int CTzIndxfDlg::DoModal() {
    OnInitDialog();
    return TzExecModal(*this);
}

void CTzIndxfDlg::OnOK() {
    const QListWidgetItem* item = m_list->currentItem();
    m_strSelection = item ? TzFromQString(item->text()) : std::string();
    accept();
}
