// Backups: the logged copy command, the copy itself on a worker thread with
// its switches and manifest, the flag of the table manager, and the stored
// targets of the dialogs' form, over real folders in a temporary drive C:.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "../TzBackup.h"
#include "../TzBackupForm.h"
#include "ScriptedAnswerer.h"
#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "TzTestFolder.h"
#include "tz/core/TzBSelf.h"
#include "tz/kb/TzLog.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzOptions.h"
#include "tz/platform/PathMap.h"
#include "tz/platform/UiQueue.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

class BackupApp : public CTzKbUserApp {
public:
    std::map<std::string, std::string> parms;
    bool GetParmValue(const std::string& name, std::string& text) override {
        auto it = parms.find(name);
        if (it == parms.end()) return false;
        text = it->second;
        return true;
    }
    uint32_t Flags() { return static_cast<CTzBSelf*>(GetComponent("TzBMgr"))->GetFlags(); }
};

// What the next dialog answers: the target and the copy option, or cancel.
struct DialogAnswer {
    static inline bool ok = true;
    static inline std::string target;
    static inline bool copyAll = false;
    static bool Ask(TzBackupForm& form) {
        if (!ok) return false;
        form.m_strTarget = target;
        form.m_bCopyAll = copyAll;
        form.Confirm();
        return true;
    }
};

class Backup : public ::testing::Test {
protected:
    void SetUp() override {
        m_app.parms["TzBFolder"] = "C:\\KB1";
        m_app.parms["TzBBase"] = "C:\\KB1\\";
        m_app.parms["AppFolder"] = "C:\\WinVLO\\";
        DialogAnswer::ok = true;
    }

    int Run(uint32_t mode, TzBackupForm::Kind kind = TzBackupForm::Kind::KnowledgeBase) {
        CTzNetMsg request;
        request.m_nType = mode;
        const int result = TzRunBackup(&m_app, &request, kind, &DialogAnswer::Ask);
        EXPECT_TRUE(m_ui.RunUntil([] { return TzBackupsPending() == 0; }, 60000));
        return result;
    }
    void MarkContentModified() { static_cast<CTzBSelf*>(m_app.GetComponent("TzBMgr"))->SetFlags(0, TZB_CONTENT_MODIFIED); }

    TzKbBuilder m_kb{TzTestFolder("backup")};
    BackupApp m_app;
    TzUiQueue m_ui;
    TzScriptedAnswerer m_boxes;
};

TEST_F(Backup, CommandLinesAreBuiltAndLoggedExactly) {
    struct Case {
        uint32_t options;
        TzBackupForm::Kind kind;
        bool copyAll;
        const char* line;
    };
    const Case cases[] = {
        {0, TzBackupForm::Kind::KnowledgeBase, true, "LBS132 Run XCOPY C:\\KB1\\*.* D:\\Save\\ /s/v/n/y"},
        {0, TzBackupForm::Kind::KnowledgeBase, false, "LBS132 Run XCOPY C:\\KB1\\*.* D:\\Save\\ /s/m/v/n/y"},
        {TZOPT_PRODUCTION, TzBackupForm::Kind::KnowledgeBase, true, "LBS132 Run XCOPY C:\\KB1\\*.* D:\\Save\\ /s/v/n/y"},
        {0, TzBackupForm::Kind::Application, true, "LBS133 Run XCOPY C:\\WinVLO\\*.* D:\\Save\\ /s/v/n/y"},
    };
    tz::SetDriveMapping('D', (m_kb.Root() / "D").string());
    for (const Case& c : cases) {
        m_app.ClearLines();
        m_app.m_options = c.options;
        DialogAnswer::target = "D:\\Save\\";
        DialogAnswer::copyAll = c.copyAll;
        EXPECT_EQ(c.kind == TzBackupForm::Kind::KnowledgeBase ? 37 : 38, Run(1, c.kind));
        EXPECT_TRUE(m_app.Logged(c.line)) << c.line;
    }
    tz::SetDriveMapping('D', {});
}

TEST_F(Backup, NothingStartsWithoutATargetOrWhenCancelled) {
    MarkContentModified();
    EXPECT_EQ(37, Run(2));  // "BackupPath1" empty
    EXPECT_EQ(37, Run(4));
    EXPECT_EQ(37, Run(8));  // no mode
    DialogAnswer::ok = false;
    EXPECT_EQ(37, Run(1));
    EXPECT_EQ(38, Run(1, TzBackupForm::Kind::Application));
    EXPECT_FALSE(m_app.LoggedPrefix("LBS13"));
    EXPECT_EQ("-", m_app.GetProfileString("Files", "BackupPath2", "-"));
    EXPECT_NE(0u, m_app.Flags() & TZB_CONTENT_MODIFIED);
    EXPECT_EQ(-37, TzRunBackup(&m_app, nullptr, TzBackupForm::Kind::KnowledgeBase, &DialogAnswer::Ask));
    EXPECT_EQ(-38, TzRunBackup(&m_app, nullptr, TzBackupForm::Kind::Application, &DialogAnswer::Ask));
}

TEST_F(Backup, CopiesTheBaseAndThenOnlyWhatChangedSince) {
    m_kb.CopySample();
    const fs::path target = m_kb.Root() / "Save Here";  // a blank in the path
    m_app.WriteProfileString("Files", "BackupPath2", "C:\\Save Here\\");
    MarkContentModified();
    EXPECT_EQ(37, Run(4));
    EXPECT_TRUE(m_app.Logged("LBS132 Run XCOPY C:\\KB1\\*.* C:\\Save Here\\ /s/m/v/n/y"));
    EXPECT_EQ(ReadFile(m_kb.Kb("TzB.PTH")), ReadFile(target / "TzB.PTH"));
    EXPECT_TRUE(fs::exists(target / "Garden"));
    EXPECT_TRUE(fs::exists(target / kTzBackupManifest));
    EXPECT_EQ(0u, m_app.Flags() & TZB_CONTENT_MODIFIED);

    // The path table changes; the topics and tables that did not change are
    // not copied again (their copies are marked so that a copy would show).
    unsigned files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(target))
        if (entry.is_regular_file() && entry.path().filename() != kTzBackupManifest) {
            std::ofstream(entry.path(), std::ios::app) << "mark";
            ++files;
        }
    ASSERT_GT(files, 2u);
    WriteFile(m_kb.Kb("TzB.PTH"), "C:\\KB1\\Garden\\HTX\\Garden\\\r\n");
    TzBackupJob job;
    job.source = "C:\\KB1\\";
    job.target = "C:\\Save Here\\";
    job.subfolders = job.modifiedOnly = job.verify = job.replace = true;
    const TzBackupResult again = TzRunBackupCopy(job);
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_LT(again.copied, files);
    EXPECT_EQ("C:\\KB1\\Garden\\HTX\\Garden\\\r\n", ReadFile(target / "TzB.PTH"));
    for (const char* same : {"TzBSub.acf", "TzF.FL1", "TzL.LL1", "TzBBkp.pth"})
        EXPECT_NE(std::string::npos, ReadFile(target / same).find("mark")) << same;

    // Copy all copies everything again.
    job.modifiedOnly = false;
    EXPECT_EQ(files, TzRunBackupCopy(job).copied);
}

TEST_F(Backup, SwitchesDecideFoldersAndReplacement) {
    WriteFile(m_kb.Kb("top.txt"), "new");
    WriteFile(m_kb.Kb("sub/inner.txt"), "inner");
    WriteFile(m_kb.Root() / "Out/top.txt", "old");
    TzBackupJob job;
    job.source = "C:\\KB1";
    job.target = "C:\\Out";
    const TzBackupResult kept = TzRunBackupCopy(job);  // no /s, no /y
    ASSERT_TRUE(kept.ok) << kept.error;
    EXPECT_EQ("old", ReadFile(m_kb.Root() / "Out/top.txt"));
    EXPECT_FALSE(fs::exists(m_kb.Root() / "Out/sub"));
    job.subfolders = job.replace = true;
    ASSERT_TRUE(TzRunBackupCopy(job).ok);
    EXPECT_EQ("new", ReadFile(m_kb.Root() / "Out/top.txt"));
    EXPECT_EQ("inner", ReadFile(m_kb.Root() / "Out/sub/inner.txt"));
}

TEST_F(Backup, LinksOnEitherSideLeaveEverythingOutsideAlone) {
    const fs::path outside = m_kb.Root() / "Outside";
    const fs::path out = m_kb.Root() / "Out";
    WriteFile(m_kb.Kb("plain.txt"), "plain");
    WriteFile(m_kb.Kb("top.txt"), "new");
    WriteFile(m_kb.Kb("sub/inner.txt"), "inner");
    WriteFile(outside / "secret.txt", "secret");
    WriteFile(outside / "victim.txt", "victim");
    fs::create_directories(outside / "dir");
    fs::create_symlink(outside / "secret.txt", m_kb.Kb("link.txt"));  // in the knowledge base
    fs::create_directories(out);
    fs::create_symlink(outside / "victim.txt", out / "top.txt");  // in the target
    fs::create_symlink(outside / "dir", out / "sub");

    TzBackupJob job;
    job.source = "C:\\KB1";
    job.target = "C:\\Out";
    job.subfolders = job.replace = job.verify = true;
    const TzBackupResult result = TzRunBackupCopy(job);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.refused.size(), 2u);
    EXPECT_EQ(result.skipped.size(), 1u);
    EXPECT_EQ("victim", ReadFile(outside / "victim.txt"));
    EXPECT_TRUE(fs::is_empty(outside / "dir"));
    EXPECT_TRUE(fs::is_symlink(out / "top.txt"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(out / "link.txt")));
    EXPECT_EQ("plain", ReadFile(out / "plain.txt"));  // the rest is copied
    EXPECT_FALSE(fs::exists(out / kTzBackupManifest));

    // Reported as a failure with a line for every entry left alone.
    m_app.WriteProfileString("Files", "BackupPath1", "C:\\Out\\");
    MarkContentModified();
    EXPECT_EQ(37, Run(2));
    EXPECT_TRUE(m_app.LoggedPrefix("LBX136 Backup to C:\\Out\\: top.txt in the target is a link"));
    EXPECT_TRUE(m_app.LoggedPrefix("LBX136 Backup to C:\\Out\\: sub in the target is a link or no folder"));
    EXPECT_TRUE(m_app.LoggedPrefix("LBS136 Backup from C:\\KB1\\: link.txt is a link; not copied"));
    EXPECT_TRUE(m_app.LoggedPrefix("LBX132 Backup to C:\\Out\\ failed: 2 entries of the target were left alone"));
    EXPECT_NE(0u, m_app.Flags() & TZB_CONTENT_MODIFIED);
    EXPECT_EQ("victim", ReadFile(outside / "victim.txt"));
}

TEST_F(Backup, AFailedCopyIsLoggedAndKeepsTheFlag) {
    m_kb.CopySample();
    m_app.WriteProfileString("Files", "BackupPath1", "C:\\KB1\\Bkp\\");  // inside the source
    MarkContentModified();
    EXPECT_EQ(37, Run(2));
    EXPECT_TRUE(m_app.LoggedPrefix("LBX132 Backup to C:\\KB1\\Bkp\\ failed: "));
    EXPECT_NE(0u, m_app.Flags() & TZB_CONTENT_MODIFIED);
    EXPECT_FALSE(fs::exists(m_kb.Kb("Bkp")));

    m_app.parms.erase("TzBFolder");  // no source: nothing is copied from the drive's root
    m_app.WriteProfileString("Files", "BackupPath1", "C:\\Save\\");
    EXPECT_EQ(37, Run(2));
    EXPECT_TRUE(m_app.Logged("LBX132 Backup not started: no folder to copy. Open a topic of the knowledge base first."));
    EXPECT_TRUE(m_boxes.Boxes().empty()) << "a scheduled backup shows no box";
    EXPECT_FALSE(fs::exists(m_kb.Root() / "Save"));
    EXPECT_NE(0u, m_app.Flags() & TZB_CONTENT_MODIFIED);
}

// The backup command without a target folder says what to set, and counts
// no error (which would hold back every later backup).
TEST_F(Backup, TheBackupCommandWithoutATargetSaysWhatToSet) {
    m_kb.CopySample();
    DialogAnswer::target.clear();
    EXPECT_EQ(37, Run(1));
    const std::string text = "LBX132 Backup not started: no target folder. Enter the folder to copy to in the backup "
                             "dialog (it is kept as \"Files\"/\"BackupPath2\").";
    ASSERT_EQ(1u, m_boxes.Boxes().size());
    EXPECT_EQ(text, m_boxes.Boxes()[0].text);
    for (const auto& line : m_app.Lines())
        if (line.text == text) EXPECT_NE(2, line.level);
}

TEST_F(Backup, FormTargetsAndErrorCount) {
    CTzLog log;
    m_app.m_log = &log;
    TzBackupForm form(&m_app, TzBackupForm::Kind::KnowledgeBase);
    form.Init();
    EXPECT_EQ("C:\\KB1Bkp\\", form.m_strTarget);  // "TzBFolder" + "Bkp\"
    EXPECT_FALSE(form.m_bSameDevice);
    EXPECT_EQ("0 TzB errors reported", form.m_strErrors);
    form.m_strTarget = "E:\\Shown\\";
    form.SetSameDevice(true);  // "BackupPath1" empty: the target shown stays
    EXPECT_EQ("E:\\Shown\\", form.m_strTarget);
    form.Browsed("C:\\Picked\\Folder\\test.txt");
    EXPECT_EQ("C:\\Picked\\Folder\\", m_app.GetProfileString("Files", "BackupPath1", ""));
    form.SetSameDevice(false);
    EXPECT_EQ("C:\\Picked\\Folder\\", form.m_strTarget);
    form.Confirm();
    EXPECT_EQ("C:\\Picked\\Folder\\", m_app.GetProfileString("Files", "BackupPath2", ""));

    for (int i = 0; i < 3; ++i) m_app.LogMsg("LBX999 failure", 2);
    form.Init();
    EXPECT_EQ("WARNING: 3 TzB errors reported", form.m_strErrors);

    TzBackupForm app(&m_app, TzBackupForm::Kind::Application);
    app.Init();
    EXPECT_TRUE(app.m_bSameDevice);
    EXPECT_EQ("C:\\Bkp\\WinVLO\\", app.m_strTarget);
    EXPECT_EQ("", app.m_strErrors);
    m_app.m_log = nullptr;
}

}  // namespace
