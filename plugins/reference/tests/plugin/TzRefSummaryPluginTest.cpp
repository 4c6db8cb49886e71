// The summary and keyword views of the reference plug-in loaded by name: the
// main frame's messages 0x7D14 and 0x7D15 reach the plug-in's manager
// through the application's plug-in call and show the summary view.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <filesystem>
#include <memory>
#include <string>

#include "ScriptedAnswerer.h"
#include "TzQtTestApp.h"
#include "TzTestApp.h"
#include "TzTestFolder.h"
#include "tz/core/TzDLM.h"
#include "tz/core/TzRefDll.h"
#include "tz/core/TzUser.h"
#include "tz/gui/Document.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/kb/TzOptions.h"
#include "tz/platform/PathMap.h"
#include "tz/ui/frame/TzMFrameWnd.h"

namespace fs = std::filesystem;

namespace {

// The application, calling the plug-ins through a real loader.
class LoaderApp : public CTzTestApp {
public:
    int CallDll(const std::string& plugin, const std::string& exportName, void* arg) override {
        return loader.CallDll(plugin, exportName, arg);
    }
    CTzDLMList loader;
};

class RefSummaryPlugin : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        m_root = TzTestFolder("tzrefsumplugin");
        fs::remove_all(m_root);
        fs::create_directories(m_root / "KB1");
        for (const char* name : {"RefFile.flr", "RefFile.flk"})
            fs::copy_file(fs::path(TZ_SOURCE_DIR) / "samples" / "KB1" / name, m_root / "KB1" / name);
        tz::SetDriveMapping('C', m_root.string());
        TzSetPluginDir(TZ_REF_PLUGIN_DIR);
        m_app = std::make_unique<LoaderApp>();
        m_user.SetAuthorWord(1);
        m_app->m_user = &m_user;
        m_app->m_baseDir = "C:\\KB1\\";
        m_app->m_options = TZOPT_REFERENCE;
        m_frame = new CTzMFrameWnd;
        ASSERT_TRUE(m_frame->LoadFrame(128, 0x00CF8000));
        AfxSetMainWnd(m_frame);
        m_frame->GetWidget()->resize(1000, 700);
        m_frame->GetWidget()->show();
    }
    void TearDown() override {
        CTzRefMgr* manager = nullptr;
        if (m_app->CallDll(kTzRefDll, kTzExportGetRefMgr, &manager) == 11 && manager)
            while (CDocument* doc = manager->FindRefDoc()) doc->OnCloseDocument();
        m_frame->SendMessage(WM_CLOSE);
        AfxSetMainWnd(nullptr);
        Settle();
        m_app.reset();
        TzSetPluginDir({});
        tz::SetDriveMapping('C', {});
        fs::remove_all(m_root);
    }
    static void Settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // The MDI child whose caption is title; null when there is none.
    QMdiSubWindow* Child(const QString& title) const {
        for (QMdiSubWindow* sub : m_frame->GetMdiArea()->subWindowList())
            if (sub->windowTitle() == title) return sub;
        return nullptr;
    }

    fs::path m_root;
    std::unique_ptr<LoaderApp> m_app;
    CTzUser m_user;
    TzScriptedAnswerer m_boxes;
    TzQtUiLoop m_loop;
    CTzMFrameWnd* m_frame = nullptr;
};

TEST_F(RefSummaryPlugin, FrameMessagesShowTheSummaryAndItsLists) {
    ASSERT_EQ(m_app->CallDll(kTzRefDll, kTzExportRunRef, nullptr), 10);
    CTzRefMgr* manager = nullptr;
    ASSERT_EQ(m_app->CallDll(kTzRefDll, kTzExportGetRefMgr, &manager), 11);
    CDocument* doc = manager->FindRefDoc();
    ASSERT_NE(doc, nullptr);
    const std::size_t views = doc->GetViews().size();

    m_frame->SendMessage(0x7D14, 0, 0);  // "Browse Reference"
    Settle();
    EXPECT_EQ(doc->GetViews().size(), views + 1);
    EXPECT_NE(Child("Reference Summary"), nullptr);
    EXPECT_TRUE(manager->FindRefDocOptions()->IsSummaryOn());

    // The search dialog's Find All and the lists: the same view, another mode.
    EXPECT_EQ(m_frame->SendMessage(0x7D15, 3, 0), 1);
    Settle();
    EXPECT_EQ(doc->GetViews().size(), views + 1);
    EXPECT_NE(Child("KeyWord List"), nullptr);
    EXPECT_FALSE(manager->FindRefDocOptions()->IsSummaryOn());
    EXPECT_EQ(m_app->GetProfileInt("View", "ActiveView", -1), 3);

    // The keyword tree opens its frame with the tree and the link list.
    doc->RunCommand(33009);
    Settle();
    EXPECT_EQ(doc->GetViews().size(), views + 3);
    EXPECT_NE(Child("Reference Keywords"), nullptr);
}

}  // namespace
