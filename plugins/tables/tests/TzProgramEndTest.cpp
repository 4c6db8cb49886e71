// The program's end while a table build of this plug-in runs: the build is
// stopped and waited for before the program saves and drops its tables.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "ProfileGuard.h"
#include "ScriptedAnswerer.h"
#include "TzKbBuilder.h"
#include "TzNullFrame.h"
#include "TzTestFiles.h"
#include "TzTestFolder.h"
#include "TzWorker.h"
#include "tz/core/TzAppWindows.h"
#include "tz/core/TzBSelf.h"
#include "tz/core/TzCmdLine.h"
#include "tz/core/TzDLM.h"
#include "tz/core/TzMainApp.h"
#include "tz/platform/Profile.h"

namespace fs = std::filesystem;

namespace {

// The window layer of a program without windows.
class NoWindows : public TzAppWindows {
public:
    void LoadStdProfileSettings(int) override {}
    int AddDocTemplates(const std::vector<TzDocTemplateSpec>&) override { return 0; }
    CTzMFrame* LoadMainFrame() override { return &m_frame; }
    bool OpenDocumentFile(const std::string&) override { return true; }
    bool SaveAllModified() override { return true; }
    bool OnIdle(long) override { return false; }

private:
    CTzNullMFrame m_frame;
};

// The program, noting when a table build has begun.
class EndingApp : public CTzMainApp {
public:
    void LogMsg(std::string text, int level) override {
        if (text == "LJS122 S BldAllTables.") m_buildBegun = true;
        CTzMainApp::LogMsg(std::move(text), level);
    }
    std::atomic<bool> m_buildBegun{false};
};

// The sample knowledge base at C:\KB1\, the program at C:\WinVLO\, and a
// plug-in folder holding this plug-in alone.
class ProgramEnd : public ::testing::Test {
protected:
    void SetUp() override {
        m_kb.emplace(TzTestFolder("tblend"));
        m_kb->CopySample();
        const fs::path root = m_kb->Root();
        fs::create_directories(root / "WinVLO");
        fs::create_directories(root / "plugins");
        TzSetPluginDir({});
        fs::create_symlink(fs::path(TzGetPluginDir()) / "TzBDLL03.so", root / "plugins" / "TzBDLL03.so");
        TzSetPluginDir((root / "plugins").string());
        TzProfile().WriteInt("TzBLog", "MsgLevel", 99);
    }
    void TearDown() override {
        TzSetPluginDir({});
        m_kb.reset();
    }
    std::string LogText() const {
        std::string text;
        for (const auto& entry : fs::directory_iterator(m_kb->Root() / "KB1"))
            if (entry.path().extension() == ".LOG") text += TzReadFile(entry.path());
        return text;
    }

    TzProfileGuard m_profile;
    std::optional<TzKbBuilder> m_kb;
};

// The build has begun and is held at the state record's lock until its stop
// has been asked for (or, when no stop comes, for ten seconds), so it surely
// runs when the end begins.
TEST_F(ProgramEnd, StopsARunningTableBuildBeforeTheTablesAreDropped) {
    TzScriptedAnswerer boxes;
    NoWindows windows;
    {
        EndingApp app;
        app.SetOpt(TZOPT_NET | TZOPT_SYSTEM | TZOPT_VOICE | TZOPT_LISTEN | TZOPT_PROJECT, 0);
        app.LoadFolders("C:\\WinVLO\\WinVLO.exe");
        TzCommandLine cmd;
        ASSERT_TRUE(app.InitInstance(&windows, cmd, 1));
        auto* state = dynamic_cast<CTzBSelf*>(app.GetComponent("TzBMgr"));
        ASSERT_NE(nullptr, state);
        TzWorkerBlock* blocks[2] = {};
        ASSERT_EQ(1, app.CallDll("TzBDLL03", "TablesBlocks", blocks));
        TzWorkerBlock& tables = *blocks[0];

        std::atomic<bool> locked{false};
        std::thread holder([&] {
            state->TzLock();
            locked = true;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (tables.State() != TZ_WORKER_STOP && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            state->TzUnLock();
        });
        while (!locked) std::this_thread::yield();
        ASSERT_EQ(3, app.CallDll("TzBDLL03", "BuildKBTables", nullptr));
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!app.m_buildBegun && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        ASSERT_TRUE(app.m_buildBegun);
        // The end unloads the table builder, and its blocks with it: the
        // log below tells whether the build ended before the tables went.
        EXPECT_EQ(0, app.ExitInstance());
        holder.join();
    }
    const std::string log = LogText();
    const size_t end = log.find("TzS990 Running CTzApp ExitInstance");
    const size_t built = log.find("LJS122 E BldAllTables.", end);
    const size_t status = log.find("TzS996 TzB Status:", end);
    ASSERT_NE(std::string::npos, end) << log;
    EXPECT_NE(std::string::npos, built) << log;
    EXPECT_LT(built, status) << "the build ended before the program's tables went";
    EXPECT_EQ(std::string::npos, log.find("LJS122 Table Build is complete."));
}

}  // namespace
