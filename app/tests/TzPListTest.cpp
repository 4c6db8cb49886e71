// The pointer list over the sample knowledge base (copied to a temporary
// drive C:) with real path, file and state tables: the build, the stored
// file, the report and its filters.
#include <gtest/gtest.h>

#include <strings.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "ProcessStateGuard.h"
#include "ScriptedAnswerer.h"
#include "TzTablesFixture.h"
#include "tz/kb/TzDBFile.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzPList.h"
#include "tz/core/TzPrgDlg.h"
#include "tz/platform/Archive.h"

namespace fs = std::filesystem;

namespace {

// Every line the progress window was given, across dialogs.
std::vector<std::string> g_progressLines;
class RecordingProgress : public TzProgressWindow {
public:
    void ShowLine(const std::string& text) override { g_progressLines.push_back(text); }
};

class PListApp : public TablesTestApp {
public:
    CObject* GetComponent(const std::string& name) override {
        if (strcasecmp(name.c_str(), "TzPrgDlg") != 0) return TablesTestApp::GetComponent(name);
        if (!m_progress) m_progress = std::make_unique<CTzPrgDlg>();
        return m_progress.get();
    }
    bool IsU3Device() override { return m_u3; }

    std::unique_ptr<CTzPrgDlg> m_progress;
    bool m_u3 = false;
};

using Entry = std::tuple<std::string, uint32_t, int>;  // key, file id, flag

std::vector<Entry> Entries(const CTzEList& list) {
    std::vector<Entry> out;
    CTzEList::Position pos;
    for (size_t n = list.GetCount(); n > 0; --n) {
        const CTzItem* item = list.GetNext(pos);
        out.emplace_back(item->m_strKey, item->m_nValue, item->m_cFlag);
    }
    return out;
}

class PointerList : public ::testing::Test {
protected:
    TzProcessStateGuard m_processState;  // first member: restores drives and clocks last

    void SetUp() override {
        m_kb.emplace(TzTestFolder("plist"));
        m_root = m_kb->Root();
        m_kb->CopySample();
        m_previousFactory = CTzPrgDlg::SetWindowFactory([]() -> std::unique_ptr<TzProgressWindow> {
            return std::make_unique<RecordingProgress>();
        });
        g_progressLines.clear();
        app = std::make_unique<PListApp>();
        paths = &app->MakePathTable();
        files = &app->MakeFileTable();
    }
    void TearDown() override {
        app.reset();
        CTzPrgDlg::SetWindowFactory(m_previousFactory);
        m_kb.reset();
    }

    void Write(const std::string& rel, const std::string& bytes) const { m_kb->Write(rel, bytes); }
    std::string Read(const std::string& rel) const { return m_kb->Read(rel); }

    // The sample's path table and its topics in the file table, each in its
    // folder (numbered as in "TzB.PTH"); the ids follow the order added.
    void LoadSample() {
        ASSERT_EQ(paths->LoadPathTable(), 1);
        const std::pair<const char*, uint16_t> topics[] = {
            {"Garden.top", 1}, {"WorkArea.htx", 1}, {"Roses.htx", 2},   {"Tomatoes.htx", 3},
            {"Orchard.top", 4}, {"Apples.htx", 5},  {"Compost.top", 6}, {"Heaps.htx", 7}};
        for (auto [name, dir] : topics) {
            CTzFLE e;
            e.m_strName = name;
            e.m_nDID = dir;
            e.m_cFlag = '3';
            ASSERT_TRUE(files->AddFile(e)) << name;
            m_ids[name] = e.m_nFID;
        }
    }
    uint32_t Id(const std::string& name) { return m_ids.at(name); }

    // A report request of the extended form.
    static void Request(CTzNetMsg& msg, uint32_t filter, const std::string& search = {}, int minLevel = 0,
                        std::vector<std::string> values = {}) {
        msg.m_nType = NETMSG_EXTENDED | (uint32_t(minLevel) << 16) | (filter << 24);
        msg.m_strText = search;
        msg.m_List2 = std::move(values);
    }
    // The keys of a report's lines: each line's tail, as long as its second
    // column says.
    static std::vector<std::string> Keys(CTzPList& list, uint32_t filter, const std::string& search = {},
                                         int minLevel = 0, std::vector<std::string> values = {}) {
        CTzNetMsg msg;
        Request(msg, filter, search, minLevel, std::move(values));
        EXPECT_TRUE(list.GetPointerList(&msg, nullptr));
        std::vector<std::string> keys;
        for (const std::string& line : msg.m_List1)
            keys.push_back(line.substr(line.size() - std::stoul(line.substr(6, 3))));
        return keys;
    }

    std::optional<TzKbBuilder> m_kb;
    fs::path m_root;
    CTzPrgDlg::WindowFactory m_previousFactory = nullptr;
    std::map<std::string, uint32_t> m_ids;
    std::unique_ptr<PListApp> app;
    CTzD* paths = nullptr;
    CTzF* files = nullptr;
    TzScriptedAnswerer boxes;
};

TEST_F(PointerList, BuildKeysEachPointingNodeByItsTargetInKeyThenFileIdOrder) {
    LoadSample();
    // A node with two pointers counts its first; an unclosed node and a
    // pointer outside any node count nothing. A file that is in the table but
    // not on disk is passed over.
    Write("Compost/HTX/Heaps/Extra.htx",
          ";start(Both)\r\n"
          ";file() Tomatoes.htx Tomatoes\r\n"
          ";file() Apples.htx Varieties\r\n"
          ";end(Both)\r\n"
          ";file() Roses.htx Outside\r\n"
          ";start(Open)\r\n"
          ";file() Roses.htx Never\r\n");
    for (const char* name : {"Extra.htx", "Missing.htx"}) {
        CTzFLE e;
        e.m_strName = name;
        e.m_nDID = 7;
        e.m_cFlag = '3';
        ASSERT_TRUE(files->AddFile(e));
        m_ids[name] = e.m_nFID;
    }
    CTzPList list;
    ASSERT_TRUE(list.BuildList(false));

    // Three topics point to Tomatoes: their entries ascend by file id, though
    // the build reads Extra.htx (the highest id) first. Compost.top and
    // WorkArea.htx name no node: the pointing node's own name is the key.
    const std::vector<Entry> want = {
        {"Apples", Id("Orchard.top"), 1},   {"Compost", Id("Garden.top"), 1},   {"Garden", Id("Orchard.top"), 1},
        {"Heaps", Id("Compost.top"), 1},    {"Orchard", Id("Garden.top"), 1},   {"Roses", Id("Garden.top"), 1},
        {"Spurs", Id("Apples.htx"), 1},     {"Tomatoes", Id("Garden.top"), 1},  {"Tomatoes", Id("Heaps.htx"), 1},
        {"Tomatoes", Id("Extra.htx"), 1},   {"Turning", Id("Tomatoes.htx"), 1}, {"Work Area", Id("Garden.top"), 1}};
    EXPECT_EQ(Entries(list), want);
    EXPECT_TRUE(list.IsModified());
    EXPECT_TRUE(app->m_state->TestFlags(TZB_TABLES_CHANGED));
    EXPECT_FALSE(list.GetBuiltText().empty());
    EXPECT_TRUE(app->Logged("KPS120 TzP build complete with 12 valid entries."));
    EXPECT_TRUE(boxes.Boxes().empty());

    // A rebuild starts afresh.
    ASSERT_TRUE(list.BuildList(false));
    EXPECT_EQ(Entries(list), want);
}

// The keys that CTzKBFile's own node walk finds in a topic text: the rules
// the build follows.
std::vector<std::string> KeysByNodeWalk(const std::string& text) {
    CTzKBFile file;
    file.SetText(text);
    std::vector<std::string> keys;
    size_t offset = 0;
    while (const std::string* line = file.GetNextLine(offset)) {
        if (strncasecmp(line->c_str(), ";start(", 7) == 0) {
            if (!file.m_inNode) file.BeginNode();
        } else if (!file.m_inNode || line->empty() || line->front() != ';') {
            continue;
        } else if (strncasecmp(line->c_str(), ";file()", 7) == 0) {
            file.ReadPointer();
        } else if (strncasecmp(line->c_str(), ";end(", 5) == 0) {
            if (file.IsNodeEnd() && file.m_hasPointer)
                keys.push_back(file.m_pointerNode.empty() ? file.m_nodeName : file.m_pointerNode);
        }
    }
    return keys;
}

// Line ends, blanks, case, names cut at the first ")", ends of other nodes,
// short pointer lines and starts without ")": the build keys each text as
// the node walk does.
TEST_F(PointerList, BuildKeysTopicTextsAsTheNodeWalk) {
    LoadSample();
    CTzFLE extra;
    extra.m_strName = "Extra.htx";
    extra.m_nDID = 7;
    extra.m_cFlag = '3';
    ASSERT_TRUE(files->AddFile(extra));
    const std::string texts[] = {
        "  ;START(Up)  \r\n\t;File() a.htx Node Two \r\n;end(UP)\r\n",
        ";start(LfOnly)\n;file() a.htx X\n;end(LfOnly)\n",
        ";start(Lone)\r;file() a.htx\r\r;end(lone)",
        ";start(A)b)\r\n;file() x.htx\r\n;end(Other)\r\n;end(A)b)\r\n",
        ";start(NoClose\r\n;file() x.htx N\r\n;end(NoClose)\r\n;start(Next)\r\n;file()\r\n;file() \r\n"
        ";file() y.htx Later\r\n;end(Next)\r\n",
        ";start(Inner)\r\n;start(Again)\r\ntext\r\n;file() z.htx\r\n;end(Again)\r\n;end(Inner)\r\n",
        ";start(Bare)\r\n;file() q.htx \r\n;end(Bare)\r\n",
    };
    for (const std::string& text : texts) {
        Write("Compost/HTX/Heaps/Extra.htx", text);
        CTzPList list;
        ASSERT_TRUE(list.BuildList(false));
        std::vector<std::string> keys;
        for (const Entry& entry : Entries(list))
            if (std::get<1>(entry) == extra.m_nFID) keys.push_back(std::get<0>(entry));
        std::vector<std::string> want = KeysByNodeWalk(text);
        std::sort(want.begin(), want.end(), [](const std::string& a, const std::string& b) {
            return TzKeyCompare(a, b) < 0;
        });
        EXPECT_EQ(keys, want) << text;
    }
}

// The text scan of the build against the node walk on texts put together
// from pieces that move the walk: statements at the start of a line, after
// white space or within it, every line end, white space at both ends, NULs
// and bytes outside ASCII.
TEST(PointerListScan, KeysEveryTextAsTheNodeWalk) {
    const std::vector<std::string> pieces = {
        ";start(A)", ";START(a)", ";start(B b)", ";start(NoClose", ";end(A)", ";end(a)", ";END(B b)", ";end(",
        ";file() x.htx", ";file() y.htx Node Y ", ";FILE() z.htx", ";file()", ";file() ", ";filex() w.htx",
        "text", "a;start(A)", "x ;end(A)", "; start(A)", ";", ";;", " ", "\t", "\v", "\f", "\xE9;start(\xC9)", "\xC9",
        std::string("\0;end(A)", 8), std::string(";start(N\0)", 11), std::string(";end(N\0)", 9),
        "\r\n", "\r", "\n", "\r\n", "\n", "\r\r\n", "\x1A"};
    std::mt19937 random(7);
    std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (int n = std::uniform_int_distribution<int>(0, 24)(random); n > 0; --n) text += pieces[pick(random)];
        std::vector<std::string> keys;
        CTzPList::ScanText(text, keys);
        ASSERT_EQ(keys, KeysByNodeWalk(text)) << testing::PrintToString(text);
    }
}

TEST_F(PointerList, InteractiveBuildAsksShowsProgressAndTellsTheResult) {
    LoadSample();
    CTzPList list;
    ASSERT_TRUE(list.AddItemLocked("Kept", 1, 1));
    boxes.Answer(IDCANCEL);
    EXPECT_FALSE(list.BuildList(true));
    EXPECT_EQ(Entries(list), (std::vector<Entry>{{"Kept", 1, 1}}));

    boxes.Answer(IDOK);
    ASSERT_TRUE(list.BuildList(true));
    const auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 3u);
    for (int i : {0, 1}) {
        EXPECT_EQ(shown[i].text, "KPS120 Starting to read all files: ENTER to Continue");
        EXPECT_EQ(shown[i].caption, "Build Pointer List");
        EXPECT_EQ(shown[i].style & MB_TYPEMASK, MB_OKCANCEL);
    }
    EXPECT_EQ(shown[2].text, "KPS120 TzP build complete with 11 valid entries.");
    EXPECT_EQ(shown[2].style & MB_ICONMASK, MB_ICONINFORMATION);
    // The progress line names the build, then each topic in table order.
    const std::vector<std::string> progress = {"",          "Build Pointer List", "Apples.htx",  "Compost.top",
                                               "Garden.top", "Heaps.htx",         "Orchard.top", "Roses.htx",
                                               "Tomatoes.htx", "WorkArea.htx",    ""};
    EXPECT_EQ(g_progressLines, progress);
}

TEST_F(PointerList, BuildNeedsTablesWithFilesAndAsksNothingWithout) {
    {
        CTzPList list;
        EXPECT_FALSE(list.BuildList(true));  // path table loaded, file table empty
    }
    app->m_fileTable = nullptr;
    LoadSample();
    CTzPList list;
    EXPECT_FALSE(list.BuildList(true));
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(list.GetCount(), 0u);
}

TEST_F(PointerList, StoredFormIsTheKeyedListThenTheBuiltTextAndLoadsBack) {
    LoadSample();
    {
        CTzPList list;
        ASSERT_TRUE(list.BuildList(false));
        ASSERT_TRUE(list.SaveModified());
        EXPECT_FALSE(list.IsModified());
        EXPECT_TRUE(app->Logged("KPS103 TzP: 11 Pointers stored."));

        // Byte for byte: duplicates allowed, count, each value, flag and key,
        // then the built text.
        TzMemoryStream expected;
        {
            CArchive ar(expected, CArchive::store);
            ar.WriteU32(1);
            ar.WriteU32(uint32_t(list.GetCount()));
            for (const auto& [key, id, flag] : Entries(list)) {
                ar.WriteU32(id);
                ar.WriteU8(uint8_t(flag));
                ar.WriteString(key);
            }
            ar.WriteString(list.GetBuiltText());
            ar.Flush();
        }
        EXPECT_EQ(Read("TzB.PL1"), expected.Data());
        ASSERT_TRUE(list.AddItemLocked("Late", Id("Roses.htx"), 1));
        // Destroyed modified: saved.
    }
    CTzPList again;
    EXPECT_EQ(again.GetCount(), 12u);
    EXPECT_TRUE(again.Lookup("Late"));
    EXPECT_FALSE(again.IsModified());
    EXPECT_TRUE(app->Logged("KPS103 TzP: 12 Pointers loaded."));
    std::string status;
    ASSERT_TRUE(again.GetListStatus(status));
    EXPECT_EQ(status, "KPS121 Pointer List has 12 entries.\nKPS121 Pointer List was built " + again.GetBuiltText() +
                          ".\nKPS121 Pointer List is NOT modified.\n");
}

TEST_F(PointerList, PortableDeviceRunLeavesTheFileAlone) {
    app->m_u3 = true;
    {
        CTzPList list;
        ASSERT_TRUE(list.AddItemLocked("Intro", 1, 1));
    }
    EXPECT_FALSE(fs::exists(m_root / "KB1" / "TzB.PL1"));
    EXPECT_TRUE(app->Logged("KPS999 TzP Released: Lock Count = 1."));
}

TEST_F(PointerList, DamagedFileGivesAnEmptyListAndALogLine) {
    // A count that promises more entries than the file holds, and a file that
    // stops inside the built text.
    for (const std::string& bytes : {std::string("\x01\0\0\0\x05\0\0\0\x07\0\0\0\x01\x05Intro", 19),
                                     std::string("\x01\0\0\0\0\0\0\0\x09 12/", 13)}) {
        Write("TzB.PL1", bytes);
        app->ClearLines();
        CTzPList list;
        EXPECT_EQ(list.GetCount(), 0u);
        EXPECT_FALSE(list.IsModified());
        EXPECT_TRUE(list.GetBuiltText().empty());
        EXPECT_TRUE(app->LoggedPrefix("KPE103 TzP: C:\\KB1\\TzB.PL1 is damaged"));
        std::string status;
        list.GetListStatus(status);
        EXPECT_EQ(status, "KPS121 Pointer List is empty.\nKPS121 Pointer List is NOT modified.\n");
    }
    EXPECT_FALSE(app->m_state->TestFlags(TZB_TABLES_CHANGED));
}

TEST_F(PointerList, FailedSaveKeepsTheListModified) {
    app->m_baseDir = "C:\\NoSuchFolder\\";
    CTzPList list;
    ASSERT_TRUE(list.AddItemLocked("Intro", 1, 1));
    EXPECT_FALSE(list.SaveModified());
    EXPECT_TRUE(list.IsModified());
    app->m_baseDir = "C:\\KB1\\";
}

TEST_F(PointerList, LockTimeOutAsksAndWaitsOn) {
    CTzPList list;
    ASSERT_EQ(list.TzLock(), 0);
    boxes.Answer(IDNO);  // do not ignore: wait again
    std::thread other([&list] {
        EXPECT_EQ(list.TzLock(), 0);
        list.TzUnLock();
    });
    // Released once the question has been asked.
    for (int i = 0; i < 3000 && boxes.Boxes().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    list.TzUnLock();
    other.join();
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_EQ(boxes.Boxes()[0].text, "KPS162 CTzP::TzLock Ignore Timeout.");
    EXPECT_EQ(boxes.Boxes()[0].style & MB_TYPEMASK, MB_YESNO);
    EXPECT_EQ(list.GetLockCount(), 2u);
}

TEST_F(PointerList, ReportLineNamesFileSubjectGroupAndKey) {
    ASSERT_EQ(paths->LoadPathTable(), 1);
    auto entry = std::make_unique<CTzFLE>();
    entry->m_strName = "Home.top";
    entry->m_nFID = 12;
    entry->m_nDID = 2;  // Garden\HTX\Roses
    entry->m_cFlag = '3';
    ASSERT_TRUE(files->InsertEntry(entry));
    CTzPList list;
    list.AddItemLocked("Intro", 12, 1);
    list.AddItemLocked("Nowhere", 99, 1);  // no such file: passed over
    CTzNetMsg msg;
    Request(msg, TZP_FILTER_ALL);
    ASSERT_TRUE(list.GetPointerList(&msg, nullptr));
    EXPECT_EQ(msg.m_List1, (std::vector<std::string>{"   12   5 8   12 Home.top     Roses    Garden   Intro"}));
}

TEST_F(PointerList, ReportFiltersBySearchTextKindAndShareLevel) {
    LoadSample();
    CTzPList list;
    ASSERT_TRUE(list.BuildList(false));
    using KeyList = std::vector<std::string>;
    EXPECT_EQ(Keys(list, TZP_FILTER_ALL).size(), 11u);
    EXPECT_EQ(Keys(list, TZP_FILTER_ALL, "TOMA"), (KeyList{"Tomatoes", "Tomatoes"}));
    EXPECT_EQ(Keys(list, TZP_FILTER_GROUP, {}, 0, {"orchard"}), (KeyList{"Apples", "Garden", "Spurs"}));
    EXPECT_EQ(Keys(list, TZP_FILTER_SUBJECT, {}, 0, {"", "Heaps"}), (KeyList{"Tomatoes"}));
    EXPECT_EQ(Keys(list, TZP_FILTER_TOPIC, "t", 0, {"", "", "TOMATOES.HTX"}), (KeyList{"Turning"}));
    EXPECT_TRUE(Keys(list, TZP_FILTER_TOPIC).empty());  // no topic named: none
    EXPECT_TRUE(Keys(list, 7).empty());
    // Share levels of the pointing topics' subjects: Heaps 1, Vegetables 2,
    // the groups' own subjects 0. Below the minimum but not 0 is left out.
    EXPECT_EQ(Keys(list, TZP_FILTER_ALL, "t"), (KeyList{"Compost", "Tomatoes", "Tomatoes", "Turning"}));
    EXPECT_EQ(Keys(list, TZP_FILTER_ALL, "t", 2), (KeyList{"Compost", "Tomatoes", "Turning"}));
    EXPECT_EQ(Keys(list, TZP_FILTER_ALL, "t", 3), (KeyList{"Compost", "Tomatoes"}));
    EXPECT_EQ(Keys(list, TZP_FILTER_ALL, "work"), (KeyList{"Work Area"}));
}

TEST_F(PointerList, ReportNeedsTheExtendedFormAndCountsDistinctTopics) {
    LoadSample();
    CTzPList list;
    ASSERT_TRUE(list.BuildList(false));
    CTzNetMsg plain;
    plain.m_nType = TZP_FILTER_ALL << 24;
    plain.m_List1 = {"old"};
    EXPECT_FALSE(list.GetPointerList(&plain, nullptr));
    EXPECT_TRUE(plain.m_List1.empty());
    EXPECT_FALSE(list.GetPointerList(nullptr, nullptr));

    // Counted are the entries met, before the filter decides on the line.
    CTzStatPak counts;
    for (const char* key : {"Topics", "Subjects", "Groups"}) counts.AddKey(key);
    CTzNetMsg msg;
    Request(msg, TZP_FILTER_GROUP, "e", 0, {"Compost"});
    ASSERT_TRUE(list.GetPointerList(&msg, &counts));
    EXPECT_EQ(msg.m_List1.size(), 2u);  // Heaps from Compost.top, Tomatoes from Heaps.htx
    // "e" meets Apples, Garden, Heaps, Roses, Tomatoes x2, Work Area:
    // Orchard.top, Compost.top, Garden.top, Heaps.htx.
    EXPECT_EQ(counts.GetCount("Topics"), 4u);
    EXPECT_EQ(counts.GetCount("Subjects"), 4u);
    EXPECT_EQ(counts.GetCount("Groups"), 3u);
}

TEST_F(PointerList, ReportStopsAtFiveHundredLines) {
    LoadSample();
    CTzPList list;
    for (int i = 0; i < 600; ++i) list.AddItemLocked("Node" + std::to_string(1000 + i), Id("Garden.top"), 1);
    CTzNetMsg msg;
    Request(msg, TZP_FILTER_ALL);
    ASSERT_TRUE(list.GetPointerList(&msg, nullptr));
    ASSERT_EQ(msg.m_List1.size(), TZP_REPORT_MAX_LINES);
    EXPECT_NE(msg.m_List1.back().find("Node1499"), std::string::npos);
}

}  // namespace
