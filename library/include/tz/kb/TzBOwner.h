// The knowledge-base owner's name as the table manager (component "TzBMgr")
// keeps it. Authors written as "&Owner" in topic files stand for this name.
#pragma once

#include <string>

class CObject;

// The owner name that the table manager (the knowledge-base state record,
// CTzBSelf) gives: "TzBase"/"TzBOwnerName" of the profile. Empty when the
// object is not a state record or no owner name is set; "&Owner" then stays
// as written.
std::string TzGetTzBOwnerName(CObject* tableManager);
