// The plug-in loader: the list of loaded plug-in libraries through which the
// program and every plug-in call plug-in exports by name.
//
// A plug-in "TzBDLLnn" is the shared library "TzBDLLnn.so" in the program's
// plug-in folder. It is found there by name without regard to case and loaded
// by its full path, never through the library search path or the current
// folder. Once loaded it stays loaded until the list is destroyed, so that
// whatever its classes create never outlives its code.
//
// Exports are plain functions `extern "C" int Name(void*)` (or with two
// arguments). A result of 1 or more means done; 0 or less failed or declined.
//
// The list may be used from several threads at once: loading and list
// updates are serialised, and a plug-in is loaded once even when two threads
// ask for it together. Exports run on the caller's thread without any lock
// held, so an export may call other exports through the loader.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tz/platform/Object.h"

// The plug-in folder: "<folder of the running executable>/plugins" unless it
// was replaced. An empty text restores the default.
std::string TzGetPluginDir();
void TzSetPluginDir(const std::string& dir);

// One loaded plug-in library.
class CTzDLM : public CObject {
    TZ_DECLARE_DYNCREATE(CTzDLM)

public:
    CTzDLM() = default;
    CTzDLM(void* handle, std::string name) : m_hModule(handle), m_strName(std::move(name)) {}
    ~CTzDLM() override;  // frees the library when a handle is set
    CTzDLM(const CTzDLM&) = delete;
    CTzDLM& operator=(const CTzDLM&) = delete;

    void* GetHandle() const { return m_hModule; }
    // The name as the first caller spelled it, without the file extension.
    const std::string& GetName() const { return m_strName; }

private:
    void* m_hModule = nullptr;
    std::string m_strName;
};

// The loaded plug-ins in load order; owns its entries and frees them from the
// head when destroyed.
class CTzDLMList : public CObject {
    TZ_DECLARE_DYNCREATE(CTzDLMList)

public:
    CTzDLMList() = default;
    ~CTzDLMList() override;
    CTzDLMList(const CTzDLMList&) = delete;
    CTzDLMList& operator=(const CTzDLMList&) = delete;

    // The module of the plug-in, loaded on first use; null after
    // "KMS157 Unable to load %s.DLL" was shown and logged (nothing is kept,
    // so the next call tries again).
    void* LoadModule(const std::string& plugin);

    // Calls plugin's export with one or two arguments and returns its result;
    // 0 when the plug-in cannot be loaded or lacks the export.
    int CallDll(const std::string& plugin, const std::string& exportName, void* arg);
    int CallDll2(const std::string& plugin, const std::string& exportName, void* arg1, void* arg2);

    // The loaded plug-ins' names in load order.
    std::vector<std::string> GetNames() const;

private:
    void* FindLoaded(const std::string& plugin) const;
    void* LoadLocked(const std::string& plugin);
    void* FindExport(const std::string& plugin, const std::string& exportName, const char* code);
    static void LogResult(const char* code, const std::string& plugin, const std::string& exportName, int r);

    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<CTzDLM>> m_list;
};
