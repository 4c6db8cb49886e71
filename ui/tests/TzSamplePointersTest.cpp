// The sample knowledge base that the program ships: every pointer statement
// of its topics, read by the topic document's own scan, leads somewhere. A
// pointer to a topic names a topic of the base and a node in it; a web
// pointer's address (its second part, what the node view hands to the
// browser) is one the main frame opens; a program pointer, followed from its
// topic in a node view of the real frame, opens the data file it names,
// which the sample ships; a table pointer on default settings says which
// feature it needs.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ScriptedAnswerer.h"
#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "TzProgramWindows.h"
#include "TzQtTestApp.h"
#include "TzTestFolder.h"
#include "tz/core/TzL.h"
#include "tz/core/TzSettingsLabels.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/kb/TopicFormat.h"
#include "tz/kb/TzNode.h"
#include "tz/kb/TzOptions.h"
#include "tz/kb/TzSDoc.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/ui/nodeview/TzNView.h"

namespace {

namespace fs = std::filesystem;

// A pointer statement of a topic as the scan finds it.
struct Pointer {
    fs::path topic;  // the topic file
    std::string name;  // the pointer node's name
    int kind;
    std::string first, second;
    std::string remoteSystem;
};

class TzSamplePointersTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_kb.CopySample();
        m_app.m_baseDir = m_kb.Base();
        ASSERT_EQ(m_app.LoadTables(), 1);
        ASSERT_TRUE(m_app.GetFileTable()->LoadFileList());
    }

    // Every pointer statement of every topic of the sample.
    std::vector<Pointer> Pointers() {
        std::vector<Pointer> found;
        for (const auto& item : fs::recursive_directory_iterator(m_kb.Kb())) {
            const std::string ext = item.path().extension().string();
            if (ext != ".htx" && ext != ".top") continue;
            const std::string topic = item.path().filename().string();
            CTzSDoc doc;
            EXPECT_TRUE(doc.OpenTopic(topic)) << topic;
            TzLinePos position = 0;
            int kind = 0;
            while (const std::string* name = doc.ScanStatements(position, kind, tz::TZPTR_KINDS)) {
                if (kind == 0 || name->empty()) break;
                Pointer pointer{item.path(), *name, kind & tz::TZPTR_KINDS, {}, {}, {}};
                uint8_t pointerKind = 0;
                EXPECT_TRUE(doc.GetCNode()->GetPointer(pointer.first, pointer.second, pointerKind))
                    << topic << ": " << *name;
                pointer.remoteSystem = doc.GetCNode()->GetRemoteSystem();
                found.push_back(pointer);
                if (position == 0) break;
            }
        }
        return found;
    }

    // A pointer to a node of a topic: the topic opens by its name and holds
    // the node (none named: the topic's first node).
    void ExpectTopicTarget(const std::string& file, const std::string& node) {
        CTzSDoc target;
        ASSERT_TRUE(target.OpenTopic(file)) << "no topic " << file;
        if (!node.empty()) EXPECT_NE(target.LocateNode(node), 0) << "no node '" << node << "' in " << file;
    }

    TzKbBuilder m_kb{TzTestFolder("samplepointers")};
    CTzKbUserApp m_app;
};

}  // namespace

TEST_F(TzSamplePointersTest, EveryPointerOfTheSampleLeadsToATopicOrAnAddressThatOpens) {
    int topicPointers = 0;
    int webPointers = 0;
    for (const Pointer& p : Pointers()) {
        SCOPED_TRACE(p.topic.filename().string() + ": " + p.name + ": '" + p.first + "' '" + p.second + "'");
        switch (p.kind) {
            case tz::TZPTR_FILE:
            case tz::TZPTR_SHOW:
                EXPECT_TRUE(p.remoteSystem.empty());
                ExpectTopicTarget(p.first, p.second);
                ++topicPointers;
                break;
            case tz::TZPTR_HTM:
                EXPECT_TRUE(TzOpenableWebAddress(p.second).has_value()) << "refused address '" << p.second << "'";
                ++webPointers;
                break;
            default: break;  // a table record, or a program (below)
        }
    }
    EXPECT_GE(topicPointers, 10);
    EXPECT_GE(webPointers, 1);
}

// A program pointer, followed from the first page of its topic in a node
// view of the real frame: the program runs (here "NotePad", the text editor,
// which with none configured is the desktop's opener) with the data file
// beside the topic. The desktop's opener is a stub, the only program on
// PATH, that notes what it was given.
class TzSampleProgramPointersTest : public TzSamplePointersTest {
protected:
    void SetUp() override {
        TzSamplePointersTest::SetUp();
        TzTestQApp();
        fs::remove_all(m_bin);
        fs::create_directories(m_bin);
        std::ofstream(m_bin / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$1\" > \"${0%/*}/opened.txt\"\n";
        fs::permissions(m_bin / "xdg-open", fs::perms::owner_all);
        m_path = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("PATH", m_bin.c_str(), 1);
        ASSERT_TRUE(m_app.MakeLinkTable().LoadLinkList());
        m_app.m_ann.SetUserOpt(0, 0x40000);  // runs programs without asking
        m_app.WriteProfileString("Function", "TextEditor", "");
        m_frame = new CTzMFrameWnd;
        ASSERT_TRUE(m_frame->LoadFrame(128, 0x00CF8000));
        AfxSetMainWnd(m_frame);
        m_app.SetMainFrame(m_frame);
        static const int added = TzProgramWindows().AddDocTemplates(TzDocTemplateSpecs());
        ASSERT_GE(added, 2);
    }
    void TearDown() override {
        AfxGetDocManager()->CloseAllDocuments();
        if (m_frame) m_frame->SendMessage(WM_CLOSE);
        m_app.SetMainFrame(nullptr);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setenv("PATH", m_path.c_str(), 1);
        fs::remove_all(m_bin);
    }

    // What the desktop's opener was given last, once it has noted it.
    std::string Opened() const {
        const fs::path file = m_bin / "opened.txt";
        std::string line;
        for (int i = 0; i < 500 && line.empty(); ++i) {
            std::ifstream in(file);
            if (std::getline(in, line) && !line.empty()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        fs::remove(file);
        return line;
    }

    // Follows the link of that name on the first page of the topic.
    void Follow(const fs::path& topic, const std::string& name) {
        std::string systemPath = "C:\\" + fs::relative(topic, m_kb.Root()).string();
        for (char& c : systemPath)
            if (c == '/') c = '\\';
        auto* doc = dynamic_cast<CTzNDoc*>(AfxGetDocManager()->OpenDocumentFile(systemPath));
        ASSERT_NE(doc, nullptr) << systemPath;
        auto* view = dynamic_cast<CTzNView*>(doc->GetNodeView());
        ASSERT_NE(view, nullptr);
        int link = -1;
        for (int n = 0; n < view->Screen().LinkCount(); ++n)
            if (view->Screen().Link(n).text == name) link = n;
        ASSERT_GE(link, 0) << "no link '" << name << "' on the first page of " << systemPath;
        view->SelectLink(link);
        m_view = view;
        view->OnNEXT();
    }

    TzQtUiLoop m_loop;
    TzScriptedAnswerer m_boxes;
    fs::path m_bin = TzTestFolder("samplepointers-bin");
    std::string m_path;
    CTzMFrameWnd* m_frame = nullptr;
    CTzNView* m_view = nullptr;  // the view of the last link followed
};

TEST_F(TzSampleProgramPointersTest, EveryProgramPointerOpensTheFileItNamesBesideItsTopic) {
    const size_t boxes = m_boxes.Texts().size();
    int programPointers = 0;
    for (const Pointer& p : Pointers()) {
        if (p.kind != tz::TZPTR_RUN) continue;
        SCOPED_TRACE(p.topic.filename().string() + ": " + p.name + ": '" + p.first + "' '" + p.second + "'");
        ++programPointers;
        Follow(p.topic, p.name);
        const std::string file = Opened();
        EXPECT_EQ(fs::path(file).parent_path(), p.topic.parent_path()) << file;
        EXPECT_TRUE(fs::is_regular_file(file)) << "the sample lacks '" << file << "'";
        AfxGetDocManager()->CloseAllDocuments();
    }
    EXPECT_GE(programPointers, 1);
    const auto texts = m_boxes.Texts();
    EXPECT_EQ(texts.size(), boxes) << ::testing::PrintToString(texts);
}

// A table pointer on default settings, where the reference feature is off,
// reaches nothing: for an author and for anybody else the box says which
// feature the pointer needs and where to switch it on, and the view stays on
// the topic's first page.
TEST_F(TzSampleProgramPointersTest, EveryTablePointerOnDefaultSettingsNamesTheFeatureItNeeds) {
    using namespace tz::labels;
    ASSERT_FALSE(m_app.IsOpt(TZOPT_REFERENCE));
    int tablePointers = 0;
    for (const Pointer& p : Pointers()) {
        if (p.kind != tz::TZPTR_DBF) continue;
        ++tablePointers;
        for (const int author : {1, 0}) {
            SCOPED_TRACE(p.topic.filename().string() + ": " + p.name + (author ? " (author)" : " (reader)"));
            m_app.m_ann.SetAuthorWord(author);
            const size_t before = m_boxes.Texts().size();
            Follow(p.topic, p.name);
            const auto texts = m_boxes.Texts();
            ASSERT_EQ(texts.size(), before + 1) << ::testing::PrintToString(texts);
            const std::string& text = texts.back();
            for (const std::string& part : {"Node: " + p.name, p.first, Quoted(kReferenceFeature), Quoted(kFeaturePage),
                                            std::string(kRunWizardMenu), Quoted(kFeatureChoice)})
                EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
            ASSERT_NE(m_view, nullptr);
            EXPECT_EQ(m_view->GetNodeLevel(), 0);
            EXPECT_EQ(m_view->GetFileName(), p.topic.filename().string());
            AfxGetDocManager()->CloseAllDocuments();
        }
    }
    EXPECT_GE(tablePointers, 1);
}
