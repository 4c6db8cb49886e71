// The node scan over a node shown in the program's own windows: the scan
// works on the buffer it copied when it started, also after the node view
// is gone.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

#include "ProcessStateGuard.h"
#include "ScriptedAnswerer.h"
#include "TzHarnessTestKit.h"
#include "TzKbBuilder.h"
#include "TzProgramWindows.h"
#include "TzTestFolder.h"
#include "tz/core/TzF.h"
#include "tz/core/TzL.h"
#include "tz/gui/DocTemplate.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/ui/textview/TzSView.h"

namespace {

const char* const kGarden = "C:\\KB1\\Garden\\HTX\\Garden\\Garden.top";

class ScanNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        m_kb.CopySample();
        m_app.m_baseDir = m_kb.Base();
        ASSERT_EQ(m_app.LoadTables(), 1);
        ASSERT_TRUE(m_app.GetFileTable()->LoadFileList());
        ASSERT_TRUE(m_app.MakeLinkTable().LoadLinkList());
        m_frame = new CTzMFrameWnd;
        ASSERT_TRUE(m_frame->LoadFrame(128, 0x00CF8000));
        AfxSetMainWnd(m_frame);
        m_app.SetMainFrame(m_frame);
        m_frame->GetWidget()->show();
        static const int added = TzProgramWindows().AddDocTemplates(TzDocTemplateSpecs());
        ASSERT_GE(added, 2);
    }
    void TearDown() override {
        m_app.m_mgr->StopThreads();
        if (m_frame) m_frame->SendMessage(WM_CLOSE);
        m_app.SetMainFrame(nullptr);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    TzProcessStateGuard m_state;
    TzKbBuilder m_kb{TzTestFolder("scannode")};
    TzQtUiLoop m_loop;
    TzScriptedAnswerer m_boxes;
    TzHarnessApp m_app;
    CTzMFrameWnd* m_frame = nullptr;
};

TEST_F(ScanNodeTest, ScansTheShownNodeToTheEndAfterItsViewClosed) {
    auto* doc = dynamic_cast<CTzNDoc*>(AfxGetDocManager()->OpenDocumentFile(kGarden));
    ASSERT_NE(doc, nullptr);
    QCoreApplication::sendPostedEvents();
    auto* view = dynamic_cast<CTzSView*>(doc->GetNodeView());
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->GetActiveBuffer(), nullptr);
    const int length = static_cast<int>(view->GetActiveBuffer()->size());
    ASSERT_GT(length, 0);

    const std::size_t tasksBefore = m_app.m_mgr->GetCount();
    EXPECT_EQ(21, m_app.CallDll("TzBDLL50", "ScanNode", nullptr));
    QDialog* dlg = nullptr;
    ASSERT_TRUE(TzPump([&] { return (dlg = TzFindDialog("dlg157")) != nullptr; }));
    auto* word = dlg->findChild<QLineEdit*>(QStringLiteral("ctl1066"));
    EXPECT_EQ(word->text(), QStringLiteral("Screen Buffer Ready"));
    word->clear();
    dlg->findChild<QPushButton*>(QStringLiteral("ctl1431"))->click();
    EXPECT_FALSE(word->text().isEmpty());

    doc->OnCloseDocument();  // the node view and its buffer go
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    dlg->findChild<QPushButton*>(QStringLiteral("ctl1452"))->click();
    EXPECT_TRUE(word->text().isEmpty());
    EXPECT_GE(dlg->findChild<QLineEdit*>(QStringLiteral("ctl1067"))->text().toInt(), length - 2);

    // Cancel ends the window and its task.
    dlg->findChild<QPushButton*>(QStringLiteral("ctl2"))->click();
    EXPECT_TRUE(TzPump([&] { return TzFindDialog("dlg157") == nullptr; }));
    EXPECT_TRUE(TzPump([&] { return m_app.m_mgr->GetCount() == tasksBefore; })) << m_app.m_mgr->GetCount();
}

}  // namespace
