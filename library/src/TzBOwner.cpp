#include "tz/TzBOwner.h"

#include "tz/TzBSelf.h"

std::string TzGetTzBOwnerName(CObject* tableManager) {
    auto* state = dynamic_cast<CTzBSelf*>(tableManager);
    if (!state) return {};
    std::string name;
    state->GetOwnerName(name);
    return name;
}
