// The application's About and Log Comment commands go through the window
// layer's dialogs; without a window layer they do nothing.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tz/core/TzAppWindows.h"
#include "tz/core/TzMainApp.h"

namespace {

constexpr unsigned kCmdAbout = 57664;
constexpr unsigned kCmdLogComment = 32930;

// The application's log lines with their levels.
class LoggingApp : public CTzMainApp {
public:
    std::vector<std::pair<std::string, int>> lines;
    void LogMsg(std::string text, int level) override { lines.emplace_back(std::move(text), level); }
};

// Dialogs that record their runs; the comment dialog answers OK with
// `answer`, or Cancel when it has none.
class DialogWindows : public TzAppWindows {
public:
    int aboutRuns = 0;
    int commentRuns = 0;
    std::optional<std::string> answer;

    void LoadStdProfileSettings(int) override {}
    int AddDocTemplates(const std::vector<TzDocTemplateSpec>&) override { return 0; }
    CTzMFrame* LoadMainFrame() override { return nullptr; }
    bool OpenDocumentFile(const std::string&) override { return false; }
    bool SaveAllModified() override { return true; }
    bool OnIdle(long) override { return false; }
    void RunAboutBox() override { ++aboutRuns; }
    bool RunCommentDialog(std::string& comment) override {
        ++commentRuns;
        if (!answer) return false;
        comment = *answer;
        return true;
    }
};

}  // namespace

TEST(AppDialogCommands, AboutAndCommentAreTheApplicationsAlwaysEnabledCommands) {
    LoggingApp app;
    for (unsigned id : {kCmdAbout, kCmdLogComment}) {
        EXPECT_TRUE(app.IsCommandEnabled(id)) << id;
        // Without a window layer nothing shows and nothing is logged.
        EXPECT_TRUE(app.OnCommand(id)) << id;
    }
    EXPECT_TRUE(app.lines.empty());
}

TEST(AppDialogCommands, AboutRunsTheAboutBox) {
    LoggingApp app;
    DialogWindows windows;
    app.SetWindows(&windows);
    ASSERT_TRUE(app.OnCommand(kCmdAbout));
    EXPECT_EQ(1, windows.aboutRuns);
    EXPECT_EQ(0, windows.commentRuns);
    EXPECT_TRUE(app.lines.empty());
}

TEST(AppDialogCommands, LogCommentLogsTheCommentOnOkOnly) {
    LoggingApp app;
    DialogWindows windows;
    app.SetWindows(&windows);

    ASSERT_TRUE(app.OnCommand(kCmdLogComment));  // cancelled
    EXPECT_EQ(1, windows.commentRuns);
    EXPECT_TRUE(app.lines.empty());

    windows.answer = "printer jammed at 10:40";
    ASSERT_TRUE(app.OnCommand(kCmdLogComment));
    windows.answer = "";  // an empty comment is still logged
    ASSERT_TRUE(app.OnCommand(kCmdLogComment));
    const std::vector<std::pair<std::string, int>> expected = {{"TzS111 printer jammed at 10:40", 0},
                                                               {"TzS111 ", 0}};
    EXPECT_EQ(expected, app.lines);
    EXPECT_EQ(0, windows.aboutRuns);
}
