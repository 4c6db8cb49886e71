#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "SDocLinksFixture.h"
#include "tz/kb/TzSDoc.h"

namespace {

const std::string kSep = ";===========================";

std::string Crlf(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    return bytes;
}

bool Has(const std::vector<std::string>& rows, const std::string& row) {
    return std::find(rows.begin(), rows.end(), row) != rows.end();
}

class PointerNodes : public SDocLinks {
protected:
    void OpenRoses(CTzSDoc& doc) { ASSERT_TRUE(doc.OnOpenDocument(kRoses)) << doc.GetMessages(); }
};

TEST_F(PointerNodes, AddedPointerNodesAreAppendedAndFiledInThePointerList) {
    struct Case {
        const char* golden;
        std::function<bool(CTzSDoc&)> add;
        const char* name;
        const char* key;  // pointer-list key
        uint8_t kind;
    };
    const std::vector<Case> cases = {
        {"Pointer-here.htx", [](CTzSDoc& d) { return d.AddPointerHere("Pruning", "Cuts"); }, "Cuts", "Pruning", 1},
        // An alias is a file pointer marked Special; a node part equal to the
        // name is dropped.
        {"Pointer-alias.htx", [](CTzSDoc& d) { return d.AddPointer("Rambler", "Climbers.htx", "rambler", 'A'); },
         "Rambler", "Rambler", 1},
        {"Pointer-htm.htx",
         [](CTzSDoc& d) { return d.AddPointer("Supplier", "Web", "http://roses.example/catalog", 4); }, "Supplier",
         "http://roses.example/catalog", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        Write(RosesFile(), Data("Roses.htx"));
        CTzSDoc doc;
        OpenRoses(doc);
        ASSERT_TRUE(c.add(doc)) << doc.GetMessages();
        EXPECT_EQ(Read(RosesFile()), Data(c.golden));
        EXPECT_FALSE(doc.IsFileLocked());
        EXPECT_EQ(*doc.GetNodeName(), c.name);
        EXPECT_TRUE(m_app->Logged(std::string("DIS209 Pointer '") + c.name + "' added to File 'Roses.htx'."));
        const CTzItem* item = m_links->m_plist->Lookup(c.key);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->m_nValue, doc.GetFileId());
        EXPECT_EQ(item->m_cFlag, c.kind);
    }
}

TEST_F(PointerNodes, AddPointerRefusesBeforeChangingAnything) {
    Write(RosesFile(), Data("Roses.htx"));
    CTzSDoc doc;
    OpenRoses(doc);
    EXPECT_FALSE(doc.AddPointer("Cuts", "", "Pruning", 1));            // no file
    EXPECT_FALSE(doc.AddPointer("Cuts", "roses.HTX", "cuts", 1));      // to itself
    EXPECT_FALSE(doc.AddPointer("Pruning", "Other.htx", "", 1));       // name taken
    EXPECT_FALSE(doc.AddPointer("Cuts\r\n;start(X)", "Other.htx", "", 1));  // would split the line
    for (const std::string& name : std::vector<std::string>{"Cut^s", "Cut~s", "Cut\ts", std::string(61, 'c')})  // no node name
        EXPECT_FALSE(doc.AddPointer(name, "Other.htx", "", 1)) << name;
    EXPECT_FALSE(doc.AddPointer("Old^Rose", "Other.htx", "", 'A'));                    // nor an alias's
    EXPECT_EQ(Read(RosesFile()), Data("Roses.htx"));
    EXPECT_FALSE(doc.IsFileLocked());
    EXPECT_EQ(m_links->m_plist->GetCount(), 0);
}

// A batch under the caller's lock, saved once, leaves the bytes of the same
// adds one by one; refused and taken names are passed over.
TEST_F(PointerNodes, ABatchOfPointersSavesOnceWithTheBytesOfOneByOneAdds) {
    const std::vector<CTzSDoc::PointerAdd> batch = {
        {"Cuts;;1", "Climbers.htx", "Cuts", 'A'},    {"Pruning", "Other.htx", "", 1},  // taken
        {"Rambler;;2", "Climbers.htx", "Rambler", 'A'}, {"Bad^Name", "Other.htx", "", 1},
        {"Rambler;;2", "Climbers.htx", "Rambler", 'A'},  // taken by the batch itself
        {"Supplier", "Web", "http://roses.example/catalog", 4},
    };
    Write(RosesFile(), Data("Roses.htx"));
    CTzSDoc single;
    OpenRoses(single);
    for (const auto& p : batch) single.AddPointer(p.name, p.file, p.node, p.kind);
    const std::string oneByOne = Read(RosesFile());

    Write(RosesFile(), Data("Roses.htx"));
    CTzSDoc doc;
    OpenRoses(doc);
    EXPECT_EQ(doc.AddPointers(batch), -1);  // without the lock
    EXPECT_EQ(Read(RosesFile()), Data("Roses.htx"));
    ASSERT_TRUE(doc.LockThisFile());
    EXPECT_EQ(doc.AddPointers(batch), 3);
    EXPECT_TRUE(doc.IsFileLocked());
    doc.UnLockThisFile();
    EXPECT_EQ(Read(RosesFile()), oneByOne);
    EXPECT_NE(m_links->m_plist->Lookup("http://roses.example/catalog"), nullptr);
    EXPECT_TRUE(m_app->Logged("DIS209 Pointer 'Rambler;;2' added to File 'Roses.htx'."));
}

TEST_F(PointerNodes, TheLinkRuleLeavesOutFilePointersIntoOtherFilesUnlessTheUserKeepsThem) {
    struct Case {
        const char* name;
        const char* file;
        uint8_t kind;
        bool keepFileLinks;  // node-document option 0x2000000
        bool linked;
    };
    const Case cases[] = {
        {"Other", "Other.htx", 1, false, false},
        {"OtherKept", "Other.htx", 1, true, true},
        {"Alias", "Other.htx", 'A', false, false},
        {"Here", "Roses.htx", 1, false, true},
        {"Web", "Web", 4, false, true},
        {"Table", "Store.dbf", 2, false, true},
        {"Show", "Other.htx", 16, false, true},
    };
    Write(RosesFile(), Data("Roses.htx"));
    CTzSDoc doc;
    OpenRoses(doc);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_app->m_ann.SetNDocOpt(0x2000000, c.keepFileLinks ? 0x2000000 : 0);
        ASSERT_TRUE(doc.AddPointer(c.name, c.file, "Pruning", c.kind)) << doc.GetMessages();
        EXPECT_EQ(Has(Links(), std::string(c.name) + " 8 " + std::to_string(doc.GetFileId())), c.linked);
    }
}

TEST_F(PointerNodes, ModifyPointerReplacesTheStatementInPlaceAndKeepsALockItDidNotTake) {
    const std::vector<std::string> head = {";start(Roses)", ";end(Roses)", kSep, ";start(Cuts)"};
    const std::vector<std::string> tail = {";end(Cuts)", kSep, ";start(Pruning)", "Text.", ";end(Pruning)", kSep};
    auto file = [&](const std::string& pointer) {
        std::vector<std::string> lines = head;
        lines.push_back(pointer);
        lines.insert(lines.end(), tail.begin(), tail.end());
        return Crlf(lines);
    };
    Write(RosesFile(), file(";file() Roses.htx Pruning"));
    CTzSDoc doc;
    OpenRoses(doc);
    ASSERT_NE(doc.LocateNode("Cuts"), 0);
    EXPECT_FALSE(doc.ModifyPointer("Cuts", "Roses.htx", "Cuts", 1));  // to itself
    ASSERT_TRUE(doc.ModifyPointer("Cuts", "Climbers.htx", "Pruning", 1)) << doc.GetMessages();
    EXPECT_EQ(Read(RosesFile()), file(";file() Climbers.htx Pruning"));
    EXPECT_FALSE(doc.IsFileLocked());
    EXPECT_TRUE(m_app->Logged("DIS213 Pointer 'Cuts' Modified in 'Roses.htx'."));

    ASSERT_TRUE(doc.LockThisFile());
    ASSERT_TRUE(doc.ModifyPointer("Cuts", "Web", "http://x.example", 4)) << doc.GetMessages();
    EXPECT_EQ(Read(RosesFile()), file(";htm() Web http://x.example"));
    EXPECT_TRUE(doc.IsFileLocked());
}

TEST_F(PointerNodes, DeletePointerRemovesTheLastNodeWithoutSeparatorAndItsLink) {
    const std::string kept = Crlf({";start(Roses)", ";end(Roses)", kSep, ";start(Pruning)", "Text.", ";end(Pruning)",
                                   kSep});
    Write(RosesFile(), kept + Crlf({";start(Cuts)", ";file() Other.htx Pruning", ";end(Cuts)"}));
    CTzSDoc doc;
    OpenRoses(doc);
    CTzLLE link;
    link.m_strName = "Cuts";
    link.m_nFID = doc.GetFileId();
    ASSERT_TRUE(m_links->m_links->AddLink(link));
    ASSERT_NE(doc.LocateNode("Cuts"), 0);
    ASSERT_TRUE(doc.DeletePointer("Cuts")) << doc.GetMessages();
    EXPECT_EQ(Read(RosesFile()), kept);
    EXPECT_TRUE(Links().empty());
    EXPECT_FALSE(doc.IsFileLocked());
    EXPECT_TRUE(m_app->Logged("DIS205 Pointer Roses.htx 'Cuts' deleted."));
}

TEST_F(PointerNodes, AQuietDocumentLeavesAPointerInsideAnotherNode) {
    const std::string bytes = Crlf({";start(Roses)", ";end(Roses)", kSep, ";start(Pruning)", "Text.", ";start(Cuts)",
                                    ";file() Other.htx", ";end(Cuts)", ";end(Pruning)", kSep, ";start(Top)",
                                    ";file() Other.htx", ";end(Top)", kSep});
    Write(RosesFile(), bytes);
    CTzSDoc doc;
    OpenRoses(doc);
    doc.SetMode(0, SDOC_MODE_QUIET);
    ASSERT_NE(doc.LocateNode("Cuts"), 0);
    EXPECT_FALSE(doc.IsScanBalanced());
    EXPECT_FALSE(doc.DeletePointer("Cuts"));
    EXPECT_EQ(Read(RosesFile()), bytes);
    ASSERT_NE(doc.LocateNode("Top"), 0);
    EXPECT_TRUE(doc.IsScanBalanced());
    EXPECT_TRUE(doc.DeletePointer("Top"));
}

TEST_F(PointerNodes, PastePointerAppendsTheCopiedSourceAndMarksAPointerIntoItsOwnFile) {
    Write(RosesFile(), Data("Roses.htx"));
    const std::string climbers = Crlf({";start(Climbers)", ";end(Climbers)", kSep, ";start(Cuts)",
                                       ";file() Roses.htx Pruning", ";end(Cuts)", kSep});
    Write(Kb("Garden/HTX/Roses/Climbers.htx"), climbers);
    CTzSDoc doc;
    OpenRoses(doc);
    EXPECT_FALSE(doc.PastePointer("Cuts"));  // nothing copied: the lock is not taken
    EXPECT_FALSE(doc.IsFileLocked());
    EXPECT_EQ(Read(RosesFile()), Data("Roses.htx"));

    ASSERT_TRUE(doc.ChangeFile("Climbers.htx", {}));
    ASSERT_NE(doc.LocateNode("Cuts"), 0);
    ASSERT_TRUE(doc.CopyNodeSource("Cuts"));
    ASSERT_TRUE(doc.ChangeFileNode("Roses.htx", {}));
    ASSERT_TRUE(doc.PastePointer("Cuts")) << doc.GetMessages();
    EXPECT_EQ(Read(RosesFile()), Data("Roses.htx") + Crlf({";start(Cuts)", ";status:NoAutoDelete",
                                                           ";file() Roses.htx Pruning", ";end(Cuts)", kSep}));
    EXPECT_TRUE(Has(Links(), "Cuts 8 " + std::to_string(doc.GetFileId())));
    EXPECT_FALSE(doc.IsFileLocked());
}

TEST_F(PointerNodes, IndexStatementsAreAddedChangedAndDeletedOnTheNamedNode) {
    Write(RosesFile(), Data("Roses.htx"));
    CTzSDoc doc;
    OpenRoses(doc);
    auto pruning = [&](const std::vector<std::string>& statements) {
        std::string bytes = Data("Roses.htx");
        const std::string start = ";start(Pruning)\r\n";
        bytes.insert(bytes.find(start) + start.size(), Crlf(statements));
        return bytes;
    };
    ASSERT_NE(doc.LocateNode("Pruning"), 0);
    EXPECT_FALSE(doc.AddIndxf("Fresh", "Index.KI1 Cutting"));  // not the current node
    EXPECT_FALSE(doc.AddIndxf("Pruning", ""));
    ASSERT_TRUE(doc.AddIndxf("Pruning", "Index.KI1 Cutting"));
    EXPECT_EQ(Read(RosesFile()), pruning({";indxf() Index.KI1 Cutting"}));
    EXPECT_FALSE(doc.IsFileLocked());

    ASSERT_NE(doc.LocateNode("Pruning"), 0);
    EXPECT_FALSE(doc.AddIndxf("Pruning", "Index.KI1 Other"));  // it has one
    ASSERT_TRUE(doc.ChangeIndxf("pruning", "Index.KI1 Other"));
    EXPECT_EQ(Read(RosesFile()), pruning({";indxf() Index.KI1 Other"}));
    EXPECT_EQ(doc.GetCurrentNode()->GetIndexKey(), "Index.KI1");

    ASSERT_NE(doc.LocateNode("Pruning"), 0);
    ASSERT_TRUE(doc.DeleteIndxf("Pruning"));
    EXPECT_EQ(Read(RosesFile()), Data("Roses.htx"));
    ASSERT_NE(doc.LocateNode("Pruning"), 0);
    EXPECT_FALSE(doc.DeleteIndxf("Pruning"));  // none left
}

}  // namespace
