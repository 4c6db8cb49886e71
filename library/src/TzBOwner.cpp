#include "tz/TzBOwner.h"

// The knowledge-base state record replaces this with its owner name.
std::string TzGetTzBOwnerName(CObject* /*tableManager*/) { return {}; }
