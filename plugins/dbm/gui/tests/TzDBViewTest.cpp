// The record list view and its dialogs offscreen, on the sample food-log
// type: columns, sorting, cell editing and saving, new records, focus and
// the current table, and the two dialogs.
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>

#include "DbViewFixture.h"
#include "TzDBVDlg.h"
#include "tz/gui/TypedText.h"
#include "tz/kb/TzString.h"
#include "ScriptedAnswerer.h"
#include "TzTypedTextCheck.h"

namespace {

// A food record: number, meal date, item, calories.
std::string FoodLine(int recNo, const std::string& day, const std::string& item, const std::string& calories) {
    return "0<>0<>" + std::to_string(recNo) + "<>12/03/26<>07:00:00<>Lunch<>" + day + "<>Lunch<>" + item + "<>" +
           calories + "<><>0100000<>\r\n";
}

// True when a file under the folder holds the text.
bool AnyFileHolds(const fs::path& folder, const std::string& text) {
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && ReadBytes(entry.path()).find(text) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST_F(DbViewWindow, ColumnsComeFromTheViewDefinitionOrEveryFieldAfterTheControls) {
    // "Two" shows the item (field 9) before the day it was eaten (field 7).
    WriteBytes(Dbd() / "Food" / "Two.DBV", Records({{"DBVH", "Format", "1"},
                                                    {"DBVH", "Title", "Item and day"},
                                                    {"DBF", "Name", "Food"},
                                                    {"FLD", "FldNo", "9"},
                                                    {"FLD", "FldNo", "7"}}));
    WriteBytes(Dbd() / "Food" / "Food.DBD",
               ReadBytes(Dbd() / "Food" / "Food.DBD") + Records({{"!0<>0<>099<>12/01/26<>08:00:00<>DBV<>View<>Two<>"}}));
    ASSERT_NE(Open(), nullptr);

    struct Case {
        std::string view;
        std::vector<std::string> headings;
        std::vector<int> fields;
    };
    const Case cases[] = {
        {"Two", {"Control", "Item", "Eaten"}, {9, 7}},
        {"", {"Control", "Eaten", "Meal", "Item", "Calories", "Notes", "Indexes"}, {7, 8, 9, 10, 11, 12}},
    };
    for (const Case& c : cases) {
        CTzDBView* view = ShowView("Food", c.view);
        ASSERT_NE(view, nullptr) << c.view;
        std::vector<std::string> headings;
        for (int col = 0; col < view->GetColumnCount(); ++col) headings.push_back(view->GetColumnHeading(col));
        EXPECT_EQ(headings, c.headings) << c.view;
        EXPECT_EQ(view->GetColumnFormat(0), LVCFMT_RIGHT);
        EXPECT_EQ(view->GetColumnWidth(0), 65);
        if (c.view == "Two") {
            EXPECT_EQ(view->GetColumnWidth(1), 200);
            EXPECT_EQ(view->GetColumnWidth(2), 70);
            EXPECT_EQ(view->GetParentFrame()->GetWindowText(), "Item and day view of Food.flr");
        }
        ASSERT_EQ(view->GetItemCount(), 10) << c.view;
        for (int r = 0; r < view->GetItemCount(); ++r) {
            const int recNo = int(view->GetItemData(r));
            char number[16];
            std::snprintf(number, sizeof number, "%03d", recNo);
            EXPECT_EQ(view->GetItemText(r, 0), number);
            for (size_t f = 0; f < c.fields.size(); ++f)
                EXPECT_EQ(view->GetItemText(r, int(f) + 1), Field(*m_doc, recNo, c.fields[f])) << c.view << " " << r;
        }
    }
    const std::string main = m_frame->GetWindowText();
    EXPECT_TRUE(main.ends_with(" - Food.flr")) << main;
}

TEST_F(DbViewWindow, ControlSortsByNumberOtherColumnsAsTextAndTheCurrentRecordStaysSelected) {
    std::string lines;
    for (int n = 1; n <= 1001; ++n) lines += FoodLine(n, "12/01/26", "Item " + std::to_string(n), "1");
    WriteBytes(Kb() / "Food.flr", lines);
    ASSERT_NE(Open(), nullptr);
    CTzDBView* view = ShowView("Food", "");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetItemCount(), 1001);
    m_doc->SetCurRecNo(500);

    view->OnHeaderClicked(3);  // "Item", as text
    std::vector<std::string> items = Column(*view, 3);
    EXPECT_EQ(std::vector<std::string>(items.begin(), items.begin() + 5),
              (std::vector<std::string>{"Item 1", "Item 10", "Item 100", "Item 1000", "Item 1001"}));
    EXPECT_EQ(view->GetItemData(view->GetSelectedRow()), 500);

    view->OnHeaderClicked(0);  // "Control", by number
    const std::vector<std::string> numbers = Column(*view, 0);
    EXPECT_EQ(numbers[0], "001");
    EXPECT_EQ(numbers[99], "100");
    EXPECT_EQ(numbers[100], "101");
    EXPECT_EQ(numbers[999], "1000");
    EXPECT_EQ(numbers[1000], "1001");
    EXPECT_EQ(view->GetItemData(view->GetSelectedRow()), 500);
    EXPECT_EQ(m_doc->GetCurRecNo(), 500);
}

TEST_F(DbViewWindow, EnterWritesTheCellIntoItsFieldAndStampsTheRecord) {
    ASSERT_NE(Open(), nullptr);
    CTzDBView* view = ShowView("Food", "Items");
    ASSERT_NE(view, nullptr);
    view->SelectRow(view->FindItem(5));
    ASSERT_EQ(m_doc->GetCurRecNo(), 5);
    view->OnEditRow();
    ASSERT_NE(view->GetFieldEditor(), nullptr);
    view->SendMessage(WM_TZ_FLDEDIT_NEXT);  // Tab: on to "Meal"
    view->SendMessage(WM_TZ_FLDEDIT_NEXT);  // and "Item" (field 9)
    ASSERT_EQ(view->GetEditColumn(), 3);
    view->GetFieldEditor()->setText("Pear");
    view->SendMessage(WM_TZ_FLDEDIT_ACCEPT);

    EXPECT_EQ(view->GetFieldEditor(), nullptr);
    EXPECT_FALSE(view->IsRowModified());
    EXPECT_EQ(Field(*m_doc, 5, 9), "Pear");
    EXPECT_EQ(Field(*m_doc, 5, 7), "12/02/26");
    EXPECT_EQ(Field(*m_doc, 5, 4), "12/14/26");
    EXPECT_EQ(Field(*m_doc, 5, 5), "23:30:05");
    EXPECT_EQ(view->GetItemText(view->FindItem(5), 3), "Pear");
}

TEST_F(DbViewWindow, MovingToAnotherRowSavesTheEditedRowOrKeepsItAndSaysSo) {
    ASSERT_NE(Open(), nullptr);
    CTzDBView* view = ShowView("Food", "Items");
    ASSERT_NE(view, nullptr);
    const int row = view->FindItem(5);
    view->SelectRow(row);
    view->OnEditRow();
    view->GetFieldEditor()->setText("12/09/26");
    view->SendMessage(WM_TZ_FLDEDIT_NEXT);  // stored in the row, not saved yet
    EXPECT_TRUE(view->IsRowModified());
    EXPECT_EQ(Field(*m_doc, 5, 7), "12/02/26");
    view->SelectRow(view->FindItem(1));
    EXPECT_EQ(Field(*m_doc, 5, 7), "12/09/26");
    EXPECT_EQ(Field(*m_doc, 5, 4), "12/14/26");
    EXPECT_FALSE(view->IsRowModified());
    EXPECT_EQ(m_doc->GetCurRecNo(), 1);

    // A record the list does not show yet: saving is refused.
    view->OnEditRow();
    view->GetFieldEditor()->setText("12/08/26");
    view->SendMessage(WM_TZ_FLDEDIT_NEXT);
    m_doc->GetTable()->AppendRecord(nullptr);
    m_doc->GetTable()->SetCurRecNo(1);
    view->SelectRow(view->FindItem(3));
    EXPECT_TRUE(m_app.Logged("VPE130 SaveRecord failed for RecNo = 1."));
    EXPECT_EQ(m_doc->GetCurRecNo(), 3);  // the selection still moves
    EXPECT_TRUE(view->IsRowModified());
    EXPECT_EQ(view->GetItemText(view->FindItem(1), 1), "12/08/26");  // the edit stays in its row
    EXPECT_EQ(Field(*m_doc, 1, 7), "12/02/26");
    EXPECT_NE(m_frame->GetStatusBar().GetPaneText(0).find("VPE130"), std::string::npos);
}

TEST_F(DbViewWindow, NewRecordAddsASelectedRowAndEditsItsFirstColumn) {
    ASSERT_NE(Open(), nullptr);
    CTzDBView* view = ShowView("Food", "Items");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->RunCommand(ID_DBV_NEW_RECORD));
    ASSERT_EQ(view->GetItemCount(), 11);
    const int recNo = m_doc->GetCurRecNo();
    EXPECT_EQ(recNo, 11);
    EXPECT_EQ(view->GetSelectedRow(), 10);
    EXPECT_EQ(view->GetItemData(10), 11);
    EXPECT_EQ(view->GetItemText(10, 0), "011");
    EXPECT_EQ(view->GetItemText(10, 1), Field(*m_doc, 11, 7));
    ASSERT_NE(view->GetFieldEditor(), nullptr);
    EXPECT_EQ(view->GetEditItem(), 10);
    EXPECT_EQ(view->GetEditColumn(), 1);
}

TEST_F(DbViewWindow, FocusMakesTheViewsTableTheCurrentOneForRecordCommands) {
    ASSERT_NE(Open(), nullptr);
    CTzDBView* food = ShowView("Food", "Items");
    CTzDBView* meals = ShowView("Meals", "Meals");
    ASSERT_NE(food, nullptr);
    ASSERT_NE(meals, nullptr);
    EXPECT_EQ(m_doc->GetFileTypeName(), "Meals");

    QFocusEvent in(QEvent::FocusIn);
    QCoreApplication::sendEvent(food->GetListCtrl(), &in);
    EXPECT_EQ(m_doc->GetFileTypeName(), "Food");
    ASSERT_TRUE(m_doc->OnCmdMsg(32978, TzCmdCall::Run, nullptr));  // mark all
    EXPECT_TRUE(m_doc->IsSelected(10));
    EXPECT_EQ(TzStateImageOf(food->GetItemState(0, LVIS_STATEIMAGEMASK)), 2);

    QCoreApplication::sendEvent(meals->GetListCtrl(), &in);
    EXPECT_EQ(m_doc->GetFileTypeName(), "Meals");
    EXPECT_FALSE(m_doc->IsSelected(2));
    EXPECT_EQ(TzStateImageOf(meals->GetItemState(meals->FindItem(2), LVIS_STATEIMAGEMASK)), 1);
}

TEST_F(DbViewWindow, SelectViewPresetsNeedTheirViewInTheList) {
    ASSERT_NE(Open(), nullptr);
    {
        CTzDBVDlg dialog(m_doc);
        EXPECT_EQ(dialog.ViewList()->count(), 12);
        dialog.OkOnSelectBox()->setChecked(false);
        dialog.SelectPreset(1324);  // "Breakfast": selected, still open
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.ViewList()->currentText(), "Brkfast");
        EXPECT_EQ(dialog.TableList()->currentText(), "Food");
        dialog.OkOnSelectBox()->setChecked(true);
        dialog.SelectPreset(1335);  // "Summary"
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.ViewName(), "MealSumm");
        EXPECT_EQ(dialog.TableName(), "Meals");
        EXPECT_EQ(m_app.GetProfileString("DBF", "DBVName", ""), "MealSumm");
    }
    EXPECT_EQ(g_dbViewBeeps, 0);

    // Without "MealSumm" in the dictionary the preset only beeps.
    m_doc->OnCloseDocument();
    delete m_doc;
    m_doc = nullptr;
    std::string dictionary = ReadBytes(Dbd() / "Food" / "Food.DBD");
    const size_t at = dictionary.find("<>MealSumm<>");
    ASSERT_NE(at, std::string::npos);
    const size_t start = dictionary.rfind('\n', at) + 1;
    dictionary.erase(start, dictionary.find('\n', at) + 1 - start);
    WriteBytes(Dbd() / "Food" / "Food.DBD", dictionary);
    ASSERT_NE(Open(), nullptr);
    CTzDBVDlg dialog(m_doc);
    EXPECT_EQ(dialog.ViewList()->count(), 11);
    dialog.SelectPreset(1335);
    EXPECT_EQ(g_dbViewBeeps, 1);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

TEST_F(DbViewWindow, ModifyFieldValueNamesTheFieldAndWalksTheRecords) {
    ASSERT_NE(Open(), nullptr);
    CTzDBUFldDlg dialog(m_doc->GetTable());
    dialog.FieldNumberEdit()->setText("9");
    dialog.OnFieldNumberDone();
    EXPECT_EQ(dialog.FieldNameEdit()->text(), "Item");
    dialog.FieldNumberEdit()->setText("99");
    dialog.OnFieldNumberDone();
    EXPECT_EQ(dialog.FieldNameEdit()->text(), "");
    EXPECT_EQ(g_dbViewBeeps, 1);

    dialog.FieldNumberEdit()->setText("9");
    std::vector<std::string> seen;
    for (int i = 0; i < 10; ++i) {
        dialog.OnNextValue();
        seen.push_back(dialog.CurrentValueEdit()->text().toStdString());
    }
    EXPECT_EQ(seen.size(), 10u);
    EXPECT_EQ(dialog.RecordPosition(), 11);
    dialog.OnNextValue();
    EXPECT_EQ(m_boxes.Texts().back(), "Reached end of Records");
    EXPECT_EQ(dialog.RecordPosition(), 1);
    EXPECT_EQ(dialog.CurrentValueEdit()->text(), "");

    dialog.NewValueEdit()->setText("Rye");
    dialog.CurrentValueEdit()->setText("Toast");
    dialog.accept();
    EXPECT_EQ(dialog.FieldNumber(), 9);
    EXPECT_EQ(dialog.CurrentValue(), "Toast");
    EXPECT_EQ(dialog.NewValue(), "Rye");
}

TEST_F(DbViewWindow, TheCheckBoxMarksARecordAndADeletedRecordOnlyBeeps) {
    ASSERT_NE(Open(), nullptr);
    CTzDBView* view = ShowView("Food", "Items");
    ASSERT_NE(view, nullptr);
    m_frame->GetWidget()->show();
    view->GetParentFrame()->ActivateFrame();
    Settle();
    const auto checkBox = [view](int row) {
        const TzRect cell = view->GetCellRect(row, 0);
        return TzPoint{cell.left + 6, (cell.top + cell.bottom) / 2};
    };
    const int row = view->FindItem(4);
    ASSERT_FALSE(m_doc->IsSelected(4));
    view->OnLButtonDown(0, checkBox(row));
    EXPECT_TRUE(m_doc->IsSelected(4));
    EXPECT_EQ(m_doc->GetCurRecNo(), 4);
    EXPECT_EQ(TzStateImageOf(view->GetItemState(row, LVIS_STATEIMAGEMASK)), 2);
    // A click on the row's text selects without marking.
    const TzRect text = view->GetCellRect(row, 2);
    view->OnLButtonDown(0, TzPoint{text.left + 4, (text.top + text.bottom) / 2});
    EXPECT_TRUE(m_doc->IsSelected(4));

    // Without the state icons a double click marks.
    view->RunCommand(ID_DBV_STATE_ICONS);
    EXPECT_FALSE(view->AreStateIconsShown());
    view->OnLButtonDblClk(0, TzPoint{text.left + 4, (text.top + text.bottom) / 2});
    EXPECT_FALSE(m_doc->IsSelected(4));

    const int deleted = view->FindItem(6);
    m_doc->SetCurRecNo(6);
    m_doc->OnDeleteRecord();
    EXPECT_EQ(view->GetItem(deleted).image, 1);
    view->RunCommand(ID_DBV_STATE_ICONS);
    view->OnLButtonDown(0, checkBox(deleted));
    EXPECT_FALSE(m_doc->IsSelected(6));
    EXPECT_EQ(g_dbViewBeeps, 1);
}

// A cell typed without Enter is a place of typed text: a close takes it into
// its record first, so the table's own question (DFS147) covers it. Cancel
// keeps the cell's text; Yes writes it to the file; No lets it go.
TEST_F(DbViewWindow, ACellTypedWithoutEnterIsTakenIntoTheTableAtAClose) {
    const struct {
        const char* what;
        int answer;
        bool closes;
        bool inFile;
    } cases[] = {
        {"Cancel keeps the cell", IDCANCEL, false, false},
        {"No lets it go", IDNO, true, false},
        {"Yes writes the table", IDYES, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(Open(), nullptr);
        CTzDBView* view = ShowView("Food", "Items");
        ASSERT_NE(view, nullptr);
        view->SelectRow(view->FindItem(5));
        view->OnEditRow();
        ASSERT_NE(view->GetFieldEditor(), nullptr);
        const int column = view->GetEditColumn();
        view->GetFieldEditor()->setText("Typed Pear");  // no Enter
        EXPECT_TRUE(view->HoldsTypedText());
        const auto places = TzTypedTextPlaces();
        EXPECT_NE(std::find(places.begin(), places.end(), view), places.end());

        TzScriptedAnswerer boxes;
        boxes.Answer(c.answer);
        // What a close asks of the document: its places, then its question.
        const bool closes = TzSettleTypedText(m_doc, MB_YESNOCANCEL) && m_doc->SaveModified();
        EXPECT_EQ(closes, c.closes);
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"DFS147 Save changes to Food Data Base?"});
        EXPECT_EQ(AnyFileHolds(Kb(), "Typed Pear") || AnyFileHolds(Dbd(), "Typed Pear"), c.inFile);
        if (!c.closes) {  // in its row and its record, the table still changed
            EXPECT_EQ(view->GetItemText(view->FindItem(5), column), "Typed Pear");
            EXPECT_TRUE(m_doc->IsTableModified());
        }
        boxes.Answer(IDNO);
        ASSERT_TRUE(m_doc->SaveModified());
        m_doc->OnCloseDocument();
        delete m_doc;
        m_doc = nullptr;
        Settle();
    }
}

// The record database's views are places of typed text or views that take
// none.
TEST_F(DbViewWindow, EveryViewIsAPlaceOfTypedTextOrTakesNone) {
    EXPECT_EQ(TzViewsWithoutATypedTextPlace({"HintView"}), std::vector<std::string>{});  // HintView: a test's own
}
