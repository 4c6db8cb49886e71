// The group, subject and topic lists that the place-choosing dialogs fill
// from the path table and the file table, and the topic-file lookup behind
// their topic boxes. Plain C++: the dialogs' models use it without widgets.
//
// A topic is a file-table entry of the subject's directory whose name has a
// '.' at index 1 or later; its title is the name up to its last '.'.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CTzD;
class CTzF;

namespace tz::dlg {

// Groups 1 to the group count of the path table.
std::vector<std::string> GroupNames(CTzD& paths);
// Subjects 1, 2, ... whose group equals `group` without regard to case.
std::vector<std::string> SubjectNames(CTzD& paths, const std::string& group);
// The subject's directory id; 0 when the subject is unknown.
uint16_t SubjectDirId(CTzD& paths, const std::string& subject);
// Titles of the topics of directory `dirId`, in file-table order.
std::vector<std::string> TopicTitles(CTzF& files, uint16_t dirId);
// The name (extension included) of the first topic of directory `dirId`
// whose title equals `topic` without regard to case; empty when none.
std::string FindTopicFile(CTzF& files, uint16_t dirId, const std::string& topic);

// The order of a sorted list box or combo box: without regard to case, then
// by bytes.
void SortLikeListBox(std::vector<std::string>& items);
// The first item that begins with `preset` (without regard to case), else
// the first item; -1 for an empty list.
int PresetIndex(const std::vector<std::string>& items, const std::string& preset);
// The index of the item equal to `text` without regard to case; -1 when none.
int IndexOf(const std::vector<std::string>& items, const std::string& text);

}  // namespace tz::dlg
