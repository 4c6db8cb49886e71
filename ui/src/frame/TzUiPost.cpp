#include "frame/TzUiPost.h"

#include <QCoreApplication>

#include <cstdint>
#include <deque>
#include <mutex>

#include "tz/gui/QtUiLoop.h"
#include "tz/platform/UiQueue.h"

namespace {
constexpr unsigned kRunPosted = 0x0401;

// One message per queued function, so the functions keep their order among
// the loop's other messages. Each message names its function: one whose
// message a loop that ended never handled is dropped when a later one comes,
// instead of putting every later function one message behind. Lives for the
// whole process.
class TzPostedWork final : public TzMessageHandler {
public:
    bool Post(std::function<void()> fn) {
        TzUiLoop* loop = TzGetUiLoop();
        if (!loop || !QCoreApplication::instance()) return false;
        uint64_t number = 0;
        {
            std::lock_guard lock(m_mutex);
            number = ++m_posted;
            m_work.push_back({number, std::move(fn)});
        }
        loop->Post(this, kRunPosted, static_cast<TzWParam>(number), 0);
        return true;
    }

    void OnMessage(unsigned message, TzWParam wParam, TzLParam) override {
        if (message != kRunPosted) return;
        const auto number = static_cast<uint64_t>(wParam);
        std::function<void()> fn;
        {
            std::lock_guard lock(m_mutex);
            while (!m_work.empty() && m_work.front().number < number) m_work.pop_front();
            if (m_work.empty() || m_work.front().number != number) return;
            fn = std::move(m_work.front().fn);
            m_work.pop_front();
        }
        fn();
    }

private:
    struct Item {
        uint64_t number;
        std::function<void()> fn;
    };
    std::mutex m_mutex;
    uint64_t m_posted = 0;
    std::deque<Item> m_work;
};

TzPostedWork& Work() {
    static auto* work = new TzPostedWork;  // never destroyed: messages may still name it at exit
    return *work;
}
}  // namespace

bool TzRunOnUi(std::function<void()> fn) {
    if (TzIsUiThread()) {
        fn();
        return true;
    }
    return Work().Post(std::move(fn));
}
