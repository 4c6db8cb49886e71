#include "tz/gui/Bars.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QHash>
#include <QIcon>
#include <QMainWindow>
#include <QPointer>
#include <QStatusBar>
#include <QStyle>
#include <QThread>
#include <QToolBar>

#include "tz/gui/Frame.h"
#include "tz/gui/Text.h"

namespace {
QMainWindow* WindowOf(CMDIFrameWnd* frame) {
    return frame ? qobject_cast<QMainWindow*>(frame->GetWidget()) : nullptr;
}

// The style's standard icons, made once per application and style: making
// one renders its pixmaps, the largest cost of a tool bar. The cache is a
// child of the application object and goes with it.
class StandardIcons : public QObject {
public:
    using QObject::QObject;

    QIcon Get(QStyle::StandardPixmap which) {
        QStyle* style = QApplication::style();
        if (style != m_style) {  // icons of another style are not this one's
            m_icons.clear();
            m_style = style;
        }
        auto it = m_icons.find(which);
        if (it == m_icons.end()) it = m_icons.insert(which, style->standardIcon(which));
        return *it;
    }

private:
    QPointer<QStyle> m_style;
    QHash<int, QIcon> m_icons;
};

QIcon StandardIcon(int which) {
    static QPointer<StandardIcons> cache;
    if (!cache) cache = new StandardIcons(QCoreApplication::instance());
    return cache->Get(static_cast<QStyle::StandardPixmap>(which));
}
}  // namespace

// ---------------------------------------------------------------------------
// CToolBar

bool CToolBar::Create(CMDIFrameWnd* frame, unsigned style, unsigned id) {
    QMainWindow* window = WindowOf(frame);
    if (!window) return false;
    auto* bar = new QToolBar(window);
    bar->setObjectName(QStringLiteral("ToolBar%1").arg(id));
    window->addToolBar((style & CBRS_BOTTOM) ? Qt::BottomToolBarArea : Qt::TopToolBarArea, bar);
    AttachWidget(bar, frame, id);
    m_pFrame = frame;
    return true;
}

bool CToolBar::LoadToolBar(std::span<const TzToolButton> buttons) {
    QToolBar* bar = GetToolBar();
    if (!bar || !m_pFrame) return false;
    for (const TzToolButton& b : buttons) {
        if (b.id == 0) {
            bar->addSeparator();
            continue;
        }
        QAction* action = m_pFrame->CommandAction(b.id, b.text);
        if (!action) return false;
        action->setToolTip(TzToQString(b.text));
        if (b.standardIcon >= 0) {
            action->setIcon(StandardIcon(b.standardIcon));
        }
        bar->addAction(action);
    }
    return true;
}

std::vector<unsigned> CToolBar::GetButtonIds() const {
    std::vector<unsigned> ids;
    if (QToolBar* bar = GetToolBar()) {
        for (QAction* a : bar->actions()) ids.push_back(a->isSeparator() ? 0 : a->data().toUInt());
    }
    return ids;
}

QToolBar* CToolBar::GetToolBar() const { return qobject_cast<QToolBar*>(GetWidget()); }

void CToolBar::EnableDocking(bool anySide) {
    if (QToolBar* bar = GetToolBar()) {
        bar->setAllowedAreas(anySide ? Qt::AllToolBarAreas : Qt::TopToolBarArea);
        bar->setMovable(anySide);
    }
}

// ---------------------------------------------------------------------------
// CStatusBar

bool CStatusBar::Create(CMDIFrameWnd* frame, unsigned, unsigned id) {
    QMainWindow* window = WindowOf(frame);
    if (!window) return false;
    auto* bar = new QStatusBar(window);
    window->setStatusBar(bar);
    AttachWidget(bar, frame, id);
    return true;
}

bool CStatusBar::SetIndicators(std::span<const TzIndicator> indicators) {
    auto* bar = qobject_cast<QStatusBar*>(GetWidget());
    if (!bar) return false;
    for (QLabel* pane : m_panes) delete pane;
    m_panes.clear();
    m_ids.clear();
    m_textWidths.assign(indicators.size(), {});
    for (const TzIndicator& ind : indicators) {
        auto* pane = new QLabel(bar);
        pane->setObjectName(QStringLiteral("Pane%1").arg(m_panes.size()));
        if (ind.id == 0) {
            // A long message is cut rather than widening the main window.
            pane->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            pane->setMinimumWidth(1);
            bar->addWidget(pane, 1);
        } else {
            pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            // A fixed size: a new text does not lay the main window out again
            // unless it needs a wider pane (see ShowPaneText).
            pane->setText(TzToQString(ind.sample));
            const int height = pane->sizeHint().height();
            pane->clear();
            pane->setFixedSize(pane->fontMetrics().horizontalAdvance(TzToQString(ind.sample)) + 8, height);
            bar->addPermanentWidget(pane);
        }
        m_panes.push_back(pane);
        m_ids.push_back(ind.id);
    }
    return true;
}

int CStatusBar::CommandToIndex(unsigned id) const {
    for (size_t i = 0; i < m_ids.size(); ++i) {
        if (m_ids[i] == id) return static_cast<int>(i);
    }
    return -1;
}

namespace {
// The width an indicator pane needs for the text.
int PaneWidthFor(QLabel* pane, const QString& text) {
    const QMargins margins = pane->contentsMargins();
    return pane->fontMetrics().horizontalAdvance(text) + margins.left() + margins.right() + 2 * pane->margin() + 8;
}

// Whether the text fits the pane's fixed width even if each of its
// characters were the font's widest: then it needs no measuring.
bool FitsSurely(QLabel* pane, const QString& text) {
    const QMargins margins = pane->contentsMargins();
    const int bound = pane->fontMetrics().maxWidth() * static_cast<int>(text.size()) + margins.left() +
                      margins.right() + 2 * pane->margin() + 8;
    return bound <= pane->maximumWidth();
}

// The pane's text; an indicator pane (fixed size) widens when the text needs
// more room and otherwise keeps its width, so that the bar is laid out again
// only then. `width` gives the width the text needs (measured on demand).
template <class Width>
void ShowPaneText(QLabel* pane, const QString& text, Width width) {
    if (pane->text() == text) return;
    pane->setText(text);
    if (pane->minimumWidth() != pane->maximumWidth()) return;
    if (FitsSurely(pane, text)) return;
    const int wanted = width();
    if (wanted > pane->maximumWidth()) pane->setFixedWidth(wanted);
}
}  // namespace

bool CStatusBar::SetPaneText(int index, const std::string& text) {
    if (index < 0 || index >= GetCount()) return false;
    QLabel* pane = m_panes[static_cast<size_t>(index)];
    QString shown = TzToQString(text);
    if (QThread::currentThread() == pane->thread()) {
        std::map<std::string, int>& widths = m_textWidths[static_cast<size_t>(index)];
        ShowPaneText(pane, shown, [&] {
            auto it = widths.find(text);
            if (it != widths.end()) return it->second;
            if (widths.size() >= 64) widths.clear();
            return widths[text] = PaneWidthFor(pane, shown);
        });
    } else {
        QMetaObject::invokeMethod(
            pane, [pane, shown] { ShowPaneText(pane, shown, [&] { return PaneWidthFor(pane, shown); }); },
            Qt::QueuedConnection);
    }
    return true;
}

std::string CStatusBar::GetPaneText(int index) const {
    if (index < 0 || index >= GetCount()) return {};
    return TzFromQString(m_panes[static_cast<size_t>(index)]->text());
}

// ---------------------------------------------------------------------------
// CDialogBar

bool CDialogBar::Create(CMDIFrameWnd* frame, QWidget* content, unsigned style, unsigned id) {
    QMainWindow* window = WindowOf(frame);
    if (!window || !content) return false;
    auto* bar = new QToolBar(window);
    bar->setObjectName(QStringLiteral("DialogBar%1").arg(id));
    bar->setMovable(false);
    bar->addWidget(content);
    // A row of its own, so that the tool bar does not squeeze it.
    const Qt::ToolBarArea area = (style & CBRS_BOTTOM) ? Qt::BottomToolBarArea : Qt::TopToolBarArea;
    window->addToolBarBreak(area);
    window->addToolBar(area, bar);
    AttachWidget(bar, frame, id);
    m_content = content;
    return true;
}
