// The action list's table operations and its processing run, as free
// functions on a CTzAList (the list class lives in the application core; the
// lab and thinking plug-ins link these).
//
// Lists: CTzAList() is the main list "AList.dbf"; CTzAList(1) a relocation
// list and CTzAList(2) the map work list, both on "AList01.dbf" (the map
// list is never written).
//
// The run works on the working topic document: the topic document of the
// main window's active node document. Each pending record (state "0") is
// carried out once, in file order, and stamped "1" (done) or "3" (failed);
// a record whose action is none of the six keeps "0".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CTzAList;
class CTzSDoc;

namespace tz::topicops {

// The record line that starts at `offset`; the offset moves past its line
// end. Null, and the offset 0, at the end of the table.
const std::string* GetNextEntry(CTzAList& list, std::size_t& offset);

// Empties the table in memory; the file is untouched. True.
bool ClearEntries(CTzAList& list);

// What the run needs of the lab view (the lab plug-in supplies it).
class TzActionLab {
public:
    virtual ~TzActionLab() = default;
    // An OK/Cancel question of the view; true for OK.
    virtual bool AskOk(const std::string& text, const std::string& caption) = 0;
    // Rewrites every pointer of the knowledge base that leads to the old
    // file so that it leads to the new one, for the pointer kinds of `mask`,
    // with its report in the view.
    virtual void ModifyPointers(const std::string& oldName, const std::string& newName, uint32_t mask) = 0;
    // The topic contents report of the view's topic with LABOPT_APPLY and
    // LABOPT_QUIET set for the call only: deletes the pointers that no link
    // uses, writing nothing into the view.
    virtual void DeleteUnusedPointers() = 0;
    // Refreshes every view of the node document.
    virtual void UpdateViews() = 0;
};

// The topic document of the main window's active node document; null when
// any of them is missing.
CTzSDoc* WorkingTopicDoc();

// Carries out every pending record of the list (see above). `lab` may be
// null: "ChangeFileName" and "NormalizeTopic" records then fail. Without a
// working topic document nothing happens. Shows "KTS120 Action List is
// empty." for an empty table, else "KTS120 %d entries processed."; writes
// the list when it is modified.
void ProcessActionList(CTzAList& list, TzActionLab* lab);

// Renames a topic file with everything that names it: the title node, the
// link and file tables and every pointer to it. Asks first. True when the
// file now bears the new name. The new name must be a plain topic name.
bool ChangeFileNameAction(TzActionLab* lab, const std::string& oldName, const std::string& newName);

// Deletes the unused pointers of a topic. True when the topic was processed.
// The working document returns to its file and node.
bool NormalizeTopicAction(TzActionLab* lab, const std::string& file);

// "MoveFile": moves `file` from `fromDir` to `toDir` (both ending with a
// backslash) with the file table's move, but only when `fromDir` is the
// directory the file table gives the file (without regard to case);
// otherwise logs "KTW125" and moves nothing.
bool MoveFileAction(const std::string& file, const std::string& fromDir, const std::string& toDir);

}  // namespace tz::topicops
