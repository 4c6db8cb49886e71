#include "tz/core/TzMsgWindow.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

const char* TzMsgTemplateCaption(int templateId) {
    switch (templateId) {
    case IDD_TZ_MESSAGE: return "Message";
    case IDD_TZ_REMINDER: return "Reminder";
    case IDD_TZ_STATUS: return "Status";
    default: return nullptr;
    }
}

// Shared by the factory and its windows, so either may go first.
struct TzHeadlessMsgWindows::Record {
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<Shown> windows;

    template <class F>
    void Change(std::size_t index, F&& f) {
        {
            std::lock_guard lock(mutex);
            f(windows[index]);
        }
        changed.notify_all();
    }
};

class TzHeadlessMsgWindows::Window : public TzMsgWindow {
public:
    Window(std::shared_ptr<Record> record, std::size_t index) : m_record(std::move(record)), m_index(index) {}
    ~Window() override {
        m_record->Change(m_index, [](Shown& s) { s.destroyed = true; });
    }
    void SetText(const std::string& text) override {
        m_record->Change(m_index, [&](Shown& s) {
            s.text = text;
            ++s.textsShown;
        });
    }
    void SetCaption(const std::string& caption) override {
        m_record->Change(m_index, [&](Shown& s) { s.caption = caption; });
    }

private:
    std::shared_ptr<Record> m_record;
    std::size_t m_index;
};

TzHeadlessMsgWindows::TzHeadlessMsgWindows() : m_record(std::make_shared<Record>()) {}

std::unique_ptr<TzMsgWindow> TzHeadlessMsgWindows::CreateMsgWindow(int templateId, TzMessageTarget*) {
    const char* caption = TzMsgTemplateCaption(templateId);
    if (!caption) return nullptr;
    std::size_t index;
    {
        std::lock_guard lock(m_record->mutex);
        index = m_record->windows.size();
        m_record->windows.push_back({templateId, caption, {}, 0, false});
    }
    m_record->changed.notify_all();
    return std::make_unique<Window>(m_record, index);
}

std::vector<TzHeadlessMsgWindows::Shown> TzHeadlessMsgWindows::Windows() const {
    std::lock_guard lock(m_record->mutex);
    return m_record->windows;
}

bool TzHeadlessMsgWindows::WaitFor(const std::function<bool(const std::vector<Shown>&)>& ready,
                                   unsigned timeoutMs) const {
    std::unique_lock lock(m_record->mutex);
    return m_record->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                      [&] { return ready(m_record->windows); });
}

namespace {
std::atomic<TzMsgWindowFactory*> g_factory{nullptr};

TzMsgWindowFactory& Headless() {
    static TzHeadlessMsgWindows headless;
    return headless;
}
}  // namespace

TzMsgWindowFactory& TzGetMsgWindowFactory() {
    TzMsgWindowFactory* factory = g_factory.load();
    return factory ? *factory : Headless();
}

TzMsgWindowFactory* TzSetMsgWindowFactory(TzMsgWindowFactory* factory) { return g_factory.exchange(factory); }
