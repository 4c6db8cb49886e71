// The parameters: the persistent system state word "Configuration"/
// "SystemState", the home page and home path of the knowledge base, the start
// date and time, fixed or live date and time texts, and answers to named path
// questions ("TzBFolder", "HomePage" ...).
//
// The application keeps one instance (CTzApp::GetParm); the component manager
// may make another. Every object reads SystemState at construction, and each
// change re-reads the stored word first and changes only the bits it was
// asked to, so that two objects never undo each other's bits.
#pragma once

#include <cstdint>
#include <string>

#include "tz/kb/TzPath.h"
#include "tz/platform/Object.h"

class CTzApp;

// SystemState bits.
inline constexpr uint32_t TZSYS_ASK_REMOTE = 0x2;          // ask at start whether a remote user may read and modify files
inline constexpr uint32_t TZSYS_REMOTE_AUTHORISED = 0x4;   // a remote user is authorised
inline constexpr uint32_t TZSYS_SETUP_DONE = 0x10;         // first-time set-up done
inline constexpr uint32_t TZSYS_U3_PREFIX = 0x10000;       // portable prefix from "Configuration"/"U3Prefix"
inline constexpr uint32_t TZSYS_AUX_WORDS = 0x1000000;     // node word checks consult the auxiliary word list

class CTzParm : public CObject {
    TZ_DECLARE_DYNCREATE(CTzParm)

public:
    // Reads SystemState; takes the date and time texts, start date and time
    // from the current application object, and the program path.
    CTzParm();
    ~CTzParm() override;
    CTzParm(const CTzParm&) = delete;
    CTzParm& operator=(const CTzParm&) = delete;

    // The prefix folder of the home path.
    virtual std::string GetHomePrefix();
    // True when any of the bits is set.
    virtual bool TestSystemState(uint32_t bits);
    // SystemState = (stored SystemState & ~clear) | set, written to the
    // profile only when it changed. True, or the result of that write.
    virtual bool SetSystemState(uint32_t clear, uint32_t set, int unused);
    virtual std::string GetHomePage();
    // The home page and path from a knowledge-base path (see the source).
    virtual void SetHome(const std::string& page);
    virtual void SetDateTime(const std::string& date, const std::string& time, int live);
    // With the live flag the application's current texts; else the fixed ones.
    virtual std::string GetTimeText();
    virtual std::string GetDateText();
    virtual std::string GetStartTime();
    virtual std::string GetStartDate();
    virtual bool SetParmOpt(uint32_t clear, uint32_t set);
    virtual bool TestParmOpt(uint32_t bits);
    // The answer to a named question, the name matched without regard to
    // case: "TzBPrefix", "TzBFolder", "TzBBase", "TzBDrive", "AppFolder",
    // "AppDrive", "HomePage". False, text unchanged, for any other name.
    virtual bool GetParmValue(const std::string& name, std::string& text);
    // The system's edition code, "Configuration"/"Edition" (empty when none).
    virtual void GetEditionCode(std::string& code);

    const CTzPath& GetHomePath() const { return m_homePath; }
    // SetHome for the start-up's choice of the first page: the page is
    // taken for this run only and "StartUp"/"FirstPage" stays as it is, so
    // that a default topic set later still counts at the next start.
    void SetStartUpHome(const std::string& page);

private:
    void Log(const std::string& text, int level) const;
    std::string HomeBase() const;

    CTzApp* m_pApp;
    std::string m_dateText;
    std::string m_timeText;
    std::string m_startDate;
    std::string m_startTime;
    int m_live = 1;
    std::string m_homePage;
    bool m_bStartUp = false;  // SetHome runs for the start-up's choice
    uint32_t m_systemState = 0;
    CTzPath m_homePath;
    CTzPath m_programPath;
    uint32_t m_parmOpt = 0;
};
