// The node view's command table on the offscreen platform, with a copy of
// the sample knowledge base opened through the program's templates: the
// node window's menus show each item as the view's update rule says (local
// and remote topics), a key runs its command only while the rule allows it,
// a cut node is forgotten once another program empties the clipboard, and
// the focus bar's Topic box marks its edits.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QEvent>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>

#include <string>
#include <vector>

#include "ProcessStateGuard.h"
#include "ScriptedAnswerer.h"
#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "TzProgramWindows.h"
#include "TzQtTestApp.h"
#include "TzTestFolder.h"
#include "tz/core/TzBSelf.h"
#include "tz/core/TzF.h"
#include "tz/core/TzL.h"
#include "tz/gui/Desktop.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/kb/TzOptions.h"
#include "tz/kb/TzSDoc.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/ui/nodeview/TzNView.h"

namespace {

const char* const kGarden = "C:\\KB1\\Garden\\HTX\\Garden\\Garden.top";

// The tools that work on the local knowledge base only.
const unsigned kLocalTools[] = {32939, 32913, 32804, 32954, 33125, 32921, 32917, 32888, 33231,
                                32919, 32931, 32937, 32938, 33241, 33116, 32858, 33247};

struct ItemState {
    bool enabled;
    int check;  // -1: no tick mark shown
};

}  // namespace

class TzNViewCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        m_kb.CopySample();
        // The first page's author is the signed-in user, who may change it.
        std::string garden = m_kb.Read("Garden/HTX/Garden/Garden.top");
        garden.replace(garden.find(";author:&Owner"), 14, ";author:ann");
        m_kb.Write("Garden/HTX/Garden/Garden.top", garden);
        m_app.m_baseDir = m_kb.Base();
        ASSERT_EQ(m_app.LoadTables(), 1);
        ASSERT_TRUE(m_app.GetFileTable()->LoadFileList());
        ASSERT_TRUE(m_app.MakeLinkTable().LoadLinkList());
        m_frame = new CTzMFrameWnd;
        ASSERT_TRUE(m_frame->LoadFrame(128, 0x00CF8000));
        m_app.GetUser()->SetUserNameOnly("ann");
        AfxSetMainWnd(m_frame);
        m_app.SetMainFrame(m_frame);
        m_frame->GetWidget()->resize(1200, 800);
        m_frame->GetWidget()->show();
        static const int added = TzProgramWindows().AddDocTemplates(TzDocTemplateSpecs());
        ASSERT_GE(added, 2);
        auto* doc = dynamic_cast<CTzNDoc*>(AfxGetDocManager()->OpenDocumentFile(kGarden));
        ASSERT_NE(doc, nullptr);
        m_view = dynamic_cast<CTzNView*>(doc->GetNodeView());
        ASSERT_NE(m_view, nullptr);
        QCoreApplication::sendPostedEvents();  // the node window's menus
        ASSERT_EQ(m_frame->GetMenuId(), 129u);
        m_sdoc = m_view->GetSDoc();
        ASSERT_NE(m_sdoc, nullptr);
        ASSERT_FALSE(m_sdoc->IsReadOnly());
    }
    void TearDown() override {
        if (m_frame) m_frame->SendMessage(WM_CLOSE);
        m_app.SetMainFrame(nullptr);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (QClipboard* cb = QApplication::clipboard()) cb->clear();
    }

    // The menu-bar menu with that title.
    QMenu* Menu(const char* title) {
        for (QAction* a : static_cast<QMainWindow*>(m_frame->GetWidget())->menuBar()->actions())
            if (a->menu() && a->text() == QString::fromLatin1(title)) return a->menu();
        return nullptr;
    }
    // The item's state as its menu shows it once opened: every menu that
    // holds the id is opened (its sub-menus too); a command on no menu as
    // its key shows it after an update.
    ItemState Shown(unsigned id) {
        QAction* item = nullptr;
        std::vector<QMenu*> menus;
        for (QAction* a : static_cast<QMainWindow*>(m_frame->GetWidget())->menuBar()->actions())
            if (a->menu()) menus.push_back(a->menu());
        for (size_t n = 0; n < menus.size(); ++n) {
            for (QAction* a : menus[n]->actions()) {
                if (a->menu()) menus.push_back(a->menu());
                if (a->data().isValid() && a->data().toUInt() == id) {
                    emit menus[n]->aboutToShow();
                    item = a;
                }
            }
        }
        if (!item) {  // a key or tool-bar command
            for (QAction* a : m_frame->GetWidget()->actions())
                if (a->data().isValid() && a->data().toUInt() == id) item = a;
            if (item) m_frame->UpdateCommandActions({item});
        }
        EXPECT_NE(item, nullptr) << id << " is on no menu and no key";
        if (!item) return {false, -1};
        return {item->isEnabled(), item->isCheckable() ? (item->isChecked() ? 1 : 0) : -1};
    }
    bool Enabled(unsigned id) { return Shown(id).enabled; }
    QAction* KeyAction(const char* key) {
        for (QAction* a : m_frame->GetWidget()->actions())
            if (a->shortcut() == QKeySequence(QString::fromLatin1(key))) return a;
        return nullptr;
    }
    void SelectFirstLink() {
        ASSERT_GT(m_view->Screen().LinkCount(), 0);
        m_view->SelectLink(0);
        ASSERT_TRUE(m_view->Screen().IsLinkSelected());
    }

    TzProcessStateGuard m_state;
    TzKbBuilder m_kb{TzTestFolder("nviewcmds")};
    TzQtUiLoop m_loop;
    TzScriptedAnswerer m_boxes;
    CTzKbUserApp m_app;
    CTzMFrameWnd* m_frame = nullptr;
    CTzNView* m_view = nullptr;
    CTzSDoc* m_sdoc = nullptr;
};

TEST_F(TzNViewCommandsTest, ARemoteTopicGreysTheLocalTools) {
    for (unsigned id : kLocalTools) EXPECT_TRUE(Enabled(id)) << id;
    m_sdoc->SetRemote(true);
    for (unsigned id : kLocalTools) EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_FALSE(Enabled(33117));  // Group Control
    // The rules that do not ask where the topic is stay as they were.
    EXPECT_TRUE(Enabled(33263));
    EXPECT_TRUE(Enabled(32878));
}

TEST_F(TzNViewCommandsTest, UpdateRulesFollowTopicSelectionAndSwitches) {
    enum Setup { Plain, ReadOnly, Remote, Link, Word, LinkReadOnly, WordReadOnly, NoUser };
    const struct {
        const char* what;
        Setup setup;
        uint32_t options;
        uint32_t userOpt;
        unsigned id;
        bool enabled;
    } cases[] = {
        {"edit node on a writable topic", Plain, TZOPT_EDITNODE, 0, 32854, true},
        {"edit node without its switch", Plain, 0, 0x200, 32854, false},
        {"edit node on a read-only topic", ReadOnly, TZOPT_EDITNODE, 0x200, 32854, false},
        {"edit node on a writable remote topic", Remote, TZOPT_EDITNODE, 0, 32854, true},
        {"new alias", Plain, 0, 0, 33228, true},
        {"new alias read-only", ReadOnly, 0, 0, 33228, false},
        {"new topic", Plain, 0, 0, 32958, true},
        {"new topic read-only", ReadOnly, 0, 0, 32958, false},
        {"new link without a word", Plain, 0, 0, 32894, false},
        {"new link with a word", Word, 0, 0, 32894, true},
        {"new link read-only", WordReadOnly, 0, 0, 32894, false},
        {"refind without a word", Plain, 0, 0, 32886, false},
        {"refind with a word", Word, 0, 0, 32886, true},
        {"new node without a link", Plain, 0, 0, 32863, false},
        {"new node on a link", Link, 0, 0, 32863, true},
        {"new pointer on a link read-only", LinkReadOnly, 0, 0, 32905, false},
        {"remove link on a link", Link, 0, 0, 32908, true},
        {"update pointer read-only", LinkReadOnly, 0, 0, 32892, false},
        {"remove pointer without a link", Plain, 0, 0, 32907, false},
        {"view pointer on a read-only link", LinkReadOnly, 0, 0, 33253, true},
        {"view pointer without a link", Plain, 0, 0, 33253, false},
        {"reformat page without its switch", Plain, 0, 0, 33293, false},
        {"reformat page with its switch", Plain, 0x800000, 0, 33293, true},
        {"test function without the test switch", Plain, 0, 0, 33189, false},
        {"net function with the test switch", Plain, TZOPT_TEST, 0, 33190, true},
        {"lab with switch and user option", Plain, TZOPT_LAB, 0x800, 33130, true},
        {"lab without the user option", Plain, TZOPT_LAB, 0, 33130, false},
        {"user chat without a network manager", Plain, 0xFFFFFFFF, 0, 33181, false},
        {"speak without a voice", Plain, 0, 0, 32955, false},
        {"system control for a plain user", Plain, 0, 0, 33118, false},
        {"system control without a user", NoUser, 0, 0, 33118, false},
        {"edit backup process off a portable device", Remote, 0, 0, 33042, true},
        {"table status", Remote, 0, 0, 33263, true},
        {"open file", ReadOnly, 0, 0, 57601, true},
        {"new file", Plain, 0xFFFFFFFF, 0, 57600, false},
        {"save without changed tables", Plain, 0, 0, 57603, false},
        {"run backup without changed content", Plain, 0, 0, 33262, false},
        {"cut node, nothing waits", Plain, 0, 0, 32911, true},
        {"paste node, nothing waits", Plain, 0, 0, 32912, false},
        {"cut node read-only", ReadOnly, 0, 0, 33115, true},
    };
    ASSERT_NE(m_view->m_pBMgr, nullptr);
    m_view->m_pBMgr->SetFlags(TZB_TABLES_CHANGED | TZB_CONTENT_MODIFIED, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_sdoc->SetBrowseOnly(c.setup == ReadOnly || c.setup == LinkReadOnly || c.setup == WordReadOnly);
        m_sdoc->SetRemote(c.setup == Remote);
        m_app.m_user = c.setup == NoUser ? nullptr : &m_app.m_ann;
        m_view->ClearLinkSelection();
        if (c.setup == Link || c.setup == LinkReadOnly) SelectFirstLink();
        m_view->Screen().SetSelChanged(c.setup == Word || c.setup == WordReadOnly);
        m_app.m_options = c.options;
        m_app.m_ann.SetUserOpt(0xFFFFFFFF, c.userOpt);
        EXPECT_EQ(Enabled(c.id), c.enabled);
    }
    m_app.m_user = &m_app.m_ann;
}

TEST_F(TzNViewCommandsTest, TicksShowTheBrowseViewTheFontAndAnOpenEditor) {
    const ItemState browse = Shown(32860);
    EXPECT_FALSE(browse.enabled);
    EXPECT_EQ(browse.check, 1);

    m_view->m_nFontIndex = 2;
    EXPECT_EQ(Shown(32945).check, 0);
    EXPECT_EQ(Shown(32946).check, 1);
    EXPECT_EQ(Shown(32947).check, 0);

    // No node editor is open: Edit Node shows no tick.
    m_app.m_options = TZOPT_EDITNODE;
    EXPECT_EQ(Shown(32854).check, 0);
}

TEST_F(TzNViewCommandsTest, SaveFollowsTheChangedTablesAndSavesThem) {
    CTzBSelf* state = m_view->m_pBMgr;
    ASSERT_NE(state, nullptr);
    state->SetFlags(TZB_TABLES_CHANGED | TZB_CONTENT_MODIFIED, 0);
    EXPECT_FALSE(Enabled(33262));
    ASSERT_TRUE(state->SetFlagOnce(TZB_CONTENT_MODIFIED));
    EXPECT_TRUE(Enabled(33262));  // Run TzB Backup
    ASSERT_TRUE(state->SetFlagOnce(TZB_TABLES_CHANGED));
    EXPECT_TRUE(Enabled(57603));
    EXPECT_TRUE(Enabled(33261));
    QAction* save = KeyAction("Ctrl+S");
    ASSERT_NE(save, nullptr);
    save->trigger();
    EXPECT_FALSE(state->TestFlags(TZB_TABLES_CHANGED));
    EXPECT_FALSE(Enabled(57603));
}

TEST_F(TzNViewCommandsTest, CtrlEOnAReadOnlyTopicIsRefusedByItsRuleWhenItRuns) {
    m_app.m_options = TZOPT_EDITNODE;
    m_app.m_ann.SetUserOpt(0xFFFFFFFF, 0x200);  // the frame's own rule would allow it
    QAction* key = KeyAction("Ctrl+E");
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(key->data().toUInt(), 32854u);
    ASSERT_TRUE(Enabled(32854));

    // The topic turns read-only after the menus were last updated: the key
    // still looks enabled, but the rule asked at that moment refuses it.
    m_sdoc->SetBrowseOnly(true);
    ASSERT_TRUE(key->isEnabled());
    key->trigger();
    EXPECT_FALSE(m_app.Logged("WAS101 Start CTzMFrame OnEditNode."));
    EXPECT_FALSE(m_frame->RunFrameCommand(32854));

    m_sdoc->SetBrowseOnly(false);
    key->trigger();
    EXPECT_TRUE(m_app.Logged("WAS101 Start CTzMFrame OnEditNode."));
}

TEST_F(TzNViewCommandsTest, ACutNodeIsForgottenWhenAnotherProgramEmptiesTheClipboard) {
    CTzBSelf* state = m_view->m_pBMgr;
    ASSERT_NE(state, nullptr);
    ASSERT_TRUE(TzSetClipboardData("CF_DSPTEXT", ";start(Cut1)\r\nText\r\n;end(Cut1)\r\n"));
    state->SetBusy();
    state->SetName("Cut1");
    EXPECT_TRUE(Enabled(32912));
    EXPECT_TRUE(Enabled(32909));
    EXPECT_FALSE(Enabled(32911));
    EXPECT_FALSE(Enabled(33115));

    // A read-only topic takes no node and leaves the waiting one alone.
    m_sdoc->SetBrowseOnly(true);
    EXPECT_FALSE(m_view->CanPasteNode());
    EXPECT_TRUE(state->IsBusy());
    m_sdoc->SetBrowseOnly(false);

    QApplication::clipboard()->clear();
    QMenu* edit = Menu("&Edit");
    ASSERT_NE(edit, nullptr);
    emit edit->aboutToShow();
    std::string name = "x";
    state->GetName(name);
    EXPECT_FALSE(state->IsBusy());
    EXPECT_EQ(name, "");
    EXPECT_FALSE(Enabled(32912));
    EXPECT_FALSE(Enabled(32909));
    EXPECT_TRUE(Enabled(32911));
    EXPECT_TRUE(Enabled(33115));

    // Data without the busy mark is not a cut node.
    ASSERT_TRUE(TzSetClipboardData("CF_DSPTEXT", "text"));
    EXPECT_FALSE(m_view->CanPasteNode());
}

TEST_F(TzNViewCommandsTest, TheTopicBoxMarksAnEditAndCommandsReachTheView) {
    EXPECT_TRUE(m_view->RunCommand(TzControlNotification(IDC_FOCUS_TOPIC, CBN_EDITUPDATE)));
    EXPECT_EQ(m_view->m_nFocusBarFlags & TZ_FOCUS_TOPIC_EDITED, TZ_FOCUS_TOPIC_EDITED);
    // Selection and leaving the box are the view's too.
    EXPECT_TRUE(m_view->RunCommand(TzControlNotification(IDC_FOCUS_TOPIC, CBN_SELENDOK)));
    EXPECT_TRUE(m_view->RunCommand(TzControlNotification(IDC_FOCUS_TOPIC, CBN_KILLFOCUS)));

    // Load Changes while the path table is not marked valid.
    m_app.GetPathTable()->SetPathTableValid(true);
    EXPECT_FALSE(m_view->QueryCommand(IDC_FOCUS_LOAD_CHANGES).m_bEnabled);
    m_app.GetPathTable()->SetPathTableValid(false);
    EXPECT_TRUE(m_view->QueryCommand(IDC_FOCUS_LOAD_CHANGES).m_bEnabled);

    // Every item of the node window's menus that the view answers for
    // reaches a command handler somewhere along the routing.
    for (unsigned id : m_frame->MenuCommandIds()) {
        if (!m_view->QueryCommand(id).m_bEnabled) continue;
        CCmdUI probe(id);
        EXPECT_TRUE(m_frame->OnCmdMsg(id, TzCmdCall::Probe, &probe) || id == 57601 || id == 33116 ||
                    id == 33231 || id == 33117)
            << id;
    }
}
