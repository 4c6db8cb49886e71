// The texts of the main frame's status boxes, built from the parts that the
// frame gathers from the application, its components and the active
// document. Each part that may be missing is optional here, and a missing
// part leaves out its lines (or the whole box, where that is the rule), so
// the texts are plain functions of what was found.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A line of a box that is also logged; level < 0: shown only.
struct TzStatusLine {
    std::string text;
    int level = -1;
};
// The lines joined with line breaks.
std::string TzJoinLines(const std::vector<TzStatusLine>& lines);

// ---- knowledge-base status ("TzB Status") ---------------------------------
struct TzKbStatusParts {
    struct Counts {
        int groups = 0;
        int subjects = 0;
        int files = 0;
        int links = 0;
    };
    // The active node document's topic document.
    struct TopicDoc {
        bool readOnly = false;
        bool lockedForUpdate = false;
        // It has a current node whose text has not come from the other
        // workstation yet.
        bool waitingForRemote = false;
    };
    std::optional<Counts> counts;        // none when a system table is missing
    unsigned nodeListMax = 0;
    std::optional<int> focusCount;       // none without a user or focus list
    bool pathsValid = false;
    bool tablesValid = false;
    std::optional<TopicDoc> doc;
    bool lab = false;                    // TZOPT_LAB
    std::optional<uint32_t> errorCount;  // none without a log
};
// None (nothing shown) when the tables or the focus list are missing.
std::optional<std::string> TzKbStatusText(const TzKbStatusParts& parts);
// "WAS144 TzB Status: Grp=%d,Sub=%d,File=%d,Node=%d,TzL=%d" (counts needed).
std::string TzKbStatusLogLine(const TzKbStatusParts& parts);

// ---- folders ("Current directory") ----------------------------------------
struct TzFolderParts {
    std::optional<std::string> current;  // none when it cannot be read
    std::string program;
    std::string base;
    std::string tables;  // the table manager's folder; empty: no line
};
std::string TzFoldersText(const TzFolderParts& parts);

// ---- user ("User Status") -------------------------------------------------
struct TzUserParts {
    std::string name;
    std::string id;
    bool author = false;
    bool systemAdmin = false;
    bool groupAdmin = false;
    bool systemOption = false;  // TZOPT_SYSTEM: the administrator lines count
    std::string rights;         // the user's rights report; empty: none
};
std::string TzUserStatusText(const TzUserParts& parts);

// ---- application ("Application Status") -----------------------------------
struct TzAppStatusParts {
    std::string exeName;
    std::string internalName;
    std::string commandLine;
    std::string helpFile;
    uint32_t options = 0;
    // The components' own status texts, each with its line end; none when
    // the component is missing.
    std::optional<std::string> actionList;  // shown with TZOPT_LAB
    std::optional<std::string> events;
    std::optional<std::string> tasks;       // shown with TZOPT_PRODUCTION
    std::optional<std::string> store;
};
std::string TzAppStatusText(const TzAppStatusParts& parts);

// ---- build options ("WinTzB Options") -------------------------------------
// The option lines with the levels they are logged at, then the active
// topic document's update status (shown only) when there is one.
std::vector<TzStatusLine> TzOptionsLines(uint32_t options, const std::optional<std::string>& updateStatus);

// ---- window diagnostics ---------------------------------------------------
// An object's address as the number the diagnostics show.
long long TzAddressNumber(const void* object);
