// Starting outside programs from an argument vector, without a shell.
#include <gtest/gtest.h>

#include "TzTestFiles.h"
#include "tz/platform/Process.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// A program that was not waited for writes its file in its own time: look
// for it for a generous while (this checks that it ran, not how fast).
bool AppearsSoon(const fs::path& path) {
    for (int i = 0; i < 1000 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return fs::exists(path);
}

fs::path Home() { return fs::path(std::getenv("HOME")); }

}  // namespace

TEST(Process, WaitedProgramsReportTheirExitCode) {
    struct Case {
        std::vector<std::string> argv;
        int exitCode;
    } cases[] = {
        {{"/bin/true"}, 0},
        {{"false"}, 1},  // found on PATH
        {{"/bin/sh", "-c", "exit 3"}, 3},
        {{"/bin/sh", "-c", "kill -9 $$"}, 128 + 9},
    };
    for (const Case& c : cases) {
        TzProcessResult r = TzStartProcess(c.argv, true);
        EXPECT_TRUE(r.started) << c.argv.back() << ": " << r.error;
        EXPECT_GT(r.pid, 0);
        EXPECT_EQ(c.exitCode, r.exitCode) << c.argv.back();
        EXPECT_EQ("", r.error);
    }
}

TEST(Process, MissingOrEmptyProgramDoesNotStart) {
    for (const std::vector<std::string>& argv : std::vector<std::vector<std::string>>{
             {"/no/such/program"}, {"tz-no-such-program-on-path"}, {""}, {}}) {
        TzProcessResult r = TzStartProcess(argv, true);
        EXPECT_FALSE(r.started);
        EXPECT_EQ(0, r.pid);
        EXPECT_NE("", r.error);
    }
    EXPECT_EQ("No such file or directory", TzStartProcess({"/no/such/program"}, false).error);
}

TEST(Process, ArgumentsReachTheProgramUnparsed) {
    const fs::path out = Home() / "args.txt";
    // Blanks, quotes, semicolons and substitutions stay inside one argument.
    const std::string tricky = "a b; touch \"$HOME/pwned\" `id` $(id) *";
    TzProcessResult r = TzStartProcess({"/bin/sh", "-c", "printf '%s|%s' \"$1\" \"$2\" > \"$0\"", out.string(), tricky, ""},
                                       true);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(0, r.exitCode);
    EXPECT_EQ(tricky + "|", TzReadFile(out));
    EXPECT_FALSE(fs::exists(Home() / "pwned"));
}

TEST(Process, UnwaitedProgramRunsOnItsOwn) {
    const fs::path out = Home() / "later.txt";
    TzProcessResult r =
        TzStartProcess({"/bin/sh", "-c", "echo done > \"$0.tmp\" && mv \"$0.tmp\" \"$0\"", out.string()}, false);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_GT(r.pid, 0);
    ASSERT_TRUE(AppearsSoon(out));
    EXPECT_EQ("done\n", TzReadFile(out));
}

TEST(Process, CommandLinesSplitAtBlanksOnlyAndProgramsMustExist) {
    struct Split {
        const char* line;
        std::vector<std::string> argv;
    } splits[] = {
        {"  prog a\"b  'c d'\t;e ", {"prog", "a\"b", "'c", "d'", ";e"}},
        {"\"/opt/my tools/run\" x", {"/opt/my tools/run", "x"}},
        {"\"/opt/my tools/run\"x", {"/opt/my tools/run", "x"}},
        {"\"unterminated x", {"\"unterminated", "x"}},
        {"   ", {}},
    };
    for (const Split& s : splits) EXPECT_EQ(TzSplitCommandLine(s.line), s.argv) << s.line;

    const fs::path text = Home() / "plain.txt";
    { std::ofstream(text) << "x"; }
    struct Find {
        std::string program;
        bool found;
    } finds[] = {
        {"sh", true},  // on PATH
        {"/bin/sh", true},
        {"no-such-program-anywhere", false},
        {"/no/such/program", false},
        {Home().string(), false},  // a folder
        {text.string(), false},    // not executable
        {"", false},
    };
    for (const Find& f : finds) EXPECT_EQ(!TzFindProgram(f.program).empty(), f.found) << f.program;
    EXPECT_EQ(TzFindProgram("/bin/sh"), "/bin/sh");
}

TEST(Process, AHeldProgramRunsUntilItIsEndedOrEnds) {
    TzChildProcess child;
    // It ignores SIGTERM: the end kills it after the wait.
    ASSERT_TRUE(child.Start({"/bin/sh", "-c", "trap '' TERM; while :; do sleep 0.05; done"}).started);
    EXPECT_TRUE(child.Running());
    EXPECT_GT(child.Pid(), 0);
    EXPECT_TRUE(child.Terminate(100));
    EXPECT_FALSE(child.Running());
    EXPECT_EQ(child.Pid(), 0);

    // One that ends by itself is reaped; a missing program is not held.
    ASSERT_TRUE(child.Start({"/bin/true"}).started);
    for (int i = 0; i < 1000 && child.Running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(child.Running());
    EXPECT_TRUE(child.Terminate(100));
    EXPECT_FALSE(child.Start({"/no/such/program"}).started);
    EXPECT_EQ(child.Pid(), 0);
}

// The desktop's opener is judged by how it ends: a status other than 0 opened
// nothing, 0 opened it, and one still running after the judging time (an
// opener that runs the program itself) counts as started.
TEST(Process, TheDesktopsOpenerIsJudgedByItsExitStatus) {
    const fs::path folder = Home() / "opener";
    fs::create_directories(folder);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    setenv("PATH", (folder.string() + ":" + path).c_str(), 1);
    const auto opener = [&folder](const std::string& body) {
        const fs::path script = folder / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(script, fs::perms::owner_all);
    };
    struct Case {
        const char* body;
        std::chrono::milliseconds judge;
        bool started;
        int exitCode;
    } cases[] = {
        {"echo 'no method available for opening' >&2; exit 3", std::chrono::seconds(60), false, 3},
        {"exit 0", std::chrono::seconds(60), true, 0},
        {"exec sleep 60", std::chrono::milliseconds(50), true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        opener(c.body);
        const TzProcessResult r = TzOpenWithDesktop("https://example.org/help.htm", c.judge);
        EXPECT_EQ(c.started, r.started) << r.error;
        EXPECT_EQ(c.exitCode, r.exitCode);
        EXPECT_EQ(c.started, r.error.empty()) << r.error;
        if (c.started && r.pid > 0) kill(r.pid, SIGKILL);
    }
    setenv("PATH", path.c_str(), 1);
}
