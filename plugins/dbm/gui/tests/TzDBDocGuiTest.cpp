// The database document in the window framework, offscreen: opening through
// the base document, hints reaching a real view, command routing, the Save
// state and the question before a close.
#include <QCoreApplication>

#include "DbDocFixture.h"
#include "TzDBDoc.h"
#include "TzQtTestApp.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/gui/View.h"
#include "tz/ui/frame/TzMFrameWnd.h"

// A view that keeps the record numbers its updates carried.
class HintView : public CView {
    TZ_DECLARE_DYNCREATE(HintView)

public:
    void OnUpdate(CView*, TzLParam hint, CObject* object) override {
        if (auto* h = dynamic_cast<CDBRecHint*>(object)) updates.push_back({static_cast<long>(hint), h->m_nRecNo});
    }
    std::vector<std::pair<long, int>> updates;
};
TZ_IMPLEMENT_DYNCREATE(HintView, CView)

class DbmDocWindow : public DbmDocument {
protected:
    void SetUp() override {
        DbmDocument::SetUp();
        TzTestQApp();
        m_frame = new CTzMFrameWnd;
        ASSERT_TRUE(m_frame->LoadFrame(128, 0x00CF8000));
        AfxSetMainWnd(m_frame);
        // The file the document is opened on: its folder names the type.
        fs::create_directories(Kb() / "Food");
        fs::copy_file(Kb() / "Food.flr", Kb() / "Food" / "Food.flr");
    }
    void TearDown() override {
        if (m_frame) m_frame->SendMessage(WM_CLOSE);
        QCoreApplication::sendPostedEvents();
        DbmDocument::TearDown();
    }

    TzQtUiLoop m_loop;
    CTzMFrameWnd* m_frame = nullptr;
};

TEST_F(DbmDocWindow, OpensTellsItsViewAndAsksBeforeClosing) {
    CMultiDocTemplate tmpl(131, "\nFood\n\n\n\n\n", TZ_RUNTIME_CLASS(CTzDBDoc), m_frame->GetChildFrameClass(),
                           TZ_RUNTIME_CLASS(HintView));
    auto* doc = dynamic_cast<CTzDBDoc*>(tmpl.CreateNewDocument());
    ASSERT_NE(doc, nullptr);
    doc->m_bAutoDelete = false;
    EXPECT_FALSE(doc->IsFuncDBM());  // made by name: access mode

    EXPECT_FALSE(doc->OnOpenDocument("C:\\KB1\\Food\\Missing.flr"));
    EXPECT_EQ(m_boxes.Texts().back(), "DFS104 'C:\\KB1\\Food\\Missing.flr' Failed to Open");
    ASSERT_TRUE(doc->OnOpenDocument(kFoodLog));
    EXPECT_EQ(doc->GetKeptFile(), nullptr);  // the document keeps no file of its own
    CMDIChildWnd* child = tmpl.CreateNewFrame(doc);
    ASSERT_NE(child, nullptr);
    tmpl.InitialUpdateFrame(child, doc, true);
    auto* view = dynamic_cast<HintView*>(doc->GetViews().front());
    ASSERT_NE(view, nullptr);

    CCmdUI save(57603);
    ASSERT_TRUE(doc->OnCmdMsg(57603, TzCmdCall::Update, &save));
    EXPECT_FALSE(save.m_bEnabled);

    // "Mark all records" through the command table.
    ASSERT_TRUE(doc->OnCmdMsg(32978, TzCmdCall::Run, nullptr));
    EXPECT_TRUE(doc->IsSelected(10));
    EXPECT_FALSE(view->updates.empty());
    CCmdUI saveNow(57603);
    doc->OnCmdMsg(57603, TzCmdCall::Update, &saveNow);
    EXPECT_TRUE(saveNow.m_bEnabled);

    view->updates.clear();
    doc->SetCurRecNo(70000);
    ASSERT_EQ(view->updates.size(), 1u);
    EXPECT_EQ(view->updates[0], std::make_pair((1L << 16) | 4464, 70000));
    doc->SetCurRecNo(1);

    const std::string before = ReadBytes(Kb() / "Food.flr");
    m_boxes.Answer(IDCANCEL);
    EXPECT_FALSE(doc->SaveModified());
    EXPECT_EQ(ReadBytes(Kb() / "Food.flr"), before);
    m_boxes.Answer(IDYES);
    EXPECT_TRUE(doc->SaveModified());
    EXPECT_NE(ReadBytes(Kb() / "Food.flr"), before);
    EXPECT_EQ(m_boxes.Texts().back(), "DFS147 Save changes to Food Data Base?");
    doc->OnCloseDocument();
    delete doc;
}
