// The plug-in through the real loader: UpdateProject's task and its dialog
// as offscreen Qt widgets, with the real task manager.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "TzQtTestApp.h"
#include "TzTaskServices.h"
#include "TzTestApp.h"
#include "TzTestFolder.h"
#include "tz/core/TzProj.h"
#include "tz/core/TzTaskMgr.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/kb/TzMessages.h"
#include "tz/kb/TzNetMsg.h"

namespace fs = std::filesystem;

namespace {

constexpr unsigned kWaitMs = 20000;

class ProjApp : public TzTaskServices<CTzTestApp> {
public:
    ~ProjApp() override { StopTasks(); }
    CTzProj* GetProj() override { return m_proj; }

    CTzProj* m_proj = nullptr;
};

class ProjPlugin : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        m_root = TzTestFolder("projdll");
        fs::remove_all(m_root);
        fs::create_directories(m_root / "Prj");
        std::ofstream(m_root / "Prj" / "Proj.tbl", std::ios::binary) << "0<>0<>1<>d<>t<>Proj<>01 Alpha<>\r\n";
        m_app.emplace();
        m_app->m_appFolder = m_root.string() + "/";
        m_proj.emplace();
        m_app->m_proj = &*m_proj;
    }
    void TearDown() override {
        m_app.reset();
        m_proj.reset();
        fs::remove_all(m_root);
    }

    static bool PumpUntil(const std::function<bool()>& done) { return TzPumpUntil(done, kWaitMs); }
    static QDialog* Dialog() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("dlg106") && w->isVisible()) return qobject_cast<QDialog*>(w);
        return nullptr;
    }
    std::string ProjectCode() {
        std::string code;
        m_proj->GetProjectCode(code);
        return code;
    }

    fs::path m_root;
    std::optional<ProjApp> m_app;
    std::optional<CTzProj> m_proj;
};

TEST_F(ProjPlugin, TypedProjectBecomesTheProjectOnOkAndStopAllEndsTheTask) {
    CTzNetMsg msg;
    msg.m_nType = 7;
    ASSERT_EQ(11, m_app->CallDll("TzBDLL20", "UpdateProject", &msg));
    EXPECT_EQ(0u, msg.m_nType);
    QDialog* dlg = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (dlg = Dialog()) != nullptr; }));
    auto* project = dlg->findChild<QComboBox*>(QStringLiteral("ctl1062"));
    ASSERT_TRUE(PumpUntil([&] { return project->count() == 1; }));
    EXPECT_EQ(1, m_app->m_mgr->GetCount());

    project->setFocus();
    project->lineEdit()->setText(QStringLiteral("03 Review"));
    emit project->lineEdit()->textEdited(QStringLiteral("03 Review"));
    dlg->findChild<QLineEdit*>(QStringLiteral("ctl1066"))->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(PumpUntil([&] { return project->count() == 2; }));
    EXPECT_EQ(QStringLiteral("03 Review"), project->currentText());

    dlg->findChild<QAbstractButton*>(QStringLiteral("ctl1"))->click();
    ASSERT_TRUE(PumpUntil([&] { return ProjectCode() == "03"; }));
    std::ifstream in(m_root / "Prj" / "Proj.tbl", std::ios::binary);
    const std::string table{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(std::string::npos, table.find("<>Proj<>03 Review<>\r\n"));

    m_app->m_mgr->StopThreads();
    EXPECT_TRUE(PumpUntil([&] { return Dialog() == nullptr && m_app->m_mgr->GetCount() == 0; }));
}

}  // namespace
