#include "tz/core/TzDLM.h"

#include <dlfcn.h>
#include <strings.h>

#include <cctype>
#include <filesystem>
#include <system_error>

#include "tz/kb/TzApp.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/Text.h"

TZ_IMPLEMENT_DYNCREATE(CTzDLM, CObject)
TZ_IMPLEMENT_DYNCREATE(CTzDLMList, CObject)

namespace fs = std::filesystem;

namespace {

using Export1 = int (*)(void*);
using Export2 = int (*)(void*, void*);

std::mutex g_dirMutex;
std::string g_pluginDir;  // empty: the default

std::string DefaultPluginDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return (exe.parent_path() / "plugins").string();
}

// The full path of plugin's library in the plug-in folder: the exact file
// name first, else the first entry that matches without regard to case.
// Only entries of the folder itself can match, so a name can never reach
// outside it.
fs::path FindLibrary(const std::string& plugin) {
    if (plugin.empty()) return {};
    const fs::path dir = TzGetPluginDir();
    if (dir.empty()) return {};
    const std::string file = plugin + ".so";
    std::error_code ec;
    fs::path exact = dir / file;
    if (exact.filename() == file && fs::is_regular_file(exact, ec)) return exact;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (tz::EqualNoCase(it->path().filename().string(), file) && fs::is_regular_file(it->path(), ec)) return it->path();
    }
    return {};
}

// The dynamic loader's text for the latest failure on this thread; empty when
// there is none.
std::string TakeDlError() {
    const char* text = dlerror();
    return text ? text : "";
}

// The log's level for causes: level 0 is always written.
constexpr int kCauseLevel = 0;

// A failure of the loader: a box with the information icon, then the same
// text in the log at level 2.
void ReportFailure(const std::string& text) {
    TzMessageBox(text, MB_ICONINFORMATION);
    TzLog(text, 2);
}

}  // namespace

std::string TzGetPluginDir() {
    std::lock_guard lock(g_dirMutex);
    return g_pluginDir.empty() ? DefaultPluginDir() : g_pluginDir;
}

void TzSetPluginDir(const std::string& dir) {
    std::lock_guard lock(g_dirMutex);
    g_pluginDir = dir;
}

// Calls the library's entry call `name` when it has one; 1 without it.
static int CallEntry(void* handle, const char* name) {
    void* fn = dlsym(handle, name);
    dlerror();  // a missing entry call is no error
    return fn ? reinterpret_cast<Export1>(fn)(nullptr) : 1;
}

CTzDLM::~CTzDLM() {
    if (!m_hModule) return;
    CallEntry(m_hModule, kTzPluginDetach);
    dlclose(m_hModule);
}

CTzDLMList::~CTzDLMList() {
    // From the head, in load order.
    for (auto& module : m_list) module.reset();
}

std::vector<std::string> CTzDLMList::GetNames() const {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> names;
    for (const auto& module : m_list) names.push_back(module->GetName());
    return names;
}

void* CTzDLMList::FindLoaded(const std::string& plugin) const {
    for (const auto& module : m_list)
        if (tz::EqualNoCase(module->GetName(), plugin)) return module->GetHandle();
    return nullptr;
}

CTzDLMList::Attempt& CTzDLMList::Record(const std::string& plugin) { return m_attempts[tz::Lowered(plugin)]; }

CTzDLMList::Attempt CTzDLMList::Recorded(const std::string& plugin) const {
    std::lock_guard lock(m_mutex);
    auto it = m_attempts.find(tz::Lowered(plugin));
    return it == m_attempts.end() ? Attempt{} : it->second;
}

TzPluginState CTzDLMList::State(const std::string& plugin) const { return Recorded(plugin).state; }
std::string CTzDLMList::TriedPath(const std::string& plugin) const { return Recorded(plugin).path; }
std::string CTzDLMList::LoadError(const std::string& plugin) const { return Recorded(plugin).error; }

void* CTzDLMList::LoadLocked(const std::string& plugin, Attempt& attempt) {
    Attempt& recorded = Record(plugin);
    void* handle = FindLoaded(plugin);
    if (handle) {
        recorded.state = TzPluginState::Loaded;
        recorded.error.clear();
    } else {
        handle = OpenLocked(plugin, recorded);
    }
    attempt = recorded;
    return handle;
}

void* CTzDLMList::OpenLocked(const std::string& plugin, Attempt& recorded) {
    const fs::path file = FindLibrary(plugin);
    if (file.empty()) {
        recorded = {TzPluginState::NotFound, (fs::path(TzGetPluginDir()) / (plugin + ".so")).string(), {}};
        return nullptr;
    }
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        recorded = {TzPluginState::LoadFailed, file.string(), TakeDlError()};
        return nullptr;
    }
    const int attached = CallEntry(handle, kTzPluginAttach);
    if (attached < 1) {
        dlclose(handle);
        recorded = {TzPluginState::LoadFailed, file.string(),
                    std::string(kTzPluginAttach) + " returned " + std::to_string(attached)};
        return nullptr;
    }
    m_list.push_back(std::make_unique<CTzDLM>(handle, plugin));
    recorded = {TzPluginState::Loaded, file.string(), {}};
    return handle;
}

std::string CTzDLMList::LoadCause(const std::string& plugin, const Attempt& attempt) {
    if (attempt.state == TzPluginState::NotFound)
        return "KMS157 " + plugin + " is not in the plug-in folder: no " + attempt.path;
    return "KMS157 " + plugin + " failed to load from " + attempt.path + ": " + attempt.error;
}

void* CTzDLMList::LoadModule(const std::string& plugin) {
    void* handle;
    Attempt attempt;
    {
        std::lock_guard lock(m_mutex);
        handle = LoadLocked(plugin, attempt);
    }
    // Reported outside the lock, so that a box left open does not hold up
    // the other threads' calls.
    if (!handle) {
        TzLog(LoadCause(plugin, attempt), kCauseLevel);
        ReportFailure("KMS157 Unable to load " + plugin + ".DLL");
    }
    return handle;
}

void* CTzDLMList::OpenModule(const std::string& plugin) {
    void* handle;
    Attempt attempt;
    {
        std::lock_guard lock(m_mutex);
        handle = LoadLocked(plugin, attempt);
    }
    if (!handle) TzLog(LoadCause(plugin, attempt), kCauseLevel);
    return handle;
}

void* CTzDLMList::FindExport(const std::string& plugin, const std::string& exportName, const char* code) {
    void* module = LoadModule(plugin);
    if (!module) return nullptr;
    void* fn = nullptr;
    std::string error;
    if (!exportName.empty()) {
        dlerror();  // clears an earlier text of this thread
        fn = dlsym(module, exportName.c_str());
        if (!fn) error = TakeDlError();
    }
    if (fn) return fn;
    std::string path;
    {
        std::lock_guard lock(m_mutex);
        Attempt& recorded = Record(plugin);
        recorded.state = TzPluginState::ExportMissing;
        recorded.error = error;
        path = recorded.path;
    }
    TzLog(std::string(code) + " " + plugin + " lacks the export \"" + exportName + "\" in " + path +
              (error.empty() ? std::string() : ": " + error),
          kCauseLevel);
    ReportFailure(std::string(code) + " Unable to locate " + exportName);
    return nullptr;
}

void CTzDLMList::LogResult(const char* code, const std::string& plugin, const std::string& exportName, int r) {
    if (r < 1) TzLog(std::string(code) + " " + plugin + " " + exportName + " return code = " + std::to_string(r), 10);
}

int CTzDLMList::CallDll(const std::string& plugin, const std::string& exportName, void* arg) {
    void* fn = FindExport(plugin, exportName, "KMS158");
    if (!fn) return 0;
    int r = reinterpret_cast<Export1>(fn)(arg);
    LogResult("KMS158", plugin, exportName, r);
    return r;
}

int CTzDLMList::CallDll2(const std::string& plugin, const std::string& exportName, void* arg1, void* arg2) {
    void* fn = FindExport(plugin, exportName, "KMS159");
    if (!fn) return 0;
    int r = reinterpret_cast<Export2>(fn)(arg1, arg2);
    LogResult("KMS159", plugin, exportName, r);
    return r;
}
