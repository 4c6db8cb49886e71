// The test kit's knowledge-base builder, which the tests and the benches make
// their knowledge bases with: the folder and the drive, the path table of the
// subjects added, and topic files that the topic document reads as written.
#include "TzKbBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ProcessStateGuard.h"
#include "TzKbTestApp.h"
#include "TzTestFolder.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/PathMap.h"

namespace fs = std::filesystem;

TEST(KbBuilder, MapsItsFolderAsTheDriveAndPutsBothBackWhenItGoes) {
    TzProcessStateGuard guard;
    const fs::path root = TzTestFolder("kbbuilder");
    const fs::path before = root.parent_path() / "before";
    tz::SetDriveMapping('C', before.string());
    {
        TzKbBuilder kb(root);
        EXPECT_TRUE(fs::is_directory(root / "KB1"));
        EXPECT_EQ(kb.Base(), "C:\\KB1\\");
        EXPECT_EQ(fs::path(tz::NativePath(kb.Base() + "TzB.PTH")), kb.Kb("TzB.PTH"));

        EXPECT_EQ(kb.AddSubject("Garden", "Roses"), "C:\\KB1\\Garden\\HTX\\Roses\\");
        EXPECT_EQ(kb.AddSubject("Compost", "Heaps"), "C:\\KB1\\Compost\\HTX\\Heaps\\");
        EXPECT_TRUE(fs::is_directory(kb.SubjectFolder("Compost", "Heaps")));
        EXPECT_EQ(kb.Read("TzB.PTH"), "C:\\KB1\\Garden\\HTX\\Roses\\\r\nC:\\KB1\\Compost\\HTX\\Heaps\\\r\n");
    }
    EXPECT_FALSE(fs::exists(root));
    EXPECT_EQ(fs::path(tz::DriveMapping('C')), before);
}

TEST(KbBuilder, TopicsAreReadAsWrittenAndTheirPointersFollowed) {
    TzProcessStateGuard guard;
    TzKbBuilder kb(TzTestFolder("kbbuilder"));
    const std::string roses = kb.AddSubject("Garden", "Roses");
    CTzKbUserApp app;
    ASSERT_EQ(app.LoadTables(), 1);

    TzTopicText first;
    first.Node("Start", {TzTopicText::Title("Start"), "See " + TzTopicText::Link("Hop") + "."})
        .Node("Hop", {TzTopicText::FilePointer("Second.htx", "Hop")});
    EXPECT_EQ(first.Bytes(),
              ";start(Start)\r\n;title() Start\r\nSee ^Hop^.\r\n;end(Start)\r\n;===========================\r\n"
              ";start(Hop)\r\n;file() Second.htx Hop\r\n;end(Hop)\r\n;===========================\r\n");
    const std::string path = kb.WriteTopic(roses, "First.htx", first.Bytes());
    EXPECT_EQ(path, roses + "First.htx");
    kb.WriteTopic(roses, "Second.htx", TzTopicText().Node("Hop", {"The end."}).Bytes());
    EXPECT_EQ(kb.Read("Garden/HTX/Roses/First.htx"), first.Bytes());

    CTzSDoc doc;
    doc.SetMode(0, SDOC_MODE_QUIET);
    ASSERT_TRUE(doc.OnOpenDocument(path));
    const std::string start = "start", hop = "Hop";
    EXPECT_NE(doc.FindNode(&start), 0);
    EXPECT_EQ(doc.GetFileName(), "First.htx");
    EXPECT_NE(doc.FindNode(&hop), 0);
    EXPECT_EQ(doc.GetFileName(), "Second.htx");
}
