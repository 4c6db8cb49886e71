// The action list's table operations and its processing run, as free
// functions on a CTzAList (the list class lives in the application core; the
// lab and thinking plug-ins link these).
//
// Lists: CTzAList() is the main list "AList.dbf"; CTzAList(1) a relocation
// list and CTzAList(2) the map work list, both on "AList01.dbf" (the map
// list is never written).
#pragma once

#include <cstddef>
#include <string>

class CTzAList;

namespace tz::topicops {

// The record line that starts at `offset`; the offset moves past its line
// end. Null, and the offset 0, at the end of the table.
const std::string* GetNextEntry(CTzAList& list, std::size_t& offset);

// Empties the table in memory; the file is untouched. True.
bool ClearEntries(CTzAList& list);

}  // namespace tz::topicops
