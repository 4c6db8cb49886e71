// The sample knowledge base that the program ships: every pointer statement
// of its topics, read by the topic document's own scan, leads somewhere. A
// pointer to a topic names a topic of the base and a node in it; a web
// pointer's address (its second part, what the node view hands to the
// browser) is one the main frame opens.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "TzTestFolder.h"
#include "tz/kb/TopicFormat.h"
#include "tz/kb/TzNode.h"
#include "tz/kb/TzSDoc.h"
#include "tz/ui/frame/TzMFrameWnd.h"

namespace {

namespace fs = std::filesystem;

class TzSamplePointersTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_kb.CopySample();
        m_app.m_baseDir = m_kb.Base();
        ASSERT_EQ(m_app.LoadTables(), 1);
        ASSERT_TRUE(m_app.GetFileTable()->LoadFileList());
    }

    // A pointer to a node of a topic: the topic opens by its name and holds
    // the node (none named: the topic's first node).
    void ExpectTopicTarget(const std::string& file, const std::string& node) {
        CTzSDoc target;
        ASSERT_TRUE(target.OpenTopic(file)) << "no topic " << file;
        if (!node.empty()) EXPECT_NE(target.LocateNode(node), 0) << "no node '" << node << "' in " << file;
    }

    TzKbBuilder m_kb{TzTestFolder("samplepointers")};
    CTzKbTestApp m_app;
};

}  // namespace

TEST_F(TzSamplePointersTest, EveryPointerOfTheSampleLeadsToATopicOrAnAddressThatOpens) {
    int topicPointers = 0;
    int webPointers = 0;
    for (const auto& item : fs::recursive_directory_iterator(m_kb.Kb())) {
        const std::string ext = item.path().extension().string();
        if (ext != ".htx" && ext != ".top") continue;
        const std::string topic = item.path().filename().string();
        CTzSDoc doc;
        ASSERT_TRUE(doc.OpenTopic(topic)) << topic;
        TzLinePos position = 0;
        int kind = 0;
        while (const std::string* name = doc.ScanStatements(position, kind, tz::TZPTR_KINDS)) {
            if (kind == 0 || name->empty()) break;
            std::string first, second;
            uint8_t pointerKind = 0;
            ASSERT_TRUE(doc.GetCNode()->GetPointer(first, second, pointerKind)) << topic << ": " << *name;
            SCOPED_TRACE(topic + ": " + *name + ": '" + first + "' '" + second + "'");
            switch (kind & tz::TZPTR_KINDS) {
                case tz::TZPTR_FILE:
                case tz::TZPTR_SHOW:
                    EXPECT_TRUE(doc.GetCNode()->GetRemoteSystem().empty());
                    ExpectTopicTarget(first, second);
                    ++topicPointers;
                    break;
                case tz::TZPTR_HTM:
                    EXPECT_TRUE(TzOpenableWebAddress(second).has_value()) << "refused address '" << second << "'";
                    ++webPointers;
                    break;
                default: break;  // a table record or a program
            }
            if (position == 0) break;
        }
    }
    EXPECT_GE(topicPointers, 10);
    EXPECT_GE(webPointers, 1);
}
