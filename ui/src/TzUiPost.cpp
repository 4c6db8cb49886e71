#include "TzUiPost.h"

#include <QCoreApplication>

#include <deque>
#include <mutex>

#include "tz/gui/QtUiLoop.h"
#include "tz/platform/UiQueue.h"

namespace {
constexpr unsigned kRunPosted = 0x0401;

// One message per queued function, so the functions keep their order among
// the loop's other messages. Lives for the whole process.
class TzPostedWork final : public TzMessageHandler {
public:
    bool Post(std::function<void()> fn) {
        TzUiLoop* loop = TzGetUiLoop();
        if (!loop || !QCoreApplication::instance()) return false;
        {
            std::lock_guard lock(m_mutex);
            m_work.push_back(std::move(fn));
        }
        loop->Post(this, kRunPosted, 0, 0);
        return true;
    }

    void OnMessage(unsigned message, TzWParam, TzLParam) override {
        if (message != kRunPosted) return;
        std::function<void()> fn;
        {
            std::lock_guard lock(m_mutex);
            if (m_work.empty()) return;
            fn = std::move(m_work.front());
            m_work.pop_front();
        }
        fn();
    }

private:
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_work;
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
