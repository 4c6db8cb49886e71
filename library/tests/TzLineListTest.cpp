#include "tz/kb/TzLineList.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <thread>
#include <vector>

#include "TopicLineSplit.h"
#include "tz/kb/TopicFormat.h"

namespace {

using Lines = std::vector<std::string>;

// Every line with its handle, walked forwards, and the same walked backwards.
std::vector<TzLinePos> Forwards(const TzLineList& list) {
    std::vector<TzLinePos> handles;
    for (TzLinePos p = list.First(); p; p = list.Next(p)) handles.push_back(p);
    return handles;
}

std::vector<TzLinePos> Backwards(const TzLineList& list) {
    std::vector<TzLinePos> handles;
    for (TzLinePos p = list.Last(); p; p = list.Prev(p)) handles.insert(handles.begin(), p);
    return handles;
}

// The marked lines as NextMarked finds them, each with the lines passed before it.
std::vector<std::pair<std::string, int>> MarkedRuns(const TzLineList& list) {
    std::vector<std::pair<std::string, int>> runs;
    int passed = 0;
    TzLinePos last = 0;
    for (TzLinePos p = list.First(); p; p = list.Next(p)) {
        p = list.NextMarked(p, passed, last);
        if (passed > 0) {
            EXPECT_EQ(list.Next(last), p);
        }
        if (!p) break;
        runs.emplace_back(std::string(list.At(p)), passed);
    }
    return runs;
}

TEST(TzLineListTest, LoadReadsLinesAsTheTopicReaderDoes) {
    const std::string cases[] = {
        "",
        "a\r\nb\r\n",
        "a\nb",
        "a\r",
        "\r\n\n",
        "a\rb\r\n",
        "one\r\ntwo\r\n\x1A\r\nlost\r\n",
        "one\r\n\x1A",
        "a\x1A\r\n",
    };
    for (const std::string& bytes : cases) {
        TzLineList list;
        list.Load(bytes);
        EXPECT_EQ(list.Texts(), tz::ReadTopicLines(bytes)) << testing::PrintToString(bytes);
        EXPECT_EQ(list.size(), tz::ReadTopicLines(bytes).size());
    }
    // Long files, lines of every length around the 16-byte blocks and the
    // batches of line feeds, ending with and without a line feed and at a
    // Ctrl-Z line deep inside.
    std::string big;
    for (int i = 0; i < 3000; ++i) big += std::string(i % 37, static_cast<char>('a' + i % 26)) + (i % 3 ? "\r\n" : "\n");
    for (const std::string& bytes : {big, big + "tail\r", big + "\x1A\r\nafter\r\n", big.substr(0, 20000) + "\n\x1A\n" + big}) {
        TzLineList list;
        list.Load(bytes);
        EXPECT_EQ(list.Texts(), tz::ReadTopicLines(bytes));
        EXPECT_EQ(list.FileBytes(), tz::WriteTopicLines(tz::ReadTopicLines(bytes)));
    }
}

TEST(TzLineListTest, LoadReadsFilesWhoseLinesShortenPastTheFirstBytes) {
    // Long lines first and short ones after them, so that the records
    // reserved from the first bytes run out more than once; every line, its
    // mark and the order of handles stay as the topic reader tells them.
    std::string bytes;
    for (int i = 0; bytes.size() < 100000; ++i) bytes += std::string(200, 'x') + std::to_string(i) + "\r\n";
    for (int i = 0; i < 60000; ++i) bytes += i % 5 == 0 ? ";start(N" + std::to_string(i) + ")\n" : i % 5 == 4 ? ";end(N)\r\n" : "s\n";
    bytes += "last";
    TzLineList list;
    list.Load(bytes);
    const Lines expected = tz::ReadTopicLines(bytes);
    ASSERT_EQ(list.Texts(), expected);
    const std::vector<TzLinePos> handles = Forwards(list);
    ASSERT_EQ(handles.size(), expected.size());
    for (size_t i = 0; i < handles.size(); ++i) {
        ASSERT_EQ(handles[i], handles[0] + static_cast<TzLinePos>(i));
        const TzLineMark mark = tz::IsStartLine(expected[i]) ? TzLineMark::Start
                                : tz::IsEndLine(expected[i])  ? TzLineMark::End
                                                              : TzLineMark::None;
        ASSERT_EQ(list.Mark(handles[i]), mark) << i;
    }
    EXPECT_EQ(Backwards(list), handles);
}

TEST(TzLineListTest, HandlesStayWithTheirLinesThroughEdits) {
    TzLineList list;
    list.Load("one\r\ntwo\r\nthree\r\n");
    const std::vector<TzLinePos> loaded = Forwards(list);
    ASSERT_EQ(loaded.size(), 3u);
    const TzLinePos front = list.InsertAfter(0, "zero");
    const TzLinePos middle = list.InsertBefore(loaded[2], "two and a half");
    const TzLinePos back = list.Append("four");
    const TzLinePos after = list.InsertAfter(loaded[0], "one and a half");
    EXPECT_EQ(list.Next(loaded[0]), after);
    EXPECT_EQ(list.Remove(loaded[1]), middle);
    EXPECT_TRUE(list.Replace(loaded[2], "THREE"));
    EXPECT_EQ(list.Texts(), (Lines{"zero", "one", "one and a half", "two and a half", "THREE", "four"}));
    EXPECT_EQ(Forwards(list), Backwards(list));
    EXPECT_EQ(list.First(), front);
    EXPECT_EQ(list.Last(), back);
    EXPECT_EQ(list.At(loaded[0]), "one");
    EXPECT_EQ(list.TextLength(), 4u + 3 + 14 + 14 + 5 + 4);
    EXPECT_EQ(list.FileBytes(), tz::WriteTopicLines(list.Texts()));

    // A removed line's handle names nothing, and is not given again.
    EXPECT_FALSE(list.Contains(loaded[1]));
    EXPECT_EQ(list.At(loaded[1]), "");
    EXPECT_EQ(list.Next(loaded[1]), 0);
    EXPECT_EQ(list.Remove(loaded[1]), 0);
    EXPECT_FALSE(list.Replace(loaded[1], "x"));
    EXPECT_EQ(list.InsertAfter(loaded[1], "x"), 0);
    EXPECT_EQ(list.InsertBefore(loaded[1], "x"), 0);
    EXPECT_EQ(list.Remove(back), 0);  // the last line: nothing follows
    EXPECT_EQ(list.Last(), loaded[2]);

    // Nor does a handle from before a new load.
    std::vector<TzLinePos> before = Forwards(list);
    list.Load("fresh\r\n");
    for (TzLinePos p : before) EXPECT_FALSE(list.Contains(p)) << p;
    EXPECT_GT(list.First(), before.back());
    list.Clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.First(), 0);
    EXPECT_EQ(list.TextLength(), 0u);
}

TEST(TzLineListTest, ATextStaysValidWhileOtherLinesChange) {
    TzLineList list;
    list.Load("loaded line\r\n");
    const TzLinePos loaded = list.First();
    const TzLinePos owned = list.Append("a line of its own, longer than a short string");
    const std::string_view loadedText = list.At(loaded);
    const std::string_view ownedText = list.At(owned);
    for (int i = 0; i < 1000; ++i) {
        const TzLinePos p = list.InsertAfter(loaded, "inserted " + std::to_string(i));
        if (i % 2) list.Remove(p);
        else list.Replace(p, "replaced " + std::to_string(i));
    }
    EXPECT_EQ(loadedText, "loaded line");
    EXPECT_EQ(ownedText, "a line of its own, longer than a short string");
    EXPECT_EQ(list.size(), 502u);
}

TEST(TzLineListTest, MarksFollowTheStatementReader) {
    const std::string texts[] = {
        ";start(A)", ";START(A)", ";sTaRt()", ";start", ";start A", ";starting(", ";end(A)", ";END(", ";end",
        ";ends(", ";===========================", ";title() x", "start(A)", " ;start(A)", "", ";e", ";s\xE9",
        ";\xC5start(", ";end(\xE9)",
    };
    TzLineList list;
    for (const std::string& text : texts) {
        const TzLinePos p = list.Append("placeholder");
        list.Replace(p, text);
        const TzLineMark expected = tz::IsStartLine(text) ? TzLineMark::Start
                                    : tz::IsEndLine(text) ? TzLineMark::End
                                                          : TzLineMark::None;
        EXPECT_EQ(list.Mark(p), expected) << text;
    }
    std::string bytes;
    for (const std::string& text : texts) bytes += text + "\r\n";
    TzLineList loaded;
    loaded.Load(bytes);
    TzLinePos q = list.First();
    for (TzLinePos p = loaded.First(); p; p = loaded.Next(p), q = list.Next(q)) EXPECT_EQ(loaded.Mark(p), list.Mark(q));
    EXPECT_EQ(loaded.Mark(0), TzLineMark::None);
}

TEST(TzLineListTest, NextMarkedPassesTheSameLinesInAnyOrderOfRecords) {
    const std::string bytes = "head\r\n;start(A)\r\ntext\r\nmore\r\n;end(A)\r\n;====\r\n;start(B)\r\n;end(B)\r\ntail\r\n";
    TzLineList loaded;
    loaded.Load(bytes);
    const auto expected = std::vector<std::pair<std::string, int>>{
        {";start(A)", 1}, {";end(A)", 2}, {";start(B)", 1}, {";end(B)", 0}};
    EXPECT_EQ(MarkedRuns(loaded), expected);

    // The same lines built out of order: records no longer follow the lines.
    TzLineList edited;
    edited.Load("tail\r\n");
    TzLinePos at = edited.First();
    for (const std::string& line : tz::ReadTopicLines(bytes)) edited.InsertBefore(at, line);
    edited.Remove(edited.Last());
    ASSERT_EQ(edited.Texts(), loaded.Texts());
    EXPECT_EQ(MarkedRuns(edited), expected);

    int passed = -1;
    TzLinePos last = -1;
    EXPECT_EQ(loaded.NextMarked(loaded.Last(), passed, last), 0);
    EXPECT_EQ(passed, 1);
    EXPECT_EQ(last, loaded.Last());
    EXPECT_EQ(loaded.NextMarked(0, passed, last), 0);
    EXPECT_EQ(passed, 0);
    EXPECT_EQ(last, 0);
}

// Topic bytes with start and end lines at every place around the 16-byte
// blocks, some without line feeds or with carriage returns of their own, a
// Ctrl-Z that ends nothing, statement lines with bytes outside ASCII, and a
// long stretch of lines far from any marked line.
std::string MixedTopicBytes() {
    std::string bytes = ";start(First)\n";
    for (int i = 0; i < 3000; ++i) {
        std::string line = i % 7 == 0    ? ";start(N" + std::to_string(i) + ")"
                           : i % 7 == 3  ? ";END(N)"
                           : i % 11 == 0 ? ";cdate:03/05/24"
                           : i % 13 == 0 ? ";s\xE9lection(" + std::to_string(i) + ")"
                           : i % 17 == 0 ? "a\x1A" + std::string(i % 5, 'z')
                                         : std::string(i % 37, static_cast<char>('a' + i % 26));
        bytes += line + (i % 3 ? "\r\n" : i % 9 ? "\n" : "\r\r\n");
    }
    for (int i = 0; i < 1000; ++i) bytes += "plain text line " + std::to_string(i) + "\r\n";
    return bytes + ";end(First)\r";
}

// Every question asked of a list fresh from a load, in the given order of
// lines, against a list of the same bytes that was changed once, so that it
// answers from records made at once.
void ExpectSameAnswers(const std::string& bytes, bool backwards) {
    TzLineList loaded;
    loaded.Load(bytes);
    TzLineList changed;
    changed.Load(bytes);
    if (!changed.empty()) changed.Replace(changed.First(), std::string(changed.At(changed.First())));
    const std::string label = testing::PrintToString(bytes.substr(0, 40));
    ASSERT_EQ(loaded.size(), changed.size()) << label;
    EXPECT_EQ(loaded.First(), changed.First()) << label;
    EXPECT_EQ(loaded.Last(), changed.Last()) << label;
    EXPECT_EQ(MarkedRuns(loaded), MarkedRuns(changed)) << label;
    EXPECT_EQ(loaded.TextLength(), changed.TextLength()) << label;
    EXPECT_EQ(loaded.FileBytes(), changed.FileBytes()) << label;
    std::vector<TzLinePos> handles = Forwards(changed);
    if (backwards) std::reverse(handles.begin(), handles.end());
    for (TzLinePos p : handles) {
        ASSERT_EQ(loaded.At(p), changed.At(p)) << label << " line " << p;
        ASSERT_EQ(loaded.Mark(p), changed.Mark(p)) << label << " line " << p;
        ASSERT_EQ(loaded.Next(p), changed.Next(p)) << label << " line " << p;
        ASSERT_EQ(loaded.Prev(p), changed.Prev(p)) << label << " line " << p;
    }
    EXPECT_EQ(loaded.Texts(), tz::ReadTopicLines(bytes)) << label;
    const TzLinePos unknown = loaded.Last() + 1;
    EXPECT_FALSE(loaded.Contains(unknown));
    EXPECT_EQ(loaded.At(unknown), "");
    EXPECT_EQ(loaded.Next(unknown), 0);
}

TEST(TzLineListTest, ALoadedFileAnswersAsItsRecordsDo) {
    const std::string cases[] = {
        "",
        ";start(A)",
        ";end(A)\r",
        "\x1A",
        "\x1A\r",
        "\x1A\r\n;start(A)\r\n",
        ";start(A)\r\ntext\r\n\x1A\n;end(A)\r\n",
        ";start(A)\r\ntext\r\n\x1A",
        "one\n\n;\n;s\n;e(\n;start\n;end(\n",
        ";\xC5start(A)\r\n;end(\xE9)\r\n;s\xE9\r\n",
        "a\x1A\r\n\x1A" "b\n;start(B)\r\n",
        // Start and end lines longer than the blocks their ends are looked for in.
        ";start(" + std::string(40, 'n') + ")\r\n;end(" + std::string(24, 'n') + ")\r\n;start(" + std::string(100, 'x') + ")",
        MixedTopicBytes(),
        MixedTopicBytes() + "\n\x1A\r\n;start(Lost)\r\n",
    };
    for (const std::string& bytes : cases) {
        ExpectSameAnswers(bytes, false);
        ExpectSameAnswers(bytes, true);
    }
}

// The survey by blocks of bytes and the one a byte at a time agree, whole or
// cut into stretches surveyed side by side, on the cases above and on bytes
// made of the characters that matter to it, so the byte-at-a-time way is
// checked on processors that take the other one and every cut is a place
// where a stretch may end.
TEST(TzLineListTest, TheSurveyByBlocksAndByBytesAgree) {
    std::vector<std::string> inputs = {"", ";start(A)", "\x1A\r\n;start(A)\r\n", MixedTopicBytes(),
                                       MixedTopicBytes() + "\n\x1A\r\n;start(Lost)\r\n"};
    const char alphabet[] = {'\n', '\r', ';', 's', 'S', 'e', 'E', 'n', 'd', '(', ')', 't', 'a', 'r', '\x1A', '\xC5', 'x'};
    uint32_t seed = 12345;
    for (int n = 0; n < 400; ++n) {
        std::string bytes;
        const size_t length = n % 200 + (n % 7) * 37;
        for (size_t i = 0; i < length; ++i) {
            seed = seed * 1103515245u + 12345u;
            bytes += alphabet[(seed >> 16) % sizeof(alphabet)];
        }
        inputs.push_back(bytes);
    }
    // blocks, stretches (0: as many as the size is worth)
    const std::pair<bool, size_t> ways[] = {{true, 1}, {true, 0}, {true, 2}, {true, 7}, {false, 3}, {true, 64}};
    for (const std::string& bytes : inputs) {
        const auto plain = tz::detail::SurveyTopicLines(bytes, false, 1);
        const std::string label = testing::PrintToString(bytes.substr(0, 60));
        for (const auto& [blocks, stretches] : ways) {
            const auto other = tz::detail::SurveyTopicLines(bytes, blocks, stretches);
            const std::string way = label + (blocks ? " blocks, " : " bytes, ") + std::to_string(stretches);
            ASSERT_EQ(other.lines, plain.lines) << way;
            ASSERT_EQ(other.marked.size(), plain.marked.size()) << way;
            for (size_t k = 0; k < other.marked.size(); ++k) {
                ASSERT_EQ(other.marked[k].Offset(), plain.marked[k].Offset()) << way;
                ASSERT_EQ(other.marked[k].Line(), plain.marked[k].Line()) << way;
                ASSERT_EQ(other.marked[k].Mark(), plain.marked[k].Mark()) << way;
                ASSERT_EQ(other.marked[k].Length(), plain.marked[k].Length()) << way;
            }
        }
    }
}

// A file large enough to be surveyed in stretches on the work pool answers
// as its records do, also with the Ctrl-Z line in a later stretch.
TEST(TzLineListTest, ALargeFileSurveyedInStretchesAnswersAsItsRecordsDo) {
    std::string large;
    while (large.size() < (size_t(3) << 19)) large += MixedTopicBytes();
    ExpectSameAnswers(large, false);
    ExpectSameAnswers(large.substr(0, large.size() / 2) + "\n\x1A\r\n" + large, false);
}

TEST(TzLineListTest, ReadersOnTwoThreadsReadTheSameLoadedLines) {
    const std::string bytes = MixedTopicBytes();
    const Lines expected = tz::ReadTopicLines(bytes);
    TzLineList list;
    list.Load(bytes);
    // Both start far from any marked line, so that either may be the one
    // that makes the records while the other reads.
    const auto read = [&](int* mismatches) {
        size_t i = expected.size();
        for (TzLinePos p = list.Last(); p; p = list.Prev(p))
            if (list.At(p) != expected[--i]) ++*mismatches;
    };
    int first = 0;
    int second = 0;
    std::thread other(read, &second);
    read(&first);
    other.join();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
}

TEST(TzLineListTest, AssignKeepsTheTextsAsGiven) {
    const Lines texts{"a\r\nstill one line", "", "\x1A", ";start(X)"};
    TzLineList list;
    list.Assign(texts);
    EXPECT_EQ(list.Texts(), texts);
    EXPECT_EQ(list.Mark(list.Last()), TzLineMark::Start);
    EXPECT_EQ(list.FileBytes(), tz::WriteTopicLines(texts));
    list.Assign({});
    EXPECT_TRUE(list.empty());
}

}  // namespace
