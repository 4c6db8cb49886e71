// Backups of the knowledge base and of the application folder. The copy is
// done by the program itself with the file system, on a worker thread, never
// by an outside program or a shell. The copy command line of the original
// copy program is still built and logged, and its switches are honoured:
//   /s  the sub-folders too (else only the files of the folder itself)
//   /m  only files changed since the last successful backup to that target
//   /v  each copied file is read back and compared
//   /y  files already in the target are replaced (else kept)
//   /n  no meaning here
// After a successful copy the target holds the manifest "TzBackup.mft": one
// line per source file, "<size>\t<modification time>\t<relative path>", which
// the next /m backup compares against. A failed copy leaves the manifest as
// it was, so the files it missed are copied next time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CTzApp;

inline constexpr const char* kTzBackupManifest = "TzBackup.mft";

struct TzBackupJob {
    std::string source;  // folder, drive or native form
    std::string target;  // folder, drive or native form
    bool subfolders = false;
    bool modifiedOnly = false;
    bool verify = false;
    bool replace = false;
};

// "XCOPY " + source text + target + (" /s/v/n/y" when copyAll, else
// " /s/m/v/n/y").
std::string TzBackupCommand(const std::string& sourceText, const std::string& target, bool copyAll);

// The job of a command built by TzBackupCommand: the source folder is the
// source text without its closing "*.* ", the switches those after the
// target. False for a command of another form, or without source or target.
bool TzParseBackupCommand(const std::string& command, const std::string& sourceText, const std::string& target,
                          TzBackupJob& job);

// A backup never follows a link: a link in the source is not copied (its
// line goes to skipped), and a link or anything else that is not a plain
// file or folder where the copy would write in the target is left alone (its
// line goes to refused) while the copy goes on with the rest.
struct TzBackupResult {
    bool ok = false;
    unsigned copied = 0;
    std::string error;
    std::vector<std::string> skipped;
    std::vector<std::string> refused;
};

// Runs the copy on the calling thread.
TzBackupResult TzRunBackupCopy(const TzBackupJob& job);

// Starts the copy on a worker thread. Its result reaches the user-interface
// thread, which logs it and, for a knowledge-base backup that succeeded,
// clears the table manager's TZB_CONTENT_MODIFIED. Without a user-interface
// loop the copy runs at once on the caller's thread.
void TzStartBackup(CTzApp* app, const TzBackupJob& job, bool knowledgeBase);

// Backups started whose result was not handled yet.
int TzBackupsPending();
// Waits for every worker thread to end (the plug-in's unload).
void TzJoinBackups();
