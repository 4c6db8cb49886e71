#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <random>
#include <thread>

#include "ScriptedAnswerer.h"
#include "TzTablesFixture.h"
#include "tz/kb/TzEList.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzTableSupport.h"
#include "tz/platform/Text.h"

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

// An entry as LinkRows shows it; "none" for none.
std::string Described(const CTzLLE* e) {
    return e ? std::to_string(e->m_nLID) + " " + e->m_cFlag + " " + std::to_string(e->m_nFID) + " " + e->m_strName
             : "none";
}

// The link table's rules over a plain vector, each operation the walk from
// the start of the list that the table's contract tells: what the table
// must answer after any sequence of operations.
class LinkModel {
public:
    std::vector<CTzLLE> rows;
    uint32_t highest = 0;

    bool Add(const std::string& given, uint16_t fileId, char flag) {
        const std::string name = tz::Trimmed(given, " ");
        if (name.empty()) return false;
        size_t at = 0;
        for (; at < rows.size(); ++at) {
            const int order = TzKeyCompare(rows[at].m_strName, name);
            if (order > 0) break;
            if (order < 0) continue;
            if (rows[at].m_nFID == fileId) return false;
            if (rows[at].m_nFID > fileId) break;
        }
        CTzLLE e;
        e.m_nLID = ++highest;
        e.m_nFID = fileId;
        e.m_cFlag = flag;
        e.m_strName = name;
        rows.insert(rows.begin() + std::ptrdiff_t(at), e);
        return true;
    }
    // The entries with the name from the first name that is not less.
    template <class Visit>
    bool Named(const std::string& name, Visit visit) {
        size_t at = 0;
        while (at < rows.size() && TzKeyCompare(rows[at].m_strName, name) < 0) ++at;
        for (; at < rows.size() && TzKeyCompare(rows[at].m_strName, name) == 0; ++at)
            if (visit(at)) return true;
        return false;
    }
    const CTzLLE* Find(const std::string& name) {
        const CTzLLE* found = nullptr;
        Named(name, [&](size_t at) { return (found = &rows[at]) != nullptr; });
        return found;
    }
    bool Remove(const std::string& name, uint16_t fileId) {
        return Named(name, [&](size_t at) {
            if (rows[at].m_nFID != fileId) return false;
            rows.erase(rows.begin() + std::ptrdiff_t(at));
            return true;
        });
    }
    bool Update(const std::string& name, uint16_t fileId, char flag) {
        return Named(name, [&](size_t at) {
            rows[at].m_nFID = fileId;
            rows[at].m_cFlag = flag;
            return true;
        });
    }
    template <class Key>
    void Sort(Key key) {
        std::stable_sort(rows.begin(), rows.end(), [&](const CTzLLE& a, const CTzLLE& b) { return key(a) < key(b); });
    }
    std::string Stored() const {
        const uint32_t count = uint32_t(rows.size());
        std::string bytes(reinterpret_cast<const char*>(&count), 4);
        for (const CTzLLE& e : rows) bytes += StoredEntry(e.m_nLID, e.m_nFID, e.m_cFlag, e.m_strName);
        return bytes;
    }
    std::vector<std::string> Rows() const {
        std::vector<std::string> out;
        for (const CTzLLE& e : rows) out.push_back(Described(&e));
        return out;
    }
};

// Runs of adds, each run followed by one other operation, the first to see
// the run: finds by name and id, places, counts, the stored and text forms,
// a reload, removes, updates (which may put equal names out of file-id
// order), sorts and emptying. After each the table answers as the walk
// does, entry for entry, with the same ids and the same stored bytes.
TEST_F(LinkTableTest, AddsOneAtATimeAreSeenByEveryOtherOperationAsTheWalkPlacesThem) {
    std::mt19937 random(20261216);
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    // Names that meet often (a few, in every file id) and names that seldom
    // do; equal without regard to case, and with blanks.
    const auto someName = [&] {
        std::string name = pick(2) ? "h" + std::to_string(pick(12)) : "n" + std::to_string(pick(1500));
        if (pick(4) == 0) name[0] = char(std::toupper(name[0]));
        if (pick(12) == 0) name = " " + name + " ";
        return name;
    };
    LinkModel model;
    for (int round = 0; round < 500; ++round) {
        for (int adds = pick(14); adds > 0; --adds) {
            const std::string name = someName();
            const uint16_t fileId = uint16_t(1 + pick(6));
            const char flag = char('0' + pick(9));
            ASSERT_EQ(AddLink(name, fileId, flag), model.Add(name, fileId, flag)) << round << " " << name;
        }
        ASSERT_EQ(links->GetCount(), int(model.rows.size()));
        const std::string name = someName();
        CTzL::Position pos;
        switch (pick(12)) {
            case 0: {
                const CTzLLE* found = links->FindByName(name, pos);
                ASSERT_EQ(Described(found), Described(model.Find(name))) << round;
                if (found && pos) EXPECT_EQ(links->GetNext(pos)->m_nLID, (model.Find(name) + 1)->m_nLID);
                break;
            }
            case 1: {
                // Often one of the last adds.
                const uint32_t id = pick(2) && model.highest > 3 ? model.highest - uint32_t(pick(4))
                                                                 : uint32_t(1 + pick(int(model.highest) + 1));
                const auto it = std::find_if(model.rows.begin(), model.rows.end(),
                                             [&](const CTzLLE& e) { return e.m_nLID == id; });
                ASSERT_EQ(Described(links->FindById(id)), Described(it == model.rows.end() ? nullptr : &*it)) << round;
                break;
            }
            case 2: {
                const size_t index = size_t(pick(int(model.rows.size()) + 1));
                ASSERT_EQ(Described(links->GetLinkAt(int(index), pos)),
                          Described(index < model.rows.size() ? &model.rows[index] : nullptr))
                    << round;
                break;
            }
            case 3:
                ASSERT_TRUE(links->StoreLinkList());
                ASSERT_EQ(Read("TzL.LL1"), model.Stored()) << round;
                break;
            case 4: {
                ASSERT_EQ(links->ExportLinkTable(), !model.rows.empty());
                std::string text;
                for (const CTzLLE& e : model.rows)
                    text += tztable::Format("%5u %c %3d ", unsigned(e.m_nLID), e.m_cFlag, int(e.m_nFID)) +
                            e.m_strName + "\r\n";
                ASSERT_EQ(Read("TzB.LL1"), text) << round;
                break;
            }
            case 5:
                if (pick(2) == 0) {
                    // A load after emptying: the highest id is the highest
                    // loaded.
                    ASSERT_TRUE(links->StoreLinkList());
                    links->RemoveAll();
                    ASSERT_TRUE(links->LoadLinkList());
                    model.highest = 0;
                } else {
                    // A load appends behind the entries held.
                    LinkModel loaded;
                    loaded.Add(name, 9, 'l');
                    loaded.rows[0].m_nLID = uint32_t(round) * 3;
                    Write("TzL.LL1", loaded.Stored());
                    ASSERT_TRUE(links->LoadLinkList());
                    model.rows.push_back(loaded.rows[0]);
                }
                for (const CTzLLE& e : model.rows) model.highest = std::max(model.highest, e.m_nLID);
                break;
            case 6:
            case 7: {
                const uint16_t fileId = uint16_t(1 + pick(6));
                ASSERT_EQ(links->RemoveLink(name, fileId), model.Remove(name, fileId)) << round;
                break;
            }
            case 8: {
                CTzLLE changed;
                changed.m_strName = name;
                changed.m_nFID = uint16_t(1 + pick(6));
                changed.m_cFlag = 'u';
                ASSERT_EQ(links->UpdateLink(changed), model.Update(name, changed.m_nFID, 'u')) << round;
                break;
            }
            case 9:
                // Out of name order: adds walk the list.
                if (pick(2) == 0) {
                    links->SortByFlag();
                    model.Sort([](const CTzLLE& e) { return uint8_t(e.m_cFlag); });
                } else {
                    links->SortByLinkId();
                    model.Sort([](const CTzLLE& e) { return e.m_nLID; });
                }
                break;
            case 10:
                // Back in name order, and with the file ids first in key
                // order too.
                if (pick(2) == 0) {
                    links->SortByFileId();
                    model.Sort([](const CTzLLE& e) { return e.m_nFID; });
                }
                links->SortByName();
                model.Sort([](const CTzLLE& e) { return tz::Lowered(e.m_strName); });
                break;
            case 11:
                if (pick(4) == 0) {
                    links->RemoveAll();
                    model = LinkModel();
                }
                break;
        }
        ASSERT_EQ(LinkRows(), model.Rows()) << round;
        ASSERT_EQ(links->GetHighestId(), model.highest) << round;
    }
}

// Adds enough to be ordered on several threads, joining a loaded table: the
// table then holds, in name and file-id order, the first add of each name
// (without regard to case) and file id, with ids in the order of the adds.
TEST_F(LinkTableTest, ManyAddsJoinALoadedTableAsOneAtATime) {
    struct Kept {
        uint32_t id;
        std::string spelling;
    };
    std::map<std::pair<std::string, uint16_t>, Kept> kept;  // by lower-case name, file id
    auto add = [&](const std::string& name, uint16_t fileId) {
        const bool first = kept.try_emplace({tz::Lowered(name), fileId}, Kept{uint32_t(kept.size() + 1), name}).second;
        ASSERT_EQ(AddLink(name, fileId), first) << name << " " << fileId;
    };
    for (int n = 0; n < 3000; ++n) add("k" + std::to_string(n * 7 % 3000), uint16_t(1 + n % 3));
    ASSERT_TRUE(links->StoreLinkList());
    links->RemoveAll();
    ASSERT_TRUE(links->LoadLinkList());
    for (int n = 0; n < 24000; ++n) add((n % 3 ? "k" : "K") + std::to_string(n * 7919 % 12000), uint16_t(1 + n % 5));
    ASSERT_EQ(links->GetCount(), int(kept.size()));

    std::vector<std::pair<std::pair<std::string, uint16_t>, Kept>> rows(kept.begin(), kept.end());
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        const int names = TzKeyCompare(a.first.first, b.first.first);
        return names != 0 ? names < 0 : a.first.second < b.first.second;
    });
    const uint32_t count = uint32_t(rows.size());
    std::string stored(reinterpret_cast<const char*>(&count), 4);
    for (const auto& [key, entry] : rows) stored += StoredEntry(entry.id, key.second, '0', entry.spelling);
    ASSERT_TRUE(links->StoreLinkList());
    EXPECT_EQ(Read("TzL.LL1"), stored);
}

// Adds on one thread and reads on others meet only under the table's lock:
// a read that merges the adds gathered before it changes the list under
// that lock. The last read, on a thread of its own, merges many at once.
TEST_F(LinkTableTest, ReadsOnOtherThreadsWhileAddsAreGathered) {
    constexpr int kLinks = 20000;
    auto name = [](const char* prefix, int n) { return prefix + std::to_string(n * 7919 % kLinks); };
    std::thread writer([&] {
        for (int n = 0; n < kLinks; ++n) TzAddLink(*links, name("w", n), 1);
    });
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r) {
        readers.emplace_back([&, r] {
            int last = 0;
            for (int n = 0; n < 2000; ++n) {
                const int count = links->GetCount();
                EXPECT_GE(count, last);
                last = count;
                CTzL::Position pos;
                const std::string wanted = "w" + std::to_string((n * 13 + r) % kLinks);
                if (const CTzLLE* found = links->FindByName(wanted, pos)) EXPECT_EQ(found->m_strName, wanted);
                links->GetLinkAt(0, pos);
                std::this_thread::yield();
            }
        });
    }
    writer.join();
    for (std::thread& reader : readers) reader.join();
    for (int n = 0; n < kLinks; ++n) ASSERT_TRUE(TzAddLink(*links, name("x", n), 2));
    std::thread([&] { EXPECT_TRUE(links->StoreLinkList()); }).join();

    const std::vector<std::string> rows = LinkRows();
    ASSERT_EQ(rows.size(), size_t(2 * kLinks));
    std::vector<std::string> names;
    std::vector<bool> ids(2 * kLinks + 1, false);
    TzForEachLink(*links, [&](const CTzLLE& e) {
        names.push_back(e.m_strName);
        ASSERT_LE(e.m_nLID, uint32_t(2 * kLinks));
        EXPECT_FALSE(ids[e.m_nLID]);
        ids[e.m_nLID] = true;
    });
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(),
                               [](const std::string& a, const std::string& b) { return TzKeyCompare(a, b) < 0; }));
}

}  // namespace
