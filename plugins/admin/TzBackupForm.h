// What the two backup dialogs show and store, without widgets: the
// same-device flag, the target and the copy-all flag, with the stored
// targets of section "Files" ("BackupPath1"/"BackupPath2" for the knowledge
// base, "BackupPath3"/"BackupPath4" for the application: the first of each
// pair when "Backup to same device" is ticked).
#pragma once

#include <string>

class CTzApp;

class TzBackupForm {
public:
    enum class Kind { KnowledgeBase, Application };

    TzBackupForm(CTzApp* app, Kind kind) : m_pApp(app), m_kind(kind) {}

    // The dialog's initialisation: the default target, the first stored
    // target, "Copy modified", and for the knowledge base the log's error
    // count line.
    void Init();
    // "Backup to same device" clicked: the target of the new setting, the
    // current target as its default.
    void SetSameDevice(bool on);
    // A file chosen by browsing: the target becomes its folder and is stored
    // at once.
    void Browsed(const std::string& file);
    // OK: the target is stored under the key of the current setting.
    void Confirm();

    std::string Key(bool sameDevice) const;
    std::string StoredTarget() const;  // of the current setting, the target as default
    std::string DefaultTarget() const;

    bool m_bSameDevice = false;
    std::string m_strTarget;
    bool m_bCopyAll = false;
    std::string m_strErrors;  // knowledge base only

private:
    std::string Parm(const char* name) const;

    CTzApp* m_pApp;
    Kind m_kind;
};

class CTzNetMsg;

// The work of the exports RunTzBBackup (knowledge base: 37) and
// RunAppBackup (application: 38): the request's type word bit 0 asks through
// `ask` (the dialog over the form; true for OK), bit 1 and bit 2 take the
// stored target of the same or the other device. Builds and logs the copy
// command ("LBS132 Run %s" or "LBS133 Run %s") and starts the copy. The
// negative number only for a missing request; the result does not tell
// whether a copy was started.
int TzRunBackup(CTzApp* app, CTzNetMsg* request, TzBackupForm::Kind kind, bool (*ask)(TzBackupForm&));
