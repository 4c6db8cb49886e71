// The selector's window on the offscreen platform, driven as its task drives
// it: the acts it posts are run on a real selector over tables in a
// temporary folder, and the selector's state is shown back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QShortcut>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "TzProjSelect.h"
#include "TzProjWindow.h"
#include "TzQtTestApp.h"
#include "TzTestApp.h"
#include "TzTestFolder.h"
#include "tz/core/TzProj.h"
#include "tz/gui/QtUiLoop.h"

namespace fs = std::filesystem;

namespace {

std::atomic<int> g_beeps{0};
void CountBeep() { ++g_beeps; }

// The owner's end of the window: counts what the window posts.
class Owner : public TzMessageTarget {
public:
    bool PostMessage(unsigned message, TzWParam, TzLParam) override {
        if (message == WM_TZ_PROJ_ACTION) ++actions;
        return true;
    }
    std::atomic<int> actions{0};
};

class ProjWindow : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        m_previousBeep = TzProjWindow::SetBeep(&CountBeep);
        g_beeps = 0;
        m_root = TzTestFolder("projwin");
        fs::remove_all(m_root);
        fs::create_directories(m_root / "Prj");
        std::ofstream(m_root / "Prj" / "Proj.tbl", std::ios::binary)
            << "0<>0<>1<>d<>t<>Proj<>01 Alpha<>\r\n0<>0<>2<>d<>t<>Proj<>02 Beta<>\r\n";
        m_link = std::make_unique<TzProjDirectLink>(&m_proj);
        m_sel = std::make_unique<TzProjSelector>(
            m_root.string() + "/", *m_link, TzProjSelector::Clock{[] { return "d1"; }, [] { return "t1"; }});
        m_sel->Load();
        m_sel->Init();
        m_window = TzProjWindow::Create(&m_owner);
        ASSERT_NE(m_window, nullptr);
        ASSERT_TRUE(TzPumpUntil([&] { return (m_dialog = Dialog()) != nullptr; }, 20000));
        m_window->Show(*m_sel, 0);
        QApplication::processEvents();
    }
    void TearDown() override {
        if (m_window) m_window->Destroy();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TzProjWindow::SetBeep(m_previousBeep);
        fs::remove_all(m_root);
    }

    static QDialog* Dialog() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("dlg106") && w->isVisible()) return qobject_cast<QDialog*>(w);
        return nullptr;
    }
    // The combo (or its edit, whose focus goes to the combo) is the dialog's
    // focus.
    bool HasFocus(QComboBox* box) const {
        return m_dialog->focusWidget() == box || m_dialog->focusWidget() == box->lineEdit();
    }
    QComboBox* Combo(const char* name) const { return m_dialog->findChild<QComboBox*>(QString::fromLatin1(name)); }
    // What the task does with the posted acts.
    void RunActions() {
        QApplication::processEvents();
        for (TzProjAction& action : m_window->TakeActions()) action.run(*m_sel);
        m_window->Show(*m_sel, m_sel->TakeBeeps());
        QApplication::processEvents();
    }

    TzQtUiLoop m_loop;
    CTzTestApp m_app;
    CTzProj m_proj;
    Owner m_owner;
    fs::path m_root;
    std::unique_ptr<TzProjDirectLink> m_link;
    std::unique_ptr<TzProjSelector> m_sel;
    std::shared_ptr<TzProjWindow> m_window;
    QDialog* m_dialog = nullptr;
    TzProjWindow::BeepFn m_previousBeep = nullptr;
};

TEST_F(ProjWindow, DialogSizeAndAcceleratorsToTheProjectAndRecentCombos) {
    EXPECT_EQ(m_dialog->size(), QSize(395, 206));
    QComboBox* project = Combo("ctl1062");
    QComboBox* recent = Combo("ctl1064");
    ASSERT_NE(project, nullptr);
    ASSERT_NE(recent, nullptr);
    auto press = [&](QKeySequence key) {
        for (QShortcut* shortcut : m_dialog->findChildren<QShortcut*>())
            if (shortcut->key() == key) emit shortcut->activated();
    };
    m_dialog->activateWindow();
    press(QKeySequence(Qt::CTRL | Qt::Key_R));
    EXPECT_TRUE(HasFocus(recent));
    press(QKeySequence(Qt::CTRL | Qt::Key_M));
    EXPECT_TRUE(HasFocus(project));
    EXPECT_FALSE(HasFocus(recent));
    EXPECT_EQ(project->lineEdit()->selectedText(), QStringLiteral("01 Alpha"));
}

TEST_F(ProjWindow, TooShortEntryBeepsOnceAndShowsTheEntryBeforeAgain) {
    QComboBox* project = Combo("ctl1062");
    ASSERT_EQ(project->currentText(), QStringLiteral("01 Alpha"));
    m_dialog->activateWindow();
    project->setFocus();
    project->lineEdit()->setText(QStringLiteral("3"));
    emit project->lineEdit()->textEdited(QStringLiteral("3"));
    Combo("ctl1063")->setFocus();
    RunActions();
    EXPECT_EQ(g_beeps, 1);
    EXPECT_EQ(project->currentText(), QStringLiteral("01 Alpha"));
    EXPECT_EQ(project->count(), 2);

    // An accepted entry sounds nothing.
    project->setFocus();
    project->lineEdit()->setText(QStringLiteral("03 Review"));
    emit project->lineEdit()->textEdited(QStringLiteral("03 Review"));
    Combo("ctl1063")->setFocus();
    RunActions();
    EXPECT_EQ(g_beeps, 1);
    EXPECT_EQ(project->currentText(), QStringLiteral("03 Review"));
}

}  // namespace
