// A do-nothing network manager for tests: no server runs, every query answers
// false, zero or null, the name list stays empty and NetOpt is 0. A test
// derives from it and overrides only what it records or answers differently.
#pragma once

#include <atomic>
#include <string>

#include "tz/core/TzNet.h"

class CTzNullNet : public CTzNet {
public:
    bool LookupRSOAddress(std::string& address, const std::string&) override {
        address.clear();
        return false;
    }
    void GetComputerName(std::string& name) override { name.clear(); }
    bool OnNetTimer(unsigned, intptr_t) override { return false; }
    CTzThread* GetRSOServer() override { return nullptr; }
    void WriteNetDefaults(intptr_t, intptr_t) override {}
    bool TestNetOpt(uint32_t) override { return false; }
    bool WhoAmI() override { return false; }
    bool HangUp() override { return false; }
    int Reserved() override { return 0; }
    bool SetNetOpt(uint32_t, uint32_t) override { return true; }
    uint32_t GetNetOpt(bool) override { return 0; }
    bool DialInternet() override { return true; }
    bool IsRSOServerRunning() override { return false; }
    bool IsRAOServerRunning() override { return false; }
    bool StopRSOServer() override { return false; }
    bool StopRAOServer() override { return false; }
    bool StartRSOServer() override { return false; }
    bool StartRAOServer() override { return false; }
    void ShowTaskList() override {}
    bool AddUser(const std::string&) override { return false; }
    bool RemoveUser(const std::string&) override { return false; }
    bool IsUser(const std::string&) override { return false; }
    bool IsChatServerRunning() override { return false; }
    int TzLock() override { return 0; }
    void TzUnLock() override {}
    bool CheckStatus(std::string& text) override {
        text.clear();
        return false;
    }
    void OnUpdateHangUp(CTzCmdUpdate& ui) override { ui.Enable(false); }
    bool StopChatServer() override { return false; }
    bool StartChatServer() override { return false; }
    void StopRAOClient() override {}
    bool IsRAOClientRunning() override { return false; }
    bool StartRAOClient() override { return false; }
    bool EnumerateNetResources() override { return false; }
    bool GetDriveUser() override { return false; }
    std::optional<TzSessionInfo> FindSessionUser(const std::string&) override { return std::nullopt; }
    bool ToggleSessionUserOpt(const std::string&, uint32_t) override { return false; }
    bool GetDriveConnection() override { return false; }
    bool StopAllServers() override { return true; }
    bool StartServers() override { return true; }
    bool ReloadNetTable() override { return false; }
    void GetSocketErrorText(std::string& text, int) override { text = "Reason[Unknown]"; }
    bool GetNextSystemAddress(std::string&, int& offset) override {
        offset = 0;
        return false;
    }
    CTzThread* GetRAOClient() override { return nullptr; }
};

// A do-nothing network manager that keeps NetOpt as the real one does: a copy
// of the word stored in the application's profile, changed on the stored
// word (TzLoadNetOpt, TzStoreNetOpt).
class CTzStoredOptNet : public CTzNullNet {
public:
    explicit CTzStoredOptNet(CTzApp& app) : m_app(app), m_word(TzLoadNetOpt(app)) {}
    bool TestNetOpt(uint32_t bits) override { return (m_word & bits) != 0; }
    bool SetNetOpt(uint32_t clear, uint32_t set) override {
        uint32_t word = 0;
        const bool written = TzStoreNetOpt(m_app, clear, set, word);
        m_word = word;
        return written;
    }
    uint32_t GetNetOpt(bool reload) override {
        if (reload) m_word = TzLoadNetOpt(m_app);
        return m_word;
    }

private:
    CTzApp& m_app;
    std::atomic<uint32_t> m_word;
};
