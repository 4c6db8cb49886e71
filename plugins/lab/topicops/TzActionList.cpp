#include "TzActionList.h"

#include "tz/core/TzAList.h"

namespace tz::topicops {

const std::string* GetNextEntry(CTzAList& list, std::size_t& offset) { return list.GetTable().GetNextLine(offset); }

bool ClearEntries(CTzAList& list) {
    list.GetTable().Clear();
    return true;
}

}  // namespace tz::topicops
