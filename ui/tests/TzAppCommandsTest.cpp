// The application as the last stop of command routing: a command that no
// view, document or frame takes reaches the application's table, and the
// application's enabling rules decide whether it may run.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "TzProgramWindows.h"
#include "TzQtTestApp.h"
#include "tz/core/TzMainApp.h"
#include "tz/kb/TzOptions.h"

namespace {

constexpr unsigned kCmdMarkLog = 32879;
constexpr unsigned kCmdFlushTrace = 33283;
constexpr unsigned kCmdUnknown = 40999;

class LoggingApp : public CTzMainApp {
public:
    std::vector<std::pair<std::string, int>> lines;
    void LogMsg(std::string text, int level) override { lines.emplace_back(std::move(text), level); }
};

}  // namespace

TEST(AppCommands, RoutedToTheApplicationTableAndItsEnablingRules) {
    TzTestQApp();
    LoggingApp app;
    TzAppCommandTarget target(app);

    EXPECT_TRUE(target.RunCommand(kCmdMarkLog));
    ASSERT_FALSE(app.lines.empty());
    EXPECT_EQ(app.lines.back().first, "TzS116 --- Manual Mark --------------------");

    app.SetOpt(TZOPT_SUPPORT, 0);
    EXPECT_FALSE(target.QueryCommand(kCmdFlushTrace).m_bEnabled);
    EXPECT_FALSE(target.RunCommand(kCmdFlushTrace));  // disabled: never runs
    app.SetOpt(0, TZOPT_SUPPORT);
    EXPECT_TRUE(target.QueryCommand(kCmdFlushTrace).m_bEnabled);

    EXPECT_FALSE(target.QueryCommand(kCmdUnknown).m_bEnabled);
    EXPECT_FALSE(target.RunCommand(kCmdUnknown));
}
