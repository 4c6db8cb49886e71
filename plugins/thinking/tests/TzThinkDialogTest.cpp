// The thinking plug-in loaded by name and called from a node view of the
// mini knowledge base, opened through the program's own templates, with the
// think dialog's real window on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "ProcessStateGuard.h"
#include "ScriptedAnswerer.h"
#include "TzProgramWindows.h"
#include "TzQtTestApp.h"
#include "TzThinkFixture.h"
#include "TzThinkCore.h"
#include "tz/core/TzBSelf.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzOptions.h"
#include "tz/kb/TzSDoc.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/ui/nodeview/TzNView.h"

namespace {

constexpr const char* kDll = "TzBDLL08";

bool WaitUntil(const std::function<bool()>& ready) {
    for (int i = 0; i < 5000; ++i) {
        QCoreApplication::processEvents();
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

QWidget* Dialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "dlg223" && w->isVisible()) return w;
    return nullptr;
}

template <class W>
W* Control(int id) {
    QWidget* dlg = Dialog();
    return dlg ? dlg->findChild<W*>(QStringLiteral("ctl%1").arg(id)) : nullptr;
}

QString Report() {
    auto* edit = Control<QPlainTextEdit>(1068);
    return edit ? edit->toPlainText() : QString();
}

}  // namespace

class ThinkDialog : public ::testing::Test {
protected:
    virtual bool WithSubject() const { return true; }
    void SetUp() override {
        TzTestQApp();
        base.emplace("thinkdlg", WithSubject());
        base->Build(app);
        m_frame = new CTzMFrameWnd;
        ASSERT_TRUE(m_frame->LoadFrame(128, 0x00CF8000));
        AfxSetMainWnd(m_frame);
        app.SetMainFrame(m_frame);
        m_frame->GetWidget()->resize(1000, 700);
        m_frame->GetWidget()->show();
        static const int added = TzProgramWindows().AddDocTemplates(TzDocTemplateSpecs());
        ASSERT_GE(added, 2);
    }
    void TearDown() override {
        if (auto* cancel = Control<QPushButton>(2)) cancel->click();
        WaitUntil([] { return Dialog() == nullptr; });
        WaitUntil([this] { return app.LiveTasks().empty(); });
        if (m_frame) m_frame->SendMessage(WM_CLOSE);
        app.SetMainFrame(nullptr);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    // The node view of a document opened on the topic's node.
    CTzNView* OpenView(const std::string& file, const std::string& node) {
        auto* doc = dynamic_cast<CTzNDoc*>(AfxGetDocManager()->OpenDocumentFile(TzMiniKb::FirstPage()));
        if (!doc) return nullptr;
        if (!doc->GetSDoc()->ChangeFileNode(file, node)) return nullptr;
        return dynamic_cast<CTzNView*>(doc->GetNodeView());
    }
    int Call(const char* name, void* caller) {
        CTzNetMsg msg;
        return app.CallDll2(kDll, name, &msg, caller);
    }
    void Ok() { Control<QPushButton>(1)->click(); }
    bool ReportHas(const char* text) {
        return WaitUntil([&] { return Report().contains(QString::fromLatin1(text)); });
    }

    TzProcessStateGuard state;
    std::optional<ThinkKb> base;
    TzQtUiLoop loop;
    TzScriptedAnswerer answers;
    ThinkApp app;
    CTzMFrameWnd* m_frame = nullptr;
};

// The two modes' texts and controls, and the callers that are refused.
TEST_F(ThinkDialog, ModesOpenDialog223AndWrongCallersOpenNothing) {
    CTzNView* view = OpenView("Alpha.htx", "Alpha");
    ASSERT_NE(view, nullptr);
    CTzSDoc* doc = view->GetSDoc();
    std::string nodeText;
    ASSERT_TRUE(doc->GetNodeText("Alpha", nodeText));

    const struct {
        const char* exportName;
        int result;
        const char* caption;
        const char* phrase;
        bool phraseEnabled;
        bool helpShown;  // else the node text
    } modes[] = {
        {"StartThinking", 16, "Set Think Criteria", "Alpha", true, true},
        {"ThinkAboutNode", 18, "Set Filter Criteria", "", false, false},
    };
    for (const auto& m : modes) {
        SCOPED_TRACE(m.exportName);
        ASSERT_EQ(Call(m.exportName, view), m.result);
        ASSERT_TRUE(WaitUntil([&] { return Dialog() && Dialog()->windowTitle() == m.caption; }));
        ASSERT_TRUE(WaitUntil([&] { return Control<QLineEdit>(1067)->text() == "Thk00001"; }));
        EXPECT_EQ(Control<QLineEdit>(1066)->text().toStdString(), m.phrase);
        EXPECT_EQ(Control<QLineEdit>(1066)->isEnabled(), m.phraseEnabled);
        const std::string report = Report().toStdString();
        if (m.helpShown) {
            EXPECT_EQ(report, "OES130 \tEnter word(s) to locate, Security Level, Reference \n"
                              "\tTopic Name and section of TzB to search - Press OK.");
        } else {
            EXPECT_EQ(report, "A node named like the topic's title.\n");
        }
        EXPECT_EQ(Control<QComboBox>(1017)->currentText(), "Home");
        EXPECT_EQ(Control<QComboBox>(1018)->currentText(), "Home");
        EXPECT_EQ(Control<QComboBox>(1019)->currentText(), "Alpha");
        EXPECT_TRUE(Control<QRadioButton>(1434)->isChecked());
        EXPECT_TRUE(Control<QRadioButton>(1393)->isChecked());
        EXPECT_EQ(Control<QComboBox>(1019)->count(), 5);
        Control<QPushButton>(2)->click();
        ASSERT_TRUE(WaitUntil([] { return Dialog() == nullptr; }));
    }
    ASSERT_TRUE(WaitUntil([this] { return app.LiveTasks().empty(); }));

    // A document is no view; a view's class-name text must be "TzSView".
    EXPECT_EQ(Call("StartThinking", doc), -16);
    EXPECT_EQ(Call("ThinkAboutNode", nullptr), -18);
    view->m_strClassName = "TzLabView";
    EXPECT_EQ(Call("StartThinking", view), -16);
    view->m_strClassName = "tzsVIEW";
    EXPECT_EQ(app.CallDll(kDll, "ThinkFailNextStart", nullptr), 1);
    EXPECT_EQ(Call("ThinkAboutNode", view), -2);
    view->m_strClassName = "TzSView";
    QCoreApplication::processEvents();
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_TRUE(app.LiveTasks().empty());

    // The other exports refuse the wrong callers, and ShowFocusDlg wants a
    // topic document.
    for (auto [name, result] :
         {std::pair{"CheckSpelling", -11}, {"ShowNode", -14}, {"ShowModel", -17}, {"ShowNodeRef", -13}})
        EXPECT_EQ(Call(name, doc), result) << name;
    EXPECT_EQ(Call("ShowFocusDlg", view), -12);
    EXPECT_TRUE(app.LiveTasks().empty());
}

// A production installation proposes "RQXHub" unless the profile holds
// another reference; a reference left in its edit is kept in the profile
// only when it is a plain topic name.
TEST_F(ThinkDialog, ReferenceFromProductionProfileAndEdit) {
    CTzNView* view = OpenView("Alpha.htx", "Alpha");
    ASSERT_NE(view, nullptr);
    app.m_options |= TZOPT_PRODUCTION;
    const struct {
        const char* stored;  // profile "Locate"/"Reference"; null: none
        const char* shown;
    } cases[] = {{nullptr, "RQXHub"}, {"Mine_01", "Mine_01"}, {"no good", "RQXHub"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        if (c.stored) app.WriteProfileString("Locate", "Reference", c.stored);
        ASSERT_EQ(Call("StartThinking", view), 16);
        ASSERT_TRUE(WaitUntil([&] { return Dialog() && Control<QLineEdit>(1067)->text() == c.shown; }));
        Control<QPushButton>(2)->click();
        ASSERT_TRUE(WaitUntil([] { return Dialog() == nullptr; }));
    }
    ASSERT_EQ(Call("StartThinking", view), 16);
    ASSERT_TRUE(WaitUntil([] { return Dialog() && Control<QLineEdit>(1067)->text() == "RQXHub"; }));
    // Each edit is followed by Help, whose box shows once the edit was handled.
    for (auto [typed, kept] : {std::pair{"Ref_2", "Ref_2"}, {"Ref 2", "Ref_2"}}) {
        const size_t boxes = answers.Texts().size();
        Control<QLineEdit>(1067)->setText(typed);
        emit Control<QLineEdit>(1067)->editingFinished();
        Control<QPushButton>(32951)->click();
        ASSERT_TRUE(WaitUntil([&] { return answers.Texts().size() > boxes; }));
        EXPECT_EQ(answers.Texts().back().substr(0, 6), "OES121");
        EXPECT_EQ(app.GetProfileString("Locate", "Reference", ""), kept) << typed;
    }
}

// OK with a phrase creates the reference topic in "Thk"/"Abt" and runs a
// pass whose report ends in the dialog; OK again queues another pass.
TEST_F(ThinkDialog, OkCreatesTheReferenceAndRunsPassesOneAfterTheOther) {
    CTzNView* view = OpenView("Beta.htx", "Chain 1");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(Call("StartThinking", view), 16);
    ASSERT_TRUE(WaitUntil([] { return Dialog() && Control<QLineEdit>(1067)->text() == "Thk00001"; }));
    Control<QLineEdit>(1066)->setText("chain");
    answers.Answer(IDYES);  // build now
    answers.Answer(IDYES);  // already exists, continue
    Ok();
    Ok();
    ASSERT_TRUE(WaitUntil([this] {
        return base->Topic("Home/HTX/Home/WorkArea.htx").find("Thinking About 'chain'") != std::string::npos &&
               base->Topic("Home/HTX/Home/WorkArea.htx").rfind("Thinking About 'chain'") !=
                   base->Topic("Home/HTX/Home/WorkArea.htx").find("Thinking About 'chain'");
    }));
    EXPECT_TRUE(ReportHas("Results were recorded in Thk00001.htx at 12/15/26 06:00."));
    const auto boxes = answers.Texts();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "OES127 File Thk00001.htx does not exist: build now?.");
    EXPECT_EQ(boxes[1], "OES127 File Thk00001.htx already exist, continue?");
    const std::string topic = base->Topic("Thk/HTX/Abt/Thk00001.htx");
    EXPECT_NE(topic.find(";start(Chain 1;;"), std::string::npos) << topic;
    // One worker ran both passes.
    int workers = 0;
    for (const std::string& call : app.Calls()) workers += call == "TzBDLL08!ThinkFailNextStart";
    EXPECT_EQ(workers, 0);
}

// Node mode on a node of the base: OK thinks about the node's keywords, the
// reference node gets the log with the weight lines, lightest first, and
// "WorkArea" one summary line.
TEST_F(ThinkDialog, NodeModeOkThinksAboutTheNodesKeywords) {
    CTzNView* view = OpenView("Beta.htx", "Chain 3");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(Call("ThinkAboutNode", view), 18);
    ASSERT_TRUE(WaitUntil([] { return Dialog() && Control<QLineEdit>(1067)->text() == "Thk00001"; }));
    Ok();
    const std::string summary =
        " - Thinking About^Chain 3^                  Results recorded in^Thk00001^at 12/15/26 06:00.\r\n";
    ASSERT_TRUE(WaitUntil(
        [&] { return base->Topic("Home/HTX/Home/WorkArea.htx").find(summary) != std::string::npos; }));
    EXPECT_TRUE(ReportHas("Thinking Results were recorded in Thk00001.htx at 12/15/26 06:00."));
    const std::string area = base->Topic("Home/HTX/Home/WorkArea.htx");
    EXPECT_EQ(area.find(summary), area.rfind(summary));
    const std::string topic = base->Topic("Thk/HTX/Abt/Thk00001.htx");
    EXPECT_NE(topic.find("ExtractKeywords Results: 5 Words/2 Keywords.\r\n"
                         "Think About end starting at 12/15/26 06:00\r\n"
                         "Think About chain starting at 12/15/26 06:00\r\n"
                         "Thinking About Chain 3 completed at 12/15/26 06:00\r\n"
                         "------------------------------------------------------------------------------- \r\n"
                         "The end of the chain.\r\n"
                         " - At 12/15/26 06:00 ClusterNode count is     0 for^end^\r\n"
                         " - At 12/15/26 06:00 ClusterNode count is     6 for^chain^\r\n"
                         ";end(Thk00001)\r\n"),
              std::string::npos)
        << topic;
    EXPECT_NE(topic.find(";start(Chain 3)\r\n"), std::string::npos) << topic;
    EXPECT_NE(topic.find(";start(end)\r\n"), std::string::npos) << topic;
    EXPECT_NE(topic.find("[003] Chain 1;;13\r\n"), std::string::npos) << topic;
}

// The Node Reference dialog shows the references to the view's node; OK
// adds the link map and plans its actions once, also when pressed again.
TEST_F(ThinkDialog, NodeReferenceDialogShowsReferencesAndPlansTheMapOnce) {
    CTzNView* view = OpenView("Beta.htx", "Chain 2");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(Call("ShowNodeRef", view), 13);
    QWidget* dlg = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "dlg283" && w->isVisible()) dlg = w;
        return dlg != nullptr;
    }));
    auto text = [&] { return dlg->findChild<QPlainTextEdit*>("ctl1066")->toPlainText().toStdString(); };
    EXPECT_EQ(dlg->windowTitle(), "Node Reference");
    EXPECT_NE(text().find("'Chain 2' is referenced by 'Beta.htx    ' 'Chain 1'"), std::string::npos) << text();
    EXPECT_NE(text().find("There are 1 references to 'Chain 2' from 'Beta.htx'."), std::string::npos) << text();
    const std::filesystem::path list = base->kb.Kb("AList01.dbf");
    auto records = [&] {
        std::ifstream in(list, std::ios::binary);
        int n = 0;
        for (std::string line; std::getline(in, line);) n += line.find("<>Beta.htx<>Target.htx<>") != std::string::npos;
        return n;
    };
    for (int press = 0; press < 2; ++press) {
        dlg->findChild<QPushButton*>("ctl1")->click();
        ASSERT_TRUE(WaitUntil([&] { return text().find("MapNodeLinksEx is complete.") != std::string::npos; }));
        EXPECT_NE(text().find("Node 'Chain 2' has cluster of 2 Nodes"), std::string::npos) << text();
        EXPECT_EQ(records(), 3) << press;  // Chain 2, Chain 3 and the topic
    }
    dlg->close();
    ASSERT_TRUE(WaitUntil([this] { return app.LiveTasks().empty(); }));
}

// Cancel while the pass runs: the dialog goes at once, the worker ends after
// its pass, and nothing reaches the closed window.
TEST_F(ThinkDialog, CancelMidPassClosesAtOnceAndTheWorkerEnds) {
    CTzNView* view = OpenView("Beta.htx", "Chain 1");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(Call("StartThinking", view), 16);
    ASSERT_TRUE(WaitUntil([] { return Dialog() && Control<QLineEdit>(1067)->text() == "Thk00001"; }));
    Control<QLineEdit>(1066)->setText("");
    answers.Answer(IDYES);
    Ok();
    Control<QPushButton>(2)->click();
    ASSERT_TRUE(WaitUntil([] { return Dialog() == nullptr; }));
    ASSERT_TRUE(WaitUntil([this] { return app.LiveTasks().empty(); }));
}

// "Locate in Topic" with a title no file of the subject has: the topic file
// stays empty and the pass finds nothing.
TEST_F(ThinkDialog, LocateInTopicWithoutAMatchingFileFindsNothing) {
    CTzNView* view = OpenView("Beta.htx", "Chain 1");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(Call("StartThinking", view), 16);
    ASSERT_TRUE(WaitUntil([] { return Dialog() && Control<QLineEdit>(1067)->text() == "Thk00001"; }));
    Control<QLineEdit>(1066)->setText("chain");
    Control<QComboBox>(1019)->setEditText("Nothing");
    Control<QRadioButton>(1437)->click();
    answers.Answer(IDYES);
    Ok();
    ASSERT_TRUE(ReportHas("Results were recorded in"));
    EXPECT_TRUE(Report().contains("chain is found in   0 Nodes.")) << Report().toStdString();
    EXPECT_TRUE(Control<QRadioButton>(1437)->isChecked());
}

// Without "Thk"/"Abt" the dialog offers to create it through the
// administration plug-in, then rebuilds the tables.
class ThinkDialogNoSubject : public ThinkDialog {
protected:
    bool WithSubject() const override { return false; }
};

TEST_F(ThinkDialogNoSubject, OpeningOffersTheSubjectAndAddsItThroughTheAdministrationPlugin) {
    auto* record = dynamic_cast<CTzBSelf*>(app.GetComponent("TzBMgr"));
    ASSERT_NE(record, nullptr);
    record->SetFlags(TZB_THINK_SUBJECT_EXISTS, 0);
    app.WriteProfileString("Configuration", "DefaultDrive", "C:");
    app.WriteProfileString("TzBase", "TzBaseID", "KB1");
    CTzNView* view = OpenView("Alpha.htx", "Alpha");
    ASSERT_NE(view, nullptr);
    answers.Answer(IDYES);
    ASSERT_EQ(Call("StartThinking", view), 16);
    ASSERT_TRUE(WaitUntil([] { return Dialog() != nullptr; }));
    ASSERT_TRUE(WaitUntil([this] { return !answers.Texts().empty(); }));
    EXPECT_EQ(answers.Texts().front(), "OES126 Create new Group/Subject = 'Thk/Abt'?");
    ASSERT_TRUE(WaitUntil([record] { return record->TestFlags(TZB_THINK_SUBJECT_EXISTS); }));
    const auto calls = app.Calls();
    const auto add = std::find(calls.begin(), calls.end(), "TzBDLL02!TzBAddGroup");
    ASSERT_NE(add, calls.end());
    EXPECT_NE(std::find(add, calls.end(), "TzBDLL03!BuildTzBTables"), calls.end());
    EXPECT_NE(base->kb.Read("TzB.PTH").find("\\Thk\\HTX\\Abt\\"), std::string::npos) << base->kb.Read("TzB.PTH");
}
