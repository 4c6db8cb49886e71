// Reorganising operations on a topic document: moving a node into another
// topic (every pointer to it follows), copying a pointer item into another
// topic, removing a knowledge-base pointer from a named topic, deleting a
// node, giving a topic's title node a new name, and renaming a topic file.
//
// Free functions on a CTzSDoc with no state of their own; they run on the
// caller's thread. File names are names with extension and no directory;
// titles are file names without extension. MoveNode, CopyPointer and
// RemovePointerAction remember the document's file and node on entry and
// return to them; their failures (and MoveNode's partial failures) are in
// the document's message text afterwards (CTzSDoc::GetMessages), which the
// calling commands show.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class CTzSDoc;

namespace tz::topicops {

// Moves the text node `node` from topic `source` to topic `target`: pasted
// after the target's first node, every knowledge-base pointer of the topics
// the pointer list names for it rewritten to the target, the node cut from
// the source and a pointer of its name to the target left there. A pointer
// of that name in the target that leads back to the source is deleted first.
// When the node's security level does not suit the target's, `ask` asks
// (Yes goes on); without `ask` that is a failure. True once the node is in
// the target and gone from the source; a pointer not rewritten, a link entry
// not removed or a back pointer not added is then logged (level 2), shown
// (caption "Move Node") and in the message text. The pointer list is kept
// in step: the target's deleted back pointer leaves it, the source's new
// back pointer and every rewritten pointer's topic are in it.
bool MoveNode(CTzSDoc& doc, const std::string& node, const std::string& source, const std::string& target,
              bool ask);

// Copies the pointer item `pointer` of `source` to the end of `target`
// (the source is never changed). True when the target holds it afterwards:
// pasted, or already there with the same kind and parts (or, for a
// knowledge-base pointer without a node part, as a text node of that name).
bool CopyPointer(CTzSDoc& doc, const std::string& pointer, const std::string& source, const std::string& target);

// Deletes the knowledge-base pointer item `pointer` from topic `file`; any
// other kind of item is refused ("DIS150 Pointer '%s' Is not TzB Pointer.").
bool RemovePointerAction(CTzSDoc& doc, const std::string& pointer, const std::string& file);

// Deletes the current node, which must be the text node `node` of the
// current file standing outside any other node (a balanced scan), and saves
// the file. `text` receives the node's lines, each followed by CR LF.
bool DeleteNode(CTzSDoc& doc, const std::string& node, std::string& text);

// Renames the current file's node `oldTitle` to `newTitle` (its start and
// end lines; every line between them stays as it is) and saves the file.
bool ChangeFileRefs(CTzSDoc& doc, const std::string& oldTitle, const std::string& newTitle);

// Renames the document's file `oldName` to `newName` (a plain topic name) in
// its directory and opens it again. Never replaces another file; a name that
// differs only in letter case renames the file in place. The file table and
// pointers elsewhere are the caller's.
bool RenameTopicFile(CTzSDoc& doc, const std::string& oldName, const std::string& newName);

// How many pointers a rewrite found leading to the old file, and how many
// of them it rewrote.
struct PointerRewriteCounts {
    int found = 0;
    int rewritten = 0;
};

// Rewrites every pointer whose kind is in `mask` (0x1F: all kinds) and that
// leads to topic file `oldName`, in every topic of the file table (table
// order), so that it leads to `newName`. A knowledge-base pointer whose node
// part is the old title gets the new title; one named like the old title
// without a node part gets it too (also when only the letter case changes:
// the node part is left out only when it is spelled as the pointer's name).
// The pointer list follows: a rewritten file pointer's key moves to the node
// it now names, for the topic that holds it.
// Each pointer found is reported to `report` as a "BC:" line and, rewritten,
// an "AC:" line, with an empty line before every "BC:" line once a pointer
// has been rewritten. Each topic is read once and, when a pointer of it
// changed, saved once under its file lock; a topic that cannot be read is
// passed over. The document is left on the last topic read.
PointerRewriteCounts RewriteFilePointers(CTzSDoc& doc, const std::string& oldName, const std::string& newName,
                                         uint32_t mask, const std::function<void(const std::string&)>& report);

}  // namespace tz::topicops
