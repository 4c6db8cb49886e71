#include "ScriptedAnswerer.h"
#include "TzTablesFixture.h"
#include "tz/kb/TzEList.h"
#include "tz/kb/TzNetMsg.h"

namespace {

class LinkTableTest : public TablesTest {
protected:
    // A selection message in the extended form: view, least level, key and
    // the group, subject and topic file places.
    static void Select(CTzNetMsg& msg, unsigned view, const std::string& key,
                       std::vector<std::string> places = {}) {
        msg.m_nType = NETMSG_EXTENDED | ((view & 0xF) << 24);
        msg.m_strText = key;
        msg.m_List2 = std::move(places);
    }
};

TEST_F(LinkTableTest, AddLinkRefusesReservedNamesAndDuplicates) {
    for (const char* name : {"nodeindex", "  TOC ", "ALIAS LIST", "", "  "}) EXPECT_FALSE(AddLink(name, 1)) << name;
    EXPECT_EQ(links->GetCount(), 0);

    ASSERT_TRUE(AddLink(" Intro ", 5));
    EXPECT_FALSE(AddLink("INTRO", 5));
    EXPECT_EQ(links->GetHighestId(), 1u);
    ASSERT_TRUE(AddLink("intro", 3));
    ASSERT_TRUE(AddLink("Alpha", 9, '2'));
    EXPECT_EQ(LinkRows(), (std::vector<std::string>{"3 2 9 Alpha", "2 0 3 intro", "1 0 5 Intro"}));
    EXPECT_TRUE(links->IsModified());

    EXPECT_TRUE(links->RemoveLink("INTRO", 5));
    EXPECT_FALSE(links->RemoveLink("Intro", 5));
    links->RemoveAll();
    ASSERT_TRUE(AddLink("Again", 1));
    EXPECT_EQ(LinkRows(), std::vector<std::string>{"1 0 1 Again"});
    CTzL::Position pos;
    EXPECT_EQ(links->GetNext(pos), nullptr);
}

TEST_F(LinkTableTest, ListingLines) {
    Write("TzB.FL1", "   3 3  1 Start.htx\r\n");
    ASSERT_TRUE(files->ReadFileTable());
    Write("TzB.LL1", "   12 2   3 Intro\r\n   13 0   8 Introduction\r\n   14 0   3 Other\r\n");
    ASSERT_TRUE(links->ReadLinkTable());

    CTzNetMsg msg;
    msg.m_strText = "INTRO";
    msg.m_List1 = {"old"};
    links->GetListing(&msg);  // not in the extended form
    EXPECT_TRUE(msg.m_List1.empty());

    Select(msg, 1, "INTRO");
    links->GetListing(&msg);
    EXPECT_EQ(msg.m_List1, (std::vector<std::string>{"   12   5 2    3 Start.htx    Intro",
                                                     "   13  12 0    8 **error*     Introduction"}));
    Select(msg, 5, "");
    links->GetListing(&msg);
    EXPECT_TRUE(msg.m_List1.empty());
}

TEST_F(LinkTableTest, NodeListSelectsBySubjectAndCounts) {
    LoadPaths({"C:\\KB1\\Home\\HTX\\Notes\\", "C:\\KB1\\Work\\HTX\\Plans\\"});
    ASSERT_EQ(AddFile("Start.htx", 1), 1);
    ASSERT_EQ(AddFile("Plan.htx", 2), 2);
    ASSERT_TRUE(AddLink("Intro", 1, '1'));
    ASSERT_TRUE(AddLink("Idea", 2, '1'));
    ASSERT_TRUE(AddLink("Lost", 7));

    CTzNetMsg msg;
    Select(msg, 3, "", {"", "plans", ""});
    CTzStatPak counters;
    counters.AddKey("Topics");
    counters.AddKey("Subjects");
    counters.AddKey("Groups");
    links->GetNodeList(&msg, &counters);
    EXPECT_EQ(msg.m_List1, std::vector<std::string>{"    2   4 1    2 Plan.htx     Plans    Work     Idea"});
    EXPECT_EQ(counters.GetCount("Topics"), 3u);  // Plan.htx, Start.htx and the missing file
    EXPECT_EQ(counters.GetCount("Subjects"), 2u);
    EXPECT_EQ(counters.GetCount("Groups"), 2u);

    Select(msg, 2, "", {"home"});
    links->GetNodeList(&msg, nullptr);
    ASSERT_EQ(msg.m_List1.size(), 1u);
    EXPECT_NE(msg.m_List1[0].find(" Intro"), std::string::npos);

    // The filtered list takes every link with a topic file, whatever the key.
    Select(msg, 1, "nothing like it");
    links->GetFilteredList(&msg);
    EXPECT_EQ(msg.m_List1, (std::vector<std::string>{"Idea", "Intro"}));
}

TEST_F(LinkTableTest, NameListOfALinkName) {
    ASSERT_EQ(AddFile("Start.htx"), 1);
    for (const char* name : {"Intro", "Intro;;a", "Introduction"}) ASSERT_TRUE(AddLink(name, 1));
    CTzNetMsg msg;
    msg.m_strText = "Intro;;x";
    links->BuildNameList(&msg);
    EXPECT_EQ(msg.m_List1, (std::vector<std::string>{"Start.htx\tIntro", "Start.htx\tIntro;;a"}));

    ASSERT_TRUE(links->RemoveLink("Intro", 1));
    links->BuildNameList(&msg);
    EXPECT_TRUE(msg.m_List1.empty());
}

TEST_F(LinkTableTest, TextFormKeepsLongIdsAndLongLinesWhole) {
    const std::string longName(120, 'n');
    Write("TzB.LL1",
          "70000 1   2 Big node\r\n"
          "  1\r\n"
          "    5 0   1 " + longName + "\r\n"
          "4294967295 x  65 Last\r\n"
          "   abc 1 2 Bad\r\n"
          "    6 01 2 NoBlank\r\n"
          "    7 0   3 \r\n");
    ASSERT_TRUE(links->ReadLinkTable());
    EXPECT_EQ(LinkRows(),
              (std::vector<std::string>{"70000 1 2 Big node", "5 0 1 " + longName, "4294967295 x 65 Last"}));
    EXPECT_TRUE(app->Logged("KCW101 Line 5 of C:\\KB1\\TzB.LL1 is not a link entry, skipped."));
    EXPECT_TRUE(app->Logged("KCW101 Line 6 of C:\\KB1\\TzB.LL1 is not a link entry, skipped."));
    EXPECT_FALSE(app->LoggedPrefix("KCW101 Line 2 "));
    EXPECT_FALSE(app->LoggedPrefix("KCW101 Line 7 "));
    EXPECT_TRUE(app->Logged("KCP101 TzL: 3 Links loaded."));
    EXPECT_EQ(links->GetHighestId(), 4294967295u);
    EXPECT_FALSE(AddLink("More", 1));  // no link id left

    ASSERT_TRUE(links->ExportLinkTable());
    EXPECT_EQ(Read("TzB.LL1"), "70000 1   2 Big node\r\n    5 0   1 " + longName + "\r\n4294967295 x  65 Last\r\n");
}

TEST_F(LinkTableTest, TextFormReadBackExportsTheSameBytes) {
    // A name that starts with a NUL byte: the export once stopped at the NUL,
    // so the line read back had no name and the link was lost.
    Write("TzB.LL1", std::string("    5 0   1 \0Node\r\n    6 0   1 Other\r\n", 38));
    ASSERT_TRUE(links->ReadLinkTable());
    links->ExportLinkTable();
    const std::string exported = Read("TzB.LL1");
    ASSERT_TRUE(links->ReadLinkTable());
    links->ExportLinkTable();
    EXPECT_EQ(Read("TzB.LL1"), exported);
}

TEST_F(LinkTableTest, ArchiveFormBytesAndReload) {
    Write("TzB.LL1", "70000 1   2 Big\r\n");
    ASSERT_TRUE(links->ReadLinkTable());
    ASSERT_TRUE(links->StoreLinkList());
    const std::string expected = std::string("\x01\x00\x00\x00", 4) + std::string("\x70\x11\x01\x00", 4) +
                                 std::string("\x02\x00", 2) + "1" + "\x03" "Big";
    EXPECT_EQ(Read("TzL.LL1"), expected);

    links->RemoveAll();
    ASSERT_TRUE(links->LoadLinkList());
    EXPECT_EQ(links->GetHighestId(), 70000u);
    ASSERT_TRUE(AddLink("Next", 2));
    EXPECT_EQ(links->FindById(70001)->m_strName, "Next");
}

TEST_F(LinkTableTest, TruncatedArchiveLoadsNothingAndMarksTablesNotValid) {
    Write("TzL.LL1", std::string("\x02\x00\x00\x00\x01\x00\x00\x00\x01\x00" "0" "\x09" "Na", 14));
    EXPECT_FALSE(links->LoadLinkList());
    EXPECT_EQ(links->GetCount(), 0);
    EXPECT_EQ(links->GetHighestId(), 0u);
    EXPECT_TRUE(app->LoggedPrefix("KCE120 TzL: C:\\KB1\\TzL.LL1 is damaged, no entries loaded"));
    EXPECT_EQ(app->m_validCalls, std::vector<int>{0});
}

// Whole entries read before the damage are taken out again: the table keeps
// what it had, and its highest link id.
TEST_F(LinkTableTest, ArchiveDamagedAfterWholeEntriesAddsNothing) {
    ASSERT_TRUE(AddLink("Held", 1));
    const std::string entry = std::string("\x09\x00\x00\x00\x01\x00", 6) + "0" + "\x04" "Nine";
    Write("TzL.LL1", std::string("\x03\x00\x00\x00", 4) + entry + entry + std::string("\x07\x00", 2));
    EXPECT_FALSE(links->LoadLinkList());
    EXPECT_EQ(LinkRows(), (std::vector<std::string>{"1 0 1 Held"}));
    EXPECT_EQ(links->GetHighestId(), 1u);
    EXPECT_EQ(links->FindById(9), nullptr);
}

// A load appends to the entries held; the highest link id and name searches
// take in both.
TEST_F(LinkTableTest, ArchiveLoadAppendsToEntriesHeld) {
    ASSERT_TRUE(AddLink("Held", 1));
    auto entry = [](char id, const std::string& name) {
        return std::string(1, id) + std::string("\x00\x00\x00\x02\x00", 5) + "0" + char(name.size()) + name;
    };
    Write("TzL.LL1", std::string("\x02\x00\x00\x00", 4) + entry(9, "Nine") + entry(4, "Zed"));
    ASSERT_TRUE(links->LoadLinkList());
    EXPECT_EQ(LinkRows(), (std::vector<std::string>{"1 0 1 Held", "9 0 2 Nine", "4 0 2 Zed"}));
    EXPECT_EQ(links->GetHighestId(), 9u);
    CTzL::Position pos;
    ASSERT_NE(links->FindByName("zed", pos), nullptr);
    EXPECT_EQ(links->FindById(4)->m_strName, "Zed");
}

TEST_F(LinkTableTest, SortsReorderAndNameSearchesFollow) {
    ASSERT_TRUE(AddLink("B", 1, 'z'));
    ASSERT_TRUE(AddLink("A", 2, 'y'));
    ASSERT_TRUE(AddLink("C", 3, 'x'));
    links->SortByFlag();
    EXPECT_EQ(LinkRows(), (std::vector<std::string>{"3 x 3 C", "2 y 2 A", "1 z 1 B"}));
    CTzL::Position pos;
    EXPECT_EQ(links->FindByName("A", pos), nullptr);  // stops at C
    links->SortByLinkId();
    EXPECT_EQ(LinkRows(), (std::vector<std::string>{"1 z 1 B", "2 y 2 A", "3 x 3 C"}));
    links->SortByName();
    ASSERT_NE(links->FindByName("a", pos), nullptr);
    EXPECT_EQ(links->GetNext(pos)->m_strName, "B");
}

// A stored entry: link id, file id, flag and a name in the plain counted form.
std::string StoredEntry(uint32_t id, uint16_t fileId, char flag, const std::string& name) {
    std::string bytes(reinterpret_cast<const char*>(&id), 4);
    bytes.append(reinterpret_cast<const char*>(&fileId), 2);
    bytes += flag;
    if (name.size() < 255) {
        bytes += char(name.size());
    } else {
        const uint16_t n = uint16_t(name.size());
        bytes += '\xFF';
        bytes.append(reinterpret_cast<const char*>(&n), 2);
    }
    return bytes + name;
}

// A loaded table stores the bytes it was loaded from, whatever their order;
// searches on a list out of name order walk it; the ids, the highest id and
// entries added later join in.
TEST_F(LinkTableTest, LoadedEntriesStoreByteForByte) {
    const std::string longName(300, 'x');
    const std::string stored = std::string("\x04\x00\x00\x00", 4) + StoredEntry(2, 3, '4', "alpha") +
                               StoredEntry(7, 3, '2', "Zeta") + StoredEntry(90000, 1, '0', longName) +
                               StoredEntry(5, 2, '0', "");
    Write("TzL.LL1", stored);
    ASSERT_TRUE(links->LoadLinkList());
    EXPECT_EQ(links->GetCount(), 4);
    EXPECT_EQ(links->GetHighestId(), 90000u);
    EXPECT_TRUE(app->LoggedPrefix("KCS120 TzL: with 4 entries is loaded."));
    CTzL::Position pos;
    const CTzLLE* alpha = links->FindByName("ALPHA", pos);
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->m_nLID, 2u);
    EXPECT_EQ(links->GetNext(pos)->m_nLID, 7u);
    EXPECT_EQ(links->FindByName(longName, pos), nullptr);  // the walk stops at Zeta
    EXPECT_EQ(links->FindById(90000)->m_strName, longName);

    links->SetModified(true);
    ASSERT_TRUE(links->StoreLinkList());
    EXPECT_EQ(Read("TzL.LL1"), stored);

    ASSERT_TRUE(AddLink("Beta", 1));  // before the first greater name
    EXPECT_EQ(links->FindById(90001)->m_strName, "Beta");
    ASSERT_TRUE(links->StoreLinkList());
    const std::string first = StoredEntry(2, 3, '4', "alpha");
    EXPECT_EQ(Read("TzL.LL1"), std::string("\x05\x00\x00\x00", 4) + first + StoredEntry(90001, 1, '0', "Beta") +
                                   stored.substr(4 + first.size()));
}

// A name in the wide-character form, or with its count in a longer form
// than needed, is read through the archive, and stored back in the usual
// form.
TEST_F(LinkTableTest, UnusualNameFormsAreReadAndStoredPlain) {
    const std::string wide = std::string("\x03\x00\x00\x00\x01\x00", 6) + "0" +
                             std::string("\xFF\xFE\xFF\x02" "H\0i\0", 8);
    const std::string longCount = std::string("\x04\x00\x00\x00\x01\x00", 6) + "0" +
                                  std::string("\xFF\x03\x00", 3) + "abc";
    Write("TzL.LL1", std::string("\x02\x00\x00\x00", 4) + wide + longCount);
    ASSERT_TRUE(links->LoadLinkList());
    EXPECT_EQ(LinkRows(), (std::vector<std::string>{"3 0 1 Hi", "4 0 1 abc"}));
    ASSERT_TRUE(links->StoreLinkList());
    EXPECT_EQ(Read("TzL.LL1"),
              std::string("\x02\x00\x00\x00", 4) + StoredEntry(3, 1, '0', "Hi") + StoredEntry(4, 1, '0', "abc"));
}

// The entries handed out stay valid while others come and go and follow the
// table's changes; a walk goes on at its entry, and ends when that entry is
// taken out.
TEST_F(LinkTableTest, HandedOutEntriesFollowTheTable) {
    ASSERT_TRUE(AddLink("Alpha", 1));
    ASSERT_TRUE(AddLink("Delta", 1));
    CTzL::Position pos;
    const CTzLLE* delta = links->GetLinkAt(1, pos);
    ASSERT_NE(delta, nullptr);
    ASSERT_TRUE(AddLink("Beta", 1));
    ASSERT_TRUE(AddLink("Gamma", 1));
    CTzL::Position walk;
    ASSERT_TRUE(links->GetPositionAt(1, walk));  // Beta
    ASSERT_TRUE(AddLink("Aardvark", 1));         // in front of the walk
    EXPECT_EQ(links->GetNext(walk)->m_strName, "Beta");
    EXPECT_EQ(links->GetNext(walk)->m_strName, "Delta");

    CTzLLE changed;
    changed.m_strName = "delta";
    changed.m_nFID = 9;
    changed.m_cFlag = 'q';
    ASSERT_TRUE(links->UpdateLink(changed));
    EXPECT_EQ(delta->m_nFID, 9);
    EXPECT_EQ(delta->m_cFlag, 'q');
    CTzL::Position again;
    EXPECT_EQ(links->FindByName("Delta", again), delta);

    EXPECT_TRUE(links->RemoveLink("Gamma", 1));
    EXPECT_EQ(links->GetNext(walk), nullptr);
    EXPECT_EQ(LinkRows(), (std::vector<std::string>{"5 0 1 Aardvark", "1 0 1 Alpha", "3 0 1 Beta", "2 q 9 Delta"}));
}

}  // namespace
