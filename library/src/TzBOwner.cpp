#include "tz/kb/TzBOwner.h"

#include "tz/core/TzBSelf.h"

std::string TzGetTzBOwnerName(CObject* tableManager) {
    auto* state = dynamic_cast<CTzBSelf*>(tableManager);
    if (!state) return {};
    std::string name;
    state->GetOwnerName(name);
    return name;
}
