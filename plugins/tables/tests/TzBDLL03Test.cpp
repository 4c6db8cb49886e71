#include <gtest/gtest.h>

#include <functional>

#include "TzTaskTestApp.h"
#include "TzWorker.h"
#include "tz/kb/TzNetMsg.h"

namespace {

constexpr const char* kDll = "TzBDLL03";

struct TableBuilder : ::testing::Test {
    CTzTaskTestApp app;
    TzHeadlessTaskWindowsGuard windows;
    TzWorkerBlock* tables = nullptr;
    TzWorkerBlock* index = nullptr;

    void SetUp() override {
        TzWorkerBlock* blocks[2] = {};
        ASSERT_EQ(app.CallDll(kDll, "TablesBlocks", blocks), 1);
        tables = blocks[0];
        index = blocks[1];
    }
    int Call(const char* name, void* arg = nullptr) { return app.CallDll(kDll, name, arg); }
    // Frees the plug-in: its detach waits for its workers and tasks. The
    // blocks go with it; SetUp loads it again.
    // Waits until the dialog of the nth task has closed by itself.
    void WaitForClose(std::size_t n) {
        ASSERT_TRUE(windows.WaitFor([n](const auto& w) { return w.size() > n && w[n].destroyed; }, 60000));
    }
    void Unload() {
        delete app.m_dlls;
        app.m_dlls = new CTzDLMList;
        tables = index = nullptr;
    }
};

TEST_F(TableBuilder, ExportsAnswerByTheirBlocks) {
    CTzNetMsg msg;
    msg.m_nType = 0x1000000;
    msg.m_strText = "Adm";
    struct Case {
        const char* what;
        TzWorkerBlock* busy;  // claimed beforehand (a build running), or none
        const char* exportName;
        void* arg;
        int result;
    } cases[] = {
        {"Test01 with any argument", nullptr, "Test01", &msg, 1},
        {"BuildSIndex without argument", nullptr, "BuildSIndex", nullptr, -6},
        {"BuildNoteFile without a main window", nullptr, "BuildNoteFile", nullptr, -7},
        {"BuildTzBTables while tables are built", tables, "BuildTzBTables", nullptr, -2},
        {"BuildKBTables while tables are built", tables, "BuildKBTables", nullptr, -3},
        {"BuildKBIndex while tables are built", tables, "BuildKBIndex", &msg, -5},
        {"BuildTzBIndex while an index is built", index, "BuildTzBIndex", &msg, -4},
        {"BuildKBIndex while an index is built", index, "BuildKBIndex", &msg, -5},
        {"BuildSIndex while an index is built", index, "BuildSIndex", &msg, -6},
    };
    for (const Case& c : cases) {
        index->SetOptions(7);
        index->SetText("Running");
        if (c.busy) {
            ASSERT_TRUE(c.busy->Claim()) << c.what;
        }
        EXPECT_EQ(Call(c.exportName, c.arg), c.result) << c.what;
        if (c.busy) {
            EXPECT_EQ(c.busy->State(), TZ_WORKER_RUNNING) << c.what;
            c.busy->Release();
        }
        EXPECT_EQ(index->Options(), 7u) << c.what << ": a refused call keeps the running build's options";
        EXPECT_EQ(index->Text(), "Running") << c.what;
    }
    EXPECT_TRUE(windows.Windows().empty());
    EXPECT_EQ(app.m_mgr->GetCount(), 0u);
}

TEST_F(TableBuilder, TableTaskRunsItsDialogAndLogsItsLifeInOrder) {
    ASSERT_EQ(Call("BuildTzBTables"), 2);
    WaitForClose(0);
    Unload();
    ASSERT_EQ(windows.Windows().size(), 1u);
    EXPECT_TRUE(windows.Windows()[0].destroyed);
    // The task's life; the build's own lines (LJS122) are tested with the build.
    EXPECT_EQ(app.LinesWith({"LJS100", "LJS120", "LJS9", "LJX", "LJE"}), (std::vector<std::string>{
                                         "LJS100 ------- S BuildTzBTables -------.",
                                         "LJS100 TzBuildTablesTask is created.",
                                         "LJS100 TzBuildTablesDlg is created.",
                                         "LJS120 BuildAllTables is Starting.",
                                         "LJS900 CTzBuildTablesDlg OnCancel.",
                                         "LJX123 BuildAllTables Thread not active.",
                                         "LJS900 TzBuildTablesDlg OnDestroy.",
                                         "LJS997 TzBuildTablesDlg PostNcDestroy.",
                                         "LJS998 CTzBuildTablesTask ExitInstance",
                                         "LJS999 TzBuildTablesTask is released.",
                                         "LJS100 ------- E BuildTzBTables -------.",
                                     }));
}

TEST_F(TableBuilder, IndexTaskTakesTheCallersTypeWord) {
    CTzNetMsg msg;
    msg.m_nType = 0x1000000;
    ASSERT_EQ(Call("BuildTzBIndex", &msg), 4);
    index->WaitWhile(TZ_WORKER_RUNNING);
    EXPECT_EQ(index->Options(), 0x1000000u);
    WaitForClose(0);
    Unload();
    EXPECT_EQ(app.LinesWith({"LJ"}), (std::vector<std::string>{
                                         "LJS100 TzBuildIndexTask is created.",
                                         "LJS100 TzBuildIndexDlg is created.",
                                         "LJS124 BuildAllIndex is Starting.",
                                         "LJS900 TzBuildIndexDlg OnCancel.",
                                         "LJX126 BuildAllIndex Thread not active.",
                                         "LJS900 TzBuildIndexDlg OnDestroy.",
                                         "LJS997 TzBuildIndexDlg PostNcDestroy.",
                                         "LJS998 CTzBuildIndexTask ExitInstance",
                                         "LJS999 TzBuildIndexTask is released.",
                                     }));
    SetUp();
    ASSERT_EQ(Call("BuildTzBIndex"), 4);
    index->WaitWhile(TZ_WORKER_RUNNING);
    EXPECT_EQ(index->Options(), 0u) << "without a message: not interactive";
    WaitForClose(1);
    Unload();
}

TEST_F(TableBuilder, BareWorkersRunWithoutDialog) {
    CTzNetMsg msg;
    msg.m_nType = 0x3;
    msg.m_strText = "Adm";
    struct Case {
        const char* exportName;
        void* arg;
        int result;
        bool tablesBlock;
        const char* line;
        int level;
    } cases[] = {
        {"BuildKBTables", nullptr, 3, true, "LJS103 BuildAllTables is Starting.", 3},
        {"BuildKBIndex", &msg, 5, false, "LJS105 BuildKBIndex is Starting.", 3},
        {"BuildSIndex", &msg, 6, false, "LJS106 Build Subject Index is Starting.", 4},
    };
    for (const Case& c : cases) {
        SetUp();
        app.ClearLines();
        ASSERT_EQ(Call(c.exportName, c.arg), c.result) << c.exportName;
        (c.tablesBlock ? tables : index)->WaitWhile(TZ_WORKER_RUNNING);
        if (!c.tablesBlock) {
            EXPECT_EQ(index->Options(), 0x3u);
            EXPECT_EQ(index->Text(), c.arg == &msg && c.result == 6 ? "Adm" : "");
        }
        Unload();
        bool logged = false;
        for (const auto& line : app.Lines())
            if (line.text == c.line) logged = line.level == c.level;
        EXPECT_TRUE(logged) << c.exportName;
    }
    EXPECT_TRUE(windows.Windows().empty());
    EXPECT_FALSE(app.LoggedPrefix("LJS100"));
}

}  // namespace
