// The settings sheet of the administration plug-in, without widgets: the
// caption, the pages in the order added and the page shown first; the three
// look-ups of user name, organisation and knowledge-base drive with their
// fallback chains; and the restart flag. The dialog that shows a sheet is
// CTzSettingsSheet (TzSettingsSheet.h); the first-run set-up builds a sheet
// only for its look-ups and never shows it.
#pragma once

#include <string>
#include <vector>

class CTzApp;
class CTzSettingsPage;

class CTzSettingsPS {
public:
    // Nothing is read here; the three texts start empty, the flag 0.
    CTzSettingsPS(std::string caption, CTzApp* app, int firstPage = 0);
    // With m_bRestart exactly 1 and a main window: logs "CKS103 System
    // Initiated Shutdown." and posts WM_CLOSE to the main window, once.
    virtual ~CTzSettingsPS();
    CTzSettingsPS(const CTzSettingsPS&) = delete;
    CTzSettingsPS& operator=(const CTzSettingsPS&) = delete;

    // The page is not owned; it must outlive the sheet's dialog.
    void AddPage(CTzSettingsPage* page);
    const std::vector<CTzSettingsPage*>& Pages() const { return m_pages; }
    const std::string& Caption() const { return m_strCaption; }
    int FirstPage() const { return m_nFirstPage; }
    CTzApp* App() const { return m_pApp; }

    // "TzBUser"/"UserName"; else (not on a portable device) the installer's
    // "UserName"; else the account's owner; else "User Name". Kept: a second
    // call reads nothing.
    const std::string& LookupUserName();
    // The same chain for the organisation: the owner section's "OrgName",
    // the installer's "Organization", the account's organisation, then
    // "Organization Name".
    const std::string& LookupOrganization();
    // The installer's "TzBDrive" on every call (also on a portable device);
    // may be empty.
    const std::string& LookupTzBDrive();

    // The installer's key: "Software\<maker>\<title>\<version>" from the
    // shared string table.
    static std::string InstallerKey();

    std::string m_strUserName;
    std::string m_strOrganization;
    std::string m_strTzBDrive;
    int m_bRestart = 0;

private:
    const std::string& Lookup(std::string& cache, const char* section, const char* key, const char* installerValue,
                              unsigned accountValueId, const char* fallback);
    std::string MachineValue(const std::string& keyPath, const std::string& name) const;

    std::string m_strCaption;
    CTzApp* m_pApp;
    int m_nFirstPage;
    std::vector<CTzSettingsPage*> m_pages;
};
