// The classes registered now by name (the program's and those of the
// plug-ins loaded): for checks that every class of a kind is handled.
#pragma once

#include <vector>

#include "tz/platform/Object.h"

// The class each name finds now.
std::vector<const CRuntimeClass*> TzRegisteredClasses();
