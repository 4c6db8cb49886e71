// The reference search dialog on a file of five references written for the
// test, driven through its buttons: Find Next round a list, an empty text,
// Find All into the find list, and the dialog opened again later.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <filesystem>
#include <string>
#include <vector>

#include "ScriptedAnswerer.h"
#include "TzQtTestApp.h"
#include "TzRefDoc.h"
#include "TzRefFileWriter.h"
#include "TzRefMgr.h"
#include "TzRefViews.h"
#include "TzSearchDlg.h"
#include "TzTestApp.h"
#include "TzTestFolder.h"
#include "tz/core/TzUser.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/platform/PathMap.h"
#include "tz/ui/dialogs/TzDlgCtrl.h"
#include "tz/ui/frame/TzMFrameWnd.h"

namespace fs = std::filesystem;

namespace {

int g_beeps = 0;
void CountBeep() { ++g_beeps; }

class RefSearch : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        m_root = TzTestFolder("tzrefsearch");
        fs::remove_all(m_root);
        fs::create_directories(m_root / "KB1");
        tz::SetDriveMapping('C', m_root.string());
        m_user.SetAuthorWord(1);
        m_app.m_user = &m_user;
        m_app.m_baseDir = "C:\\KB1\\";
        m_oldBeep = CTzRefDocument::SetBeep(&CountBeep);
        g_beeps = 0;
        TzRegisterRefTemplates();
        m_frame = new CTzMFrameWnd;
        ASSERT_TRUE(m_frame->LoadFrame(128, 0x00CF8000));
        AfxSetMainWnd(m_frame);
        m_frame->GetWidget()->resize(1000, 700);
        m_frame->GetWidget()->show();
        const struct {
            const char *title, *author, *publisher;
        } refs[] = {{"Networks of Roots", "Smith, John", "Northfield"},
                    {"Hedges", "Hart, Mary", "Green Press"},
                    {"Old Walls", "Goldsmith, Ann; Smith, John", "Northfield"},
                    {"Planet Soil", "Lee, Kim", "Green Press"},
                    {"Ponds", "Smithers, Bo", "Lakeside"}};
        tzref::RefFileWriter writer;
        ASSERT_TRUE(writer.Open((m_root / "KB1" / "Find.Ref").string(), 1024));
        int n = 101;
        for (const auto& r : refs) {
            RefRecord ref;
            ref.refNo = n++;
            ref.texts[0] = "Book";
            ref.texts[2] = r.title;
            ref.texts[3] = r.author;
            ref.texts[13] = r.publisher;
            ASSERT_TRUE(writer.Add(ref));
        }
        ASSERT_TRUE(writer.Close());
        m_doc = dynamic_cast<CTzRefDocument*>(TzRefTableTemplate()->OpenDocumentFile("C:\\KB1\\Find.Ref"));
        ASSERT_NE(m_doc, nullptr);
    }
    void TearDown() override {
        while (CDocument* doc = TzFindRefDoc()) doc->OnCloseDocument();
        m_frame->SendMessage(WM_CLOSE);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CTzRefDocument::SetBeep(m_oldBeep);
        tz::SetDriveMapping('C', {});
        fs::remove_all(m_root);
    }
    static void Pick(QDialog& dialog, int radio) { dialog.findChild<QRadioButton*>(TzCtrlName(radio))->click(); }
    static void Type(QDialog& dialog, const std::string& text) {
        dialog.findChild<QLineEdit*>(TzCtrlName(IDC_SEARCH_TEXT))->setText(QString::fromStdString(text));
    }
    static void Press(QDialog& dialog, int button) { dialog.findChild<QPushButton*>(TzCtrlName(button))->click(); }
    // The find list's entries: name and numbers.
    std::vector<std::pair<std::string, std::vector<uint32_t>>> FindList() {
        std::vector<std::pair<std::string, std::vector<uint32_t>>> entries;
        if (CTzRList* list = m_doc->GetFindList())
            for (size_t i = 0; i < list->GetCount(); ++i) {
                std::vector<uint32_t> numbers;
                const CTzRLE* entry = list->GetAt(i);
                for (uint32_t n = entry->GetNumbers().NextAfter(0); n != 0; n = entry->GetNumbers().NextAfter(n))
                    numbers.push_back(n);
                entries.emplace_back(entry->GetName(), numbers);
            }
        return entries;
    }

    fs::path m_root;
    CTzTestApp m_app;
    CTzUser m_user;
    TzScriptedAnswerer m_boxes;
    TzQtUiLoop m_loop;
    CTzMFrameWnd* m_frame = nullptr;
    CTzRefDocument* m_doc = nullptr;
    CTzRefDocument::BeepFn m_oldBeep = nullptr;
};

// Every reference filed under a name containing "smith", in list order; one
// "not found"; then the round starts again.
TEST_F(RefSearch, FindNextGoesRoundTheMatchesOfTheAuthorList) {
    CTzSearchDlg dialog(nullptr, m_doc);
    dialog.OnInitDialog();
    Pick(dialog, IDC_SEARCH_AUTHORS);
    EXPECT_EQ(dialog.GetKind(), kListAuthor);
    EXPECT_EQ(m_doc->GetActiveListKind(), kListAuthor);
    Type(dialog, "SMITH");
    std::vector<int> found;
    for (int i = 0; i < 4; ++i) {
        Press(dialog, IDC_SEARCH_NEXT);
        found.push_back(m_doc->GetCurRefNo());
        EXPECT_TRUE(m_doc->IsLastSearchFound());
    }
    EXPECT_EQ(found, (std::vector<int>{103, 101, 103, 105}));  // Goldsmith, Smith, Smithers
    EXPECT_TRUE(m_boxes.Texts().empty());
    Press(dialog, IDC_SEARCH_NEXT);
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{"DBS142 Match not found."});
    EXPECT_FALSE(m_doc->IsLastSearchFound());
    EXPECT_EQ(m_doc->GetCurRefNo(), 105);
    Press(dialog, IDC_SEARCH_NEXT);
    EXPECT_EQ(m_doc->GetCurRefNo(), 103);
    EXPECT_EQ(m_boxes.Texts().size(), 1u);
    EXPECT_EQ(dialog.m_strSearch, "smith");
}

TEST_F(RefSearch, AnEmptyTextStepsEntryByEntry) {
    CTzSearchDlg dialog(nullptr, m_doc);
    dialog.OnInitDialog();
    Pick(dialog, IDC_SEARCH_AUTHORS);
    Type(dialog, "");
    std::vector<int> found;
    for (int i = 0; i < 3; ++i) {
        Press(dialog, IDC_SEARCH_NEXT);
        found.push_back(m_doc->GetCurRefNo());
    }
    EXPECT_EQ(found, (std::vector<int>{103, 102, 104}));  // Goldsmith, Hart, Lee
}

// Find All files every match under one heading, through the document's Find
// command; a second Find All adds to the same heading.
TEST_F(RefSearch, FindAllFilesTheMatchesUnderOneHeading) {
    for (int pass = 0; pass < 2; ++pass) {
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), "Find");
            EXPECT_TRUE(dialog->findChild<QRadioButton*>(TzCtrlName(IDC_SEARCH_TITLES))->isChecked());
            Type(*dialog, "net");
            Press(*dialog, IDC_SEARCH_ALL);
        });
        ASSERT_TRUE(m_doc->RunCommand(33052));
    }
    EXPECT_EQ(FindList(), (std::vector<std::pair<std::string, std::vector<uint32_t>>>{
                              {"Title contains net", {101, 104}}}));
    EXPECT_EQ(m_doc->GetFindText(), "net");
    EXPECT_TRUE(m_boxes.Texts().empty());

    // Nothing found: said so, nothing filed.
    CTzSearchDlg dialog(nullptr, m_doc);
    dialog.OnInitDialog();
    Type(dialog, "zebra");
    Press(dialog, IDC_SEARCH_ALL);
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{"CPS101 No matches found."});
    EXPECT_EQ(FindList().size(), 1u);
}

// The publisher list has no name in its heading; opened again, the dialog
// shows the list's last text, checks "Titles" and goes on in that list.
TEST_F(RefSearch, PublisherListHeadingAndTheDialogOpenedAgain) {
    {
        CTzSearchDlg dialog(nullptr, m_doc);
        dialog.OnInitDialog();
        Pick(dialog, IDC_SEARCH_PUBLISHER);
        Type(dialog, "north");
        Press(dialog, IDC_SEARCH_NEXT);
        EXPECT_EQ(m_doc->GetCurRefNo(), 101);
    }
    CTzSearchDlg again(nullptr, m_doc);
    again.OnInitDialog();
    EXPECT_EQ(again.findChild<QLineEdit*>(TzCtrlName(IDC_SEARCH_TEXT))->text(), "north");
    EXPECT_TRUE(again.findChild<QRadioButton*>(TzCtrlName(IDC_SEARCH_TITLES))->isChecked());
    EXPECT_EQ(again.GetKind(), kListPublisher);
    Press(again, IDC_SEARCH_NEXT);
    EXPECT_EQ(m_doc->GetCurRefNo(), 103);

    Press(again, IDC_SEARCH_ALL);
    EXPECT_EQ(again.GetLastHeading(), " contains north");
    EXPECT_EQ(again.result(), QDialog::Accepted);
    // The list files it under the trimmed name.
    EXPECT_EQ(FindList(), (std::vector<std::pair<std::string, std::vector<uint32_t>>>{
                              {"contains north", {101, 103}}}));
}

// Without a list (indexes incomplete, rebuild declined, list missing) both
// buttons only beep.
TEST_F(RefSearch, WithoutAListBothButtonsBeep) {
    CTzSearchDlg dialog(nullptr, m_doc);
    dialog.OnInitDialog();
    m_doc->SelectRef(105);
    m_boxes.Answer(IDNO);
    m_doc->RunCommand(32976);  // a deletion leaves the indexes incomplete
    m_boxes.Answer(IDNO);
    Pick(dialog, IDC_SEARCH_JOURNAL);  // no journals: the list is empty but there
    EXPECT_EQ(m_boxes.Texts().back(), "DBS119 The Index Lists are incomplete. Would like to rebuild?");
    EXPECT_EQ(dialog.GetKind(), kListJournal);

    CTzSearchDlg none(nullptr, m_doc);
    m_boxes.Answer(IDNO);
    none.SelectList(5);  // a kind without a list
    EXPECT_EQ(none.GetKind(), 0);
    Press(none, IDC_SEARCH_NEXT);
    Press(none, IDC_SEARCH_ALL);
    EXPECT_EQ(g_beeps, 2);
    EXPECT_NE(none.result(), QDialog::Accepted);
}

}  // namespace
