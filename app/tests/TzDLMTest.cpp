// The plug-in loader over the real test plug-ins in the plug-in folder:
// TzBDLL99, and TzBDLL97, which the dynamic loader refuses.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ScriptedAnswerer.h"
#include "TzTestApp.h"
#include "tz/core/TzDLM.h"
#include "tz/platform/Object.h"

namespace fs = std::filesystem;

namespace {

std::string PluginFile() { return TzGetPluginDir() + "/TzBDLL99.so"; }

bool IsLoaded(const std::string& file) {
    void* h = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!h) return false;
    dlclose(h);
    return true;
}

// A private folder that is removed at the end.
struct TempDir {
    fs::path path;
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "tzdlm-XXXXXX").string();
        path = mkdtemp(tmpl.data());
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

struct PluginDirOverride {
    explicit PluginDirOverride(const std::string& dir) { TzSetPluginDir(dir); }
    ~PluginDirOverride() { TzSetPluginDir({}); }
};

}  // namespace

TEST(TzDLMList, LoadsOnceWhateverTheCaseAndCallsTheExport) {
    CTzTestApp app;
    TzScriptedAnswerer boxes;
    ASSERT_TRUE(fs::exists(PluginFile())) << PluginFile();
    {
        CTzDLMList list;
        std::string text = "hello";
        EXPECT_EQ(36, list.CallDll("tzbdll99", "Export", &text));
        EXPECT_EQ("TzBDLL99 hello", text);
        EXPECT_EQ(36, list.CallDll("TZBDLL99", "Export", &text));
        EXPECT_EQ(36, list.CallDll("TzBDLL99", "Export", &text));
        EXPECT_EQ(3, list.CallDll("TzBDLL99", "Calls", nullptr));

        int in = 21, out = 0;
        EXPECT_EQ(1, list.CallDll2("TzBdll99", "Export2", &in, &out));
        EXPECT_EQ(42, out);

        // One entry, named as the first caller spelled it.
        EXPECT_EQ(std::vector<std::string>{"tzbdll99"}, list.GetNames());
        EXPECT_TRUE(IsLoaded(PluginFile()));
        // A result of 1 or more is not logged.
        EXPECT_TRUE(app.Lines().empty());
    }
    // Destroying the list frees the library.
    EXPECT_FALSE(IsLoaded(PluginFile()));
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(TzDLMList, APluginsClassesAreKnownByNameOnlyWhileItIsLoaded) {
    CTzTestApp app;
    const char* name = "CTzLoaderTestObject";
    ASSERT_EQ(nullptr, CRuntimeClass::FromName(name));
    {
        CTzDLMList list;
        std::string text;
        ASSERT_EQ(36, list.CallDll("TzBDLL99", "Export", &text));
        const CRuntimeClass* cls = CRuntimeClass::FromName(name);
        ASSERT_NE(nullptr, cls);
        std::unique_ptr<CObject> object(cls->CreateObject());
        ASSERT_NE(nullptr, object);
        EXPECT_EQ(cls, object->GetRuntimeClass());
    }
    EXPECT_FALSE(IsLoaded(PluginFile()));
    EXPECT_EQ(nullptr, CRuntimeClass::FromName(name));
    EXPECT_EQ(nullptr, CRuntimeClass::CreateObject(name));

    // A class of the same name registered before the plug-in is found again
    // once the plug-in is gone.
    const CRuntimeClass local = {name, kTzSchemaNone, nullptr, TZ_RUNTIME_CLASS(CObject)};
    tz::detail::ClassRegistrar registrar(&local);
    {
        CTzDLMList list;
        std::string text;
        ASSERT_EQ(36, list.CallDll("TzBDLL99", "Export", &text));
        EXPECT_NE(&local, CRuntimeClass::FromName(name));
    }
    EXPECT_EQ(&local, CRuntimeClass::FromName(name));
}

TEST(TzDLMList, ResultsBelowOneAreLoggedAtLevel10) {
    CTzTestApp app;
    CTzDLMList list;
    EXPECT_EQ(0, list.CallDll("TzBDLL99", "Fail", nullptr));
    EXPECT_EQ(-3, list.CallDll("TzBDLL99", "Export", nullptr));
    EXPECT_EQ(0, list.CallDll2("TzBDLL99", "Export2", nullptr, nullptr));
    auto lines = app.Lines();
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ("KMS158 TzBDLL99 Fail return code = 0", lines[0].text);
    EXPECT_EQ("KMS158 TzBDLL99 Export return code = -3", lines[1].text);
    EXPECT_EQ("KMS159 TzBDLL99 Export2 return code = 0", lines[2].text);
    for (const auto& l : lines) EXPECT_EQ(10, l.level);
}

TEST(TzDLMList, MissingPluginOrExportIsShownLoggedAndYieldsZero) {
    CTzTestApp app;
    TzScriptedAnswerer boxes;
    CTzDLMList list;
    // A missing plug-in is not remembered: every call tries and reports again.
    EXPECT_EQ(0, list.CallDll("TzBDLL98", "Export", nullptr));
    EXPECT_EQ(0, list.CallDll2("TzBDLL98", "Export2", nullptr, nullptr));
    EXPECT_EQ(0, list.CallDll("TzBDLL99", "NoSuchExport", nullptr));
    EXPECT_EQ(0, list.CallDll2("TzBDLL99", "NoSuchExport", nullptr, nullptr));
    // Symbols that the plug-in does not export are not found.
    EXPECT_EQ(0, list.CallDll("TzBDLL99", "_ZN12_GLOBAL__N_17g_callsE", nullptr));

    const std::vector<std::string> expected = {
        "KMS157 Unable to load TzBDLL98.DLL", "KMS157 Unable to load TzBDLL98.DLL",
        "KMS158 Unable to locate NoSuchExport", "KMS159 Unable to locate NoSuchExport",
        "KMS158 Unable to locate _ZN12_GLOBAL__N_17g_callsE"};
    EXPECT_EQ(expected, boxes.Texts());
    for (const auto& b : boxes.Boxes()) EXPECT_EQ(MB_ICONINFORMATION, b.style);
    // The loader's own lines; the causes logged beside them at level 0 are
    // checked in FailuresLeaveTheirStateAndLogTheirCause.
    std::vector<CTzTestApp::Line> lines;
    for (const auto& l : app.Lines())
        if (l.level != 0) lines.push_back(l);
    ASSERT_EQ(expected.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(expected[i], lines[i].text);
        EXPECT_EQ(2, lines[i].level);
    }
    EXPECT_EQ(std::vector<std::string>{"TzBDLL99"}, list.GetNames());
}

TEST(TzDLMList, LoadsOnlyFromThePluginFolder) {
    CTzTestApp app;
    TzScriptedAnswerer boxes;
    TempDir cwd, empty;
    // A library of that name in the current folder and a name that tries to
    // leave the folder are both refused.
    fs::copy_file(PluginFile(), cwd.path / "TzBDLL99.so");
    const std::string realDir = TzGetPluginDir();
    const fs::path before = fs::current_path();
    fs::current_path(cwd.path);
    {
        PluginDirOverride dir(empty.path.string());
        CTzDLMList list;
        EXPECT_EQ(0, list.CallDll("TzBDLL99", "Export", nullptr));
        EXPECT_EQ(0, list.CallDll("../" + cwd.path.filename().string() + "/TzBDLL99", "Fail", nullptr));
        EXPECT_EQ(0, list.CallDll(realDir + "/TzBDLL99", "Fail", nullptr));
        EXPECT_TRUE(list.GetNames().empty());
    }
    fs::current_path(before);
    EXPECT_EQ(3u, boxes.Boxes().size());
    EXPECT_TRUE(app.LoggedPrefix("KMS157 Unable to load ../"));
}

TEST(TzDLMList, ThreadsCallingAtOnceLoadThePluginOnce) {
    CTzTestApp app;
    CTzDLMList list;
    const char* spellings[] = {"TzBDLL99", "tzbdll99", "TZBDLL99", "tZbDlL99"};
    constexpr int kThreads = 8, kCalls = 50;
    std::vector<int> done(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kCalls; ++i) {
                std::string text = "x";
                if (list.CallDll(spellings[(t + i) % 4], "Export", &text) == 36 && text == "TzBDLL99 x") ++done[t];
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(kCalls, done[t]);
    EXPECT_EQ(1u, list.GetNames().size());
}

TEST(TzDLMList, FailuresLeaveTheirStateAndLogTheirCause) {
    const std::string dir = TzGetPluginDir();
    ASSERT_TRUE(fs::exists(dir + "/TzBDLL97.so"));
    struct Case {
        const char* plugin;
        const char* exportName;
        TzPluginState state;
        const char* file;   // the library the loader looked for or loaded
        const char* error;  // in the dynamic loader's text and the cause; "" for none
        const char* box;
        const char* cause;  // the cause logged at level 0 begins so
    } cases[] = {
        {"TzBDLL98", "Export", TzPluginState::NotFound, "TzBDLL98.so", "", "KMS157 Unable to load TzBDLL98.DLL",
         "KMS157 TzBDLL98 is not in the plug-in folder: no "},
        {"TzBDLL97", "Export", TzPluginState::LoadFailed, "TzBDLL97.so", "undefined symbol: TzBDLL97Missing",
         "KMS157 Unable to load TzBDLL97.DLL", "KMS157 TzBDLL97 failed to load from "},
        {"TzBDLL99", "NoSuchExport", TzPluginState::ExportMissing, "TzBDLL99.so", "undefined symbol: NoSuchExport",
         "KMS158 Unable to locate NoSuchExport", "KMS158 TzBDLL99 lacks the export \"NoSuchExport\" in "},
        {"TzBDLL99", "", TzPluginState::ExportMissing, "TzBDLL99.so", "", "KMS158 Unable to locate ",
         "KMS158 TzBDLL99 lacks the export \"\" in "},
    };
    for (const Case& c : cases) {
        CTzTestApp app;
        TzScriptedAnswerer boxes;
        CTzDLMList list;
        EXPECT_EQ(TzPluginState::NotTried, list.State(c.plugin));
        EXPECT_EQ(0, list.CallDll(c.plugin, c.exportName, nullptr)) << c.plugin;

        // Asked for under any spelling.
        const std::string other = "tzbdll" + std::string(c.plugin + 6);
        EXPECT_EQ(c.state, list.State(other)) << c.plugin;
        EXPECT_EQ(dir + "/" + c.file, list.TriedPath(other)) << c.plugin;
        const std::string error = list.LoadError(c.plugin);
        if (*c.error) {
            EXPECT_NE(std::string::npos, error.find(c.error)) << error;
        } else {
            EXPECT_EQ("", error);
        }

        // The box and its level-2 line as ever, the cause logged before them.
        EXPECT_EQ(std::vector<std::string>{c.box}, boxes.Texts());
        auto lines = app.Lines();
        ASSERT_EQ(2u, lines.size()) << c.plugin;
        EXPECT_EQ(0, lines[0].level);
        EXPECT_EQ(0u, lines[0].text.rfind(c.cause, 0)) << lines[0].text;
        EXPECT_NE(std::string::npos, lines[0].text.find(dir + "/" + c.file)) << lines[0].text;
        if (*c.error) {
            EXPECT_NE(std::string::npos, lines[0].text.find(error)) << lines[0].text;
        }
        EXPECT_EQ(c.box, lines[1].text);
        EXPECT_EQ(2, lines[1].level);
    }
}

TEST(TzDLMList, StateFollowsTheLatestAttempt) {
    CTzTestApp app;
    TzScriptedAnswerer boxes;
    TempDir dir;
    const std::string real = PluginFile();
    PluginDirOverride override(dir.path.string());
    CTzDLMList list;
    const std::string file = (dir.path / "TzBDLL99.so").string();

    // Not there, then put there: the next call loads it.
    EXPECT_EQ(0, list.CallDll("TzBDLL99", "Fail", nullptr));
    EXPECT_EQ(TzPluginState::NotFound, list.State("TzBDLL99"));
    EXPECT_EQ(file, list.TriedPath("TzBDLL99"));
    fs::copy_file(real, dir.path / "tzbdll99.so");
    std::string text = "a";
    EXPECT_EQ(36, list.CallDll("TzBDLL99", "Export", &text));
    EXPECT_EQ(TzPluginState::Loaded, list.State("TzBDLL99"));
    EXPECT_EQ((dir.path / "tzbdll99.so").string(), list.TriedPath("TzBDLL99"));

    // A missing export, then a present one; the library stays loaded throughout.
    EXPECT_EQ(0, list.CallDll2("TzBDLL99", "Missing2", nullptr, nullptr));
    EXPECT_EQ(TzPluginState::ExportMissing, list.State("TzBDLL99"));
    EXPECT_NE(std::string::npos, list.LoadError("TzBDLL99").find("Missing2"));
    EXPECT_EQ(36, list.CallDll("TzBDLL99", "Export", &text));
    EXPECT_EQ(TzPluginState::Loaded, list.State("TzBDLL99"));
    EXPECT_EQ("", list.LoadError("TzBDLL99"));
    EXPECT_EQ(std::vector<std::string>{"TzBDLL99"}, list.GetNames());

    const std::vector<std::string> expected = {"KMS157 Unable to load TzBDLL99.DLL", "KMS159 Unable to locate Missing2"};
    EXPECT_EQ(expected, boxes.Texts());
    EXPECT_TRUE(app.LoggedPrefix("KMS159 TzBDLL99 lacks the export \"Missing2\" in " + (dir.path / "tzbdll99.so").string()));
}
