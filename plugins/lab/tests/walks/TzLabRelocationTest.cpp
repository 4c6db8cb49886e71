// The lab view's relocation walk, with the lab built into this program so
// that the walk itself can be driven: planned into the view's relocation
// list on "AList01.dbf", on the mini knowledge base.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "TzLabTestKit.h"
#include "TzMiniKb.h"

// The lab plug-in's export, built into this program.
extern "C" int GetTzBLab(void* arg);

class TzLabRelocation : public TzLabFixture<TzMiniKb> {
protected:
    TzLabRelocation() : TzLabFixture("labreloc") {}
    void SetUp() override {
        AddBetaHub();
        m_app.m_dateTime = "12/15/26 06:00";
        m_app.m_call = [](const std::string&, const std::string& exportName, void* arg) {
            return exportName == "GetTzBLab" ? GetTzBLab(arg) : 0;
        };
        TzLabFixture::SetUp();
    }
    void TearDown() override {
        AfxGetDocManager()->CloseAllDocuments();
        TzLabFixture::TearDown();
    }
    // The lab view on a node of Beta.
    CTzLabV* StartLab(const std::string& node) { return StartLabAt(kTzLabBeta, "Beta.htx", node); }
};

// A relocation walk with no action list of its own plans into the view's
// relocation list "AList01.dbf": one "MoveNode" per reached node but the
// title node, one "CopyPointer" per pointer named, one "NormalizeTopic".
// Walked again, by the same view or by a later one, nothing is planned twice.
TEST_F(TzLabRelocation, WalkPlansIntoTheRelocationListOnce) {
    // In walk order, as the map's cluster listing shows them.
    std::string expected;
    for (const char* record : {"MoveNode<>Hub", "CopyPointer<>Aardvark", "MoveNode<>Chain 1", "MoveNode<>Chain 2",
                               "MoveNode<>Chain 3", "MoveNode<>Cycle A", "MoveNode<>Cycle B", "MoveNode<>Self",
                               "CopyPointer<>To Chain", "CopyPointer<>To Cycle", "NormalizeTopic<>Beta.htx"})
        expected += std::string(record) + "<>Beta.htx<>Target.htx<>|";
    auto actions = [this] {
        std::string text = TzReadFile(m_kb.Kb("AList01.dbf"));
        std::string names;
        for (size_t at = 0; at < text.size();) {
            size_t end = text.find("\r\n", at);
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(at, end - at);
            // state <> 0 <> id <> date <> time <> action <> ...
            size_t field = 0;
            for (int n = 0; n < 5 && field != std::string::npos; ++n) field = line.find("<>", field) + 2;
            EXPECT_EQ(line.substr(0, 3), "0<>") << line;
            names += line.substr(field) + "|";
            at = end + 2;
        }
        return names;
    };
    std::string first;
    {
        CTzLabV* lab = StartLab("Hub");
        ASSERT_NE(lab, nullptr);
        ASSERT_EQ(lab->GetActionList(), nullptr);
        lab->SetRelocation(true, "Target.htx");
        const int plans = lab->MapNodeLinksEx(false, false);
        EXPECT_EQ(lab->MapNodeLinksEx(false, false), plans);  // offered again, refused
        lab->MapNodeLinks(false, false);  // the plain walk offers the same plans
        CTzAList* list = lab->GetActionList();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->GetMode(), 1);
        ASSERT_TRUE(list->SaveModified());
        first = actions();
        EXPECT_EQ(first, expected);
        EXPECT_EQ(plans, 7);
        // A second run on a list read from the file again: every plan is
        // still pending there, so the list takes none of them.
        CTzAList again(uint8_t{1});
        lab->SetActionList(&again);
        EXPECT_EQ(lab->MapNodeLinksEx(false, false), plans);
        EXPECT_FALSE(again.IsModified());
        EXPECT_EQ(again.GetTable().GetText(), TzReadFile(m_kb.Kb("AList01.dbf")));
        lab->SetActionList(list);
        lab->SetRelocation(false, "Target.htx");
    }
    EXPECT_EQ(actions(), first);
}

