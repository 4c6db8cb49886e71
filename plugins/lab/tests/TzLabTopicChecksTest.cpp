// The lab's topic checks on the sample knowledge base: the topic contents
// report, the topic scans, the reference counts and the log examination,
// through the lab plug-in loaded by name and read back from its screen.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "TzKbBuilder.h"
#include "TzLabTestKit.h"
#include "tz/kb/TzEList.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzPList.h"
#include "tz/ui/nodeview/TzNDoc.h"

namespace {

const char* const kApples = "C:\\KB1\\Orchard\\HTX\\Apples\\Apples.htx";
const char* const kGarden = "C:\\KB1\\Garden\\HTX\\Garden\\Garden.top";
const char* const kApplesFile = "Orchard/HTX/Apples/Apples.htx";

// The lab plug-in through the loader, every other call recorded.
class ChecksApp : public TzLabTestApp {
public:
    int CallDll(const std::string& plugin, const std::string& exportName, void* arg) override {
        if (plugin == "TzBDLL14") return TzLabTestApp::CallDll(plugin, exportName, arg);
        auto* msg = static_cast<CTzNetMsg*>(arg);
        m_calls.push_back(plugin + " " + exportName + " " + std::to_string(msg ? msg->m_nType : 0));
        return 0;
    }
    std::vector<std::string> m_calls;
};

// The Apples topic with a build date for every node: it passes every rule.
std::string CleanApples(const std::string& apples) {
    std::string text = apples;
    const std::string spurs = ";title() Fruiting spurs\r\n";
    text.insert(text.find(spurs) + spurs.size(), ";bdate:05/01/24\r\n");
    return text;
}

}  // namespace

// The sample knowledge base with the access-control component.
class TzLabTopicChecks : public TzLabFixture<TzKbBuilder, ChecksApp> {
protected:
    TzLabTopicChecks() : TzLabFixture("labchecks") {}
    void SetUp() override {
        m_kb.CopySample();
        m_app.m_withRacf = true;
        TzLabFixture::SetUp();
    }
    std::filesystem::path Golden(const std::string& name) const {
        return std::filesystem::path(TZ_SOURCE_DIR) / "plugins/lab/tests/data" / name;
    }
};

// ---- topic contents report ----

TEST_F(TzLabTopicChecks, FullContentsReportMatchesItsGolden) {
    CTzLabV* lab = StartLab(kApples, 0);
    ASSERT_NE(lab, nullptr);
    const std::string before = Current(lab);
    lab->BeginReport();
    CTzStatPak stats;
    for (const char* key : {"TextLen", "#Nodes", "#Links", "#Pts", "Missing", "non Grp", "non Sub", "Bad Ptr"})
        stats.AddKey(key);
    lab->DisplayTopicContents(true, true, &stats);
    EXPECT_EQ(lab->ScreenText(), TzReadFile(Golden("ApplesContents.txt")));
    EXPECT_EQ(stats.GetCount("#Nodes"), 2u);
    EXPECT_EQ(stats.GetCount("#Pts"), 3u);
    EXPECT_EQ(Current(lab), before);
}

namespace {
// Apples with an unused web pointer, a link to nothing and an alias that no
// link names and whose link name is no node of the topic.
const char* const kApplesVariant =
    ";start(Apples)\r\n;title() Apple trees\r\n;bdate:05/01/24\r\nSee ^Harvest Log^ and ^Nowhere^.\r\n;end(Apples)\r\n"
    ";start(Varieties)\r\n;htm() https://www.example.org/v Apple varieties\r\n;end(Varieties)\r\n"
    ";start(Harvest Log)\r\n;run() NotePad Harvest.txt\r\n;end(Harvest Log)\r\n"
    ";start(Winter Pruning)\r\n;status:Special\r\n;file() Apples.htx Gone\r\n;end(Winter Pruning)\r\n";

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}
}  // namespace

TEST_F(TzLabTopicChecks, AliasRulesUnusedPointersAndMissingLinks) {
    m_kb.Write(kApplesFile, kApplesVariant);
    CTzLabV* lab = StartLab(kApples, 0);
    ASSERT_NE(lab, nullptr);
    lab->BeginReport();
    lab->DisplayTopicContents(true, true, nullptr);
    const std::string screen = lab->ScreenText();
    EXPECT_NE(screen.find("U    P001 = Varieties\r\n"), std::string::npos) << screen;
    EXPECT_NE(screen.find("A    P003 = Winter Pruning\r\n"), std::string::npos) << "an alias is never unused";
    EXPECT_EQ(Occurrences(screen, "[Rule 2]"), 1u);
    EXPECT_NE(screen.find("[Rule 2] Alias Pointer 'Winter Pruning' is invalid.\r\n"), std::string::npos);
    EXPECT_NE(screen.find("?000  L002 = Nowhere\r\n"), std::string::npos) << screen;
    EXPECT_NE(screen.find(" Bad Alias Pointers :       1\r\n"), std::string::npos);
    EXPECT_NE(screen.find(" Invalid Pointers ..:       1\r\n"), std::string::npos);
    EXPECT_NE(screen.find(" Unused Pointers ...:       1\r\n"), std::string::npos);
    // Missing 1 and Bad Ptr 1 in the row.
    EXPECT_NE(screen.find("Apples.htx        "), std::string::npos);
    EXPECT_NE(screen.rfind("       1       0       0       1\r\n"), std::string::npos) << screen;
    // Nothing is deleted without LABOPT_APPLY.
    EXPECT_EQ(Occurrences(m_kb.Read(kApplesFile), ";start(Varieties)"), 1u);
}

TEST_F(TzLabTopicChecks, ExceptionsKeepTheRowOutButCountIt) {
    CTzLabV* lab = StartLab(kApples, LABOPT_EXCEPTIONS);
    ASSERT_NE(lab, nullptr);
    CTzStatPak stats;
    for (const char* key : {"TextLen", "#Nodes", "#Pts"}) stats.AddKey(key);
    lab->BeginReport();
    lab->DisplayTopicContents(true, false, &stats);
    lab->DisplayTopicContents(true, false, &stats);
    EXPECT_EQ(lab->ScreenText(), "");
    EXPECT_EQ(stats.GetCount("#Nodes"), 4u);
    EXPECT_EQ(stats.GetCount("TextLen"), 574u);
}

// An unused pointer goes only when the pointer list was built during this
// run and no other topic points to it.
TEST_F(TzLabTopicChecks, ApplyDeletesUnusedPointersOnlyOnACurrentList) {
    m_kb.Write(kApplesFile, kApplesVariant);
    CTzPList& plist = m_app.MakePointerList();
    CTzLabV* lab = StartLab(kApples, 0);
    ASSERT_NE(lab, nullptr);

    lab->SetLabOptions(0, LABOPT_APPLY | LABOPT_DETAIL);
    lab->BeginReport();
    lab->DisplayTopicContents(false, false, nullptr);
    EXPECT_EQ(lab->ScreenText(), "VAS229 0 Unused Pointer(s) Deleted from 'Apples.htx'.\r\n") << "a loaded list is stale";
    EXPECT_EQ(Occurrences(m_kb.Read(kApplesFile), ";start(Varieties)"), 1u);

    ASSERT_TRUE(plist.BuildList(false));
    lab->BeginReport();
    lab->DisplayTopicContents(false, false, nullptr);
    EXPECT_EQ(lab->ScreenText(),
              "There are 0 references to 'Varieties' from other Topics.\r\n"
              "VAS229 1 Unused Pointer(s) Deleted from 'Apples.htx'.\r\n");
    EXPECT_EQ(Occurrences(m_kb.Read(kApplesFile), ";start(Varieties)"), 0u);
    EXPECT_EQ(Occurrences(m_kb.Read(kApplesFile), ";start(Winter Pruning)"), 1u) << "an alias stays";
    EXPECT_TRUE(m_app.Logged("VAS229 1 Unused Pointer(s) Deleted from 'Apples.htx'."));

    lab->SetLabOptions(0, LABOPT_QUIET);
    lab->BeginReport();
    lab->DisplayTopicContents(false, false, nullptr);
    EXPECT_EQ(lab->ScreenText(), "");
}

// ---- topic scans ----

TEST_F(TzLabTopicChecks, ScanTopicReportsTheRuleScan) {
    CTzLabV* lab = StartLab(kApples, LABOPT_DETAIL);
    ASSERT_NE(lab, nullptr);
    const std::string before = Current(lab);
    ASSERT_TRUE(lab->RunCommand(33133));
    const std::string screen = lab->ScreenText();
    EXPECT_EQ(screen.rfind("File Name    TextLen #Nodes  #Links  #Pts    Missing non Grp non Sub Bad Ptr\r\n"
                           "------------ ------- ------- ------- ------- ------- ------- ------- -------\r\n"
                           "Apples.htx       287       2       3       3       0       0       0       0\r\n",
                           0),
              0u)
        << screen;
    EXPECT_EQ(screen.find("[Rule"), std::string::npos);
    EXPECT_EQ(screen.find("Topic IQ"), std::string::npos);
    const std::string tail = "Topic is NOT valid.\r\nDIS214 'Spurs' Node has no Build Date\r\n";
    ASSERT_GE(screen.size(), tail.size());
    EXPECT_EQ(screen.substr(screen.size() - tail.size()), tail) << screen;
    EXPECT_EQ(Current(lab), before);
    EXPECT_TRUE(lab->GetSDoc()->TestMode(SDOC_MODE_LOGGING));

    m_kb.Write(kApplesFile, CleanApples(m_kb.Read(kApplesFile)));
    ASSERT_TRUE(lab->GetSDoc()->ReloadFile());
    ASSERT_TRUE(lab->RunCommand(33133));
    const std::string valid = "\r\nTopic is valid.\r\n";
    EXPECT_EQ(lab->ScreenText().substr(lab->ScreenText().size() - valid.size()), valid);
}

TEST_F(TzLabTopicChecks, ScanSubjectOpensOnlyTopicsOfItsDirectory) {
    CTzLabV* lab = StartLab(kGarden, 0);
    ASSERT_NE(lab, nullptr);
    const std::string before = Current(lab);
    m_boxes.Answer(IDOK);
    ASSERT_TRUE(lab->RunCommand(33163));
    const std::string screen = lab->ScreenText();
    EXPECT_EQ(screen.rfind("VAS245 Scan Files for correct format\r\n\r\n", 0), 0u) << screen;
    EXPECT_EQ(screen.find("Apples"), std::string::npos) << "a topic of another directory was read";
    EXPECT_EQ(m_app.Logged("DIP520 File : C:\\KB1\\Orchard"), false);
    EXPECT_EQ(Current(lab), before);
    ASSERT_FALSE(m_boxes.Boxes().empty());
    EXPECT_EQ(m_boxes.Boxes().back().text, "VAS245 Starting to read all files: ENTER to Continue");
    EXPECT_EQ(m_boxes.Boxes().back().caption, "Scan TzB Topics");

    // Cancel ends the command before it reads anything.
    lab->BeginReport();
    m_boxes.Answer(IDCANCEL);
    ASSERT_TRUE(lab->RunCommand(33163));
    EXPECT_EQ(lab->ScreenText(), "");
}

TEST_F(TzLabTopicChecks, ScanAllTopicsAndTitlesCallTheStructurePlugin) {
    CTzLabV* lab = StartLab(kApples, 0);
    ASSERT_NE(lab, nullptr);
    m_app.m_calls.clear();
    ASSERT_TRUE(lab->RunCommand(32954));
    ASSERT_TRUE(lab->RunCommand(33225));
    EXPECT_EQ(m_app.m_calls, (std::vector<std::string>{"TzBDLL11 ScanAllTzBTopics " + std::to_string(0x80624),
                                                       "TzBDLL11 ScanAllTzBTopics " + std::to_string(0x40204)}));
}

// ---- log examination ----

class TzLabLogs : public TzLabTopicChecks {
protected:
    void WriteLog(const std::string& name, const std::vector<std::string>& lines) {
        std::string bytes;
        for (const std::string& line : lines) bytes += line + "\r\n";
        std::ofstream(m_logs / name, std::ios::binary) << bytes;
    }
    std::string Examine(uint32_t options, const std::string& file, const std::string& phrase = {}) {
        CTzLabV* lab = StartLab(kApples, options);
        if (!lab) return {};
        lab->ExamineLogFiles((m_logs / file).string(), phrase);
        return lab->ScreenText();
    }
    std::filesystem::path m_logs = m_kb.Root() / "logs";
    const std::string kRuler = "-------- --------- ------ -------------------------\r\n";
};

TEST_F(TzLabLogs, StartsAfterAFailureAndTheMonthWalk) {
    std::filesystem::create_directories(m_logs);
    WriteLog("KB261029.LOG", {"10:00 TzS101 A Started", "11:00 TzS999 stats", "12:00 TzS101 B Started",
                              "13:00 TzS101 C Started"});
    WriteLog("KB261028.LOG", {"TzS101 early", "TzS101 never read"});
    WriteLog("KB261031.LOG", {"TzS101 D", "TzS101 E"});
    WriteLog("KB261101.LOG", {"TzS101 F", "TzS101 never read either"});
    EXPECT_EQ(Examine(0, "KB261029.LOG"),
              "List Starts after a system failure.\r\n" + kRuler + "13:00 TzS101 C Started\r\n" + kRuler);
    // Day 30 is missing and skipped; day 31 ends the walk.
    EXPECT_EQ(Examine(LABOPT_MONTH, "KB261029.LOG"), "List Starts after a system failure.\r\n" + kRuler +
                                                         "13:00 TzS101 C Started\r\n" + kRuler + "TzS101 E\r\n" +
                                                         kRuler);
}

TEST_F(TzLabLogs, RecommendationsThenPhraseLines) {
    std::filesystem::create_directories(m_logs);
    WriteLog("KB261003.LOG", {"LNS128 pointer A", "LNS125 alias B", "other line", "LNS125 LNS128 both"});
    const std::string indent(18, ' ');
    EXPECT_EQ(Examine(LABOPT_RECOMMEND | LABOPT_PHRASE, "KB261003.LOG", "alias"),
              "List Records with Phrase 'alias'.\r\n" + kRuler + "LNS128 pointer A\r\nLNS125 alias B\r\n" +
                  "LNS125 LNS128 both\r\nLNS125 LNS128 both\r\n" + indent +
                  " VAS263 2 AP and 2 SP Recommendations found.\r\n" + "LNS125 alias B\r\n" + indent +
                  " VAS265 1 Records found.\r\n" + kRuler);
    // An empty phrase matches every line.
    EXPECT_EQ(Examine(LABOPT_PHRASE, "KB261003.LOG"), "List Records with Phrase ''.\r\n" + kRuler +
                                                          "LNS128 pointer A\r\nLNS125 alias B\r\nother line\r\n" +
                                                          "LNS125 LNS128 both\r\n" + indent +
                                                          " VAS265 4 Records found.\r\n" + kRuler);
}

// Logs are read in blocks of 256 KB: a phrase line runs across the first
// block's end, a CR inside a line is dropped before matching, and the last
// line has no line end. A last line of CRs alone is no line.
TEST_F(TzLabLogs, PhraseLinesAcrossReadBlocksAndAtTheLogsEnd) {
    std::filesystem::create_directories(m_logs);
    std::string bytes;
    while (bytes.size() < (256u << 10) - 40) bytes += "SBX131 Session task waiting.\r\n";
    bytes += "12:00:00 VAS999 harbour lantern lit for the night\r\n";
    ASSERT_GT(bytes.size(), 256u << 10);
    bytes += "SBX131 Session task waiting.\r\n12:00:01 har\rbour lantern\r\nlast harbour lantern";
    std::ofstream(m_logs / "KB261005.LOG", std::ios::binary) << bytes;
    const std::string indent(18, ' ');
    EXPECT_EQ(Examine(LABOPT_PHRASE, "KB261005.LOG", "harbour lantern"),
              "List Records with Phrase 'harbour lantern'.\r\n" + kRuler +
                  "12:00:00 VAS999 harbour lantern lit for the night\r\n12:00:01 harbour lantern\r\n"
                  "last harbour lantern\r\n" +
                  indent + " VAS265 3 Records found.\r\n" + kRuler);

    std::ofstream(m_logs / "KB261006.LOG", std::ios::binary) << "one\r\n\r\n\r";
    EXPECT_EQ(Examine(LABOPT_PHRASE, "KB261006.LOG"), "List Records with Phrase ''.\r\n" + kRuler + "one\r\n\r\n" +
                                                          indent + " VAS265 2 Records found.\r\n" + kRuler);
}

// ---- reference counts ----

// Orchard.top points to Apples' "Varieties" and links to it from one node
// and from the pointer node's own text: both count, so the pointer stays.
// Once Orchard.top cannot be read, the answer is uncertain: it stays too.
TEST_F(TzLabTopicChecks, OtherTopicReferencesKeepAnUnusedPointer) {
    m_kb.Write(kApplesFile, kApplesVariant);
    const std::string orchardFile = "Orchard/HTX/Orchard/Orchard.top";
    m_kb.Write(orchardFile, m_kb.Read(orchardFile) +
                                ";start(Varieties)\r\n;title() Varieties\r\n;file() Apples.htx Varieties\r\n"
                                "See ^Varieties^ here.\r\n;end(Varieties)\r\n"
                                ";start(Buying)\r\n;title() Buying trees\r\nChoose ^Varieties^ first.\r\n;end(Buying)\r\n");
    CTzPList& plist = m_app.MakePointerList();
    CTzLabV* lab = StartLab(kApples, 0);
    ASSERT_NE(lab, nullptr);
    CTzSDoc orchard;  // opening it files it in the file table
    ASSERT_TRUE(orchard.ChangeFile("Orchard.top", std::string()));
    ASSERT_TRUE(plist.BuildList(false));
    lab->SetLabOptions(0, LABOPT_APPLY | LABOPT_DETAIL);
    lab->BeginReport();
    lab->DisplayTopicContents(false, false, nullptr);
    const std::string screen = lab->ScreenText();
    EXPECT_NE(screen.find("There are 2 references to 'Varieties' from other Topics.\r\n"), std::string::npos)
        << screen;
    EXPECT_NE(screen.find("VAS229 0 Unused Pointer(s) Deleted"), std::string::npos);
    EXPECT_EQ(Current(lab), "Apples.htx/Apples");

    std::filesystem::remove(m_kb.Kb(orchardFile));
    lab->BeginReport();
    lab->DisplayTopicContents(false, false, nullptr);
    EXPECT_NE(lab->ScreenText().find("There are 0 references"), std::string::npos) << lab->ScreenText();
    EXPECT_NE(lab->ScreenText().find("VAS229 0 Unused Pointer(s) Deleted"), std::string::npos);
    EXPECT_EQ(Occurrences(m_kb.Read(kApplesFile), ";start(Varieties)"), 1u);
}
