#include "tz/core/TzDLM.h"

#include <dlfcn.h>
#include <strings.h>

#include <filesystem>
#include <system_error>

#include "tz/kb/TzApp.h"
#include "tz/platform/MessageBox.h"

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

bool SameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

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
        if (SameName(it->path().filename().string(), file) && fs::is_regular_file(it->path(), ec)) return it->path();
    }
    return {};
}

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

CTzDLM::~CTzDLM() {
    if (m_hModule) dlclose(m_hModule);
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
        if (SameName(module->GetName(), plugin)) return module->GetHandle();
    return nullptr;
}

void* CTzDLMList::LoadLocked(const std::string& plugin) {
    if (void* handle = FindLoaded(plugin)) return handle;
    const fs::path file = FindLibrary(plugin);
    if (file.empty()) return nullptr;
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle) m_list.push_back(std::make_unique<CTzDLM>(handle, plugin));
    return handle;
}

void* CTzDLMList::LoadModule(const std::string& plugin) {
    void* handle;
    {
        std::lock_guard lock(m_mutex);
        handle = LoadLocked(plugin);
    }
    // Reported outside the lock, so that a box left open does not hold up
    // the other threads' calls.
    if (!handle) ReportFailure("KMS157 Unable to load " + plugin + ".DLL");
    return handle;
}

void* CTzDLMList::FindExport(const std::string& plugin, const std::string& exportName, const char* code) {
    void* module = LoadModule(plugin);
    if (!module) return nullptr;
    void* fn = exportName.empty() ? nullptr : dlsym(module, exportName.c_str());
    if (!fn) ReportFailure(std::string(code) + " Unable to locate " + exportName);
    return fn;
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
