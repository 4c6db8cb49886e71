// The reference list (rows of the reference file) on files written for the
// test, under a real main frame offscreen: its rows and marks, the keys, a
// row scrolled into view by the document's hint, and printing to PDF.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QMdiSubWindow>
#include <QPrinter>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "ScriptedAnswerer.h"
#include "TzQtTestApp.h"
#include "TzRefDoc.h"
#include "TzRefFileWriter.h"
#include "TzRefMgr.h"
#include "TzRefViews.h"
#include "TzTestApp.h"
#include "TzTestFolder.h"
#include "tz/core/TzUser.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/Frame.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/platform/PathMap.h"
#include "tz/ui/frame/TzMFrameWnd.h"

namespace fs = std::filesystem;

namespace {

int CountPdfPages(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string pdf{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    int pages = 0;
    for (size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
        if (pdf.compare(at, 12, "/Type /Pages") != 0) ++pages;
    return pages;
}

class RefRows : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        m_root = TzTestFolder("tzreflist");
        fs::remove_all(m_root);
        fs::create_directories(m_root / "KB1");
        tz::SetDriveMapping('C', m_root.string());
        m_user.SetAuthorWord(1);
        m_app.m_user = &m_user;
        m_app.m_baseDir = "C:\\KB1\\";
        TzRegisterRefTemplates();
        m_frame = new CTzMFrameWnd;
        ASSERT_TRUE(m_frame->LoadFrame(128, 0x00CF8000));
        AfxSetMainWnd(m_frame);
        m_frame->GetWidget()->resize(1000, 700);
        m_frame->GetWidget()->show();
    }
    void TearDown() override {
        while (CDocument* doc = TzFindRefDoc()) doc->OnCloseDocument();
        m_frame->SendMessage(WM_CLOSE);
        Settle();
        tz::SetDriveMapping('C', {});
        fs::remove_all(m_root);
    }
    static void Settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // count references from 101; the flags of 102 and 103 as given.
    void Open(int count) {
        tzref::RefFileWriter writer;
        ASSERT_TRUE(writer.Open((m_root / "KB1" / "List.Ref").string(), 512));
        for (int i = 0; i < count; ++i) {
            RefRecord ref;
            ref.refNo = 101 + i;
            ref.selected = i == 1 || i == 2;  // 102 marked; 103 marked and deleted
            ref.deleted = i == 2;
            ref.texts[0] = "Article";
            ref.texts[2] = "Title " + std::to_string(ref.refNo);
            ref.texts[4] = std::to_string(1990 + i);
            ASSERT_TRUE(writer.Add(ref));
        }
        ASSERT_TRUE(writer.Close());
        m_doc = dynamic_cast<CTzRefDocument*>(TzRefTableTemplate()->OpenDocumentFile("C:\\KB1\\List.Ref"));
        ASSERT_NE(m_doc, nullptr);
        m_doc->RunCommand(32961);  // View/Reference List
        m_list = dynamic_cast<CTzRefLst*>(m_doc->GetRefListView());
        ASSERT_NE(m_list, nullptr);
        Settle();
    }

    fs::path m_root;
    CTzTestApp m_app;
    CTzUser m_user;
    TzScriptedAnswerer m_boxes;
    TzQtUiLoop m_loop;
    CTzMFrameWnd* m_frame = nullptr;
    CTzRefDocument* m_doc = nullptr;
    CTzRefLst* m_list = nullptr;
};

TEST_F(RefRows, RowsShowMarksNumbersTypesAndTheChosenField) {
    Open(3);
    EXPECT_EQ(m_list->RowTotal(), 3);
    EXPECT_EQ(m_list->GetParentFrame()->GetWindowText(), "Reference List");
    const struct {
        int row;
        const char *mark, *number;
    } rows[] = {{0, " ", "101"}, {1, "X", "102"}, {2, "D", "103"}};
    for (const auto& r : rows) {
        const CTzRefLst::RowTexts texts = m_list->GetRowTexts(r.row);
        EXPECT_EQ(texts.mark, r.mark);
        EXPECT_EQ(texts.number, r.number);
        EXPECT_EQ(texts.type, "Article");
    }
    const struct {
        unsigned command;
        const char* field;
    } kinds[] = {{32964, "Title 102"}, {33007, "1991"}, {32965, ""}};
    for (const auto& k : kinds) {
        m_list->RunCommand(k.command);
        EXPECT_EQ(m_list->QueryCommand(k.command).m_nCheck, 1);
        EXPECT_EQ(m_list->GetRowTexts(1).field, k.field) << k.command;
    }
    m_list->SetListKind(5);  // not offered: no fourth column
    EXPECT_EQ(m_list->GetRowTexts(1).field, "");
}

TEST_F(RefRows, KeysAndClicksSelectReferences) {
    Open(3);
    m_list->SelectRow(2);
    EXPECT_EQ(m_doc->GetCurRefNo(), 103);
    m_list->OnKeyDown(VK_HOME);
    EXPECT_EQ(m_doc->GetCurRefNo(), 101);
    m_list->OnKeyDown(VK_END);
    EXPECT_EQ(m_doc->GetCurRefNo(), 103);
    m_list->OnKeyDown(VK_UP);
    EXPECT_EQ(m_doc->GetCurRefNo(), 102);
    m_list->OnLButtonDown({5, m_list->GetRowHeight() * 2 + 1});
    EXPECT_EQ(m_doc->GetCurRefNo(), 103);
    m_list->OnLButtonDown({5, m_list->GetRowHeight() * 5});  // below the rows
    EXPECT_EQ(m_doc->GetCurRefNo(), 103);
}

// With about five rows on screen, a change of row 7 scrolls until it is the
// last whole row shown.
TEST_F(RefRows, ARowChangedBelowTheWindowIsScrolledIntoView) {
    Open(20);
    auto* sub = dynamic_cast<QMdiSubWindow*>(m_list->GetParentFrame()->GetWidget());
    ASSERT_NE(sub, nullptr);
    const int h = m_list->GetRowHeight();
    ASSERT_GT(h, 0);
    sub->resize(640, 300);
    Settle();
    sub->resize(640, 300 + (5 * h + h / 2) - m_list->GetClientHeight());
    Settle();
    ASSERT_GE(m_list->GetClientHeight(), 5 * h);
    ASSERT_LT(m_list->GetClientHeight(), 6 * h);
    EXPECT_EQ(m_list->GetScrollPosition().y, 0);

    m_doc->SelectRef(108);  // row 7
    const int client = m_list->GetClientHeight();
    EXPECT_EQ(m_list->GetScrollPosition().y, 8 * h - client);
    int first = 0, last = 0;
    m_list->RowsInRect({0, 8 * h - client, 0, 8 * h}, first, last, false);
    EXPECT_EQ(last, 7);

    // A keyword-tree hint leaves the list where it is.
    CFixedLenRecHint hint;
    m_doc->UpdateAllViews(nullptr, 0x100000, &hint);
    EXPECT_EQ(m_list->GetScrollPosition().y, 8 * h - client);
    m_doc->SelectRef(101);
    EXPECT_EQ(m_list->GetScrollPosition().y, 0);
}

TEST_F(RefRows, PrintsPagesOfWholeRowsToPdf) {
    Open(400);
    const fs::path pdf = m_root / ("list-" + std::to_string(::getpid()) + ".pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(1, 2);
    EXPECT_EQ(m_list->PrintPages(printer), 2);
    EXPECT_GT(m_list->GetPageCount(), 2);
    EXPECT_EQ(m_list->GetPageCount(), (400 + m_list->GetRowsPerPage() - 1) / m_list->GetRowsPerPage());
    EXPECT_EQ(CountPdfPages(pdf), 2);
}

}  // namespace
