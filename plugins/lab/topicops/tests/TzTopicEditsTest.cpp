// The reorganising topic operations on a copy of the mini knowledge base:
// three topics of the empty subject "Spare" (a source, a target and a topic
// that points into the source) listed in the file table with every other
// topic, a real pointer list built from the files, link table and access
// control.
#include <gtest/gtest.h>

#include <strings.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ScriptedAnswerer.h"
#include "TzKbTables.h"
#include "TzKbTestApp.h"
#include "TzMiniKb.h"
#include "TzTestFolder.h"
#include "TzTopicEdits.h"
#include "tz/core/TzRACF.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/PathMap.h"

namespace fs = std::filesystem;
using namespace tz::topicops;

namespace {

const char* const kSrc =
    ";start(Src)\r\n;title() Source topic\r\n;seclvl(2)\r\n;end(Src)\r\n;===========================\r\n"
    ";start(Mover)\r\n;title() The node that moves\r\n;seclvl(0)\r\nText of the mover.\r\n;end(Mover)\r\n"
    ";===========================\r\n"
    ";start(Five)\r\n;title() A node of level five\r\n;seclvl(5)\r\nLevel five.\r\n;end(Five)\r\n"
    ";===========================\r\n"
    ";start(Outer)\r\n;title() Outer\r\nBefore.\r\n;start(Inner)\r\nInner text.\r\n;end(Inner)\r\nAfter.\r\n"
    ";end(Outer)\r\n;===========================\r\n"
    ";start(Self Ref)\r\n;file() Src.htx Mover\r\n;end(Self Ref)\r\n;===========================\r\n"
    ";start(Web)\r\n;htm() http://www.example.org/\r\n;end(Web)\r\n;===========================\r\n";

const char* const kDst = ";start(Dst)\r\n;title() Target topic\r\n;seclvl(5)\r\n;end(Dst)\r\n;===========================\r\n";

const char* const kRef =
    ";start(Ref)\r\n;title() Referring topic\r\nSee ^Mover^.\r\n;end(Ref)\r\n;===========================\r\n"
    ";start(Mover)\r\n;file() Src.htx\r\n;end(Mover)\r\n;===========================\r\n"
    ";start(Also)\r\n;file() Src.htx Mover\r\n;end(Also)\r\n;===========================\r\n"
    ";start(Far Mover)\r\n;file() Other.htx Mover\r\n;end(Far Mover)\r\n;===========================\r\n";

const char* const kSeparator = ";===========================\r\n";

class EditApp : public CTzKbUserApp {
public:
    CObject* GetComponent(const std::string& name) override {
        if (name == "TzRacf") return &m_racf;
        return CTzKbUserApp::GetComponent(name);
    }
    CTzRACF m_racf;
};

// The mini knowledge base with the three topics, its tables and a document.
class EditKb {
public:
    explicit EditKb(const std::string& dst = kDst) : kb(TzTestFolder("topicedits")) {
        kb.Write("Lab/HTX/Spare/Src.htx", kSrc);
        kb.Write("Lab/HTX/Spare/Dst.htx", dst);
        kb.Write("Lab/HTX/Spare/Ref.htx", kRef);
        app.m_baseDir = kb.Base();
        EXPECT_EQ(app.LoadTables(), 1);
        CTzD* paths = app.GetPathTable();
        for (int n = 1; n <= paths->GetDirCount(); ++n)
            for (const auto& e : fs::directory_iterator(tz::NativePath(*paths->GetDirAt(n)))) {
                const std::string ext = e.path().extension().string();
                if (strcasecmp(ext.c_str(), ".htx") == 0 || strcasecmp(ext.c_str(), ".top") == 0)
                    TzAddFile(*app.GetFileTable(), e.path().filename().string(), static_cast<uint16_t>(n));
            }
        app.MakeLinkTable();
        EXPECT_TRUE(app.MakePointerList().BuildList(false));
        // On a pointer node, which a return must not follow.
        EXPECT_TRUE(doc.ChangeFile("KB1.top", {}));
        EXPECT_NE(doc.LocateNode("Alpha"), 0);
    }
    std::string Read(const std::string& name) const { return kb.Read("Lab/HTX/Spare/" + name); }
    uint16_t Id(const std::string& name) {
        uint16_t id = 0;
        app.GetFileTable()->GetFileId(id, name);
        return id;
    }
    // The file ids the pointer list holds for a key, in list order.
    std::vector<uint16_t> Referring(const std::string& key) {
        std::vector<uint16_t> ids;
        CTzEList::Position pos;
        for (CTzItem* item = app.m_plist->FindKey(key, pos); item && TzKeyCompare(item->m_strKey, key) == 0;
             item = pos ? app.m_plist->GetNext(pos) : nullptr)
            ids.push_back(static_cast<uint16_t>(item->m_nValue));
        return ids;
    }
    std::string Place() const {
        const std::string* node = doc.GetNodeName();
        return doc.GetFileName() + "/" + (node ? *node : std::string("-"));
    }

    TzMiniKb kb;
    EditApp app;
    TzScriptedAnswerer boxes;
    CTzSDoc doc;
};

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

const std::string kMoverLines =
    ";start(Mover)\r\n;title() The node that moves\r\n;seclvl(0)\r\nText of the mover.\r\n;end(Mover)\r\n";

}  // namespace

// ---- MoveNode ----

TEST(MoveNode, MovesTheNodeAndEveryPointerFollows) {
    EditKb t;
    ASSERT_TRUE(TzAddLink(*t.app.GetLinkTable(), "Mover", t.Id("Src.htx")));
    t.boxes.Answer(IDYES);  // level 0 of a level-2 topic into a level-5 topic
    EXPECT_TRUE(MoveNode(t.doc, "Mover", "Src.htx", "Dst.htx", true));
    EXPECT_EQ(t.doc.GetMessages(), "");
    EXPECT_EQ(t.Place(), "KB1.top/Alpha") << "back where it started";

    EXPECT_EQ(t.Read("Dst.htx"), std::string(kDst) + kMoverLines + kSeparator);
    const std::string src = t.Read("Src.htx");
    EXPECT_EQ(Count(src, "Text of the mover."), 0u);
    EXPECT_NE(src.find(";start(Self Ref)\r\n;file() Dst.htx Mover\r\n"), std::string::npos) << src;
    EXPECT_NE(src.find(";start(Mover)\r\n;file() Dst.htx\r\n;end(Mover)\r\n"), std::string::npos) << src;
    EXPECT_NE(src.find(";start(Outer)\r\n;title() Outer\r\nBefore.\r\n;start(Inner)"), std::string::npos);
    const std::string ref = t.Read("Ref.htx");
    EXPECT_NE(ref.find(";start(Mover)\r\n;file() Dst.htx\r\n;end(Mover)"), std::string::npos) << ref;
    EXPECT_NE(ref.find(";start(Also)\r\n;file() Dst.htx Mover\r\n"), std::string::npos) << ref;
    EXPECT_NE(ref.find(";file() Other.htx Mover\r\n"), std::string::npos) << "another file's node stays";

    EXPECT_TRUE(t.app.Logged("DIS208 Node 'Mover' copied to 'Dst.htx'."));
    EXPECT_FALSE(t.app.LoggedPrefix("DIE234"));
    // The pointer list still leads a later move to every pointer.
    const std::vector<uint16_t> ids = t.Referring("Mover");
    EXPECT_NE(std::find(ids.begin(), ids.end(), t.Id("Ref.htx")), ids.end());
    EXPECT_NE(std::find(ids.begin(), ids.end(), t.Id("Src.htx")), ids.end());
    t.boxes.Answer(IDYES);
    EXPECT_TRUE(MoveNode(t.doc, "Mover", "Dst.htx", "Src.htx", true)) << t.doc.GetMessages();
    EXPECT_NE(t.Read("Ref.htx").find(";start(Also)\r\n;file() Src.htx Mover\r\n"), std::string::npos);
    EXPECT_NE(t.Read("Src.htx").find(kMoverLines), std::string::npos);
}

TEST(MoveNode, SecurityLevelsAskOrRefuse) {
    struct Case {
        const char* node;
        bool ask;
        int answer;  // 0: no question expected
        bool moved;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"Mover", true, IDNO, false, "DIS208 Node/Topic security level mismatch 0/5"},
        {"Mover", true, IDYES, true, ""},
        {"Mover", false, 0, false, "DIS208 Node/Topic security level mismatch 0/5"},
        {"Five", true, 0, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.node) + (c.ask ? " ask" : " no ask") + " " + std::to_string(c.answer));
        EditKb t;
        if (c.answer) t.boxes.Answer(c.answer);
        EXPECT_EQ(MoveNode(t.doc, c.node, "Src.htx", "Dst.htx", c.ask), c.moved);
        EXPECT_NE(t.doc.GetMessages().find(c.message), std::string::npos) << t.doc.GetMessages();
        std::vector<std::string> questions;
        for (const auto& box : t.boxes.Boxes())
            if (box.text.find("security level") != std::string::npos) questions.push_back(box.text);
        if (c.answer)
            EXPECT_EQ(questions, std::vector<std::string>{"DIS208 Node/Topic security level mismatch 0/5, continue?"});
        else
            EXPECT_TRUE(questions.empty());
        EXPECT_EQ(t.Read("Dst.htx") != kDst, c.moved) << "the target changes only by a move";
        EXPECT_EQ(Count(t.Read("Src.htx"), "Level five.") + Count(t.Read("Src.htx"), "Text of the mover."),
                  c.moved ? 1u : 2u);
    }
}

TEST(MoveNode, BackPointerInTheTargetGoesFirst) {
    EditKb t(std::string(kDst) + ";start(Mover)\r\n;file() SRC.htx\r\n;end(Mover)\r\n" + kSeparator);
    ASSERT_TRUE(TzAddLink(*t.app.GetLinkTable(), "Mover", t.Id("Src.htx")));
    const uint16_t dst = t.Id("Dst.htx");
    std::vector<uint16_t> ids = t.Referring("Mover");
    ASSERT_NE(std::find(ids.begin(), ids.end(), dst), ids.end());
    EXPECT_TRUE(MoveNode(t.doc, "Five", "Src.htx", "Dst.htx", false));  // not the node the pointer names
    EXPECT_NE(t.Read("Dst.htx").find(";file() SRC.htx"), std::string::npos);

    t.boxes.Answer(IDYES);
    EXPECT_TRUE(MoveNode(t.doc, "Mover", "Src.htx", "Dst.htx", true)) << t.doc.GetMessages();
    const std::string target = t.Read("Dst.htx");
    EXPECT_EQ(Count(target, ";start(Mover)"), 1u);
    EXPECT_EQ(Count(target, ";file() SRC.htx"), 0u);
    EXPECT_NE(target.find(kMoverLines), std::string::npos);
    EXPECT_NE(t.Read("Ref.htx").find(";start(Also)\r\n;file() Dst.htx Mover\r\n"), std::string::npos);
    ids = t.Referring("Mover");
    EXPECT_EQ(std::find(ids.begin(), ids.end(), dst), ids.end()) << "the deleted back pointer left the list";
}

TEST(MoveNode, RefusalsLeaveBothTopicsAsTheyWere) {
    struct Case {
        const char* node;
        const char* source;
        const char* target;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"Mover", "Nowhere.htx", "Dst.htx", "DIS208 No Source File."},
        {"Absent", "Src.htx", "Dst.htx", "DIS208 No Source Node."},
        {"Inner", "Src.htx", "Dst.htx", "DIS208 Node 'Inner' Is Not Movable."},
        {"Five", "Src.htx", "Nowhere.htx", "DIS208 Unable to Locate Target Topic."},
        {"Mover", "Src.htx", "Src.htx", "DIS208 Item 'Mover' already in Target Topic."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        EditKb t;
        EXPECT_FALSE(MoveNode(t.doc, c.node, c.source, c.target, false));
        EXPECT_EQ(t.Read("Src.htx"), kSrc);
        EXPECT_EQ(t.Read("Dst.htx"), kDst);
        EXPECT_NE(t.doc.GetMessages().find(c.message), std::string::npos) << t.doc.GetMessages();
        EXPECT_EQ(t.Place(), "KB1.top/Alpha");
    }
}

TEST(MoveNode, UnreadableReferringTopicIsSkippedWithoutABox) {
    EditKb t;
    ASSERT_TRUE(TzAddLink(*t.app.GetLinkTable(), "Mover", t.Id("Src.htx")));
    const uint16_t gone = TzAddFile(*t.app.GetFileTable(), "Gone.htx", t.app.GetFileTable()->GetDirId("Src.htx"));
    ASSERT_NE(gone, 0);
    ASSERT_TRUE(t.app.m_plist->AddItemLocked("Mover", gone, 1));
    t.boxes.Answer(IDYES);
    EXPECT_TRUE(MoveNode(t.doc, "Mover", "Src.htx", "Dst.htx", true));
    EXPECT_FALSE(t.app.LoggedPrefix("DIE234"));
    for (const auto& box : t.boxes.Boxes()) EXPECT_EQ(box.text.find("DIE234"), std::string::npos) << box.text;
    EXPECT_NE(t.Read("Ref.htx").find(";file() Dst.htx Mover"), std::string::npos);
}

TEST(MoveNode, PartialFailureIsLoggedShownAndInTheMessages) {
    EditKb t;  // no link entry of the node: its removal fails
    EXPECT_TRUE(MoveNode(t.doc, "Five", "Src.htx", "Dst.htx", false));
    const std::string text = "DIE234 Remove LLE Failed for Five in Src.htx File.";
    bool logged = false;
    for (const auto& line : t.app.Lines()) logged |= line.text == text && line.level == 2;
    EXPECT_TRUE(logged);
    ASSERT_FALSE(t.boxes.Boxes().empty());
    EXPECT_EQ(t.boxes.Boxes().back().text, text);
    EXPECT_EQ(t.boxes.Boxes().back().caption, "Move Node");
    EXPECT_NE(t.doc.GetMessages().find(text), std::string::npos);
    EXPECT_EQ(Count(t.Read("Src.htx"), "Level five."), 0u);
}

// ---- CopyPointer and RemovePointerAction ----

TEST(CopyPointer, AlreadyThereCountsOnlyForTheSamePointer) {
    struct Case {
        const char* what;
        const char* item;  // the target's item "Also", or none
        bool done;
    };
    const std::vector<Case> cases = {
        {"same kind and parts, other case", ";start(Also)\r\n;file() SRC.htx mover\r\n;end(Also)\r\n", true},
        {"a text node of the name", ";start(Also)\r\n;title() Also\r\nText.\r\n;end(Also)\r\n", true},
        {"another node part", ";start(Also)\r\n;file() Src.htx Five\r\n;end(Also)\r\n", false},
        {"another kind", ";start(Also)\r\n;htm() http://www.example.org/\r\n;end(Also)\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dst = std::string(kDst) + c.item + kSeparator;
        EditKb t(dst);
        EXPECT_EQ(CopyPointer(t.doc, "Also", "Ref.htx", "Dst.htx"), c.done);
        EXPECT_EQ(t.doc.GetMessages(), "DIS207 Item 'Also' already in Target Topic.");
        EXPECT_EQ(t.Read("Dst.htx"), dst);
        EXPECT_EQ(t.Read("Ref.htx"), kRef);
        EXPECT_EQ(t.Place(), "KB1.top/Alpha");
        bool logged = false;
        for (const auto& line : t.app.Lines())
            logged |= line.text == "DIS207 Item 'Also' already in Target Topic." && line.level == (c.done ? 3 : 2);
        EXPECT_TRUE(logged);
    }
}

TEST(CopyPointer, PastesAtTheEndAndFilesThePointer) {
    EditKb t;
    EXPECT_TRUE(CopyPointer(t.doc, "Also", "Ref.htx", "Dst.htx")) << t.doc.GetMessages();
    EXPECT_EQ(t.Read("Dst.htx"), std::string(kDst) + ";start(Also)\r\n;file() Src.htx Mover\r\n;end(Also)\r\n" +
                                     kSeparator);
    EXPECT_EQ(t.Read("Ref.htx"), kRef);
    const std::vector<uint16_t> ids = t.Referring("Mover");
    EXPECT_NE(std::find(ids.begin(), ids.end(), t.Id("Dst.htx")), ids.end());
    EXPECT_TRUE(t.app.Logged("DIS207 Pointer 'Also' copied to 'Dst.htx'."));

    EXPECT_FALSE(CopyPointer(t.doc, "Nothing", "Ref.htx", "Dst.htx"));
    EXPECT_EQ(t.doc.GetMessages(), "DIS207 Pointer 'Nothing' was not found in 'Ref.htx'.");
}

TEST(RemovePointerAction, OnlyKnowledgeBasePointersGo) {
    EditKb t;
    EXPECT_FALSE(RemovePointerAction(t.doc, "Web", "Src.htx"));
    EXPECT_EQ(t.doc.GetMessages(), "DIS150 Pointer 'Web' Is not TzB Pointer.");
    EXPECT_EQ(t.Read("Src.htx"), kSrc);
    EXPECT_FALSE(RemovePointerAction(t.doc, "Mover", "Src.htx"));
    EXPECT_EQ(t.doc.GetMessages(), "DIS150 Pointer 'Mover' was not found in 'Src.htx'.");

    EXPECT_TRUE(RemovePointerAction(t.doc, "Also", "Ref.htx")) << t.doc.GetMessages();
    EXPECT_EQ(Count(t.Read("Ref.htx"), ";start(Also)"), 0u);
    EXPECT_EQ(t.Place(), "KB1.top/Alpha");
}

// ---- DeleteNode, ChangeFileRefs, RenameTopicFile ----

TEST(DeleteNode, CutsOnlyABalancedTextNode) {
    EditKb t;
    ASSERT_TRUE(t.doc.ChangeFile("Src.htx", {}));
    std::string text;
    ASSERT_NE(t.doc.LocateNode("Inner"), 0);
    EXPECT_FALSE(DeleteNode(t.doc, "Inner", text)) << "a node inside another";
    ASSERT_NE(t.doc.FindPointer("Self Ref", false), 0);
    EXPECT_FALSE(DeleteNode(t.doc, "Self Ref", text)) << "a pointer";
    ASSERT_NE(t.doc.LocateNode("Five"), 0);
    EXPECT_FALSE(DeleteNode(t.doc, "Mover", text)) << "not the current node";
    EXPECT_EQ(t.Read("Src.htx"), kSrc);

    ASSERT_NE(t.doc.LocateNode("Outer"), 0);
    EXPECT_FALSE(DeleteNode(t.doc, "Outer", text)) << "a node holding another";
    EXPECT_EQ(t.Read("Src.htx"), kSrc);

    ASSERT_NE(t.doc.LocateNode("Mover"), 0);
    EXPECT_TRUE(DeleteNode(t.doc, "Mover", text));
    EXPECT_EQ(text, kMoverLines + kSeparator);
    EXPECT_EQ(Count(t.Read("Src.htx"), "Mover\r\n"), 1u) << "only the Self Ref pointer names it";
    EXPECT_TRUE(t.app.Logged("DIS204 Node 'Mover' deleted from 'Src.htx'."));
    EXPECT_FALSE(t.doc.IsFileLocked());
}

TEST(ChangeFileRefs, RenamesTheTitleNodeAndKeepsItsLines) {
    EditKb t;
    ASSERT_TRUE(t.doc.ChangeFile("Src.htx", {}));
    EXPECT_TRUE(ChangeFileRefs(t.doc, "Src", "Origin"));
    std::string expected = kSrc;
    expected.replace(0, 11, ";start(Origin)");
    expected.replace(expected.find(";end(Src)"), 9, ";end(Origin)");
    EXPECT_EQ(t.Read("Src.htx"), expected);
    EXPECT_FALSE(t.doc.IsFileLocked());
    EXPECT_FALSE(ChangeFileRefs(t.doc, "Src", "Again")) << "no node of that name any more";
    EXPECT_FALSE(ChangeFileRefs(t.doc, "Origin", "Two\r\nLines"));
    EXPECT_EQ(t.Read("Src.htx"), expected);
}

TEST(RenameTopicFile, CaseOnlyRenamesInPlaceAndNothingIsReplaced) {
    EditKb t;
    fs::path folder = t.kb.Kb("Lab/HTX/Spare");
    t.kb.Write("Lab/HTX/Spare/Loose.htx", "loose");
    ASSERT_TRUE(t.doc.ChangeFile("Src.htx", {}));
    struct Refusal {
        const char* oldName;
        const char* newName;
        const char* message;
    };
    for (const Refusal& r : std::vector<Refusal>{{"Src.htx", "Dst.htx", "DAX206 File already exist"},
                                                 {"Src.htx", "DST.HTX", "DAX206 File already exist"},
                                                 {"Src.htx", "loose.htx", "DAX206 File already exist"},
                                                 {"Src.htx", "../Up.htx", "DAX206 Invalid File Name"},
                                                 {"Dst.htx", "New.htx", "DAX206 Not current File"}}) {
        SCOPED_TRACE(r.newName);
        EXPECT_FALSE(RenameTopicFile(t.doc, r.oldName, r.newName));
        EXPECT_EQ(t.doc.GetMessages(), r.message);
        EXPECT_EQ(t.Read("Src.htx"), kSrc);
        EXPECT_EQ(t.Read("Dst.htx"), kDst);
        EXPECT_EQ(t.Read("Loose.htx"), "loose");
    }
    ASSERT_TRUE(t.doc.LockThisFile());
    EXPECT_FALSE(RenameTopicFile(t.doc, "Src.htx", "New.htx"));
    EXPECT_EQ(t.doc.GetMessages(), "DAX206 File is Locked");
    ASSERT_TRUE(t.doc.UnLockThisFile());

    EXPECT_TRUE(RenameTopicFile(t.doc, "Src.htx", "SRC.htx")) << t.doc.GetMessages();
    EXPECT_TRUE(fs::exists(folder / "SRC.htx"));
    EXPECT_FALSE(fs::exists(folder / "Src.htx"));
    EXPECT_EQ(t.kb.Read("Lab/HTX/Spare/SRC.htx"), kSrc);

    EXPECT_TRUE(RenameTopicFile(t.doc, "SRC.htx", "Fresh.htx")) << t.doc.GetMessages();
    EXPECT_EQ(t.doc.GetFileName(), "Fresh.htx");
    EXPECT_EQ(t.kb.Read("Lab/HTX/Spare/Fresh.htx"), kSrc);
    EXPECT_FALSE(fs::exists(folder / "SRC.htx"));
}
