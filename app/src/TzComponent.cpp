#include "tz/core/TzComponent.h"

#include <strings.h>

#include <mutex>
#include <unordered_map>

namespace {
struct KindRegistry {
    std::mutex mutex;
    std::unordered_map<std::string, const TzComponentKind*> byName;
};
KindRegistry& Kinds() {
    static KindRegistry r;
    return r;
}
}  // namespace

void TzRegisterComponentKind(const TzComponentKind* kind) {
    KindRegistry& r = Kinds();
    std::lock_guard lock(r.mutex);
    r.byName[kind->className] = kind;
}

const TzComponentKind* TzFindComponentKind(const std::string& className) {
    KindRegistry& r = Kinds();
    std::lock_guard lock(r.mutex);
    if (auto it = r.byName.find(className); it != r.byName.end()) return it->second;
    for (const auto& [name, kind] : r.byName)
        if (strcasecmp(name.c_str(), className.c_str()) == 0) return kind;
    return nullptr;
}

namespace {
// A new object of className with its kind and typed pointer; all null when
// the class, its kind, or the object's type does not fit.
struct Made {
    CObject* obj = nullptr;
    void* typed = nullptr;
    const TzComponentKind* kind = nullptr;
};
Made Make(const char* className) {
    const TzComponentKind* kind = TzFindComponentKind(className);
    if (!kind) return {};
    CObject* obj = CRuntimeClass::CreateObject(className);
    if (!obj) return {};
    void* typed = kind->cast(obj);
    if (!typed) {
        delete obj;
        return {};
    }
    return {obj, typed, kind};
}
}  // namespace

void* TzComponentSlot::CreateDetached(const char* className) { return Make(className).typed; }

TzComponentSlot::Result TzComponentSlot::Create(const char* className, bool setUp, const std::string& arg) {
    {
        std::lock_guard lock(m_mutex);
        if (m_obj) return Result::Existing;
    }
    // Made and set up outside the lock: a set-up may take long or create
    // further components.
    Made made = Make(className);
    if (!made.obj) return Result::NoClass;
    const bool setsUp = setUp && made.kind->setUp;
    if (setsUp && !made.kind->setUp(made.obj, arg)) {
        delete made.obj;
        return Result::SetUpFailed;
    }
    {
        std::lock_guard lock(m_mutex);
        if (!m_obj) {
            m_obj = made.obj;
            m_typed = made.typed;
            m_kind = made.kind;
            return Result::Created;
        }
    }
    // Another thread filled the slot first.
    if (setsUp && made.kind->tearDown) made.kind->tearDown(made.obj);
    delete made.obj;
    return Result::Existing;
}

void TzComponentSlot::Delete() {
    // The slot is empty before the component goes, so nothing reaches it
    // half-deleted.
    CObject* obj = nullptr;
    const TzComponentKind* kind = nullptr;
    {
        std::lock_guard lock(m_mutex);
        obj = m_obj;
        kind = m_kind;
        m_obj = nullptr;
        m_typed = nullptr;
        m_kind = nullptr;
    }
    if (!obj) return;
    if (kind->tearDown) kind->tearDown(obj);
    delete obj;
}
