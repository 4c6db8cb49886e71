// Run-time classes: every object of the system derives from CObject and carries
// a CRuntimeClass with its name, schema number and factory, so objects can be
// created by class name and written through the archive with class records.
#pragma once

#include <cstdint>
#include <string>

class CArchive;
class CObject;

// Schema of classes that are created by name only and never written with tags.
inline constexpr uint16_t kTzSchemaNone = 0xFFFF;

struct CRuntimeClass {
    const char* m_lpszClassName;
    uint16_t m_wSchema;
    CObject* (*m_pfnCreateObject)();
    const CRuntimeClass* m_pBaseClass;

    CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
    bool IsDerivedFrom(const CRuntimeClass* base) const;

    // Lookup by name, exact first, then without regard to case; null when unknown.
    static const CRuntimeClass* FromName(const std::string& name);
    static CObject* CreateObject(const std::string& name);

    // Registration (done by TZ_IMPLEMENT_* at static initialisation, undone
    // when the module that holds the class goes, e.g. a plug-in unloaded).
    // A name registered twice finds the later class until it is unregistered.
    static void Register(const CRuntimeClass* cls);
    static void Unregister(const CRuntimeClass* cls);
};

class CObject {
public:
    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    virtual void Serialize(CArchive& ar);

    bool IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }
    bool IsSerializable() const { return GetRuntimeClass()->m_wSchema != kTzSchemaNone; }

    static const CRuntimeClass classCObject;
};

#define TZ_RUNTIME_CLASS(Class) (&Class::class##Class)

// In the class body.
#define TZ_DECLARE_DYNCREATE(Class)                                   \
public:                                                               \
    static const CRuntimeClass class##Class;                          \
    const CRuntimeClass* GetRuntimeClass() const override;            \
    static CObject* CreateObject();

#define TZ_DECLARE_SERIAL(Class) TZ_DECLARE_DYNCREATE(Class)

namespace tz::detail {
class ClassRegistrar {
public:
    explicit ClassRegistrar(const CRuntimeClass* cls) : m_cls(cls) { CRuntimeClass::Register(cls); }
    ~ClassRegistrar() { CRuntimeClass::Unregister(m_cls); }
    ClassRegistrar(const ClassRegistrar&) = delete;
    ClassRegistrar& operator=(const ClassRegistrar&) = delete;

private:
    const CRuntimeClass* m_cls;
};
}  // namespace tz::detail

// In one source file. Schema kTzSchemaNone for classes created by name only.
#define TZ_IMPLEMENT_SERIAL(Class, Base, schema)                                     \
    CObject* Class::CreateObject() { return new Class; }                            \
    const CRuntimeClass Class::class##Class = {#Class, static_cast<uint16_t>(schema), \
                                               &Class::CreateObject,                \
                                               TZ_RUNTIME_CLASS(Base)};              \
    const CRuntimeClass* Class::GetRuntimeClass() const { return &class##Class; }    \
    static const tz::detail::ClassRegistrar tzRegistrar##Class(&Class::class##Class);

#define TZ_IMPLEMENT_DYNCREATE(Class, Base) TZ_IMPLEMENT_SERIAL(Class, Base, kTzSchemaNone)
