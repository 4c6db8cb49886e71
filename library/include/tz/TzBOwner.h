// The knowledge-base owner's name as the table manager (component "TzBMgr")
// keeps it. Authors written as "&Owner" in topic files stand for this name.
#pragma once

#include <string>

class CObject;

// The owner name held by the table manager; empty when it has none. The
// knowledge-base state module provides the real answer; until then there is
// no owner name and "&Owner" stays as written.
std::string TzGetTzBOwnerName(CObject* tableManager);
