// The lab view's displays on the mini knowledge base: each listing and
// display against its golden screen text, and the paging, prompt and start
// rules of the displays that walk a table from a chosen place.
//
// With TZ_WRITE_LAB_GOLDENS set in the environment the goldens are written
// into the source tree instead of compared.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <algorithm>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "TzKbTables.h"
#include "TzLabDlgs.h"
#include "TzLabTestKit.h"
#include "TzMiniKb.h"
#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/core/TzL.h"
#include "tz/core/TzUser.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/gui/View.h"
#include "tz/kb/TzEList.h"
#include "tz/kb/TzLog.h"
#include "tz/kb/TzOptions.h"
#include "tz/platform/PathMap.h"
#include "tz/ui/dialogs/TzDlgCtrl.h"
#include "tz/ui/dialogs/TzFindDlg.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/ui/nodeview/TzNDoc.h"

namespace fs = std::filesystem;

namespace {

// The application over the mini knowledge base, with the lab plug-in loaded
// by name and a general word list of the test's own.
class DisplayApp : public CTzKbUserApp {
public:
    int CallDll(const std::string& plugin, const std::string& exportName, void* arg) override {
        return plugin == "TzBDLL14" ? TzLabPlugins().CallDll(plugin, exportName, arg) : 0;
    }
    int CallDll2(const std::string&, const std::string&, void*, void*) override { return 0; }
    CObject* GetComponent(const std::string& name) override {
        if (name == "TzWords") return m_words.get();
        return CTzKbUserApp::GetComponent(name);
    }
    std::unique_ptr<CTzEList> m_words;
};

// Answers the lab's prompts as they come: each answer types its text (none:
// keeps what the prompt proposes) and presses OK or Cancel. What each prompt
// proposed is kept.
class PromptAnswerer {
public:
    struct Answer {
        std::optional<std::string> text;
        bool ok = true;
    };
    PromptAnswerer() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Step(); });
        m_timer.start(5);
    }
    void Queue(std::optional<std::string> text, bool ok = true) { m_answers.push_back({std::move(text), ok}); }
    std::vector<std::string> proposed;

private:
    void Step() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || m_answers.empty()) return;
        if (!dynamic_cast<CTzFindDlg*>(modal) && !dynamic_cast<CTzIdDlg*>(modal)) return;
        auto* edit = modal->findChild<QLineEdit*>();
        if (!edit) return;
        const Answer a = m_answers.front();
        m_answers.pop_front();
        proposed.push_back(edit->text().toStdString());
        if (a.text) edit->setText(QString::fromStdString(*a.text));
        if (auto* button = modal->findChild<QPushButton*>(TzCtrlName(a.ok ? IDOK : IDCANCEL))) button->click();
    }
    std::deque<Answer> m_answers;
    QTimer m_timer;
};

// The screen text with the date and time of a closing line replaced.
std::string Masked(const std::string& screen) {
    static const std::regex stamp(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)");
    return std::regex_replace(screen, stamp, "%NOW%");
}

}  // namespace

class TzLabDisplays : public TzLabFixture<TzMiniKb, DisplayApp> {
protected:
    TzLabDisplays() : TzLabFixture("labdisp") {}
    void SetUp() override {
        TzTestQApp();
        m_prompts = std::make_unique<PromptAnswerer>();
        TzSetPluginDir(TZ_LAB_PLUGIN_DIR);
        m_app.m_baseDir = m_kb.Base();
        m_app.m_appFolder = m_kb.Base();
        ASSERT_EQ(m_app.LoadTables(), 1);
        FillTables();
        OpenFrame();
    }

    // The file table of the mini base's topics, a link table of their nodes
    // (one over 40 characters, one without a file), a pointer list and a
    // word list.
    void FillTables() {
        CTzF& files = *m_app.GetFileTable();
        for (const char* name : {"KB1.top", "Alpha.htx", "Beta.htx", "Aardvark.htx", "WorkArea.htx"})
            m_ids[name] = TzAddFile(files, name, 1);
        for (const char* name : {"Notes.htx", "NotesDir.htx", "Shared.htx"}) m_ids[name] = TzAddFile(files, name, 2);
        m_ids["Tests.htx"] = TzAddFile(files, "Tests.htx", 3);
        CTzL& links = m_app.MakeLinkTable();
        const uint16_t alpha = m_ids["Alpha.htx"];
        struct Link {
            const char* name;
            uint16_t file;
            char flag;
        } const rows[] = {
            {"Start", alpha, '2'},
            {"Alpha", alpha, '2'},
            {"Outer", alpha, '2'},
            {"Inner", alpha, '2'},
            {"Inner Alias", alpha, '8'},
            {"Serial", alpha, '8'},
            {"Chain 1", m_ids["Beta.htx"], '2'},
            {"NOTESDIR", m_ids["NotesDir.htx"], '4'},
            {"A node whose name runs past the fortieth column", m_ids["Tests.htx"], '1'},
            {"Loose", 0, '2'},
        };
        for (const Link& l : rows) ASSERT_TRUE(TzAddLink(links, l.name, l.file, l.flag)) << l.name;
        CTzPList& plist = m_app.MakePointerList();
        for (const char* key : {"Inner Alias", "Serial", "Beta", "Special"}) plist.AddKeyValue(key, alpha, 1);
        m_app.m_words = std::make_unique<CTzEList>();
        for (auto [word, count] : {std::pair{"apple", 3}, {"banana", 1}, {"cherry", 7}, {"zebra", 2}})
            m_app.m_words->AddKeyValue(word, static_cast<uint32_t>(count), 0);
    }

    CTzLabV* StartLab() { return TzLabFixture::StartLab(TzMiniKb::FirstPage()); }
    std::vector<std::string> BoxTexts() const { return m_boxes.Texts(); }

    std::unique_ptr<PromptAnswerer> m_prompts;  // made once the Qt application is there
    std::map<std::string, uint16_t> m_ids;
};

TEST_F(TzLabDisplays, EachDisplayMatchesItsGolden) {
    // Project tables: the task table is missing and says so.
    const std::string head = "0<>0<>001<>05/01/24<>09:00:00<>";
    m_kb.Write("Prj/Proj.tbl", head + "Proj<>02   Garden shed<>\r\n" + head + "Proj<>01   House<>\r\n" + head +
                                   "Task<>99   not a project<>\r\n" + head + "proj<><>\r\n");
    m_kb.Write("Prj/Aptd.tbl", head + "Aptd<>02 05 Paint<>\r\n" + head + "Aptd<>01 07 Roof<>\r\n" + head +
                                   "APTD<>01 03 Plan<>\r\n");
    CTzLabV* lab = StartLab();
    ASSERT_NE(lab, nullptr);
    m_app.m_ann.SetLineLimit(100);
    m_app.m_ann.SetUserOpt(0x8000000, 0x10000000);

    struct Case {
        unsigned id;
        const char* golden;
        std::vector<const char*> typed;  // one per prompt; "" keeps the proposal
    } const cases[] = {
        {32774, "DisplayFileListOne", {}},
        {32835, "DisplayLinkListOne", {}},
        {32836, "ShowLinkListOne", {""}},
        {32921, "ShowFiles", {"Beta.htx"}},
        {32917, "ShowNodes", {"Inner"}},
        {32837, "CheckLinkListOne", {}},
        {32839, "ShowFId", {"2"}},
        {32841, "ShowLLE", {"9"}},
        {32840, "ShowDId", {}},
        {32792, "DirectoryArrayDisplay", {}},
        {32812, "DirectoryArrayDump", {}},
        {32866, "DisplayGroups", {}},
        {32851, "DisplaySubjects", {}},
        {33140, "DisplayPointerList", {"Inner Alias"}},
        {33157, "LocatePointer", {"al"}},
        {33270, "DisplayDictionary", {"b"}},
        {33282, "DisplayEventCounts", {}},
        {32813, "DisplayDataTypes", {}},
        {33294, "DisplayProjects", {}},
    };
    const fs::path dir = fs::path(TZ_SOURCE_DIR) / "plugins" / "lab" / "tests" / "data" / "displays";
    const bool writing = std::getenv("TZ_WRITE_LAB_GOLDENS") != nullptr;
    for (const Case& c : cases) {
        std::unique_ptr<CTzLog> log;
        if (c.id == 33282) {
            // A fresh log with three counted lines at two levels.
            log = std::make_unique<CTzLog>();
            m_app.m_log = log.get();
            m_app.m_options |= TZOPT_PRODUCTION;
            for (auto [text, level] : {std::pair{"VAS001 one", 5}, {"VAS002 two", 5}, {"VAS003 three", 7}})
                m_app.LogMsg(text, level);
        }
        for (const char* t : c.typed) m_prompts->Queue(*t ? std::optional<std::string>(t) : std::nullopt);
        ASSERT_TRUE(lab->RunCommand(c.id)) << c.golden;
        m_app.m_log = nullptr;
        const std::string screen = Masked(lab->ScreenText());
        const fs::path golden = dir / (std::string(c.golden) + ".txt");
        if (writing) {
            std::ofstream(golden, std::ios::binary) << screen;
            continue;
        }
        EXPECT_EQ(screen, TzReadFile(golden)) << c.golden;
    }
    ASSERT_EQ(m_prompts->proposed.size(), 8u);
    // Show Link List One proposes 1 in a new view; Show Files the topic's name.
    EXPECT_EQ(m_prompts->proposed[0], "1");
    EXPECT_EQ(m_prompts->proposed[1], "KB1.top");
    // The missing project table was reported; the report went into the work
    // area under its title.
    EXPECT_NE(std::find(BoxTexts().begin(), BoxTexts().end(), "VAS269 Unable to Load Task Table."), BoxTexts().end());
    const std::string workArea = TzReadFile(m_kb.Kb("Home/HTX/Home/WorkArea.htx"));
    EXPECT_NE(workArea.find(";start(Display Projects)"), std::string::npos) << workArea;
    EXPECT_NE(workArea.find("01 03 Plan\r\n01 07 Roof\r\n02 05 Paint\r\n"), std::string::npos) << workArea;

    // Load Security Levels reloads the share levels and says so.
    m_app.GetPathTable()->FindSubject("Notes")->m_nShareLevel = 9;
    ASSERT_TRUE(lab->RunCommand(32906));
    EXPECT_EQ(m_app.GetPathTable()->FindSubject("Notes")->m_nShareLevel, 2);
    EXPECT_EQ(m_boxes.Boxes().back().text, "VAS102 Security Levels are loaded.");
    EXPECT_EQ(m_boxes.Boxes().back().caption, "Load Security Levels");
    EXPECT_TRUE(m_app.Logged("VAS102 Security Levels are loaded."));
}

// Show Link List One pauses every 20 entries whatever the user's options;
// the next run proposes the id after the place it stopped, and after the
// last entry an id past the table that the prompt refuses.
TEST_F(TzLabDisplays, ShowLinkListOneProposesWhereItStopped) {
    CTzLabV* lab = StartLab();
    ASSERT_NE(lab, nullptr);
    CTzL& links = *m_app.GetLinkTable();
    for (int i = 0; i < 25; ++i) ASSERT_TRUE(TzAddLink(links, "Node" + std::to_string(100 + i), m_ids["Beta.htx"], '2'));
    const int size = links.GetCount();
    m_app.m_ann.SetUserOpt(0x8000000, 0);  // "Pause at end of page" off: it pauses all the same

    m_prompts->Queue(std::nullopt);
    m_boxes.Answer(IDCANCEL);
    ASSERT_TRUE(lab->RunCommand(32836));
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, "ENTER to Continue");
    EXPECT_EQ(m_boxes.Boxes()[0].caption, "Display LL1");
    std::string screen = lab->ScreenText();
    EXPECT_NE(screen.find("Node113"), std::string::npos);  // the 20th entry by name
    EXPECT_EQ(screen.find("Node114"), std::string::npos);

    // From the last entry: one entry and its closing dashes.
    m_prompts->Queue(std::to_string(size));
    ASSERT_TRUE(lab->RunCommand(32836));
    screen = lab->ScreenText();
    EXPECT_EQ(screen, "LID   Len F FID  Contents\r\n----- --- - ---- ------------------------------------------\r\n"
                      "    1   5 2    2 Start\r\n----- --- - ---- ------------------------------------------\r\n");

    // The proposal past the table is refused; Cancel then ends the command.
    m_prompts->Queue(std::nullopt);
    m_prompts->Queue(std::nullopt, false);
    ASSERT_TRUE(lab->RunCommand(32836));
    EXPECT_EQ(m_prompts->proposed, (std::vector<std::string>{"1", "21", std::to_string(size + 2),
                                                             std::to_string(size + 2)}));
    EXPECT_EQ(m_boxes.Texts().back(), "Please enter an integer between 1 and " + std::to_string(size) + ".");
    EXPECT_EQ(lab->ScreenText(), screen);
}

TEST_F(TzLabDisplays, CheckLinkListOneAveragesOverItsEntries) {
    CTzLabV* lab = StartLab();
    ASSERT_NE(lab, nullptr);
    m_app.m_ann.SetUserOpt(0x10000000, 0);  // no legend
    CTzL& links = m_app.MakeLinkTable();
    ASSERT_TRUE(lab->RunCommand(32837));
    EXPECT_EQ(m_boxes.Boxes().back().text, "Link List One is empty.");
    EXPECT_EQ(m_boxes.Boxes().back().caption, "Check Link List one");

    ASSERT_TRUE(TzAddLink(links, "Lonely node", m_ids["Alpha.htx"], '2'));
    ASSERT_TRUE(lab->RunCommand(32837));
    const std::string screen = lab->ScreenText();
    EXPECT_NE(screen.find("Longest string is 11 characters, average is 11, 0 are GT 40."), std::string::npos) << screen;
    EXPECT_NE(screen.find("VAS155 New = 0 Nodes = 1 Dynamic = 0 Pointers = 0"), std::string::npos);
    EXPECT_EQ(screen.find("Legend:"), std::string::npos);
}

// The keyed lists end at the line limit counting the entry just written,
// and start at the nearest key.
TEST_F(TzLabDisplays, DictionaryStartsAtTheNearestWordAndStopsAtTheLimit) {
    CTzLabV* lab = StartLab();
    ASSERT_NE(lab, nullptr);
    m_app.m_ann.SetUserOpt(0x8000000, 0);
    m_app.m_ann.SetLineLimit(2);
    struct Case {
        const char* start;
        std::vector<const char*> listed;
    } const cases[] = {
        {"a", {"apple", "banana"}},
        {"CHERRY", {"cherry", "zebra"}},
        {"zz", {"zebra"}},  // past every word: the last one
    };
    for (const Case& c : cases) {
        m_prompts->Queue(std::string(c.start));
        ASSERT_TRUE(lab->RunCommand(33270));
        const std::string screen = lab->ScreenText();
        for (const char* word : {"apple", "banana", "cherry", "zebra"}) {
            const bool listed = std::find_if(c.listed.begin(), c.listed.end(), [word](const char* w) {
                                    return std::string(w) == word;
                                }) != c.listed.end();
            EXPECT_EQ(screen.find(std::string(" ") + word + " ") != std::string::npos, listed) << c.start << " " << word;
        }
        EXPECT_NE(screen.find("VAS261 4 total Words."), std::string::npos);
    }

    // Without the word list: the box, and the screen stays.
    const std::string screen = lab->ScreenText();
    m_app.m_words.reset();
    ASSERT_TRUE(lab->RunCommand(33270));
    EXPECT_EQ(m_boxes.Texts().back(), "VAS261 There is no Dictionary active.");
    EXPECT_TRUE(m_app.Logged("VAS261 There is no Dictionary active."));
    EXPECT_EQ(lab->ScreenText(), screen);
}

TEST_F(TzLabDisplays, DirectoryDumpShowsThirtyBytesOfALongDirectory) {
    const std::string longDir = "C:\\KB1\\Home\\HTX\\ABCDEFGHIJKLMNOPQRSTUVW\\";
    ASSERT_EQ(longDir.size(), 40u);
    m_kb.WritePathTable({"C:\\KB1\\Home\\HTX\\Home\\", longDir});
    ASSERT_EQ(m_app.GetPathTable()->LoadPathTable(), 1);
    CTzLabV* lab = StartLab();
    ASSERT_NE(lab, nullptr);
    ASSERT_TRUE(lab->RunCommand(32812));
    std::string hex;
    for (size_t i = 0; i < 30; ++i) {
        char b[4];
        std::snprintf(b, sizeof b, "%2X", unsigned(static_cast<unsigned char>(longDir[i])));
        hex += b;
    }
    EXPECT_NE(lab->ScreenText().find("\r\n  2  40 " + hex + "\r\n"), std::string::npos) << lab->ScreenText();
}

// Build Node Index proposes 1 in a new view and then the subject after the
// one it built.
TEST_F(TzLabDisplays, BuildNodeIndexProposesTheNextSubject) {
    CTzLabV* lab = StartLab();
    ASSERT_NE(lab, nullptr);
    for (int run = 0; run < 2; ++run) {
        m_prompts->Queue(std::nullopt);
        ASSERT_TRUE(lab->RunCommand(32842));
        EXPECT_EQ(m_boxes.Texts().back(), "VAS167 LDX build is complete.");
    }
    EXPECT_EQ(m_prompts->proposed, (std::vector<std::string>{"1", "2"}));
    const std::string home = TzReadFile(m_kb.Kb("Home/HTX/Home/Home.LDX"));
    EXPECT_NE(home.find(" -^Alpha^\r\n"), std::string::npos) << home;
    EXPECT_NE(home.find(";start(Inner Alias)\r\n;file() Alpha.htx\r\n"), std::string::npos);
    EXPECT_EQ(home.find("Loose"), std::string::npos);
    EXPECT_TRUE(fs::exists(m_kb.Kb("Home/HTX/Notes/Notes.LDX")));
    EXPECT_FALSE(fs::exists(m_kb.Kb("LAB/HTX/Tests/Tests.LDX")) || fs::exists(m_kb.Kb("Lab/HTX/Tests/Tests.LDX")));
}
