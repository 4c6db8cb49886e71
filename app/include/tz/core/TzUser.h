// The current user of the program: name, identifier and token, the three
// option words that hold the user's settings and permitted functions, the
// rights granted by the system user table of a multi-user knowledge-base
// system, group ownership and membership, the report line limit and the
// user's focus list.
//
// Profile values (read and written through the application's profile
// operations):
//   "TzBUser"/"UserName" ("User Name"), "TzBUser"/"UserID" ("USR"),
//   "TzBUser"/"UserOptions" (0x302), "Options"/"HTXDocOpt" (0x1700106),
//   "Options"/"RefDocOpt" (0), "Reports"/"LineLimit" (100),
//   "TzBase"/"TzBOwnerName" (the knowledge-base owner).
// The user id and every group name are plain names (tz/platform/PlainName.h),
// since they name folders and files: a profile user id that is not one is
// refused at logon ("KES120", the user then has no id), and a "Group" record
// of the user table whose name is not one is skipped ("KES121").
// The user's token is never kept in the profile: a member of a defined
// system is asked for it at logon, and the system user table keeps only its
// salted hash (see tz/TzUserToken.h). A token found in the profile from an
// earlier version ("TzBUser"/"UserToken") is erased at logon.
//
// In a multi-user system (application option TZOPT_SYSTEM) the rights come
// from the system user table "TzBUsr.utf" and the group access files
// "<group>.gac" of the system folder; outside such a system the user's own
// option words decide.
//
// Option words change through setters that take a mask to clear and a mask
// to set; the word is written to the profile only when it changed.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "tz/core/TzComponent.h"
#include "tz/core/TzUserToken.h"
#include "tz/platform/Object.h"

class CTzApp;
class CTzDBFile;
class CTzFocus;
class CTzNetMsg;

// Bits of UserOptions.
inline constexpr uint32_t TZUSR_NAME_SET = 0x1;          // name set by SetUserName with its flag (never stored)
inline constexpr uint32_t TZUSR_DEFAULTS = 0x2;
inline constexpr uint32_t TZUSR_NO_SAVE = 0x4;           // the word is kept in memory only
inline constexpr uint32_t TZUSR_AUTHOR = 0x100;          // "Allow Author functions"
inline constexpr uint32_t TZUSR_NODE_EDIT = 0x200;       // "Allow Node Editing"
inline constexpr uint32_t TZUSR_FILE_EDIT = 0x400;       // "Allow File Editing"
inline constexpr uint32_t TZUSR_LAB = 0x800;             // "Allow TzB Lab functions"
inline constexpr uint32_t TZUSR_EVENTS = 0x1000;         // "Allow Event Scheduling"
inline constexpr uint32_t TZUSR_SLEEP_MODE = 0x2000;     // "Allow SleepMode"
inline constexpr uint32_t TZUSR_PROMPTS = 0x1F0000;      // the five "do not show again" prompts
inline constexpr uint32_t TZUSR_DEVELOPER = 0x1000000;   // "User is TzB Developer"

// Bits of NDocOpt (profile key "HTXDocOpt").
inline constexpr uint32_t TZNDOC_BROWSE_ONLY = 0x10;
inline constexpr uint32_t TZNDOC_FIRST_PAGE = 0x10000;       // "Start with First Page"
inline constexpr uint32_t TZNDOC_SYSTEM_MEMBER = 0x20000;    // member of a defined multi-user system
inline constexpr uint32_t TZNDOC_AUTHOR_CONTEXT = 0x100000;  // "Maintain the Author Context"
inline constexpr uint32_t TZNDOC_EDITOR_CONTEXT = 0x200000;  // "Maintain the Editor Context"
inline constexpr uint32_t TZNDOC_LINE_LIMIT_MARK = 0x4000000;  // cleared whenever the line limit is loaded

// Bits of RefDocOpt.
inline constexpr uint32_t TZREF_INITIALISED = 0x10000000;  // InitRefDocOpt has run

class CTzUser : public CObject {
    TZ_DECLARE_DYNCREATE(CTzUser)

public:
    // Reads the option words from the profile (bit 0x1 of UserOptions and of
    // RefDocOpt cleared), takes the first author word from UserOptions 0x100
    // and loads the line limit.
    CTzUser();
    ~CTzUser() override;
    CTzUser(const CTzUser&) = delete;
    CTzUser& operator=(const CTzUser&) = delete;

    // The operations below keep their order: plug-ins call them through the
    // table of virtual operations.
    virtual int GetOwnedGroupCount() const;
    // The main frame's active node document shows a topic of another
    // system's node server; false when any of these is missing.
    virtual bool IsRemoteSession() const;
    // Every text of the message's second list becomes a member group (a
    // group already cached keeps its answer). Null does nothing.
    virtual void SetMemberGroups(const CTzNetMsg* msg);
    // The message's second list becomes the cached member groups. Null does
    // nothing.
    virtual void GetMemberGroups(CTzNetMsg* msg) const;
    // The user name equals "TzBase"/"TzBOwnerName" without regard to case
    // (never for an owner that is not set).
    virtual bool IsOwner() const;
    virtual int GetLineLimit() const;
    // Stores the limit and writes "Reports"/"LineLimit"; the write's result.
    virtual bool SetLineLimit(int limit);
    // Reads "Reports"/"LineLimit" (default 100) and clears NDocOpt 0x4000000.
    virtual void LoadLineLimit();
    virtual bool SetNDocOpt(uint32_t clear, uint32_t set);
    virtual bool TestNDocOpt(uint32_t mask) const;
    virtual bool TestRefDocOpt(uint32_t mask) const;
    virtual bool SetRefDocOpt(uint32_t clear, uint32_t set);
    // Reference, node-document and user defaults, then the log's levels.
    virtual bool RestoreDefaults(int arg1, int arg2);
    // Applies the change once: only while RefDocOpt lacks 0x10000000, which
    // it then sets.
    virtual bool InitRefDocOpt(uint32_t clear, uint32_t set);
    virtual bool DefaultRefDocOpt();
    virtual bool DefaultNDocOpt();
    virtual bool DefaultUserOpt();
    virtual int IsRSOPrivate() const;
    virtual const std::string& GetUserToken() const;
    virtual void SetUserToken(const std::string& token);
    virtual int IsRSOModify() const;
    virtual bool TestUserOpt(uint32_t mask) const;
    // The user's focus list, created empty on the first request and owned by
    // the user; null when it cannot be created.
    virtual CTzFocus* GetFocus();
    // The rights report; empty without TZOPT_SYSTEM.
    virtual void ShowUserRights(std::string& text);
    // Reads the system user table: true when the user's record was found and
    // its token verified. Groups owned by the user are taken on the way.
    virtual bool LoadUserProfile();
    virtual int IsRSORead() const;
    virtual bool SetUserOpt(uint32_t clear, uint32_t set);
    virtual uint32_t GetUserOpt() const;
    virtual bool SetNDocOptWord(uint32_t word);
    virtual uint32_t GetNDocOpt() const;
    virtual bool IsSystemMember() const;
    virtual const std::string& GetUserID() const;
    virtual int IsGroupAdmin() const;
    virtual int IsSystemAdmin() const;
    virtual int IsAuthor() const;
    virtual void SetAuthorWord(int word);
    virtual bool IsGroupMember(const std::string& group);
    virtual bool SetNDocOpt10000(bool on);
    virtual bool IsUserNameSet() const;
    virtual bool SetUserName(const std::string& name, bool flag);
    virtual void SetUserNameOnly(const std::string& name);
    virtual void SetUserID(const std::string& id);
    virtual const std::string& GetUserName() const;
    virtual bool IsNDocOpt10() const;
    virtual bool SetNDocOpt10(bool on);

    // The logon sequence; true when the user may work.
    bool LogonUser();
    // Where the token checks of LoadUserProfile come from and how long they
    // wait for their turn (tz/core/TzUserToken.h): a server's session names
    // its peer's address and its logon time; the cancel it names must
    // outlive the checks.
    void SetTokenCheckTurn(const TzCheckTurn& turn) { m_tokenCheckTurn = turn; }
    // The last LoadUserProfile found no verified record because a token
    // check's wait for its turn passed, not because a token was wrong.
    bool TokenCheckTimedOut() const { return m_tokenCheckTimedOut; }
    // The owned-group list holds the group.
    bool IsGroupOwner(const std::string& group) const;
    // Cached groups with a member answer.
    int CountMemberGroups() const;

    // The token field of a user record for the writers of the user table:
    // the salted hash of the token (tz/TzUserToken.h). False, and out
    // emptied, when the identifier is empty, the token is not exactly 8
    // characters long or no hash could be made.
    static bool EncodeToken(const std::string& userID, const std::string& token, std::string& out);

    // Changes the option word of this object only; the profile keeps its
    // word (for a session user whose change must not outlive the session).
    void SetUserOptInMemory(uint32_t clear, uint32_t set) { m_userOpt = (m_userOpt & ~clear) | set; }

    // Short forms of GetUserName and SetUserNameOnly.
    const std::string& GetName() const { return m_userName; }
    void SetName(const std::string& name) { SetUserNameOnly(name); }

    // Files a focus text of a topic in the user's focus list with the given
    // weight; false when the user has no focus list.
    bool AddFocusEntry(const std::string& focusText, const std::string& fileName, char weight);

private:
    struct NoCaseLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    using GroupList = std::map<std::string, uint32_t, NoCaseLess>;

    // Option word storage: (word & ~clear) | set, saved when changed.
    bool ChangeWord(uint32_t& word, uint32_t clear, uint32_t set, bool (CTzUser::*save)());
    bool SaveUserOpt();
    bool SaveNDocOpt();
    bool SaveRefDocOpt();

    // The folder of the user and group files: the system folder for a
    // member of a defined system, else the knowledge-base folder.
    std::string UserBaseDir() const;
    bool GroupFilesInUse() const;
    bool ReadGroupFile(const std::string& group) const;
    // Examines one record of the user table (the table's current line).
    bool VerifyUserRecord(CTzDBFile& table, int line, bool& changed);
    void GrantRights(const std::string& rights);
    void LoadGroupRecord(CTzDBFile& table);
    void TakeProfileUserID(const std::string& id);
    bool AskToken(const std::string& shownId);

    CTzApp* m_pApp;
    int m_author1;
    int m_author2 = 1;
    int m_sysAdmin = 0;
    int m_groupAdmin = 0;
    int m_rsoRead = 0;
    int m_rsoModify = 0;
    int m_rsoPrivate = 0;
    std::string m_userID;
    std::string m_userName;
    std::string m_token;
    uint32_t m_userOpt;
    uint32_t m_nDocOpt;
    uint32_t m_refDocOpt;
    int m_lineLimit = 100;
    GroupList m_memberGroups;  // group -> 1 member, 0 not a member
    GroupList m_ownedGroups;   // groups whose owner is this user, value 1
    TzComponent<CTzFocus> m_focus;
    // While the administrator's first logon runs: a record of the user whose
    // token field is still empty takes the entered token.
    bool m_firstTokenAllowed = false;
    TzCheckTurn m_tokenCheckTurn;
    bool m_tokenCheckTimedOut = false;
};
