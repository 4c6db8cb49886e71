// The administration object of the plug-in: the user table "TzBUsr.utf", the
// subject table "TzBSub.acf", one group access file (".gac") at a time, the
// path table (read only) and its own archive "TzSAdmin.bin".
#pragma once

#include <cstdint>
#include <string>

#include "tz/core/TzAdminDll.h"
#include "tz/kb/TzDBFile.h"

class CArchive;
class CTzApp;
class CTzUser;

// Administration modes; some operations test bits, some equality.
inline constexpr int ADM_MODE_CONFIG = 1;  // knowledge-base files, "TzB.pth"
inline constexpr int ADM_MODE_GROUP = 2;   // group access files
inline constexpr int ADM_MODE_SYSTEM = 4;  // system files, "TzBSys.pth"

class CTzSAdminObj : public CTzSAdmin {
public:
    CTzSAdminObj();
    ~CTzSAdminObj() override;
    CTzSAdminObj(const CTzSAdminObj&) = delete;
    CTzSAdminObj& operator=(const CTzSAdminObj&) = delete;

    // The fourteen items of "TzSAdmin.bin", in order; clears m_bModified.
    // Throws CArchiveException on a short or damaged archive, leaving the
    // members as they were.
    void Serialize(CArchive& ar) override;

    bool FindGroupPath(std::string& drive, const std::string& groupId, const std::string& subjectId) override;
    // Also refuses ids that are not plain ids and values holding "<>", CR or
    // LF, with a coded message.
    bool SaveGroup(CTzNetMsg* record, bool active) override;
    bool FillSubjectCombo(CComboBox* combo, const std::string& groupId) override;
    bool SaveSubject(CTzNetMsg* record, bool active) override;
    bool FillGroupList(CTzDBFile& list) override;
    bool FillSubjectList(CTzDBFile& list) override;
    bool SetModified(bool modified) override;
    bool IsModified() override;
    bool StoreSAdmin() override;
    // False with the log line "KJS128 TzSAdmin.bin is damaged." when the file
    // is short or damaged; the members then stay as they were.
    bool LoadSAdmin() override;
    bool LoadGACFile(const std::string& groupId) override;
    bool SaveGACFile(const std::string& groupId) override;
    bool LoadUserTable() override;
    bool SaveUserTable() override;
    bool LoadSubjectTable() override;
    bool SaveSubjectTable() override;
    CTzDBFile* GetGACTable() override { return &m_GACTable; }
    CTzDBFile* GetSubjectTable() override { return &m_SubjectTable; }
    CTzDBFile* GetUserTable() override { return &m_UserTable; }
    // Writes the first user record "SAD" with an empty token field: the
    // administrator's first logon stores the hash of the token typed.
    bool InitSystem() override;
    bool Init() override { return true; }

    // The path table of the mode: "TzBSys.pth" for mode 4, "TzB.pth" for
    // mode 1; false for any other mode.
    bool LoadPathTable();
    // The folder of "TzSAdmin.bin" for the mode; empty when there is none.
    std::string SAdminFolder() const;

    int m_nMode = 0;
    int32_t m_nReserved1 = 0;
    int32_t m_nSystemType = 0;
    std::string m_strOwnerName;
    std::string m_strSysAdminName;
    std::string m_strSysAdminID;
    int32_t m_nUsers = 1;
    int32_t m_nSites = 1;
    int32_t m_nGroups = 1;
    int32_t m_nLANs = 1;
    int32_t m_nFileServers = 1;
    int32_t m_nSiteGroups = 1;
    int32_t m_nSiteLANs = 1;
    int32_t m_nSiteFileServers = 1;
    int32_t m_nReserved2 = 3;
    CTzApp* m_pApp = nullptr;
    bool m_bModified = false;
    CTzDBFile m_PathTable;
    std::string m_strPathFile;
    CTzDBFile m_UserTable;
    std::string m_strUserFile;
    CTzDBFile m_SubjectTable;
    std::string m_strSubjectFile;
    CTzDBFile m_GACTable;
    std::string m_strGACFile;
    std::string m_strTableLabel;
    std::string m_strMessage;

private:
    CTzUser* User() const;
    bool IsSystemMember() const;
    bool LoadFailed(const std::string& message);
    void MarkDescriptionModified();
    // Appends field 7 of the active records of the kind in the file to list,
    // once each.
    static void AppendIds(const std::string& file, const char* kind, bool create, CTzDBFile& list);
};
