#include "TzWizDriver.h"

#include <atomic>

#include "TzWizFinish.h"
#include "tz/platform/MessageBox.h"

namespace {
std::atomic<bool> g_running{false};

// Marks the one run of the process for as long as it lasts.
class RunGuard {
public:
    RunGuard() : m_owner(!g_running.exchange(true)) {}
    ~RunGuard() {
        if (m_owner) g_running = false;
    }
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;
    bool Owner() const { return m_owner; }

private:
    bool m_owner;
};
}  // namespace

bool TzWizRunning() { return g_running; }

void TzWizShowHelp(const TzWizPage& page) { TzMessageBox(page.HelpText(), MB_OK | MB_ICONINFORMATION); }

TzWizDriver::TzWizDriver(CTzApp* app, TzWizAdmin* admin, TzWizInput& input)
    : m_app(app), m_run(app, admin), m_input(input) {}

TzWizDriver::~TzWizDriver() = default;

void TzWizDriver::AddPage(std::unique_ptr<TzWizPage> page) {
    const int number = page->Number();
    m_pages[number] = std::move(page);
}

TzWizPage* TzWizDriver::Page(int number) const {
    auto it = m_pages.find(number);
    return it == m_pages.end() ? nullptr : it->second.get();
}

TzWizResult TzWizDriver::Run(int startPage) {
    RunGuard guard;
    if (!guard.Owner()) return TzWizResult::Cancelled;
    m_run.page = startPage;
    m_run.proceed = true;
    m_run.cancelled = false;
    while (m_run.proceed && !m_run.cancelled) {
        TzWizPage* page = Page(m_run.page);
        if (!page) {
            m_run.cancelled = true;
            break;
        }
        ShowPage(*page);
    }
    if (m_run.cancelled) return TzWizResult::Cancelled;
    return Finish(m_run.page);
}

// A Next whose checks refuse keeps the page open with the continue flag
// untouched, so that a Back then shows the previous page and the run goes on.
void TzWizDriver::ShowPage(TzWizPage& page) {
    page.Show(m_run);
    for (;;) {
        switch (m_input.Show(page)) {
        case TzWizKey::Cancel:
            m_run.cancelled = true;
            return;
        case TzWizKey::Back:
            if (page.BackPage() == 0) continue;  // Back is disabled
            m_run.page = page.BackPage();
            return;
        case TzWizKey::Next:
            if (!page.OnNext(m_run)) continue;
            if (page.NextPage() == 0)
                m_run.proceed = false;
            else
                m_run.page = page.NextPage();
            return;
        }
    }
}

TzWizResult TzWizDriver::Finish(int number) {
    if (number == TZWIZ_SUPPORT) {
        TzWizFinishSupport(m_app);
        return TzWizResult::Finished;
    }
    if (number != TZWIZ_PROGRAMS) return TzWizResult::Finished;
    TzWizPage* user = Page(TZWIZ_USER_NAME);
    TzWizPage* org = Page(TZWIZ_ORG);
    TzWizPage* base = Page(TZWIZ_KB_ID);
    TzWizPage* programs = Page(TZWIZ_PROGRAMS);
    if (!user || !org || !base || !programs) return TzWizResult::Failed;
    const bool done = TzWizFinishSetup(m_app, TzWizGatherSetup(*user, *org, *base, *programs));
    return done ? TzWizResult::Finished : TzWizResult::Failed;
}
