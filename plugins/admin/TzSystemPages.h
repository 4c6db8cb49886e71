// The settings pages that define who runs the system and with which
// knowledge base, and the page that puts groups of settings back to their
// installed values. Page models over CTzSettingsPage (no widgets); each
// field carries its control id.
#pragma once

#include <functional>
#include <string>

#include "TzSettingsPage.h"

// "Restore Defaults": seven boxes, each a group of settings put back on OK.
class CTzRestorePg : public CTzSettingsPage {
public:
    CTzRestorePg();
    // The screen the main window is placed on, and the mover of the main
    // window (x, y, width, height); set by the opener.
    int m_nScreenCX = 1024, m_nScreenCY = 768;
    std::function<void(int, int, int, int)> m_moveMainWindow;

protected:
    void OnLoad() override {}
    void OnStore() override;
};

// "System": the owner of the installation and the drives of a distributed
// system.
class CTzSystemPg : public CTzSettingsPage {
public:
    CTzSystemPg();
    // The masked field for a new support access code.
    static constexpr int kSupportCode = 1481;
    // The masked field for the code in force, which a change must give
    // (outside support mode).
    static constexpr int kCurrentSupportCode = 1482;

protected:
    void OnLoad() override;
    void OnStore() override;

private:
    void StoreSupportCode(CTzApp& app);
};

// "TzB": the knowledge base's id, name, owner and copyright. A changed id
// closes the program after the sheet.
class CTzKBasePg : public CTzSettingsPage {
public:
    CTzKBasePg();
    int m_nBaseNo = 0;
    std::string m_strOldBaseID;

protected:
    void OnLoad() override;
    void OnStore() override;
};

// "User": the user's name and id. A token typed here is hashed for display
// and handed to the user object for this run only; it is never written.
class CTzUserPg : public CTzSettingsPage {
public:
    CTzUserPg();

protected:
    void OnLoad() override;
    void OnStore() override;
    bool OnEdited(int id) override;
    void OnFocusLost(int id) override;
};

// "Context": the author and editor context boxes, and where a portable
// device keeps its data (a change closes the program after the sheet).
class CTzConTextPg : public CTzSettingsPage {
public:
    CTzConTextPg();
    bool m_bBoxesChanged = false;
    bool m_bU3Changed = false;

protected:
    void OnLoad() override;
    void OnStore() override;
    bool OnEdited(int id) override;
};

// "Functions": the permitted user functions, what starts with the program
// and the external programs.
class CTzFunctionPg : public CTzSettingsPage {
public:
    CTzFunctionPg();

protected:
    void OnLoad() override;
    void OnStore() override;
    bool OnEdited(int id) override;
};

// "Defaults": default drive, group, subject and topic, the settings store,
// and the first page.
class CTzDefaultPg : public CTzSettingsPage {
public:
    CTzDefaultPg();
    bool m_bValuesChanged = false;
    bool m_bStoreChanged = false;
    bool m_bFirstPageChanged = false;
    bool m_bStartFirstChanged = false;

protected:
    void OnLoad() override;
    void OnStore() override;
    bool OnEdited(int id) override;

private:
    void FillSubjects();
};
