// The spell-check, show-node, word-list, model and focus dialogs of the
// thinking plug-in, loaded by name and called from a node view of the mini
// knowledge base with the real windows on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <thread>

#include "ProcessStateGuard.h"
#include "ScriptedAnswerer.h"
#include "TzProgramWindows.h"
#include "TzQtTestApp.h"
#include "TzThinkFixture.h"
#include "tz/core/TzFocus.h"
#include "tz/core/TzWords.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzOptions.h"
#include "tz/kb/TzSDoc.h"
#include "tz/ui/dialogs/TzDlgCtrl.h"
#include "tz/ui/dialogs/TzFindDlg.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/ui/nodeview/TzNView.h"

namespace {

constexpr const char* kDll = "TzBDLL08";
constexpr const char* kSpellNode =
    ";start(Spell)\r\n;title() Spell\r\nteh cat sat on hte mat zork qux\r\n;end(Spell)\r\n;===========================\r\n";

bool WaitUntil(const std::function<bool()>& ready) {
    for (int i = 0; i < 5000; ++i) {
        QCoreApplication::processEvents();
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

QWidget* Dialog(int id) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == TzDlgName(id) && w->isVisible()) return w;
    return nullptr;
}

template <class W>
W* Control(int dialog, int id) {
    QWidget* dlg = Dialog(dialog);
    return dlg ? dlg->findChild<W*>(TzCtrlName(id)) : nullptr;
}

std::string Text(QLineEdit* edit) { return edit ? edit->text().toStdString() : std::string("<none>"); }

void Fill(CTzWords& list, std::initializer_list<const char*> words) {
    const auto lock = list.Lock();
    list.RemoveAll();
    for (const char* w : words) list.AddKey(w, 0);
    list.SetModified(false);
}

// The thinking tests' application with the two dictionaries.
class WordsApp : public ThinkApp {
public:
    CObject* GetComponent(const std::string& name) override {
        if (name == "TzWords") return &words;
        if (name == "TzAuxWords") return &aux;
        return ThinkApp::GetComponent(name);
    }
    CTzWords words;
    CTzWords aux;
};

// Answers the modal dialogs as they come, each with the next step.
class ModalAnswers {
public:
    using Step = std::function<void(QWidget&)>;
    ModalAnswers() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || steps.empty()) return;
            Step step = steps.front();
            steps.pop_front();
            step(*modal);
        });
        m_timer.start(5);
    }
    std::deque<Step> steps;

private:
    QTimer m_timer;
};

ModalAnswers::Step FindWord(const std::string& word) {
    return [word](QWidget& dlg) {
        dlg.findChild<QLineEdit*>(TzCtrlName(IDC_FIND_TEXT))->setText(QString::fromStdString(word));
        dlg.findChild<QPushButton*>(TzCtrlName(1))->click();
    };
}

}  // namespace

class ViewerTasks : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        base.emplace("viewers", false);
        base->kb.Write("Home/HTX/Home/Alpha.htx", base->kb.Read("Home/HTX/Home/Alpha.htx") + kSpellNode);
        base->Build(app);
        m_frame = new CTzMFrameWnd;
        ASSERT_TRUE(m_frame->LoadFrame(128, 0x00CF8000));
        AfxSetMainWnd(m_frame);
        app.SetMainFrame(m_frame);
        m_frame->GetWidget()->resize(1000, 700);
        m_frame->GetWidget()->show();
        static const int added = TzProgramWindows().AddDocTemplates(TzDocTemplateSpecs());
        ASSERT_GE(added, 2);
        Fill(app.words, {"cat", "end", "mat", "on", "sat", "spell", "start", "the", "title"});
        Fill(app.aux, {"auxonly"});
        app.m_parm.SetSystemState(0x100000 | 0x400000 | 0x1000000, 0, 0);  // as a test before may leave them
    }
    void TearDown() override {
        for (int id : {280, 284})
            while (QWidget* dlg = Dialog(id)) {
                dlg->close();
                QCoreApplication::processEvents();
            }
        WaitUntil([this] { return app.LiveTasks().empty(); });
        if (m_frame) m_frame->SendMessage(WM_CLOSE);
        app.SetMainFrame(nullptr);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    CTzNView* OpenView(const std::string& file, const std::string& node) {
        auto* doc = dynamic_cast<CTzNDoc*>(AfxGetDocManager()->OpenDocumentFile(TzMiniKb::FirstPage()));
        if (!doc) return nullptr;
        if (!doc->GetSDoc()->ChangeFileNode(file, node)) return nullptr;
        auto* view = dynamic_cast<CTzNView*>(doc->GetNodeView());
        if (view) doc->UpdateAllViews(nullptr, 0, nullptr);
        return view;
    }
    int Call(const char* name, void* caller, CTzNetMsg* msg = nullptr) {
        CTzNetMsg local;
        return app.CallDll2(kDll, name, msg ? msg : &local, caller);
    }
    // The spell-check dialog's controls.
    QLineEdit* SpellEdit(int id) { return Control<QLineEdit>(280, id); }
    QCheckBox* SpellBox(int id) { return Control<QCheckBox>(280, id); }
    void Click(int id) {
        QWidget* dlg = Dialog(280);
        ASSERT_NE(dlg, nullptr);
        if (auto* button = dlg->findChild<QPushButton*>(TzCtrlName(id))) button->click();
        else dlg->findChild<QCheckBox*>(TzCtrlName(id))->click();
    }
    bool WordShown(const std::string& word) {
        return WaitUntil([&] { return Text(SpellEdit(1066)) == word; });
    }
    // The spell-check dialog on the word typed in, the view's walk not used.
    void OpenSpellDialog(CTzNView* view) {
        ASSERT_TRUE(view->CheckSpelling());
        ASSERT_TRUE(WaitUntil([] { return Dialog(280) != nullptr; }));
    }
    // How many registered tasks of that name run.
    int Tasks(const std::string& name) {
        const std::vector<std::string> live = app.LiveTasks();
        return int(std::count(live.begin(), live.end(), name));
    }
    // Closes the view's document; its windows go at once.
    static void CloseView(CTzNView* view) {
        view->GetNDoc()->OnCloseDocument();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::string ShowText() {
        auto* edit = Control<QPlainTextEdit>(284, 1066);
        return edit ? edit->toPlainText().toStdString() : std::string();
    }

    TzProcessStateGuard state;
    std::optional<ThinkKb> base;
    TzQtUiLoop loop;
    TzScriptedAnswerer answers;
    WordsApp app;
    CTzMFrameWnd* m_frame = nullptr;
};

// A node view walked word by word through the real view and the real
// plug-in: both replacements change the topic, OK skips, Add adds, and the
// end of the text ends the walk.
TEST_F(ViewerTasks, SpellCheckWalksTheViewWordByWord) {
    CTzNView* view = OpenView("Alpha.htx", "Spell");
    ASSERT_NE(view, nullptr);
    OpenSpellDialog(view);
    ASSERT_TRUE(WordShown("teh"));
    EXPECT_EQ(Text(SpellEdit(1067)), "the");
    EXPECT_EQ(Tasks("CheckSpelling"), 1);

    Click(1457);  // Replace from Dictionary
    ASSERT_TRUE(WordShown("hte"));
    EXPECT_NE(base->Topic("Home/HTX/Home/Alpha.htx").find("the cat sat on hte"), std::string::npos);

    SpellEdit(1066)->setText("tea");
    Click(1000);  // Replace word
    EXPECT_FALSE(SpellBox(1000)->isChecked());
    ASSERT_TRUE(WordShown("zork"));
    EXPECT_NE(base->Topic("Home/HTX/Home/Alpha.htx").find("on tea mat zork"), std::string::npos);

    Click(1);  // OK skips
    ASSERT_TRUE(WordShown("qux"));
    Click(1013);  // Add to Dictionary
    EXPECT_NE(app.words.Lookup("qux"), nullptr);
    EXPECT_EQ(app.words.Lookup("qux")->m_cFlag, TZW_USER_ADDED);
    EXPECT_TRUE(SpellBox(1011)->isChecked());
    EXPECT_FALSE(SpellBox(1013)->isChecked());
    EXPECT_EQ(Text(SpellEdit(1068)), "10");

    Click(1);
    ASSERT_TRUE(WaitUntil([&] { return !answers.Texts().empty(); }));
    EXPECT_EQ(answers.Texts().back(), "VSS279 Spell check is complete!");
    EXPECT_EQ(view->m_spellMsg.m_nType, 2u);
}

// Cancel stops the view's walk and ends the task; a running task takes the
// next word from a second call; after the end a new call starts a new task.
TEST_F(ViewerTasks, SpellCheckCancelAndTheSecondCall) {
    CTzNView* view = OpenView("Alpha.htx", "Spell");
    ASSERT_NE(view, nullptr);
    OpenSpellDialog(view);
    ASSERT_TRUE(WordShown("teh"));

    view->m_spellMsg.m_strText = "other";
    EXPECT_EQ(Call("CheckSpelling", view, &view->m_spellMsg), 11);
    ASSERT_TRUE(WordShown("other"));
    EXPECT_EQ(Tasks("CheckSpelling"), 1);

    Click(2);
    EXPECT_EQ(view->m_spellMsg.m_nType, 2u);
    EXPECT_TRUE(WaitUntil([] { return Dialog(280) == nullptr; }));
    EXPECT_TRUE(WaitUntil([this] { return Tasks("CheckSpelling") == 0; }));
    EXPECT_TRUE(answers.Texts().empty());  // the walk stopped, it did not run to the end

    OpenSpellDialog(view);
    EXPECT_TRUE(WordShown("teh"));
    EXPECT_EQ(Tasks("CheckSpelling"), 1);
}

// A view that closes ends its spell check; nothing reaches the freed view.
TEST_F(ViewerTasks, ClosingTheViewEndsItsSpellCheck) {
    CTzNView* view = OpenView("Alpha.htx", "Spell");
    ASSERT_NE(view, nullptr);
    OpenSpellDialog(view);
    ASSERT_TRUE(WordShown("teh"));
    CloseView(view);
    EXPECT_TRUE(WaitUntil([] { return Dialog(280) == nullptr; }));
    EXPECT_TRUE(WaitUntil([this] { return Tasks("CheckSpelling") == 0; }));
}

// The program's stop of every task closes the dialogs: the spell check as
// Cancel does.
TEST_F(ViewerTasks, StoppingTheTasksClosesTheirDialogs) {
    CTzNView* view = OpenView("Alpha.htx", "Spell");
    ASSERT_NE(view, nullptr);
    OpenSpellDialog(view);
    ASSERT_TRUE(WordShown("teh"));
    EXPECT_EQ(Call("ShowNode", view), 14);
    ASSERT_TRUE(WaitUntil([] { return Dialog(284) != nullptr; }));
    app.m_mgr->StopThreads();
    EXPECT_EQ(Tasks("CheckSpelling") + Tasks("TzShowTask"), 0);
    EXPECT_TRUE(WaitUntil([] { return !Dialog(280) && !Dialog(284); }));
    EXPECT_EQ(view->m_spellMsg.m_nType, 2u);
}

TEST_F(ViewerTasks, SpellLookUpMatchesAndRemoveContinue) {
    app.m_options |= TZOPT_SUPPORT;
    Fill(app.words, {"cat", "mat", "sat", "the", "start", "spell", "end", "title", "on"});
    CTzNView* view = OpenView("Alpha.htx", "Spell");
    ASSERT_NE(view, nullptr);
    OpenSpellDialog(view);
    ASSERT_TRUE(WordShown("teh"));
    const struct {
        const char* word;
        const char* found;
        bool wordMatches, caseMatches;
    } cases[] = {{"cat", "cat", true, true},
                 {"CAT", "cat", true, false},
                 {"cbt", "end", false, false},
                 {"zzz", "title", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        SpellEdit(1066)->setText(c.word);
        EXPECT_EQ(Text(SpellEdit(1067)), c.found);
        EXPECT_EQ(SpellBox(1011)->isChecked(), c.wordMatches);
        EXPECT_EQ(SpellBox(1012)->isChecked(), c.caseMatches);
    }

    // Remove/Continue removes only when both boxes hold.
    SpellEdit(1066)->setText("CAT");
    Click(1049);
    EXPECT_NE(app.words.Lookup("cat"), nullptr);
    EXPECT_FALSE(SpellBox(1049)->isChecked());
    SpellEdit(1066)->setText("cat");
    Click(1049);
    EXPECT_EQ(app.words.Lookup("cat"), nullptr);
    EXPECT_EQ(Text(SpellEdit(1067)), "end");
    EXPECT_TRUE(app.words.IsModified());
}

// The dictionary switches: the auxiliary list remaps the general type, and a
// subject outside the path table shows "invalid".
TEST_F(ViewerTasks, SpellDictionaryTypeAndSubject) {
    app.words.SetSubjectName("Nowhere");
    CTzNView* view = OpenView("Alpha.htx", "Spell");
    ASSERT_NE(view, nullptr);
    OpenSpellDialog(view);
    auto* subject = Control<QComboBox>(280, 1018);
    auto* type = Control<QComboBox>(280, 1456);
    EXPECT_EQ(subject->currentText(), "invalid");
    EXPECT_FALSE(type->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(280, 1452)->isEnabled());  // no look-up address

    // Analyze shows the statistics; Display Words opens the word list.
    Click(1454);
    ASSERT_EQ(answers.Texts().size(), 1u);
    EXPECT_EQ(answers.Texts()[0].rfind("KQS124 ", 0), 0u);
    ModalAnswers modal;
    modal.steps.push_back(FindWord("sat"));
    Click(1455);
    ASSERT_TRUE(WaitUntil([&] { return ShowText().find("total Words") != std::string::npos; }));
    EXPECT_EQ(ShowText().find("Word                       \n---------------------------\nsat\n"), 0u);

    Click(1005);  // Check Aux Dictionary
    EXPECT_TRUE(app.m_parm.TestSystemState(0x100000));
    EXPECT_EQ(Control<QLabel>(280, 1069)->text(), "Auxiliary");
    EXPECT_TRUE(type->isEnabled());
    type->setCurrentIndex(type->findText("GenWords.WL1"));
    emit type->activated(type->currentIndex());
    EXPECT_EQ(type->currentText(), "AUXWords.WL1");
    EXPECT_EQ(app.aux.GetFileName(), "AUXWords.WL1");

    subject->setCurrentIndex(subject->findText("Home"));
    emit subject->activated(subject->currentIndex());
    EXPECT_EQ(app.aux.GetSubjectName(), "Home");
    Click(1005);
    EXPECT_FALSE(app.m_parm.TestSystemState(0x100000));
    EXPECT_EQ(Control<QLabel>(280, 1069)->text(), "General");
    EXPECT_EQ(subject->currentText(), "invalid");
}

TEST_F(ViewerTasks, ShowNodeShowsTheViewsNode) {
    CTzNView* view = OpenView("Alpha.htx", "Alpha");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Call("ShowNode", view), 14);
    ASSERT_TRUE(WaitUntil([] { return Dialog(284) != nullptr; }));
    EXPECT_EQ(Dialog(284)->windowTitle(), "Show Node: Alpha.htx Alpha");
    EXPECT_NE(ShowText().find("A node named like the topic's title."), std::string::npos);
    EXPECT_EQ(Tasks("TzShowTask"), 1);
    Control<QPushButton>(284, 1)->click();
    EXPECT_NE(ShowText().find("A node named like the topic's title."), std::string::npos);
}

// Pages of 50 words from the find dialog's word.
TEST_F(ViewerTasks, WordListPagesThroughTheDictionary) {
    {
        const auto lock = app.words.Lock();
        app.words.RemoveAll();
        for (int i = 0; i < 50; ++i) app.words.AddKey("w" + std::to_string(100 + i), 0);
    }
    const std::string sep(27, '-');
    const std::string header = "Word                       ";
    ModalAnswers modal;
    modal.steps.push_back(FindWord(""));
    CTzNetMsg msg;
    msg.m_nType = 7;
    EXPECT_EQ(app.CallDll2(kDll, "ShowWords", &msg, nullptr), 15);
    EXPECT_EQ(msg.m_nType, 0u);
    ASSERT_TRUE(WaitUntil([&] { return ShowText().find("total Words") != std::string::npos; }));
    EXPECT_EQ(Dialog(284)->windowTitle(), "Dictionary Word List");
    std::string expected = header + "\n" + sep + "\n";
    for (int i = 0; i < 50; ++i) expected += "w" + std::to_string(100 + i) + "\n";
    expected += sep + "\n" + sep + "\n" + header + "\n\nVAS261 50 of 50 total Words.\n";
    EXPECT_EQ(ShowText(), expected);
    // The next page starts with the last word of the one before.
    Control<QPushButton>(284, 1)->click();
    EXPECT_EQ(ShowText(), header + "\n" + sep + "\nw149\n" + sep + "\n" + header + "\n\nVAS261 1 of 50 total Words.\n");
}

TEST_F(ViewerTasks, WordListStartsAtTheNextWordAndFollowsTheAuxSwitch) {
    Fill(app.words, {"apple", "banana", "cherry"});
    ModalAnswers modal;
    modal.steps.push_back(FindWord("BZ"));
    EXPECT_EQ(Call("ShowWords", nullptr), 15);
    ASSERT_TRUE(WaitUntil([&] { return ShowText().find("total Words") != std::string::npos; }));
    EXPECT_NE(ShowText().find("-\ncherry\n-"), std::string::npos);
    EXPECT_NE(ShowText().find("VAS261 1 of 3 total Words."), std::string::npos);
    Dialog(284)->close();
    ASSERT_TRUE(WaitUntil([this] { return Tasks("TzShowWordsTask") == 0; }));

    app.m_parm.SetSystemState(0, 0x100000, 0);
    modal.steps.push_back(FindWord("a"));
    EXPECT_EQ(Call("ShowWords", nullptr), 15);
    ASSERT_TRUE(WaitUntil([&] { return ShowText().find("total Words") != std::string::npos; }));
    EXPECT_NE(ShowText().find("auxonly"), std::string::npos);
    EXPECT_NE(ShowText().find("VAS261 1 of 1 total Words."), std::string::npos);
}

// No message and no caller are fine; an empty dictionary only says so.
TEST_F(ViewerTasks, WordListOfAnEmptyDictionary) {
    Fill(app.words, {});
    EXPECT_EQ(app.CallDll2(kDll, "ShowWords", nullptr, nullptr), 15);
    ASSERT_TRUE(WaitUntil([&] { return !answers.Boxes().empty(); }));
    EXPECT_EQ(answers.Boxes()[0].text, "VAS261 Dictionary is empty.");
    EXPECT_EQ(answers.Boxes()[0].caption, "Dictionary");
    EXPECT_EQ(ShowText(), "");
}

TEST_F(ViewerTasks, ModelPlaysItsSixLinesAndSetsTheFocus) {
    app.WriteProfileInt("Think", "ModelPause", 0);
    CTzFocus* focus = app.GetUser()->GetFocus();
    ASSERT_NE(focus, nullptr);
    focus->SetFocusByte(2);
    focus->SetFocusValue(3);
    CTzNView* view = OpenView("Alpha.htx", "Alpha");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Call("ShowModel", view), 17);
    ASSERT_TRUE(WaitUntil([] { return Dialog(284) != nullptr; }));
    EXPECT_EQ(Dialog(284)->windowTitle(), "Show Node: Alpha.htx Alpha");
    EXPECT_EQ(Tasks("Show Model"), 1);
    const std::string played =
        "Think About Study starting at 12/15/26 06:00\n"
        "ThinkAbout Ready to get Nodelist at 12/15/26 06:00\n"
        "ThinkAbout Ready to display Nodelist at 12/15/26 06:00\n"
        "ThinkAbout Ready to get PointerList at 12/15/26 06:00\n"
        "ThinkAbout Ready to display PointerList at 12/15/26 06:00\n"
        "ThinkAbout is complete at 12/15/26 06:00\n";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Control<QPushButton>(284, 1)->click();
        EXPECT_TRUE(WaitUntil([&] { return ShowText() == played; })) << ShowText();
    }
    EXPECT_EQ(focus->GetFocusByte(), 1);
    EXPECT_EQ(focus->GetFocusValue(), 1u);
}

// A view that has gone before the dialog comes up leaves the template.
TEST_F(ViewerTasks, ModelWithoutAViewKeepsTheTemplateCaption) {
    CTzNView* view = OpenView("Alpha.htx", "Alpha");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Call("ShowModel", view), 17);
    CloseView(view);
    ASSERT_TRUE(WaitUntil([] { return Dialog(284) != nullptr; }));
    EXPECT_EQ(Dialog(284)->windowTitle(), "Show Node");
    EXPECT_EQ(ShowText(), "");
}

TEST_F(ViewerTasks, FocusDialogReturnsItsBitsAndClearsTheList) {
    app.m_ann.SetUserID("ann");  // the focus list's folder
    CTzNView* view = OpenView("Alpha.htx", "Alpha");
    ASSERT_NE(view, nullptr);
    CTzSDoc* doc = view->GetSDoc();
    EXPECT_EQ(Call("ShowFocusDlg", view), -12);

    ModalAnswers modal;
    modal.steps.push_back([](QWidget& dlg) {
        EXPECT_EQ(dlg.objectName(), "dlg155");
        EXPECT_EQ(dlg.findChild<QLineEdit*>("ctl1007")->text(), "Alpha");
        EXPECT_FALSE(dlg.findChild<QComboBox*>("ctl1017")->isEnabled());
        dlg.findChild<QCheckBox*>("ctl1104")->click();
        dlg.findChild<QPushButton*>("ctl2")->click();
    });
    CTzNetMsg msg;
    EXPECT_EQ(Call("ShowFocusDlg", doc, &msg), 2);
    EXPECT_EQ(msg.m_nType & 0x200u, 0x200u);
    EXPECT_EQ(msg.m_strText, "");

    CTzFocus* focus = app.GetUser()->GetFocus();
    ASSERT_NE(focus, nullptr);
    focus->AddEntry("Alpha", "Alpha.htx", 'N');
    ASSERT_TRUE(focus->StoreFocus());
    ASSERT_EQ(CTzFocus().GetCount(), 1);
    modal.steps.push_back([](QWidget& dlg) {
        dlg.findChild<QCheckBox*>("ctl1011")->click();
        dlg.findChild<QCheckBox*>("ctl1012")->click();
        dlg.findChild<QPushButton*>("ctl1")->click();
    });
    CTzNetMsg second;
    EXPECT_EQ(Call("ShowFocusDlg", doc, &second), 1);
    EXPECT_EQ(second.m_strText, "Alpha");
    EXPECT_EQ(second.m_nType & 0x200u, 0u);
    EXPECT_EQ(CTzFocus().GetCount(), 0);
}
