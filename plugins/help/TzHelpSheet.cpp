// The help sheet (CTzHelpPS): a "Contents" page (template 287), the tree of
// the contents table's chapters and entries, and an "Index" page (template
// 288), the node names of the main help topic with a prefix search. It runs
// modally on the user-interface thread; choosing an entry shows it in the
// viewer, and the sheet stays open.
#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "TzHelpData.h"
#include "TzHelpViewer.h"
#include "tz/gui/Text.h"
#include "tz/kb/TzApp.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/dialogs/TzDlgCtrl.h"

namespace {

constexpr int IDD_TZ_HELP_CONTENTS = 287;
constexpr int IDD_TZ_HELP_INDEX = 288;
constexpr int IDC_TZ_HELP_TREE = 1469;
constexpr int IDC_TZ_HELP_PREFIX = 1067;
constexpr int IDC_TZ_HELP_LIST = 1096;
constexpr int IDHELP_BUTTON = 9;
constexpr int kRecordRole = Qt::UserRole;
constexpr int kFilledRole = Qt::UserRole + 1;

void Show(const std::string& topic, const std::string& node) { TzShowHelpView({topic, node}); }

class CTzHContent : public QWidget {
public:
    explicit CTzHContent(QWidget* parent) : QWidget(parent) {
        setObjectName(TzDlgName(IDD_TZ_HELP_CONTENTS));
        const std::string folder = TzHelpFolder();
        if (!folder.empty()) m_table.Load(folder + kTzHelpTable);
        m_tree = new QTreeWidget(this);
        m_tree->setObjectName(TzCtrlName(IDC_TZ_HELP_TREE));
        m_tree->setHeaderHidden(true);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("Expand item, Double Click entry to Display."), this));
        layout->addWidget(m_tree);
        FillChapters();
        connect(m_tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { FillEntries(item); });
        connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
            if (item && item->parent()) m_chosen = true;
        });
        connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] { OnOK(); });
    }

    // Opens the chosen entry. A root item, or any item before an entry was
    // chosen, opens nothing.
    void OnOK() {
        QTreeWidgetItem* item = m_tree->currentItem();
        if (!m_chosen || !item || !item->parent()) return;
        if (auto target = m_table.Target(item->data(0, kRecordRole).toInt())) Show(target->first, target->second);
    }

private:
    void FillChapters() {
        for (const TzHelpEntry& chapter : m_table.Chapters()) {
            auto* root = new QTreeWidgetItem(m_tree, QStringList(TzToQString(chapter.text)));
            root->setData(0, kRecordRole, chapter.record);
            new QTreeWidgetItem(root, QStringList(QStringLiteral("Only child")));
        }
    }
    // A root's entries, once.
    void FillEntries(QTreeWidgetItem* root) {
        if (root->parent() || root->data(0, kFilledRole).toBool()) return;
        root->setData(0, kFilledRole, true);
        qDeleteAll(root->takeChildren());
        for (const TzHelpEntry& entry : m_table.Entries(TzFromQString(root->text(0)))) {
            auto* child = new QTreeWidgetItem(root, QStringList(TzToQString(entry.text)));
            child->setData(0, kRecordRole, entry.record);
        }
    }

    TzHelpTable m_table;
    QTreeWidget* m_tree = nullptr;
    bool m_chosen = false;
};

class CTzHIndex : public QWidget {
public:
    explicit CTzHIndex(QWidget* parent) : QWidget(parent) {
        setObjectName(TzDlgName(IDD_TZ_HELP_INDEX));
        m_edit = new QLineEdit(this);
        m_edit->setObjectName(TzCtrlName(IDC_TZ_HELP_PREFIX));
        m_list = new QListWidget(this);
        m_list->setObjectName(TzCtrlName(IDC_TZ_HELP_LIST));
        m_list->setSelectionMode(QAbstractItemView::SingleSelection);
        m_list->setSortingEnabled(true);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(m_edit);
        layout->addWidget(new QLabel(QStringLiteral("Select entry, then Double Click to Display."), this));
        layout->addWidget(m_list);
        Fill();
        connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) { MarkPrefix(text); });
        connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
            if (!item) return;
            m_node = TzFromQString(item->text());
            m_chosen = true;
        });
        connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { OnOK(); });
    }

    void OnOK() {
        if (m_chosen) Show(kTzHelpMainTopic, m_node);
    }

private:
    // The main topic's node names, without the generated ones and without
    // names holding ';'; the first one marked.
    void Fill() {
        TzHelpTopic topic;
        if (!topic.Load(TzHelpFolder(), kTzHelpMainTopic)) {
            TzLog(std::string("OGX122 ChangeFile to ") + kTzHelpMainTopic + " failed", 2);
            return;
        }
        for (const std::string& name : topic.NodeNames()) {
            if (name.find(';') != std::string::npos || name == "Alias List" || name == "NodeIndex" ||
                name == "Bad Nodes")
                continue;
            m_list->addItem(TzToQString(name));
        }
        Mark(0);
    }
    void MarkPrefix(const QString& text) {
        for (int row = 0; row < m_list->count(); ++row) {
            if (m_list->item(row)->text().startsWith(text, Qt::CaseInsensitive)) {
                Mark(row);
                return;
            }
        }
    }
    void Mark(int row) {
        QListWidgetItem* item = m_list->item(row);
        if (!item) return;
        m_list->setCurrentItem(item);
        m_list->scrollToItem(item);
    }

    QLineEdit* m_edit = nullptr;
    QListWidget* m_list = nullptr;
    std::string m_node;
    bool m_chosen = false;
};

class CTzHelpPS : public QDialog {
public:
    CTzHelpPS() : QDialog(nullptr) {
        setObjectName(QStringLiteral("TzHelpPS"));
        setWindowTitle(QString::fromLatin1(kTzHelpTopicsCaption));
        m_tabs = new QTabWidget(this);
        m_contents = new CTzHContent(m_tabs);
        m_index = new CTzHIndex(m_tabs);
        m_tabs->addTab(m_contents, QStringLiteral("Contents"));
        m_tabs->addTab(m_index, QStringLiteral("Index"));
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(Button(IDOK, "OK", [this] {
            if (m_tabs->currentWidget() == m_contents) m_contents->OnOK();
            else m_index->OnOK();
            done(0);
        }));
        buttons->addWidget(Button(IDCANCEL, "Cancel", [this] { reject(); }));
        buttons->addWidget(Button(IDHELP_BUTTON, "Help", [] { Show(kTzHelpMainTopic, kTzHelpStartNode); }));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(m_tabs);
        layout->addLayout(buttons);
    }

private:
    template <class F>
    QPushButton* Button(int id, const char* text, F action) {
        auto* button = new QPushButton(QString::fromLatin1(text), this);
        button->setObjectName(TzCtrlName(id));
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, action);
        return button;
    }

    QTabWidget* m_tabs = nullptr;
    CTzHContent* m_contents = nullptr;
    CTzHIndex* m_index = nullptr;
};

// The open sheet; touched on the user-interface thread only.
QPointer<CTzHelpPS> g_sheet;

}  // namespace

bool TzRaiseHelpSheet() {
    if (!g_sheet) return false;
    g_sheet->showNormal();
    g_sheet->raise();
    g_sheet->activateWindow();
    return true;
}

int TzRunHelpSheet() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!qobject_cast<QApplication*>(app)) return 11;
    if (QThread::currentThread() != app->thread()) {
        // Widgets live on the user-interface thread only.
        QMetaObject::invokeMethod(app, [] { TzRunHelpSheet(); }, Qt::QueuedConnection);
        return 11;
    }
    if (TzRaiseHelpSheet()) return 11;
    CTzHelpPS sheet;
    g_sheet = &sheet;
    sheet.exec();
    g_sheet = nullptr;
    return 11;
}
