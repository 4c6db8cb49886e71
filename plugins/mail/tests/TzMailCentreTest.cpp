// The mail-centre plug-in's code, linked into the test, opening its window in
// the main frame on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QTextEdit>
#include <QTreeView>
#include <QTreeWidget>

#include <filesystem>
#include <memory>
#include <string>

#include "ProcessStateGuard.h"
#include "ScriptedAnswerer.h"
#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "TzMailCentre.h"
#include "TzQtTestApp.h"
#include "TzTestFolder.h"
#include "tz/platform/PluginExport.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/ui/frame/TzMFrameWnd.h"

TZ_PLUGIN_EXPORT int RunEMSC(void*);

namespace {


QStringList Texts(QTreeWidgetItem* parent) {
    QStringList texts;
    for (int i = 0; i < parent->childCount(); ++i) texts << parent->child(i)->text(0);
    return texts;
}

QTreeWidgetItem* Child(QTreeWidgetItem* parent, const QString& text) {
    for (int i = 0; i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == text) return parent->child(i);
    return nullptr;
}

void FocusIn(QWidget* w) {
    QFocusEvent event(QEvent::FocusIn);
    QApplication::sendEvent(w, &event);
}

}  // namespace

class TzMailCentre : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        m_app.m_baseDir = m_kb.Base();
        m_frame = new CTzMFrameWnd;
        ASSERT_TRUE(m_frame->LoadFrame(128, 0x00CF8000));
        AfxSetMainWnd(m_frame);
        m_app.SetMainFrame(m_frame);
    }
    void TearDown() override {
        if (m_frame) m_frame->SendMessage(WM_CLOSE);
        m_app.SetMainFrame(nullptr);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Opens the window; the document and its three views.
    CTzECMDoc* Run() {
        if (RunEMSC(nullptr) != 1) return nullptr;
        auto* doc = dynamic_cast<CTzECMDoc*>(AfxGetDocManager()->OpenDocumentFile(MailPath()));
        if (!doc) return nullptr;
        for (CView* v : doc->GetViews()) {
            if (auto* t = dynamic_cast<CTzECTView*>(v)) m_tree = t;
            if (auto* l = dynamic_cast<CTzECMView*>(v)) m_list = l;
            if (auto* d = dynamic_cast<CTzECDView*>(v)) m_text = d;
        }
        return m_tree && m_list && m_text ? doc : nullptr;
    }
    std::string MailPath() const { return m_kb.Base() + "eMail01.tml"; }
    int MailTemplates() const {
        int n = 0;
        for (auto& t : AfxGetDocManager()->GetTemplates()) n += t->GetResourceId() == kTzMailTemplateId;
        return n;
    }

    TzProcessStateGuard m_state;
    TzKbBuilder m_kb{TzTestFolder("mail")};
    TzQtUiLoop m_loop;
    TzScriptedAnswerer m_boxes;
    CTzKbUserApp m_app;
    CTzMFrameWnd* m_frame = nullptr;
    CTzECTView* m_tree = nullptr;
    CTzECMView* m_list = nullptr;
    CTzECDView* m_text = nullptr;
};

TEST_F(TzMailCentre, OpensTheSampleMailsAndFoldersAndRegistersOnce) {
    CTzECMDoc* doc = Run();
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(std::filesystem::exists(m_kb.Kb("eMail01.tml")));
    EXPECT_EQ(doc->GetMailCount(), 3);
    EXPECT_EQ(doc->GetSelectedMail(), 1);
    EXPECT_EQ(m_text->GetText(), "This is a very short message [1].");
    EXPECT_EQ(RunEMSC(nullptr), 1);
    EXPECT_EQ(MailTemplates(), 1);
    int starts = 0;
    for (const std::string& line : m_app.Texts()) starts += line.find("LMS146 eMail Client is Starting.") != std::string::npos;
    EXPECT_EQ(starts, 1);

    // Three rows numbered 1 to 3, the record image and an empty check box.
    ASSERT_EQ(m_list->GetItemCount(), 3);
    EXPECT_EQ(m_list->GetColumnCount(), 7);
    for (int row = 0; row < 3; ++row) {
        const TzListItem& item = m_list->GetItem(row);
        EXPECT_EQ(item.texts[0], std::to_string(row + 1));
        EXPECT_EQ(item.texts[1], "TzMail");
        EXPECT_EQ(item.image, 0);
        EXPECT_EQ(TzStateImageOf(item.state), 1);
    }
    EXPECT_EQ(m_list->GetItemText(1, 4), "Test eMail Two");
    EXPECT_EQ(m_list->GetImageList(TzListImages::Small).size(), 2u);
    EXPECT_EQ(m_list->GetImageList(TzListImages::State).size(), 2u);
}

TEST_F(TzMailCentre, TreeGrowsOneLevelAtATime) {
    ASSERT_NE(Run(), nullptr);
    QTreeWidget* tree = m_tree->GetTreeCtrl();
    QTreeWidgetItem* root = tree->invisibleRootItem();
    EXPECT_EQ(Texts(root), (QStringList{"In", "Out", "Trash", "Companies"}));
    EXPECT_EQ(CTzECTView::Image(Child(root, "In")), kImgList);
    QTreeWidgetItem* companies = Child(root, "Companies");
    EXPECT_EQ(CTzECTView::Image(companies), kImgClosed);
    EXPECT_EQ(Texts(companies), (QStringList{"Vendor A", "Vendor B"}));
    EXPECT_EQ(Child(companies, "Vendor A")->childCount(), 0);

    companies->setExpanded(true);
    EXPECT_EQ(CTzECTView::Image(companies), kImgOpen);
    QTreeWidgetItem* vendorA = Child(companies, "Vendor A");
    ASSERT_NE(vendorA, nullptr);
    EXPECT_EQ(Texts(vendorA), (QStringList{"Processor", "Storage"}));
    vendorA->setExpanded(true);
    EXPECT_EQ(Texts(vendorA), (QStringList{"Processor", "Storage"}));
    QTreeWidgetItem* storage = Child(vendorA, "Storage");
    EXPECT_EQ(storage->childCount(), 0);
    EXPECT_EQ(storage->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);
    EXPECT_EQ(CTzECTView::Image(storage), kImgList);
    vendorA->setExpanded(false);
    EXPECT_EQ(CTzECTView::Image(vendorA), kImgClosed);
}

TEST_F(TzMailCentre, ClickShowsTheMailAndFocusSetsTheTitle) {
    CTzECMDoc* doc = Run();
    ASSERT_NE(doc, nullptr);
    QTreeView* ctrl = m_list->GetListCtrl();
    const TzRect cell = m_list->GetCellRect(1, 4);
    const QPoint at((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, ctrl->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(ctrl->viewport(), &press);
    EXPECT_EQ(doc->GetSelectedMail(), 2);
    EXPECT_EQ(m_text->GetText(), "This is a very short message [2].");

    // The selected number again sends no update: the text stays as it is.
    m_text->SetText("kept");
    doc->SelectMail(2);
    EXPECT_EQ(m_text->GetText(), "kept");

    QTreeWidget* tree = m_tree->GetTreeCtrl();
    tree->setCurrentItem(Child(tree->invisibleRootItem(), "Trash"));
    EXPECT_EQ(doc->GetFolderText(), "Trash");
    EXPECT_EQ(m_text->GetText(), "kept");
    FocusIn(ctrl);
    EXPECT_EQ(m_list->GetParentFrame()->GetWindowText(), "Trash eMail List");
    FocusIn(tree);
    EXPECT_EQ(m_list->GetParentFrame()->GetWindowText(), "eMail Lists");
    FocusIn(m_text->GetEditCtrl());
    EXPECT_EQ(m_list->GetParentFrame()->GetWindowText(), "eMail Item");
}

TEST_F(TzMailCentre, SaveLeavesTheFileEmptyAndReopenShowsTheMails) {
    m_kb.Write("eMail01.tml", "old bytes");
    CTzECMDoc* doc = Run();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->OnSaveDocument(MailPath()));
    EXPECT_EQ(m_kb.Read("eMail01.tml"), "");
    doc->OnCloseDocument();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    doc = Run();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetMailCount(), 3);
}

TEST_F(TzMailCentre, AnswersZeroWhenNoWindowOpens) {
    // Without a main window there is no frame to open the mail centre in.
    AfxSetMainWnd(nullptr);
    EXPECT_EQ(RunEMSC(nullptr), 0);
    AfxSetMainWnd(m_frame);
    EXPECT_TRUE(AfxGetDocManager()->GetDocuments().empty());
    EXPECT_EQ(RunEMSC(nullptr), 1);
}

TEST_F(TzMailCentre, RichEditItemsAreMailItemsMadeByName) {
    CTzECMDoc* doc = Run();
    ASSERT_NE(doc, nullptr);
    std::unique_ptr<CTzECCntrItem> item = doc->CreateClientItem();
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item->GetRuntimeClass()->m_lpszClassName, "CTzECCntrItem");
    std::unique_ptr<CObject> byName(CRuntimeClass::CreateObject("CTzECCntrItem"));
    EXPECT_NE(dynamic_cast<CTzECCntrItem*>(byName.get()), nullptr);
}
