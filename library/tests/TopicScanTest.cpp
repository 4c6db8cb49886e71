// The statement scan of a topic's bytes gives what the topic document's scan
// gives, node for node: the same names (spelled as the start lines spell
// them), kinds, places to go on from and first pointer files, on topics with
// odd bytes; and the nodes the table rebuild takes from it.
#include "tz/kb/TopicScan.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "ProcessStateGuard.h"
#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "TzTestFolder.h"
#include "tz/kb/TopicFormat.h"
#include "tz/kb/TzNode.h"
#include "tz/kb/TzPList.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/Clock.h"

namespace {

// One step of the scan loop the table rebuild runs.
struct Step {
    std::string name;
    int kind;
    bool more;  // a place to go on from
    std::string pointerFile;
    bool remote = false;
    bool operator==(const Step&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Step& s) {
    return out << "{\"" << s.name << "\", " << std::hex << s.kind << std::dec << ", " << s.more << ", \""
               << s.pointerFile << "\"" << (s.remote ? ", remote" : "") << "}";
}

// Scans as the rebuild does, at most kMaxSteps steps (more would be a scan
// that does not move on).
constexpr size_t kMaxSteps = 50;

std::vector<Step> DocumentSteps(const std::string& path, unsigned mask = tz::TZPTR_ALL_MASK) {
    CTzSDoc doc;
    doc.SetMode(0, SDOC_MODE_QUIET);
    EXPECT_TRUE(doc.OnOpenDocument(path)) << path;
    std::vector<Step> steps;
    TzLinePos position = 0;
    while (steps.size() < kMaxSteps) {
        int kind = 0;
        const std::string* name = doc.ScanStatements(position, kind, mask);
        if (!name) break;
        const CTzNode* node = doc.GetCNode();
        steps.push_back({*name, kind, position != 0, kind ? node->GetPointerFile() : std::string(),
                         kind && !node->GetRemoteSystem().empty()});
        if (kind == 0 || position == 0) break;
    }
    return steps;
}

std::vector<Step> ScanSteps(const std::string& bytes, unsigned mask = tz::TZPTR_ALL_MASK) {
    tz::TopicScan scan(bytes);
    std::vector<Step> steps;
    uint32_t position = 0;
    tz::TopicScanNode node;
    while (steps.size() < kMaxSteps && scan.Next(position, node, mask)) {
        bool remote = false;
        const std::string file = scan.PointerFile(node, &remote);
        steps.push_back({std::string(node.name), node.kind, position != 0, file, remote});
        if (node.kind == 0 || position == 0) break;
    }
    return steps;
}

struct Fixture {
    const char* what;
    std::string bytes;
};

using namespace std::string_literals;

const std::vector<Fixture> kOddTopics = {
    {"plain nodes of every kind",
     ";start(Text)\r\nWords.\r\n;end(Text)\r\n;====\r\n"
     ";start(Ptr)\r\n;file() Other.htx Far\r\n;end(Ptr)\r\n"
     ";start(Own)\r\n;FILE() odd.HTX Text\r\n;end(own)\r\n"
     ";start(Web)\r\n;htm() https://example.org/\r\nand words\r\n;end(Web)\r\n"
     ";start(Tab)\r\n;dbf() D0001.dbf 7\r\n;end(Tab)\r\n"
     ";start(Show)\r\n;show() Odd.htx Inner\r\n;end(Show)\r\n"
     ";start(Run)\r\n;run() \"C:\\Pro gram\\x.exe\" odd.htx\r\n;end(Run)\r\n"
     ";start(Two)\r\n;run() NotePad odd.htx\r\n;file() Odd.htx\r\n;end(Two)\r\n"},
    {"nested nodes, and outer nodes with nothing of their own",
     ";start(Outer)\r\nOuter text.\r\n;start(Inner)\r\nInner text.\r\n;start(Deep)\r\n;file() Odd.htx\r\n"
     ";end(Deep)\r\n;end(Inner)\r\n;end(Outer)\r\n"
     ";start(Shell)\r\n;start(Kernel)\r\nK.\r\n;end(Kernel)\r\n;end(Shell)\r\n"},
    {"names and keywords with bytes outside ASCII, keywords in any case",
     ";start(\xC4rger \xFC\x62\x65r)\r\nText.\r\n;end(\xE4rger \xFC\x62\x65r)\r\n;end(\xC4rger \xFC\x62\x65r)\r\n"
     ";START(Big)\r\n;File() Odd.htx\r\n;End(BIG)\r\n"
     ";st\xC4rt(NotAStart)\r\n;start(\xC4)\r\n;\xC5nd(\xC4)\r\nx\r\n;end(\xC4)\r\n"},
    {"lone carriage returns, a last line without a line end",
     ";start(A)\rhidden\r\ntext\r\n;end(A)\r\n;start(B)\r\nline\rwith CR\r\r\n;end(B)\r"},
    {"a Ctrl-Z line ends the topic", ";start(A)\r\nText.\r\n;end(A)\r\n\x1A\r\n;start(B)\r\nText.\r\n;end(B)\r\n"},
    {"start and end lines without their parentheses",
     ";start(Broken\r\n;start(A)\r\nText\r\n;end(A\r\n;end()\r\n;end(A)\r\n;start(B) tail\r\n;end(B)\r\nx\r\n;end(B)\r\n"},
    {"names with NULs compared up to the NUL",
     ";start(A\0B)\r\nText\r\n;end(A\0C)\r\n;start(Z)\r\n;file() Odd.htx\0tail\r\n;end(Z)\r\n"s},
    {"the own end line never comes", ";start(Open)\r\n;file() Odd.htx\r\n;start(In)\r\ntext\r\n;end(In)\r\n"},
    {"a node without a name is passed like any other",
     ";start(A)\r\n;end(A)\r\n;start()\r\ntext\r\n;end()\r\n"},
    {"remote and notes pointers",
     ";start(R)\r\n;file() rso:Far odd.htx Node\r\n;end(R)\r\n"
     ";start(current)\r\n;file() NotesDir.htx current\r\n;end(current)\r\n"},
    {"text outside nodes, statements without a node", "Loose.\r\n;file() Odd.htx\r\n;end(X)\r\n"},
    {"no node at all", "\r\n\r\n"},
    {"no line at all", ""},
};

class TopicScanTest : public ::testing::Test {
protected:
    TzProcessStateGuard m_processState;  // first member: restores drives last
    TzKbBuilder m_kb{TzTestFolder("topicscan")};
    std::string m_folder = m_kb.AddSubject("Garden", "Roses");
};

TEST_F(TopicScanTest, GivesWhatTheDocumentScanGives) {
    CTzKbUserApp app;
    ASSERT_EQ(app.LoadTables(), 1);
    for (const Fixture& f : kOddTopics) {
        const std::string path = m_kb.WriteTopic(m_folder, "Odd.htx", f.bytes);
        // Every pointer kind with text, and file pointers alone (as the file
        // table's build scans).
        for (const unsigned mask : {unsigned(tz::TZPTR_ALL_MASK), unsigned(tz::TZPTR_FILE)}) {
            const std::vector<Step> document = DocumentSteps(path, mask);
            EXPECT_EQ(ScanSteps(f.bytes, mask), document) << f.what << ", mask " << mask;
            EXPECT_FALSE(document.empty() && !f.bytes.empty()) << f.what;
            EXPECT_LT(document.size(), kMaxSteps) << f.what;
        }
    }
}

// What the fixtures above hold, so that a scan and a document that agree on
// too little are caught too.
TEST_F(TopicScanTest, NodesOfOddTopics) {
    const auto steps = [](const std::string& bytes) {
        std::vector<std::pair<std::string, int>> found;
        for (const Step& s : ScanSteps(bytes)) found.emplace_back(s.name, s.kind);
        return found;
    };
    using Found = std::vector<std::pair<std::string, int>>;
    // The statements and text of nested nodes count for the node around them.
    constexpr int kFileAndText = tz::TZPTR_FILE | tz::TZPTR_HAS_TEXT;
    EXPECT_EQ(steps(kOddTopics[1].bytes), (Found{{"Outer", kFileAndText},
                                                 {"Inner", kFileAndText},
                                                 {"Deep", tz::TZPTR_FILE},
                                                 {"Shell", 0x40},
                                                 {"Kernel", 0x40},
                                                 {"", 0}}));
    // The last end line keeps its carriage return, after the ")".
    EXPECT_EQ(steps(kOddTopics[3].bytes), (Found{{"A", 0x40}, {"B", 0x40}, {"", 0}}));
    EXPECT_EQ(steps(kOddTopics[4].bytes), (Found{{"A", 0x40}, {"", 0}}));
    EXPECT_EQ(steps(kOddTopics[6].bytes), (Found{{"A\0B"s, 0x40}, {"Z", tz::TZPTR_FILE}, {"", 0}}));
    EXPECT_EQ(steps(kOddTopics[7].bytes), (Found{{"Open", tz::kTopicScanNoEnd}, {"In", 0x40}, {"", 0}}));
    EXPECT_TRUE(ScanSteps("").empty());
    // File pointers alone: the node whose first pointer runs a program now
    // gives its file pointer; show pointers are still found; nodes of text
    // alone or of table and web pointers are not.
    using Kinds = std::vector<std::pair<std::string, int>>;
    Kinds files;
    for (const Step& s : ScanSteps(kOddTopics[0].bytes, tz::TZPTR_FILE)) files.emplace_back(s.name, s.kind);
    EXPECT_EQ(files, (Kinds{{"Ptr", tz::TZPTR_FILE},
                            {"Own", tz::TZPTR_FILE},
                            {"Show", tz::TZPTR_SHOW},
                            {"Two", tz::TZPTR_FILE},
                            {"", 0}}));

    const std::vector<Step> pointers = ScanSteps(kOddTopics[0].bytes);
    ASSERT_EQ(pointers.size(), 9u);
    EXPECT_EQ(pointers[2].pointerFile, "odd.HTX");
    EXPECT_EQ(pointers[3].kind, tz::TZPTR_HTM | tz::TZPTR_HAS_TEXT);
    EXPECT_EQ(pointers[6].pointerFile, "\"C:\\Pro gram\\x.exe\"");
    EXPECT_EQ(pointers[7].pointerFile, "NotePad");  // the first pointer counts
    const std::vector<Step> far = ScanSteps(kOddTopics[9].bytes);
    ASSERT_EQ(far.size(), 3u);
    EXPECT_EQ(far[0].pointerFile, "odd.htx");
    EXPECT_TRUE(far[0].remote);
    EXPECT_FALSE(far[1].remote);
    EXPECT_EQ(far[1].pointerFile, tz::NotesFileName(tz::Now()));
}

}  // namespace

namespace {

// The nodes a scan loop returns, its own end line found.
std::vector<Step> EndedSteps(const std::string& bytes, unsigned mask) {
    std::vector<Step> steps;
    for (Step& s : ScanSteps(bytes, mask))
        if (s.kind != 0 && s.kind != tz::kTopicScanNoEnd) steps.push_back(std::move(s));
    // (A file pointer with text gives the same kind as a node never ended:
    // the users pass over both alike.)
    for (Step& s : steps) s.more = false;
    return steps;
}

struct Walked {
    bool ran = false;
    bool keysTaken = false;
    std::vector<Step> full, files;
    std::vector<std::string> keys;
};

Walked Walk(const std::string& bytes) {
    Walked out;
    tz::TopicWalk walk;
    CTzPList::KeyScan keys(out.keys);
    out.ran = walk.Run(bytes, &keys);
    out.keysTaken = walk.KeysTaken();
    for (const tz::TopicWalkNode& n : walk.Nodes()) {
        bool remote = false;
        if (n.kind != 0 && n.kind != tz::kTopicScanNoEnd) {
            const std::string file = n.pointerKind ? tz::TopicScan::PointerFileOf(n.pointerLine, n.pointerKind, n.name, &remote) : "";
            out.full.push_back({std::string(n.name), n.kind, false, file, remote});
        }
        if (n.fileKind != 0 && n.fileKind != tz::kTopicScanNoEnd) {
            const std::string file = tz::TopicScan::PointerFileOf(n.fileLine, n.filePointerKind, n.name, &remote);
            out.files.push_back({std::string(n.name), n.fileKind, false, file, remote});
        }
    }
    return out;
}

// The walk gives, when it runs, the nodes of both scans and, when it says
// so, the text scan's keys; where it cannot, it says so.
void ExpectWalkAgrees(const std::string& bytes, const std::string& what) {
    const Walked walked = Walk(bytes);
    if (walked.ran) {
        EXPECT_EQ(walked.full, EndedSteps(bytes, tz::TZPTR_ALL_MASK)) << what;
        EXPECT_EQ(walked.files, EndedSteps(bytes, tz::TZPTR_FILE)) << what;
    }
    if (walked.ran && walked.keysTaken) {
        std::vector<std::string> keys;
        CTzPList::ScanText(bytes, keys);
        EXPECT_EQ(walked.keys, keys) << what;
    }
}

TEST(TopicWalkTest, GivesWhatTheScansGiveOrDeclines) {
    for (const Fixture& f : kOddTopics) ExpectWalkAgrees(f.bytes, f.what);
    // Where the line rules or the nesting part the walks, it says so.
    EXPECT_TRUE(Walk(kOddTopics[1].bytes).ran);  // nested nodes
    EXPECT_EQ(Walk(kOddTopics[1].bytes).full.size(), 3u);  // Deep, Shell, Kernel (the others: file and text)
    EXPECT_TRUE(Walk(kOddTopics[7].bytes).ran);  // a node inside one never ended
    const std::string crossing = ";start(A)\n;start(B)\nx\n;end(A)\n;file() Y.htx\n;end(B)\n";
    EXPECT_FALSE(Walk(crossing).ran);
    EXPECT_FALSE(Walk(";start(A)\n;start(B)\n;end(A)\nx\n").ran);  // B never ends
    ExpectWalkAgrees(";start(A)\n;start(a)\n;file() Y.htx\n;end(A)\nx\n", "one end line for two nodes");
    ExpectWalkAgrees(";start(A)\n;start(B)\n;title() t\n;end(B)\n;end(A)\n;start(C)\nx\n;end(C)\n",
                     "nodes that neither scan wants");
    EXPECT_FALSE(Walk(kOddTopics[3].bytes).keysTaken);  // lone carriage returns
    EXPECT_FALSE(Walk(kOddTopics[4].bytes).keysTaken);  // a Ctrl-Z line
    const std::string blankLed = ";start(A)\r\n  ;file() X.htx\r\n;end(A)\r\n";
    EXPECT_TRUE(Walk(blankLed).ran);
    EXPECT_FALSE(Walk(blankLed).keysTaken);
    // The usual topic is walked whole, keys and all.
    const Walked plain = Walk(kOddTopics[0].bytes);
    EXPECT_TRUE(plain.ran && plain.keysTaken);
    EXPECT_EQ(plain.full.size(), 8u);
    EXPECT_EQ(plain.keys, (std::vector<std::string>{"Far", "Text", "Two"}));
    const std::string trailing = ";start(A)\n;file() X.htx B \t\n;end(A)\n;start(C)\nx\n;end(C)\n;start(Open)\ntext";
    const Walked t = Walk(trailing);
    EXPECT_TRUE(t.ran && t.keysTaken);
    EXPECT_EQ(t.keys, (std::vector<std::string>{"B"}));
    ExpectWalkAgrees(trailing, "white space after a pointer, a last node never ended");
}

// Topics made of lines drawn from the kinds that matter, many times over.
TEST(TopicWalkTest, AgreesOnMixedLines) {
    const char* const lines[] = {";start(A)", ";start(b)", ";START(a) x", ";start(C", ";end(A)", ";end(a)",
                                 ";END(B)",   ";end(C)",   ";end()",      "text",     "",         ";file() T.htx N",
                                 ";file() a.htx", ";file()", ";htm() w",   ";run() p x.htx", ";show() S.htx",
                                 ";title() t", " ;file() Q.htx", ";=====",  ";file() rso:Far y.htx Z", "\x1A"};
    const char* const ends[] = {"\r\n", "\n", "\r\n", "\n", "\r"};
    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    int ran = 0, keysTaken = 0;
    for (int topic = 0; topic < 3000; ++topic) {
        std::string bytes;
        const uint32_t count = next(14);
        const bool shaped = topic % 2 == 0;  // nodes of lines that start none
        for (uint32_t k = 0; k < count; ++k) {
            const uint32_t pick = next(std::size(lines) * 4);
            // Node lines more often than the rest, Ctrl-Z and lone CR seldom.
            const char* line = pick < std::size(lines) ? lines[pick] : lines[pick % 13];
            if (shaped && k % 4 == 0) line = k + 4 < count ? ";start(N)" : ";end(n)";
            else if (shaped && k % 4 == 3) line = ";end(N)";
            else if (shaped && std::string_view(line).starts_with(";start(")) line = "text";
            bytes += line;
            bytes += ends[next(40) == 0 ? 4 : next(4)];
        }
        const Walked w = Walk(bytes);
        ran += w.ran;
        keysTaken += w.ran && w.keysTaken;
        ExpectWalkAgrees(bytes, "mixed topic " + std::to_string(topic));
        if (HasFailure()) break;
    }
    // Both the walk and the way around it are met.
    EXPECT_GT(ran, 2000);
    EXPECT_GT(keysTaken, 1500);
    EXPECT_GT(3000 - ran, 100);
}

}  // namespace
