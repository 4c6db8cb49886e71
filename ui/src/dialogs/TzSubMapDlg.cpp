#include "tz/ui/dialogs/TzSubMapDlg.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <strings.h>

#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/gui/Text.h"
#include "tz/kb/TzApp.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/dialogs/TzDlgDdx.h"
#include "tz/ui/dialogs/models/TzSmallDlgModels.h"

namespace tzsubmap {
constexpr int kDataRole = Qt::UserRole;          // subject: directory id
constexpr int kExpandedRole = Qt::UserRole + 1;  // subject: its files were read
}  // namespace tzsubmap

CTzSubMapDlg::CTzSubMapDlg(QWidget* parent) : QDialog(parent), m_pApp(TzGetApp()) {
    setObjectName(TzDlgName(IDD_TZ_SUBJECT_MAP));
    setWindowTitle(QStringLiteral("Subject/File Map"));
    m_Tree = TzNamed(new QTreeWidget(this), IDC_SUBMAP_TREE);
    m_Tree->setHeaderHidden(true);
    m_Tree->setRootIsDecorated(true);
    m_chkBrowse = TzNamed(new QCheckBox(QStringLiteral("Browse Selected File"), this), IDC_SUBMAP_BROWSE);
    const TzOkCancel buttons = TzOkCancelRow(this, [this] { OnOK(); });
    buttons.cancel->setAutoDefault(false);
    connect(m_Tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { OnItemExpanding(item); });
    connect(m_Tree, &QTreeWidget::currentItemChanged, this, [this] { OnSelChanged(); });
    connect(m_Tree, &QTreeWidget::itemDoubleClicked, this, [this] { OnOK(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_Tree);
    layout->addWidget(m_chkBrowse);
    layout->addLayout(buttons.row);
}

bool CTzSubMapDlg::OnInitDialog() {
    m_chkBrowse->setChecked(m_bBrowse);
    m_Tree->clear();
    CTzD* paths = m_pApp ? m_pApp->GetPathTable() : nullptr;
    if (!paths) return true;
    QTreeWidgetItem* preset = nullptr;
    for (const tz::dlg::SubjectItem& subject : tz::dlg::MapSubjects(*paths)) {
        auto* item = new QTreeWidgetItem(m_Tree, QStringList{TzToQString(subject.name)});
        item->setData(0, tzsubmap::kDataRole, int(subject.dirId));
        new QTreeWidgetItem(item, QStringList{QString::fromLatin1(kTzSubMapPlaceholder)});
        if (!preset && strcasecmp(subject.name.c_str(), m_strSubject.c_str()) == 0) preset = item;
    }
    if (preset) m_Tree->setCurrentItem(preset);
    return true;
}

int CTzSubMapDlg::DoModal() {
    OnInitDialog();
    return TzExecModal(*this);
}

void CTzSubMapDlg::OnItemExpanding(QTreeWidgetItem* item) {
    if (!item || item->parent() || item->data(0, tzsubmap::kExpandedRole).toBool()) return;
    item->setData(0, tzsubmap::kExpandedRole, true);
    CTzF* files = m_pApp ? m_pApp->GetFileTable() : nullptr;
    if (!files || files->GetCount() == 0) return;
    qDeleteAll(item->takeChildren());
    const auto dirId = static_cast<uint16_t>(item->data(0, tzsubmap::kDataRole).toInt());
    QList<QTreeWidgetItem*> children;
    for (const std::string& name : tz::dlg::MapFiles(*files, dirId))
        children.append(new QTreeWidgetItem(QStringList{TzToQString(name)}));
    // Children added under an expanded item are laid out one by one: the
    // item is closed while they go in.
    const QSignalBlocker quiet(m_Tree);
    item->setExpanded(false);
    item->addChildren(children);
    item->setExpanded(true);
}

void CTzSubMapDlg::OnSelChanged() {
    const QTreeWidgetItem* item = m_Tree->currentItem();
    if (item && item->parent()) {
        m_bBrowse = true;
        m_chkBrowse->setChecked(true);
    }
}

void CTzSubMapDlg::OnOK() {
    if (const QTreeWidgetItem* item = m_Tree->currentItem()) {
        if (item->parent()) {
            m_strSubject = TzFromQString(item->parent()->text(0));
            m_strFile = TzFromQString(item->text(0));
        } else {
            m_strSubject = TzFromQString(item->text(0));
        }
    }
    m_bBrowse = m_chkBrowse->isChecked();
    accept();
}
