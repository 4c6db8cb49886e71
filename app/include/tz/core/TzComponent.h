// Components created by run-time class name.
//
// The component manager and the application object create their components
// through the run-time class name (`CRuntimeClass::CreateObject`), so they
// need not see the components' classes: a class that is not there simply
// fails creation and its entry stays empty. A component class says, once, in
// its own source file, how an object created by its name becomes its own type
// and what runs after creation and before deletion:
//
//     TZ_IMPLEMENT_COMPONENT(CTzEvent)
//     TZ_IMPLEMENT_COMPONENT_HOOKS(CTzNet, &NetStart, &NetStop)
//
// where NetStart is `bool NetStart(CTzNet&, const std::string& arg)` (false:
// the component could not be set up) and NetStop is `void NetStop(CTzNet&)`.
#pragma once

#include <mutex>
#include <string>

#include "tz/platform/Object.h"

struct TzComponentKind {
    const char* className;
    void* (*cast)(CObject* obj);                               // null when obj is not of the class
    bool (*setUp)(CObject* obj, const std::string& arg);       // may be null
    void (*tearDown)(CObject* obj);                            // may be null
};

// Registration replaces an earlier kind of the same class name.
void TzRegisterComponentKind(const TzComponentKind* kind);
// Lookup by class name, exact first, then without regard to case.
const TzComponentKind* TzFindComponentKind(const std::string& className);

// One component pointer, empty until created. Deleting the slot deletes the
// component (tear-down first).
class TzComponentSlot {
public:
    enum class Result { Created, Existing, NoClass, SetUpFailed };

    TzComponentSlot() = default;
    ~TzComponentSlot() { Delete(); }
    TzComponentSlot(const TzComponentSlot&) = delete;
    TzComponentSlot& operator=(const TzComponentSlot&) = delete;

    // Creates the component of className when the slot is empty. With setUp
    // the kind's set-up runs with arg; when it fails the component is
    // deleted again and the slot stays empty. Threads may race to create a
    // lazily made component: one object is kept, the others are deleted
    // again and their callers get Existing.
    Result Create(const char* className, bool setUp = false, const std::string& arg = {});
    // Tear-down, then delete; the slot is empty afterwards.
    void Delete();

    CObject* Object() const { return m_obj; }
    void* Typed() const { return m_typed; }

    // A new object of className as its own type (null when the class or its
    // kind is missing); the caller owns it.
    static void* CreateDetached(const char* className);

private:
    mutable std::mutex m_mutex;  // guards filling the slot
    CObject* m_obj = nullptr;
    void* m_typed = nullptr;
    const TzComponentKind* m_kind = nullptr;
};

// A slot of a known component type; T may be an incomplete type.
template <class T>
class TzComponent : public TzComponentSlot {
public:
    T* Get() const { return static_cast<T*>(Typed()); }
};

namespace tz::detail {
struct ComponentKindRegistrar {
    explicit ComponentKindRegistrar(const TzComponentKind* kind) { TzRegisterComponentKind(kind); }
};
template <class T>
void* ComponentCast(CObject* obj) {
    return dynamic_cast<T*>(obj);
}
template <class T, bool (*F)(T&, const std::string&)>
bool ComponentSetUp(CObject* obj, const std::string& arg) {
    return F(*dynamic_cast<T*>(obj), arg);
}
template <class T, void (*F)(T&)>
void ComponentTearDown(CObject* obj) {
    F(*dynamic_cast<T*>(obj));
}
}  // namespace tz::detail

#define TZ_IMPLEMENT_COMPONENT_KIND_(Class, setUp, tearDown)                              \
    static const TzComponentKind tzComponentKind##Class = {#Class, &tz::detail::ComponentCast<Class>, \
                                                           setUp, tearDown};              \
    static const tz::detail::ComponentKindRegistrar tzComponentKindRegistrar##Class(&tzComponentKind##Class);

#define TZ_IMPLEMENT_COMPONENT(Class) TZ_IMPLEMENT_COMPONENT_KIND_(Class, nullptr, nullptr)

#define TZ_IMPLEMENT_COMPONENT_HOOKS(Class, setUp, tearDown)                              \
    TZ_IMPLEMENT_COMPONENT_KIND_(Class, (&tz::detail::ComponentSetUp<Class, setUp>),      \
                                 (&tz::detail::ComponentTearDown<Class, tearDown>))
