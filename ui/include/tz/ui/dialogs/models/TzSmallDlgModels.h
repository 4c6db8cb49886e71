// The models of the small shared dialogs, without widgets: the lines of the
// "Index List", the name the "Name Selection List" shows, which controls of
// "Information Context" the user may change, and the subjects and files of
// the "Subject/File Map".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CTzD;
class CTzF;
class CTzIndxf;

namespace tz::dlg {

// The order of a sorted list box (the order SortLikeListBox gives): ASCII
// letters without regard to case, then by bytes.
bool ListBoxBefore(const std::string& a, const std::string& b);

// ---- Index List --------------------------------------------------------------
// One line per index entry: index file, TAB, index node, TAB, source file,
// TAB, source node.
std::string IndexListLine(const CTzIndxf& entry);

struct IndexList {
    std::vector<std::string> lines;  // sorted as the list box keeps them
    int selected = -1;               // the line of the entry matching key and value
};
// The lines of the entries, sorted; the selected line is that of the first
// entry whose index file equals `key` and whose index node equals `value`
// (both without regard to case).
IndexList IndexListLines(const std::vector<std::unique_ptr<CTzIndxf>>& entries, const std::string& key,
                         const std::string& value);
// The index file and index node of a chosen line: the text before the first
// TAB and the text after it up to the next TAB; a line without a TAB is all
// file name.
std::pair<std::string, std::string> SplitIndexLine(const std::string& line);

// ---- Name Selection List ------------------------------------------------------
struct NameChoice {
    std::vector<std::string> items;  // sorted as the combo box keeps them
    std::string shown;               // the first item, else the preset name
};
NameChoice ChooseName(std::vector<std::string> names, const std::string& preset);

// ---- Information Context ------------------------------------------------------
inline constexpr int kShareLevelPrivate = 1;
inline constexpr int kShareLevelShare = 2;
inline constexpr int kShareLevelPublic = 127;
inline constexpr const char* kUnspecified = "unspecified";

struct ContextInput {
    bool modifyAllowed = true;
    int defaultShareLevel = 0;
    std::string buildDate;
    std::string changeDate;
    int shareLevel = 0;
};

// What the dialog lets the user change. Author, editor, item, the share-level
// box and its radio buttons are always display only.
struct ContextControls {
    bool titleReadOnly = false;
    bool changeTitleEnabled = true;
    bool buildDateReadOnly = false;
    bool addBuildDateEnabled = true;
    bool changeDateReadOnly = false;
    bool addChangeDateEnabled = true;
    int checkedShareLevel = 0;  // 1, 2 or 127: the radio button ticked; 0: none
};
ContextControls ContextControlStates(const ContextInput& in);
// An empty author or editor shows as "unspecified".
std::string ShownPerson(const std::string& name);

// ---- Subject/File Map ----------------------------------------------------------
struct SubjectItem {
    std::string name;
    uint16_t dirId = 0;
};
// Subjects 1, 2, ... of the path table, sorted as the tree keeps them.
std::vector<SubjectItem> MapSubjects(CTzD& paths);
// The names of the file-table entries of the directory, sorted as the tree
// keeps them.
std::vector<std::string> MapFiles(CTzF& files, uint16_t dirId);

}  // namespace tz::dlg
