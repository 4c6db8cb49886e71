// The help plug-in, loaded by name, with its real windows on the offscreen
// platform, over a copy of the shipped help files in a temporary folder
// mapped as drive C: (the application folder C:\App\, help in C:\App\Prp\).
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "TzHelpData.h"
#include "TzKbBuilder.h"
#include "TzQtTestApp.h"
#include "TzTaskTestApp.h"
#include "TzTestFolder.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzOptions.h"

namespace fs = std::filesystem;

namespace {

// Lets queued work run until the condition holds (false if it never does).
bool WaitUntil(const std::function<bool()>& ready) {
    for (int i = 0; i < 4000; ++i) {
        QCoreApplication::processEvents();
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

QWidget* TopLevel(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible()) return w;
    return nullptr;
}

int CountTopLevel(const QString& name) {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) n += w->objectName() == name;
    return n;
}

QString ViewerText() {
    QWidget* viewer = TopLevel("dlg286");
    auto* edit = viewer ? viewer->findChild<QPlainTextEdit*>("ctl1066") : nullptr;
    return edit ? edit->toPlainText() : QString();
}

void WriteCrLf(const fs::path& path, const std::vector<std::string>& lines) {
    std::ofstream out(path, std::ios::binary);
    for (const std::string& line : lines) out << line << "\r\n";
}

std::string Record(int id, const std::string& kind, const std::string& chapter, const std::string& entry,
                   const std::string& node) {
    char head[32];
    std::snprintf(head, sizeof head, "0<>0<>%03d<>", id);
    return head + std::string("12/15/26<>10:00<>") + kind + "<>" + chapter + "<>" + entry + "<>AppCore.htx<>" + node +
           "<>";
}

}  // namespace

class TzHelp : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        fs::create_directories(Prp());
        for (const auto& entry : fs::directory_iterator(fs::path(TZ_SOURCE_DIR) / "resources" / "help"))
            fs::copy_file(entry.path(), Prp() / entry.path().filename());
        m_app.m_appFolder = "C:\\App\\";
        m_app.m_options = TZOPT_TEST;
    }
    void TearDown() override {
        for (QWidget* viewer : QApplication::topLevelWidgets())
            if (viewer->objectName() == "dlg286") viewer->findChild<QPushButton*>("ctl2")->click();
        WaitUntil([] { return CountTopLevel("dlg286") == 0; });
    }
    fs::path Prp() const { return m_kb.Root() / "App" / "Prp"; }

    int ShowView(const std::vector<std::string>& items) {
        CTzNetMsg msg;
        msg.m_nType = 7;
        msg.m_List1 = items;
        return m_app.CallDll("TzBDLL19", "ShowView", &msg);
    }
    // Runs the sheet from ShowHelp; `drive` is called once the sheet shows,
    // and the sheet is closed after it.
    void WithSheet(const std::function<void(QWidget*)>& drive, const std::function<void()>& open) {
        bool done = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* sheet = TopLevel("TzHelpPS");
            if (!sheet || done) return;
            done = true;
            drive(sheet);
            sheet->findChild<QPushButton*>("ctl2")->click();
        });
        poll.start(1);
        open();
        ASSERT_TRUE(WaitUntil([&] { return done && !TopLevel("TzHelpPS"); }));
    }

    TzKbBuilder m_kb{TzTestFolder("help")};
    CTzTaskTestApp m_app;
};

TEST(TzHelpData, MarkupFilter) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"See ^Links^ and ~Pointers~.", "See  Links  and Pointers."},
        {"  \r\n^Start^\r\n", "Start"},
        {"~~", ""},
        {"plain", "plain"},
    };
    for (const auto& c : cases) EXPECT_EQ(TzHelpFilter(c.in), c.out) << c.in;
}

TEST(TzHelpData, TopicNodesAndTextAndPlainNamesOnly) {
    TzKbBuilder kb(TzTestFolder("helpdata"));
    fs::create_directories(kb.Root() / "H");
    WriteCrLf(kb.Root() / "H" / "T.htx", {";start(One)", ";title() One", "first line", ";start(Inner)", "inner",
                                          ";end(Inner)", "last line", ";end(One)", ";start(Two)", "two", ";end(Two)"});
    TzHelpTopic topic;
    ASSERT_TRUE(topic.Load("C:\\H\\", "T.htx"));
    EXPECT_EQ(topic.NodeNames(), (std::vector<std::string>{"One", "Two"}));
    EXPECT_EQ(topic.NodeText("one"), "first line\r\nlast line");
    EXPECT_EQ(topic.NodeText("Two"), "two");
    EXPECT_EQ(topic.NodeText("Inner"), std::nullopt);
    // A name with a folder part never leaves the help folder.
    for (const char* name : {"..\\H\\T.htx", "C:\\H\\T.htx", "/etc/passwd", ""})
        EXPECT_FALSE(topic.Load("C:\\H\\", name)) << name;
}

TEST(TzHelpData, ContentsRunsOfChaptersAndKindWithoutCase) {
    TzHelpTable table;
    table.SetText(Record(1, "Hlp", "A", "a1", "n1") + "\r\n" + Record(2, "HLP", "a", "a2", "n2") + "\r\n" +
                  Record(3, "Hlp", "B", "b1", "n3") + "\r\n" + Record(4, "hlp", "A", "a3", "n4") + "\r\n" +
                  Record(5, "Txt", "A", "other", "n5") + "\r\n" + "1<>0<>006<>x<>y<>Hlp<>A<>gone<>AppCore.htx<>n6<>\r\n");
    const auto roots = table.Chapters();
    ASSERT_EQ(roots.size(), 3u);
    EXPECT_EQ(roots[0].text, "A");
    EXPECT_EQ(roots[1].text, "B");
    EXPECT_EQ(roots[2].text, "A");
    EXPECT_EQ(roots[2].record, 4);
    const auto entries = table.Entries("a");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].text, "a2");
    EXPECT_EQ(table.Target(4), std::make_pair(std::string("AppCore.htx"), std::string("n4")));
    for (int record : {0, 5, 6, 7}) EXPECT_EQ(table.Target(record), std::nullopt) << record;
}

// Every entry of the shipped contents names a node of its topic, and the
// shipped topics read without a warning.
TEST_F(TzHelp, EveryShippedContentsEntryNamesANode) {
    TzHelpTable table;
    ASSERT_TRUE(table.Load(TzHelpFolder() + kTzHelpTable));
    const auto chapters = table.Chapters();
    ASSERT_FALSE(chapters.empty());
    int walked = 0;
    for (const TzHelpEntry& chapter : chapters) {
        for (const TzHelpEntry& entry : table.Entries(chapter.text)) {
            auto target = table.Target(entry.record);
            ASSERT_TRUE(target) << entry.text;
            TzHelpTopic topic;
            ASSERT_TRUE(topic.Load(TzHelpFolder(), target->first)) << target->first;
            EXPECT_TRUE(topic.NodeText(target->second)) << entry.text << " -> " << target->second;
            ++walked;
        }
    }
    EXPECT_GE(walked, 8);
    TzHelpTopic about;
    ASSERT_TRUE(about.Load(TzHelpFolder(), "TzBHelp.htx"));
    EXPECT_TRUE(about.NodeText("About"));
    TzHelpTopic core;
    ASSERT_TRUE(core.Load(TzHelpFolder(), kTzHelpMainTopic));
    EXPECT_TRUE(core.NodeText(kTzHelpStartNode));
    for (const auto& line : m_app.Lines()) EXPECT_GT(line.level, 2) << line.text;
}

TEST_F(TzHelp, ShowViewOpensAboutThenReloadsTheSameWindowFiltered) {
    ASSERT_EQ(m_app.CallDll("TzBDLL19", "ShowView", nullptr), 10);
    ASSERT_TRUE(WaitUntil([] { return ViewerText().contains("knowledge base of linked notes"); }));
    EXPECT_EQ(TopLevel("dlg286")->windowTitle(), "Application Help");

    // The same window shows the new node, filtered; the type word is kept.
    CTzNetMsg msg;
    msg.m_nType = 7;
    msg.m_List1 = {"AppCore.htx", "Application Help"};
    ASSERT_EQ(m_app.CallDll("TzBDLL19", "ShowView", &msg), 10);
    EXPECT_EQ(msg.m_nType, 7u);
    ASSERT_TRUE(WaitUntil([] { return ViewerText().contains("Main Window"); }));
    EXPECT_FALSE(ViewerText().contains('^'));
    EXPECT_EQ(CountTopLevel("dlg286"), 1);

    // One item: the topic changes, the node stays the last one used (not in
    // that topic: its first node is shown).
    ASSERT_EQ(ShowView({"TzBHelp.htx"}), 10);
    ASSERT_TRUE(WaitUntil([] { return ViewerText().contains("knowledge base of linked notes"); }));
    ASSERT_EQ(ShowView({"AppCore.htx"}), 10);
    ASSERT_TRUE(WaitUntil([] { return ViewerText().startsWith("Welcome to the help"); }));

    // OK shows the start page.
    ASSERT_EQ(ShowView({"AppCore.htx", "Navigation Keys"}), 10);
    ASSERT_TRUE(WaitUntil([] { return ViewerText().startsWith("Enter follows"); }));
    TopLevel("dlg286")->findChild<QPushButton*>("ctl1")->click();
    ASSERT_TRUE(WaitUntil([] { return ViewerText().startsWith("Welcome to the help"); }));
}

TEST_F(TzHelp, EmptyTopicFallsBackAndCancelThenShowViewMakesANewTask) {
    CTzNetMsg msg;
    msg.m_nType = 7;
    msg.m_List1 = {"", "Links and Pointers"};
    ASSERT_EQ(m_app.CallDll("TzBDLL19", "ShowView", &msg), 10);
    EXPECT_EQ(msg.m_nType, 0u);  // a new viewer was started
    // The first display shows the text as stored, marks and all; a reload
    // of the same node shows it filtered.
    ASSERT_TRUE(WaitUntil([] { return ViewerText().startsWith("A link is a name"); }));
    EXPECT_TRUE(ViewerText().contains("marked with ~ or ^ marks"));
    ASSERT_EQ(ShowView({"", "Links and Pointers"}), 10);
    ASSERT_TRUE(WaitUntil([] { return ViewerText().contains("marked with  or   marks"); }));

    TopLevel("dlg286")->findChild<QPushButton*>("ctl2")->click();
    ASSERT_TRUE(WaitUntil([&] { return m_app.Logged("LPS999 CTzViewTsk is released.") && !TopLevel("dlg286"); }));
    EXPECT_TRUE(m_app.Logged("LPS998 CTzViewTsk ExitInstance"));

    // A topic that cannot be read: the failure line, an empty text.
    ASSERT_EQ(ShowView({"Missing.htx", "Any"}), 10);
    ASSERT_TRUE(WaitUntil([] { return TopLevel("dlg286") != nullptr; }));
    EXPECT_TRUE(WaitUntil([&] { return m_app.Logged("OGX121 ChangeFile to Missing.htx failed"); }));
    EXPECT_EQ(ViewerText(), "");
    EXPECT_EQ(CountTopLevel("dlg286"), 1);
}

// Unloading the plug-in ends a running viewer before the library goes,
// without the program's stop-all.
TEST_F(TzHelp, UnloadEndsTheRunningViewer) {
    ASSERT_EQ(ShowView({"AppCore.htx", "Application Help"}), 10);
    ASSERT_TRUE(WaitUntil([] { return ViewerText().startsWith("Welcome"); }));
    ASSERT_EQ(m_app.m_mgr->GetCount(), 1u);

    delete m_app.m_dlls;
    m_app.m_dlls = new CTzDLMList;
    EXPECT_EQ(m_app.m_mgr->GetCount(), 0u);
    EXPECT_TRUE(m_app.Logged("LPS999 CTzViewTsk is released."));
    EXPECT_TRUE(WaitUntil([] { return CountTopLevel("dlg286") == 0; }));
}

TEST_F(TzHelp, TopicsOpensTheSheetAndADoubleClickShowsTheEntry) {
    ASSERT_EQ(ShowView({"AppCore.htx", "Application Help"}), 10);
    ASSERT_TRUE(WaitUntil([] { return ViewerText().startsWith("Welcome"); }));
    WithSheet(
        [](QWidget* sheet) {
            EXPECT_EQ(sheet->windowTitle(), "Application Help Topics");
            auto* tree = sheet->findChild<QTreeWidget*>("ctl1469");
            ASSERT_NE(tree, nullptr);
            QTreeWidgetItem* reading = tree->topLevelItem(1);
            ASSERT_EQ(reading->text(0), "Reading");
            ASSERT_EQ(reading->child(0)->text(0), "Only child");
            // OK on a root before an entry was chosen opens nothing.
            tree->setCurrentItem(reading);
            emit tree->itemDoubleClicked(reading, 0);
            tree->expandItem(reading);
            ASSERT_EQ(reading->childCount(), 4);
            QTreeWidgetItem* keys = reading->child(1);
            EXPECT_EQ(keys->text(0), "Navigation keys");
            tree->setCurrentItem(keys);
            emit tree->itemDoubleClicked(keys, 0);
            ASSERT_TRUE(WaitUntil([] { return ViewerText().startsWith("Enter follows"); }));
            // A root after an entry: still nothing.
            tree->setCurrentItem(reading);
            emit tree->itemDoubleClicked(reading, 0);

            auto* tabs = sheet->findChild<QTabWidget*>();
            tabs->setCurrentIndex(1);
            auto* list = sheet->findChild<QListWidget*>("ctl1096");
            auto* edit = sheet->findChild<QLineEdit*>("ctl1067");
            edit->setText("knowl");
            ASSERT_EQ(list->currentItem()->text(), "Knowledge Tree");
            emit list->itemDoubleClicked(list->currentItem());
            ASSERT_TRUE(WaitUntil([] { return ViewerText().startsWith("The knowledge tree shows"); }));
        },
        [] { TopLevel("dlg286")->findChild<QPushButton*>("ctl1451")->click(); });
    // The root double clicks opened nothing in between.
    EXPECT_TRUE(ViewerText().startsWith("The knowledge tree shows"));
}

// Without help in the application folder, the contents and the index come
// from the files the build put beside the program.
TEST_F(TzHelp, WithoutInstalledHelpTheBuildsCopyIsShown) {
    m_app.m_appFolder = "C:\\NoHelp\\";
    WithSheet(
        [](QWidget* sheet) {
            EXPECT_GT(sheet->findChild<QListWidget*>("ctl1096")->count(), 10);
            EXPECT_GT(sheet->findChild<QTreeWidget*>()->topLevelItemCount(), 0);
        },
        [&] { EXPECT_EQ(m_app.CallDll2("TzBDLL19", "ShowHelp", nullptr, nullptr), 11); });
    EXPECT_FALSE(m_app.LoggedPrefix("OGX122 "));
}

TEST_F(TzHelp, IndexListsNamesWithoutSemicolonsAndKeepsTheMark) {
    WriteCrLf(Prp() / "AppCore.htx", {";start(beta)", "b", ";end(beta)", ";start(Alpha)", "a", ";end(Alpha)",
                                      ";start(A;B;C)", "g", ";end(A;B;C)", ";start(NodeIndex)", ";end(NodeIndex)",
                                      ";start(Gamma)", "c", ";end(Gamma)"});
    WithSheet(
        [](QWidget* sheet) {
            auto* list = sheet->findChild<QListWidget*>("ctl1096");
            auto* edit = sheet->findChild<QLineEdit*>("ctl1067");
            QStringList names;
            for (int i = 0; i < list->count(); ++i) names << list->item(i)->text();
            EXPECT_EQ(names, (QStringList{"Alpha", "Gamma", "beta"}));
            EXPECT_EQ(list->currentItem()->text(), "Alpha");
            edit->setText("GA");
            EXPECT_EQ(list->currentItem()->text(), "Gamma");
            edit->setText("Gx");
            EXPECT_EQ(list->currentItem()->text(), "Gamma");
        },
        [&] { EXPECT_EQ(m_app.CallDll2("TzBDLL19", "ShowHelp", nullptr, nullptr), 11); });
}
