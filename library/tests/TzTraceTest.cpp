// The trace buffer's ring and its day file, written into a private home folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "ScriptedAnswerer.h"
#include "TzTestApp.h"
#include "TzTestFiles.h"
#include "tz/kb/TzTrace.h"
#include "tz/platform/Clock.h"

namespace fs = std::filesystem;

namespace {

class TraceTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::path(std::getenv("HOME")) / "TraceTest";
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        app.m_baseDir = "C:\\TraceTest\\";
        std::tm tm{};
        tm.tm_year = 126;
        tm.tm_mon = 11;
        tm.tm_mday = 13;
        const std::time_t t = timegm(&tm);
        tz::SetClock([t] { return t; });
    }
    void TearDown() override { tz::SetClock({}); }

    fs::path m_dir;
    CTzTestApp app;
    TzScriptedAnswerer boxes;
};

std::string Line(int i) { return "\nline " + std::to_string(i); }

TEST_F(TraceTest, RingKeepsTheLastLinesAndEachFlushAppendsABlock) {
    CTzTrace trace;
    ASSERT_TRUE(trace.Flush());  // an empty buffer still marks the flush
    EXPECT_EQ(TzReadFile(m_dir / "TR261213.LOG"), "\n");

    for (int i = 1; i <= 5001; ++i) trace.AddLine(Line(i));
    EXPECT_EQ(trace.GetLineCount(), 5001u);
    ASSERT_TRUE(trace.Flush());
    trace.AddLine(Line(6000));
    trace.AddLine(Line(6001));
    ASSERT_TRUE(trace.Flush());

    std::string expected = "\n\n";
    for (int i = 2; i <= 5001; ++i) expected += Line(i);
    expected += "\n" + Line(6000) + Line(6001);
    EXPECT_EQ(TzReadFile(m_dir / "TR261213.LOG"), expected);
    EXPECT_EQ(trace.GetWrittenCount(), 5002u);
    EXPECT_EQ(trace.GetLineCount(), 5003u);
}

TEST_F(TraceTest, LinesStayWhenTheFileCannotBeOpened) {
    app.m_baseDir = "C:\\TraceTest\\Later\\";
    CTzTrace trace;
    trace.AddLine(Line(1));
    EXPECT_FALSE(trace.Flush());
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Error opening file C:\\TraceTest\\Later\\TR261213.LOG"});
    EXPECT_EQ(boxes.Boxes()[0].style & MB_ICONMASK, MB_ICONSTOP);

    fs::create_directories(m_dir / "Later");
    ASSERT_TRUE(trace.Flush());
    EXPECT_EQ(TzReadFile(m_dir / "Later" / "TR261213.LOG"), "\n" + Line(1));
}

}  // namespace
