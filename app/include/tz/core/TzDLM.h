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
// A plug-in may export the two entry calls below (argument null). Attach
// runs right after the library is loaded; a result below 1 makes the load
// fail (LoadFailed, the library is freed again without its detach); it runs
// while the list is being changed, so it must not call the loader. Detach
// runs just before the library is freed: a plug-in with threads ends them
// there, since no thread may run in a library that is gone.
//
// A third entry call, Stop, is the program's own: at its end, before it
// saves and drops its tables, the program calls it on the table builder so
// that no build still works on them; the library stays loaded.
//
// For every name it was asked for, the list keeps what became of the latest
// attempt (the state, the library's full path, the dynamic loader's text), so
// that a plug-in that is not in the folder, one that the dynamic loader
// refuses (an undefined symbol, a library it needs is missing) and one that
// lacks an export can be told apart. Each failure writes its cause to the log
// at level 0, which is always written, just before the unchanged box and its
// level-2 line.
//
// The list may be used from several threads at once: loading and list
// updates are serialised, and a plug-in is loaded once even when two threads
// ask for it together. Exports run on the caller's thread without any lock
// held, so an export may call other exports through the loader.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tz/platform/Object.h"

inline constexpr const char* kTzPluginAttach = "TzPluginAttach";
inline constexpr const char* kTzPluginDetach = "TzPluginDetach";
inline constexpr const char* kTzPluginStop = "TzPluginStop";

// The plug-in folder: "<folder of the running executable>/plugins" unless it
// was replaced. An empty text restores the default.
std::string TzGetPluginDir();
void TzSetPluginDir(const std::string& dir);

// What became of the latest attempt to reach a plug-in through the list.
enum class TzPluginState {
    NotTried,       // the list was never asked for it
    NotFound,       // no library of that name in the plug-in folder
    LoadFailed,     // the library is there, but the dynamic loader refused it
    ExportMissing,  // loaded, but the export asked for last is not among its exports
    Loaded,         // loaded (and the export asked for last, if any, was found)
};

// One loaded plug-in library.
class CTzDLM : public CObject {
    TZ_DECLARE_DYNCREATE(CTzDLM)

public:
    CTzDLM() = default;
    CTzDLM(void* handle, std::string name) : m_hModule(handle), m_strName(std::move(name)) {}
    ~CTzDLM() override;  // calls the detach export and frees the library when a handle is set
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

    // The module of the plug-in, loaded on first use; null after the cause
    // was logged and "KMS157 Unable to load %s.DLL" shown and logged (no
    // module is kept, so the next call tries again).
    void* LoadModule(const std::string& plugin);

    // The module of the plug-in, loaded on first use like LoadModule, for a
    // caller that reports a failure in its own words: null after only the
    // cause is logged (level 0), with no box.
    void* OpenModule(const std::string& plugin);

    // Calls plugin's export with one or two arguments and returns its result;
    // 0 when the plug-in cannot be loaded or lacks the export (then the cause
    // is logged and "KMS158 Unable to locate %s", or KMS159 with two
    // arguments, shown and logged).
    int CallDll(const std::string& plugin, const std::string& exportName, void* arg);
    int CallDll2(const std::string& plugin, const std::string& exportName, void* arg1, void* arg2);

    // The loaded plug-ins' names in load order.
    std::vector<std::string> GetNames() const;

    // The latest attempt for the plug-in, the name compared without regard to
    // case. State is NotTried before the first. TriedPath is the full path of
    // the library looked for ("<plug-in folder>/<plugin>.so" when none was
    // found) or loaded. LoadError is the dynamic loader's text for LoadFailed
    // and ExportMissing, empty otherwise (and for an empty export name).
    TzPluginState State(const std::string& plugin) const;
    std::string TriedPath(const std::string& plugin) const;
    std::string LoadError(const std::string& plugin) const;

private:
    struct Attempt {
        TzPluginState state = TzPluginState::NotTried;
        std::string path;
        std::string error;
    };

    void* FindLoaded(const std::string& plugin) const;
    // The module of a loaded plug-in, else the one that OpenLocked loads; the
    // attempt as recorded is copied to `attempt`. m_mutex held.
    void* LoadLocked(const std::string& plugin, Attempt& attempt);
    // Finds the plug-in's library in the folder and loads it, recording how
    // that went in `recorded`. m_mutex held.
    void* OpenLocked(const std::string& plugin, Attempt& recorded);
    static std::string LoadCause(const std::string& plugin, const Attempt& attempt);
    void* FindExport(const std::string& plugin, const std::string& exportName, const char* code);
    Attempt& Record(const std::string& plugin);  // m_mutex held
    Attempt Recorded(const std::string& plugin) const;
    static void LogResult(const char* code, const std::string& plugin, const std::string& exportName, int r);

    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<CTzDLM>> m_list;
    std::map<std::string, Attempt> m_attempts;  // by the name in lower case
};
