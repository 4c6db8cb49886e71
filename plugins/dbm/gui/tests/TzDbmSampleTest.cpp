// The sample food log as a first run leaves it, opened the way "Open USER DB
// File" opens it, offscreen: the meal views through their indexes, cells
// edited and saved, a day closed, and the saved meals compared with the
// golden file.
#include <QApplication>
#include <QCoreApplication>
#include <QTimer>

#include "DbmFixture.h"
#include "TzDBVDlg.h"
#include "TzDbmEntry.h"
#include "TzPnDB.h"
#include "TzQtTestApp.h"
#include "TzWindowSteps.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/Frame.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/kb/TzString.h"
#include "tz/ui/frame/TzMFrameWnd.h"

namespace {

// The program's file names: the profile's, else the defaults.
class ProgramNamesApp : public FixedClockApp {
public:
    std::string GetFlrFileName(const std::string& n) override {
        return GetProfileString("DBF", n, m_baseDir + n + ".flr");
    }
    std::string GetDBMFileName(const std::string& n) override {
        return GetProfileString("DBF", "DBMFile", GetDbdDir() + n + "\\" + n + ".DBD");
    }
};

// Answers the next "Select View" dialog with a preset button.
void AnswerSelectView(int preset) {
    QTimer::singleShot(0, [preset] {
        auto* dialog = dynamic_cast<CTzDBVDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->SelectPreset(preset);
    });
}

std::string FieldOf(CTzDBDoc& doc, int recNo, int field) {
    CTzString* record = doc.GetRecord(recNo, false);
    return record ? tz::dbm::FieldOf(record->GetCurrentLine(), field) : "<none>";
}

}  // namespace

class SampleFoodLog : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        m_root = TzTestFolder("tzdbmsample");
        fs::remove_all(m_root);
        fs::create_directories(m_root / "KB1");
        tz::SetDriveMapping('C', m_root.string());
        m_app.m_baseDir = "C:\\KB1\\";
        m_frame = new CTzMFrameWnd;
        ASSERT_TRUE(m_frame->LoadFrame(128, 0x00CF8000));
        AfxSetMainWnd(m_frame);
        m_frame->GetWidget()->resize(1000, 700);
        m_frame->GetWidget()->show();
    }
    void TearDown() override {
        if (CDocManager* manager = AfxGetDocManager())
            for (CDocument* doc : manager->GetDocuments()) doc->OnCloseDocument();
        if (m_frame) m_frame->SendMessage(WM_CLOSE);
        AfxSetMainWnd(nullptr);
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        tz::SetDriveMapping('C', {});
        fs::remove_all(m_root);
    }
    fs::path Dbd() const { return m_root / "KB1" / "DBD"; }
    CTzDBDoc* FoodLogDoc() const {
        CDocTemplate* tmpl = TzFoodLogTemplate();
        return tmpl && !tmpl->GetDocuments().empty() ? dynamic_cast<CTzDBDoc*>(tmpl->GetDocuments().front())
                                                     : nullptr;
    }

    fs::path m_root;
    ProgramNamesApp m_app;
    TzScriptedAnswerer m_boxes;
    TzQtUiLoop m_loop;
    CTzMFrameWnd* m_frame = nullptr;
};

TEST_F(SampleFoodLog, FirstRunCopiesTheSampleOnceAndKeepsKeysTheUserSet) {
    m_app.WriteProfileString("DBF", "Recipe", "C:\\Mine\\Recipe.flr");
    ASSERT_TRUE(TzInstallSampleDatabases(TZ_SOURCE_DIR "/samples/DBD", m_app));
    EXPECT_TRUE(fs::exists(Dbd() / "Food" / "Food.DBD"));
    EXPECT_TRUE(fs::exists(Dbd() / "DBD" / "DBD.DBD"));
    EXPECT_EQ(m_app.GetProfileString("DBF", "DBDFile", ""), "C:\\KB1\\DBD\\Food\\Food.DBD");
    EXPECT_EQ(m_app.GetProfileString("DBF", "Food", ""), "C:\\KB1\\DBD\\Food\\Food.flr");
    EXPECT_EQ(m_app.GetProfileString("DBF", "Meals", ""), "C:\\KB1\\DBD\\Food\\Meals.flr");
    EXPECT_EQ(m_app.GetProfileString("DBF", "Recipe", ""), "C:\\Mine\\Recipe.flr");

    // The folder is there: nothing is copied or pointed at again.
    m_app.WriteProfileString("DBF", "Food", "");
    fs::remove(Dbd() / "Food" / "Food.flr");
    EXPECT_FALSE(TzInstallSampleDatabases(TZ_SOURCE_DIR "/samples/DBD", m_app));
    EXPECT_FALSE(fs::exists(Dbd() / "Food" / "Food.flr"));
    EXPECT_EQ(m_app.GetProfileString("DBF", "Food", ""), "");
}

TEST_F(SampleFoodLog, OpenUserDbFileEditsClosesADayAndSavesTheGoldenMeals) {
    ASSERT_TRUE(TzInstallSampleDatabases(TZ_SOURCE_DIR "/samples/DBD", m_app));
    AnswerSelectView(1331);  // "All" meals
    ASSERT_EQ(TzOpenDBF(&m_app), 11);
    CTzDBDoc* doc = FoodLogDoc();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetDBType(), "Food");
    ASSERT_EQ(doc->GetViews().size(), 1u);
    auto* meals = dynamic_cast<CTzPnView*>(doc->GetViews().front());
    ASSERT_NE(meals, nullptr);
    EXPECT_EQ(meals->GetTableName(), "Meals");
    EXPECT_EQ(meals->GetIndexName(), "I00");
    // The meals in the order of the day they were eaten.
    std::vector<std::string> days;
    for (int r = 0; r < meals->GetItemCount(); ++r) days.push_back(meals->GetItemText(r, 2));
    EXPECT_EQ(days, (std::vector<std::string>{"12/01/26", "12/01/26", "12/02/26", "12/03/26"}));

    // The food log's menus follow its window.
    for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_frame->GetMenuId(), kFoodLogTemplateId);

    // The breakfast view: the food items of its index only.
    meals->GetParentFrame()->ActivateFrame();
    ASSERT_TRUE(doc->OnCmdMsg(ID_PN_BREAKFAST, TzCmdCall::Run, nullptr));
    ASSERT_EQ(doc->GetViews().size(), 2u);
    auto* breakfast = dynamic_cast<CTzPnView*>(doc->GetViews().back());
    ASSERT_NE(breakfast, nullptr);
    EXPECT_EQ(breakfast->GetItemCount(), 3);
    for (int r = 0; r < breakfast->GetItemCount(); ++r) EXPECT_EQ(FieldOf(*doc, int(breakfast->GetItemData(r)), 8), "Breakfast");

    // Back on the meals: a description edited and committed with Enter.
    breakfast->GetParentFrame()->SendMessage(WM_CLOSE);
    meals->OnSetFocus();
    ASSERT_EQ(doc->GetFileTypeName(), "Meals");
    meals->SelectRow(meals->FindItem(2));
    meals->OnEditRow();
    for (int tab = 0; tab < 3; ++tab) meals->SendMessage(WM_TZ_FLDEDIT_NEXT);
    ASSERT_EQ(meals->GetEditColumn(), 4);
    meals->GetFieldEditor()->setText("Grilled trout");
    meals->SendMessage(WM_TZ_FLDEDIT_ACCEPT);
    EXPECT_EQ(FieldOf(*doc, 2, 9), "Grilled trout");
    EXPECT_EQ(FieldOf(*doc, 2, 5), "23:30:05");

    // Another row edited, then saved by moving to a third.
    meals->SelectRow(meals->FindItem(4));
    meals->OnEditRow();
    for (int tab = 0; tab < 2; ++tab) meals->SendMessage(WM_TZ_FLDEDIT_NEXT);
    meals->GetFieldEditor()->setText("Supper");
    meals->SendMessage(WM_TZ_FLDEDIT_NEXT);
    meals->SelectRow(meals->FindItem(1));
    EXPECT_EQ(FieldOf(*doc, 4, 8), "Supper");

    // The day closed: separator and summary with the total of the meals.
    ASSERT_TRUE(meals->RunCommand(ID_DBV_APPEND_SUMMARY));
    ASSERT_EQ(doc->GetRecordCount(), 6);
    EXPECT_EQ(FieldOf(*doc, 5, 6), "Sep");
    EXPECT_EQ(FieldOf(*doc, 6, 6), "Math");
    EXPECT_EQ(FieldOf(*doc, 6, 10), "15.50");
    EXPECT_EQ(meals->GetItemCount(), 6);

    ASSERT_TRUE(doc->OnCmdMsg(57603, TzCmdCall::Run, nullptr));  // Save
    EXPECT_EQ(ReadBytes(Dbd() / "Food" / "Meals.flr"), ReadBytes(fs::path(TZ_DBM_DATA) / "SampleMealsClosed.flr"));
    EXPECT_TRUE(m_boxes.Texts().empty());
}
