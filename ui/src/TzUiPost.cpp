#include "TzUiPost.h"

#include <QCoreApplication>

#include <memory>

#include "tz/gui/QtUiLoop.h"
#include "tz/platform/UiQueue.h"

namespace {
constexpr unsigned kRunPosted = 0x0401;

using PostedFn = std::function<void()>;

// One message per queued function, which the message carries, so the
// functions keep their order among the loop's other messages. A message that
// a loop drops unhandled (a loop that goes away with messages queued) takes
// its function with it: no later message runs it in another's place. Lives
// for the whole process.
class TzPostedWork final : public TzMessageHandler {
public:
    bool Post(PostedFn fn) {
        TzUiLoop* loop = TzGetUiLoop();
        if (!loop || !QCoreApplication::instance()) return false;
        auto work = std::make_unique<PostedFn>(std::move(fn));
        loop->Post(this, kRunPosted, 0, reinterpret_cast<TzLParam>(work.release()), &TzDeletePayload<PostedFn>);
        return true;
    }

    void OnMessage(unsigned message, TzWParam, TzLParam lParam) override {
        if (message != kRunPosted) return;
        std::unique_ptr<PostedFn> work(reinterpret_cast<PostedFn*>(lParam));
        if (work && *work) (*work)();
    }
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
