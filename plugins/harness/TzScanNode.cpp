#include "TzScanNode.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>


#include "TzTaskWindow.h"
#include "tz/core/TzMFrame.h"
#include "tz/core/TzTaskList.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/gui/Text.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzMessages.h"
#include "tz/ui/dialogs/TzDlgCtrl.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/ui/textview/TzSView.h"

TZ_IMPLEMENT_DYNCREATE(CTzScanNodeTask, CTzTask)

std::optional<CTzLStr> TzTakeActiveBuffer() {
    std::optional<CTzLStr> copy;
    TzRunOnUiThread([&copy] {
        CTzApp* app = TzGetApp();
        CTzMFrame* frame = app ? app->GetMainFrame() : nullptr;
        auto* doc = dynamic_cast<CTzNDoc*>(frame ? frame->GetActiveNodeDoc() : nullptr);
        auto* view = dynamic_cast<CTzSView*>(doc ? doc->GetNodeView() : nullptr);
        if (CTzLStr* buffer = view ? view->GetActiveBuffer() : nullptr) copy.emplace(*buffer);
    });
    return copy;
}

// ---- the window

namespace {

class TzScanDialog : public TzTaskDialog {
public:
    TzScanDialog(std::shared_ptr<TzTaskLink> link, std::optional<CTzLStr> buffer)
        : TzTaskDialog(std::move(link)), m_state(std::move(buffer)) {
        setObjectName(TzDlgName(IDD_TZ_SCAN_NODE));
        setWindowTitle(QStringLiteral("Scan Active Node"));
        auto* grid = new QGridLayout(this);
        m_word = Edit(IDC_TZ_SCAN_WORD);
        grid->addWidget(m_word, 0, 0, 1, 2);
        const char* labels[] = {"Position in Text", "Display Line Number", "Display Line Position"};
        const unsigned ids[] = {IDC_TZ_SCAN_POS, IDC_TZ_SCAN_LINE, IDC_TZ_SCAN_COLUMN};
        for (int i = 0; i < 3; ++i) {
            grid->addWidget(new QLabel(QString::fromLatin1(labels[i]), this), i + 1, 0);
            m_numbers[i] = Edit(ids[i]);
            grid->addWidget(m_numbers[i], i + 1, 1);
        }
        m_lineText = Edit(IDC_TZ_SCAN_LINE_TEXT);
        m_text2 = Edit(IDC_TZ_SCAN_TEXT2);
        grid->addWidget(m_lineText, 4, 0, 1, 2);
        grid->addWidget(m_text2, 5, 0, 1, 2);
        Button(grid, 6, IDC_TZ_SCAN_NEXT_WORD, "Next Word", &TzScanState::NextWord)->setDefault(true);
        Button(grid, 7, IDC_TZ_SCAN_NEXT_LINE, "Next Line", &TzScanState::NextLine);
        Button(grid, 8, IDC_TZ_SCAN_ALL, "Scan Node", &TzScanState::ScanAll);
        Button(grid, 9, IDC_TZ_SCAN_FIND, "Find Word", &TzScanState::FindWord);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
        cancel->setObjectName(TzCtrlName(IDCANCEL_ID));
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        grid->addWidget(cancel, 10, 0, 1, 2);
        m_state.word = m_state.buffer ? "Screen Buffer Ready" : "No Screen Buffer";
        Show();
    }

    // Enter does nothing: the dialog's OK is not a button of its own.
    void accept() override {}

private:
    static constexpr int IDCANCEL_ID = 2;

    QLineEdit* Edit(unsigned id) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(TzCtrlName(static_cast<int>(id)));
        return edit;
    }
    QPushButton* Button(QGridLayout* grid, int row, unsigned id, const char* text, void (TzScanState::*step)()) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(TzCtrlName(static_cast<int>(id)));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, step] {
            Take();
            (m_state.*step)();
            Show();
        });
        grid->addWidget(b, row, 0, 1, 2);
        return b;
    }
    // The fields from the controls.
    void Take() {
        m_state.word = TzFromQString(m_word->text());
        m_state.pos = m_numbers[0]->text().toInt();
        m_state.line = m_numbers[1]->text().toInt();
        m_state.column = m_numbers[2]->text().toInt();
        m_state.lineText = TzFromQString(m_lineText->text());
        m_state.text2 = TzFromQString(m_text2->text());
    }
    void Show() {
        m_word->setText(TzToQString(m_state.word));
        m_numbers[0]->setText(QString::number(m_state.pos));
        m_numbers[1]->setText(QString::number(m_state.line));
        m_numbers[2]->setText(QString::number(m_state.column));
        m_lineText->setText(TzToQString(m_state.lineText));
        m_text2->setText(TzToQString(m_state.text2));
    }

    TzScanState m_state;
    QLineEdit* m_word = nullptr;
    QLineEdit* m_numbers[3] = {};
    QLineEdit* m_lineText = nullptr;
    QLineEdit* m_text2 = nullptr;
};

// The plug-in's scan tasks, so that it can end them before it goes.
TzTaskList g_tasks;

}  // namespace

// ---- the task

CTzScanNodeTask::CTzScanNodeTask() {
    m_strName = "TzScanNodeTask";
    m_nSrvLevel = 1;
}

CTzScanNodeTask::~CTzScanNodeTask() = default;

bool CTzScanNodeTask::Start(std::optional<CTzLStr> buffer) {
    auto* task = new CTzScanNodeTask;
    task->m_buffer = std::move(buffer);
    return static_cast<bool>(g_tasks.Start(task));
}

bool CTzScanNodeTask::EndAll(unsigned timeoutMs) {
    return g_tasks.EndAll(timeoutMs);
}

bool CTzScanNodeTask::InitInstance() {
    std::optional<CTzLStr> buffer = std::move(m_buffer);
    m_window = TzTaskWindow::Create(this, [&buffer](std::shared_ptr<TzTaskLink> link) -> TzTaskDialog* {
        return new TzScanDialog(std::move(link), std::move(buffer));
    });
    return m_window != nullptr;
}

void CTzScanNodeTask::OnThreadMessage(unsigned message, TzWParam wParam, TzLParam lParam) {
    if (message == WM_TZ_TASK_COMMAND) {
        // The window goes with the thread (ExitInstance); the stop never
        // waits for the user-interface thread, which may be the one stopping.
        if (wParam == TASK_CMD_STOP) PostQuitMessage(0);
    } else if (message == WM_CLOSE) {
        PostQuitMessage(0);
    } else {
        CTzTask::OnThreadMessage(message, wParam, lParam);
    }
}

int CTzScanNodeTask::ExitInstance() {
    if (m_window) m_window->Release();
    m_window.reset();
    if (CTzApp* app = TzGetApp()) app->RemoveThread(this);
    return CTzTask::ExitInstance();
}
