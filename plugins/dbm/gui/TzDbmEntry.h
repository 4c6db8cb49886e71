// What the database manager's exports do: the two document templates it
// adds to the program (148 database documents on ".DBD", 163 food logs on
// ".Flr"), registered once on first need, and the three entries behind the
// exports RunDBM, OpenDBF and NewDBF with their file dialogs and profile
// values (section "DBF").
#pragma once

#include <optional>
#include <vector>
#include <string>

class CTzApp;
class CDocTemplate;

inline constexpr unsigned kDbmTemplateId = 148;
inline constexpr unsigned kFoodLogTemplateId = 163;

// Adds the templates that do not exist yet; false when they were already
// registered (or there is no document manager).
bool TzRegisterDbmTemplates();
// Removes them with the windows they show, so that a later load registers
// them anew; at unload.
void TzRemoveDbmTemplates();
CDocTemplate* TzDbmTemplate();
CDocTemplate* TzFoodLogTemplate();

// A file-open dialog: title, default extension, the file offered, the
// filters ("name (*.x)" each) and the one preselected; the chosen path in
// drive form, nothing when cancelled. A file that does not exist is asked
// about first ("Create the file?"); No cancels.
std::optional<std::string> TzAskDbmFile(const std::string& title, const std::string& defaultExt,
                                        const std::string& offered, const std::vector<std::string>& filters,
                                        int selected);

// 10 when a document opened on the chosen file, -10 otherwise.
int TzRunDBM(CTzApp* app);
// 11 when the user's food log opened, -11 otherwise.
int TzOpenDBF(CTzApp* app);
// 12 when a type and a food-log file were chosen (whether the food log then
// opens or not), -12 otherwise.
int TzNewDBF(CTzApp* app);
