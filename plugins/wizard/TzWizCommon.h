// Helpers that the wizard's administration pages share: records of the text
// tables, the user's rights, boxes and the calls that follow a change of the
// knowledge base's structure.
#pragma once

#include <string>
#include <vector>

class CTzApp;
class CTzDBFile;
class TzWizRun;

// Administration modes.
inline constexpr int TZWIZ_MODE_LOCAL = 1;
inline constexpr int TZWIZ_MODE_JOIN = 2;
inline constexpr int TZWIZ_MODE_SYSTEM = 4;

// Fields 7 to 11 of one active record of a text table, with its line.
struct TzWizRecord {
    int line = 0;
    std::string kind;
    std::string f7, f8, f9, f10, f11;
};
// The active records of the kind (field 6, without regard to case; every
// kind for null), in order; none for a null table.
std::vector<TzWizRecord> TzWizActiveRecords(CTzDBFile* table, const char* kind);
// The first of them whose field 7 equals the id without regard to case.
bool TzWizFindRecord(CTzDBFile* table, const char* kind, const std::string& id, TzWizRecord& out);

// The first active record of the kind whose field 8 equals the name
// without regard to case.
bool TzWizFindByName(CTzDBFile* table, const char* kind, const std::string& name, TzWizRecord& out);

// An information box (logged at level 2).
void TzWizInform(CTzApp* app, const std::string& text);
// "LAS143 Invalid <what> ID '<id>': use 1 to 8 letters, digits or _." in a
// box; false. Ids name files, folders and path entries.
bool TzWizRefuseId(CTzApp* app, const std::string& what, const std::string& id);
// The id follows the administration plug-in's id rule; refused in a box
// when not.
bool TzWizCheckId(CTzApp* app, const std::string& what, const std::string& id);

// The current user may define the system and authorise remote support: a
// system administrator, or the knowledge-base owner while the system has no
// user table. Otherwise "LAS144 ..." is shown and false returned.
bool TzWizCheckSystemRights(TzWizRun& run);

// Marks the knowledge base's structure modified (component "TzBMgr").
void TzWizMarkStructure(CTzApp* app);
// Posts the rebuild of the tables to the main frame.
void TzWizPostBuildTables(CTzApp* app);

// The current user's name, id, rights.
std::string TzWizUserName(CTzApp* app);
std::string TzWizUserId(CTzApp* app);
bool TzWizIsSysAdmin(CTzApp* app);
bool TzWizIsMember(CTzApp* app);

// A beep where the user did something that has no effect (logged).
void TzWizBeep(CTzApp* app);

// "TzBase"/"TzBaseID" of the profile ("KB1").
std::string TzWizBaseId(CTzApp* app);
