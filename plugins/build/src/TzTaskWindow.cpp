#include "TzTaskWindow.h"

#include <atomic>
#include <chrono>

#include "tz/platform/MessageBox.h"

namespace {

TzHeadlessTaskWindows& DefaultFactory() {
    static TzHeadlessTaskWindows factory;
    return factory;
}

std::atomic<TzTaskWindowFactory*> g_factory{nullptr};

}  // namespace

TzTaskWindowFactory& TzGetTaskWindowFactory() {
    TzTaskWindowFactory* factory = g_factory.load();
    return factory ? *factory : DefaultFactory();
}

TzTaskWindowFactory* TzSetTaskWindowFactory(TzTaskWindowFactory* factory) { return g_factory.exchange(factory); }

namespace {

class HeadlessWindow : public TzTaskWindow {
public:
    HeadlessWindow(std::shared_ptr<TzHeadlessTaskWindows::Record> record, std::size_t index)
        : m_record(std::move(record)), m_index(index) {}
    ~HeadlessWindow() override {
        Change([](TzHeadlessTaskWindows::Shown& w) { w.destroyed = true; });
    }
    void SetCaption(const std::string& caption) override {
        Change([&](TzHeadlessTaskWindows::Shown& w) { w.caption = caption; });
    }
    void SetLine(int control, const std::string& text) override {
        Change([&](TzHeadlessTaskWindows::Shown& w) {
            if (control == IDC_TZ_TASK_LINE) w.line = text;
            w.lines[control] = text;
            ++w.linesShown;
        });
    }
    void Show() override {
        Change([](TzHeadlessTaskWindows::Shown& w) { w.visible = true; });
    }

private:
    template <class F>
    void Change(F change) {
        std::lock_guard lock(m_record->mutex);
        change(m_record->windows[m_index]);
        m_record->changed.notify_all();
    }

    std::shared_ptr<TzHeadlessTaskWindows::Record> m_record;
    std::size_t m_index;
};

}  // namespace

TzHeadlessTaskWindows::TzHeadlessTaskWindows() : m_record(std::make_shared<Record>()) {}

std::unique_ptr<TzTaskWindow> TzHeadlessTaskWindows::CreateTaskWindow(const TzTaskTemplate& dialog,
                                                                      TzMessageTarget* owner) {
    std::lock_guard lock(m_record->mutex);
    if (m_record->failNext) {
        m_record->failNext = false;
        return nullptr;
    }
    Shown shown;
    shown.templateId = dialog.id;
    shown.caption = dialog.caption;
    m_record->windows.push_back(shown);
    m_record->owners.push_back(owner);
    m_record->changed.notify_all();
    return std::make_unique<HeadlessWindow>(m_record, m_record->windows.size() - 1);
}

std::vector<TzHeadlessTaskWindows::Shown> TzHeadlessTaskWindows::Windows() const {
    std::lock_guard lock(m_record->mutex);
    return m_record->windows;
}

bool TzHeadlessTaskWindows::WaitFor(const std::function<bool(const std::vector<Shown>&)>& ready,
                                    unsigned timeoutMs) const {
    std::unique_lock lock(m_record->mutex);
    return m_record->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                      [&] { return ready(m_record->windows); });
}

bool TzHeadlessTaskWindows::Press(std::size_t index, int id) {
    std::lock_guard lock(m_record->mutex);
    if (index >= m_record->windows.size() || m_record->windows[index].destroyed) return false;
    if (id == 0) return m_record->owners[index]->PostMessage(WM_CLOSE, 0, 0);
    return m_record->owners[index]->PostMessage(WM_COMMAND, static_cast<TzWParam>(id), 0);
}
