#include "tz/platform/Object.h"
#include "tz/platform/ClassList.h"

#include <mutex>
#include <strings.h>
#include <unordered_map>
#include <vector>

const CRuntimeClass CObject::classCObject = {"CObject", kTzSchemaNone, nullptr, nullptr};

const CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

void CObject::Serialize(CArchive&) {}

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == base) return true;
    return false;
}

namespace {
// Each name keeps its classes in registration order; the last one is found.
// The registry is never destroyed, so modules that go at exit can still
// unregister from it.
struct Registry {
    std::mutex mutex;
    std::unordered_map<std::string, std::vector<const CRuntimeClass*>> byName;
};
Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}
}  // namespace

void CRuntimeClass::Register(const CRuntimeClass* cls) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.byName[cls->m_lpszClassName].push_back(cls);
}

void CRuntimeClass::Unregister(const CRuntimeClass* cls) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.byName.find(cls->m_lpszClassName);
    if (it == r.byName.end()) return;
    std::vector<const CRuntimeClass*>& classes = it->second;
    std::erase(classes, cls);
    if (classes.empty()) r.byName.erase(it);
}

const CRuntimeClass* CRuntimeClass::FromName(const std::string& name) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (auto it = r.byName.find(name); it != r.byName.end()) return it->second.back();
    for (const auto& [key, classes] : r.byName)
        if (strcasecmp(key.c_str(), name.c_str()) == 0) return classes.back();
    return nullptr;
}

std::vector<const CRuntimeClass*> TzRegisteredClasses() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<const CRuntimeClass*> all;
    for (const auto& entry : r.byName) all.push_back(entry.second.back());
    return all;
}

CObject* CRuntimeClass::CreateObject(const std::string& name) {
    const CRuntimeClass* cls = FromName(name);
    return cls ? cls->CreateObject() : nullptr;
}
