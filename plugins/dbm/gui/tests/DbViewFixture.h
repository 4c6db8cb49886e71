// Record list views on a database document in a real main frame offscreen:
// the sample food-log type, its data files in the knowledge-base folder, the
// document opened on "C:\KB1\Food\Food.flr" (its folder names the type).
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QTreeView>

#include "DbDocFixture.h"
#include "TzDBDoc.h"
#include "TzDBView.h"
#include "TzQtTestApp.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/Frame.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/ui/frame/TzMFrameWnd.h"

inline int g_dbViewBeeps = 0;

class DbViewWindow : public DbmDocument {
protected:
    void SetUp() override {
        DbmDocument::SetUp();
        TzTestQApp();
        m_frame = new CTzMFrameWnd;
        ASSERT_TRUE(m_frame->LoadFrame(128, 0x00CF8000));
        AfxSetMainWnd(m_frame);
        m_frame->GetWidget()->resize(1000, 700);
        fs::create_directories(Kb() / "Food");
        fs::copy_file(Kb() / "Food.flr", Kb() / "Food" / "Food.flr");
        g_dbViewBeeps = 0;
        m_oldBeep = CListViewEx::SetBeep([] { ++g_dbViewBeeps; });
    }
    void TearDown() override {
        if (m_doc) {
            m_doc->OnCloseDocument();
            delete m_doc;
        }
        if (m_frame) m_frame->SendMessage(WM_CLOSE);
        AfxSetMainWnd(nullptr);
        Settle();
        CListViewEx::SetBeep(m_oldBeep);
        DbmDocument::TearDown();
    }
    static void Settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // The document of the template, opened on the food log.
    CTzDBDoc* Open(const CRuntimeClass* docClass = TZ_RUNTIME_CLASS(CTzDBDoc),
                   const CRuntimeClass* viewClass = TZ_RUNTIME_CLASS(CTzDBView), const std::string& path = kFoodLog) {
        m_tmpl = std::make_unique<CMultiDocTemplate>(148, "\nWinTzB\n\n\n.Flr\n\n", docClass,
                                                     m_frame->GetChildFrameClass(), viewClass);
        m_doc = dynamic_cast<CTzDBDoc*>(m_tmpl->CreateNewDocument());
        if (!m_doc) return nullptr;
        m_doc->m_bAutoDelete = false;
        if (!m_doc->OnOpenDocument(path)) return nullptr;
        return m_doc;
    }
    // A new record list on the document showing the table through the view
    // definition (an empty name: every field).
    CTzDBView* ShowView(const std::string& table, const std::string& viewName) {
        m_doc->RequestView(table, viewName);
        CMDIChildWnd* child = m_tmpl->CreateNewFrame(m_doc);
        if (!child) return nullptr;
        m_tmpl->InitialUpdateFrame(child, m_doc, true);
        Settle();
        return dynamic_cast<CTzDBView*>(m_doc->GetViews().back());
    }
    static std::vector<std::string> Column(CTzDBView& view, int column) {
        std::vector<std::string> texts;
        for (int r = 0; r < view.GetItemCount(); ++r) texts.push_back(view.GetItemText(r, column));
        return texts;
    }

    TzQtUiLoop m_loop;
    CTzMFrameWnd* m_frame = nullptr;
    std::unique_ptr<CMultiDocTemplate> m_tmpl;
    CTzDBDoc* m_doc = nullptr;
    CListViewEx::BeepFn m_oldBeep = nullptr;
};
