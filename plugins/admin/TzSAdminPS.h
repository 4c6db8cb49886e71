// The working copies of system administration: the user table, the path
// table, one group access file and one group path table, with their load and
// save rules, and the file operations that put a new drive into the batch
// files and the path table. No widgets: the administration sheet shows
// pages over one of these, and the registration and set-up exports use it
// without showing anything.
#pragma once

#include <string>

#include "tz/kb/TzString.h"

class CTzApp;
class CTzSAdminObj;

class CTzSAdminPS {
public:
    // Takes the mode of the administration object, the drive
    // ("Configuration"/"DefaultDrive", or "LibraryDrive" for a system member
    // in system control), the knowledge-base id and the current user's id.
    CTzSAdminPS(std::string title, CTzApp* app, CTzSAdminObj* admin);
    virtual ~CTzSAdminPS() = default;
    CTzSAdminPS(const CTzSAdminPS&) = delete;
    CTzSAdminPS& operator=(const CTzSAdminPS&) = delete;

    bool LoadUserTable();
    bool SaveUserTable();
    // A new record of the kind (10 fields for "User", 11 for "Group", else
    // 7) in the current line of the user text; not inserted.
    bool NewUserRecord(int number, const std::string& kind);
    // Field n of the current line of the user text; refuses (with a coded
    // message) a value holding "<>", CR or LF.
    bool SetUserField(const std::string& value, int n);
    CTzString* GetUserTable() { return &m_UserText; }

    bool LoadPathTable();
    bool SavePathTable();
    CTzString* GetPathTable() { return &m_PathText; }
    // Adds the entry in its sorted place (false when it is there), or turns
    // its line into a comment (false when it is not there).
    bool ChangePathEntry(const std::string& entry, bool add);

    // The access file of a group (mode 2, plain id); created empty when
    // missing.
    bool LoadGACFile(const std::string& groupId);
    bool SaveGACFile(const std::string& groupId);
    CTzString* GetGACTable() { return &m_GACText; }

    // The group path table's name: drive + "\Sys\TzB\" + system id + "\" +
    // knowledge-base id + "\" + group + ".pth"; empty for a group that is no
    // plain id.
    std::string GroupPathTableName(const std::string& drive) const;
    bool LoadGPTFile(const std::string& fileName, const std::string& groupId);
    bool SaveGPTFile(const std::string& groupId);
    CTzString* GetGPTTable() { return &m_GPTText; }

    // Puts the drive into every entry of "TzB.pth", comments kept.
    bool PatchPathTableDrive(const std::string& drive);
    // Puts the drive letter into "TzBackup.bat" and "SysBkp.bat".
    bool PatchBackupBatchFiles(const std::string& drive);
    // Puts the drive into the first line "C:" of "SAPI01.bat".
    bool PatchSAPIBatchFile(const std::string& drive);
    // With the knowledge-base option, creates the topic "Workarea.htx" in the
    // folder of the home page ("HomePage" of the parameters) and logs
    // "CNS114 Create Workarea was run."; nothing without parameters or when
    // the home page cannot be opened.
    virtual void CreateWorkarea();

    const std::string& Title() const { return m_strTitle; }

    int m_nMode = 0;
    std::string m_strMessage;
    std::string m_strUserID;
    std::string m_strDrive;
    std::string m_strTzBaseID;
    std::string m_strGroup;
    CTzString m_UserText{'\\'};
    CTzString m_PathText{'\\'};
    CTzString m_GACText{'\\'};
    CTzString m_GPTText{'\\'};
    std::string m_strPathFile, m_strPathLabel;
    std::string m_strUserFile, m_strUserLabel;
    std::string m_strGACFile;
    std::string m_strGPTFile;
    CTzApp* m_pApp = nullptr;
    CTzSAdminObj* m_pAdmin = nullptr;

private:
    bool Load(const std::string& file, CTzString& text, bool create);
    bool Save(const std::string& file, CTzString& text);
    bool Fail(const std::string& message, bool show, bool log);
    bool IsSystemMember() const;

    std::string m_strTitle;
};
