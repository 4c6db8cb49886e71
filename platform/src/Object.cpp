#include "tz/platform/Object.h"

#include <mutex>
#include <strings.h>
#include <unordered_map>

const CRuntimeClass CObject::classCObject = {"CObject", kTzSchemaNone, nullptr, nullptr};

const CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

void CObject::Serialize(CArchive&) {}

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == base) return true;
    return false;
}

namespace {
struct Registry {
    std::mutex mutex;
    std::unordered_map<std::string, const CRuntimeClass*> byName;
};
Registry& registry() {
    static Registry r;
    return r;
}
}  // namespace

void CRuntimeClass::Register(const CRuntimeClass* cls) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.byName[cls->m_lpszClassName] = cls;
}

const CRuntimeClass* CRuntimeClass::FromName(const std::string& name) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (auto it = r.byName.find(name); it != r.byName.end()) return it->second;
    for (const auto& [key, cls] : r.byName)
        if (strcasecmp(key.c_str(), name.c_str()) == 0) return cls;
    return nullptr;
}

CObject* CRuntimeClass::CreateObject(const std::string& name) {
    const CRuntimeClass* cls = FromName(name);
    return cls ? cls->CreateObject() : nullptr;
}
