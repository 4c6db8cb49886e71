// Lines of the browse view's typed pointer listings ("Show TzB / DBF / Web /
// Run Pointers in Topic").
#pragma once

#include <string>

inline constexpr const char* kPointerListingColumns =
    "No. Pointer Value                                FileName     Subject  Group   ";
inline constexpr const char* kPointerListingDashes =
    "--- -------------------------------------------- ------------ -------- --------";

// One entry of the listing, before its number: the statement cut to 43
// characters between "^" marks and padded to 43 columns, one blank more for
// each character from the first ";" of the cut statement to its end (the
// screen does not show a name's extension), "*" when the statement was cut
// (a blank otherwise), then the target file (12 columns), subject and group
// (8 columns each), blank-separated.
std::string TzPointerListingEntry(const std::string& statement, const std::string& file, const std::string& subject,
                                  const std::string& group);

#include <functional>
#include <vector>

// One link of the link table as Count Nodes by Directory sees it: its id,
// its file id and that file's directory number (-1 when the file table has
// no such file).
struct TzLinkDir {
    int linkId;
    int fileId;
    int dirId;
};

// Count Nodes by Directory's lines, in order: "Invalid LId = %5d, FId = %5d"
// for each link whose file is missing or whose directory number is outside
// 0 to `dirCount`, "Nodes in directory[%2d] = %5d path = %s" for the
// directories 1 to `dirCount`, then the totals (counted in directories 1 to
// `dirCount`, invalid, directory 0, and `tableCount`).
std::vector<std::string> TzDirectoryCountLines(const std::vector<TzLinkDir>& links, int dirCount,
                                               const std::function<std::string(int)>& dirPath, int tableCount);

// Locate Node's test of a candidate link: in scope (1 the whole knowledge
// base, 2 the dialog's group, 3 its subject, 4 its topic file; names
// compared without regard to case) and of a subject whose share level is
// unknown (`known` false), 0, or not below the chosen level (1 "Private and
// below", 2 "Share and below", 127 "Public only").
struct TzLocatePlace {
    std::string group;
    std::string subject;
    std::string file;
};
bool TzLocateAccepts(int scope, int chosenLevel, const TzLocatePlace& wanted, const TzLocatePlace& candidate,
                     bool known, int subjectLevel);
