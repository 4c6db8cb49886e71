#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <condition_variable>
#include <mutex>

#include "TzCountPlugin.h"
#include "TzQtTaskWindows.h"
#include "TzQtTestApp.h"
#include "TzTaskTestApp.h"
#include "TzWorker.h"
#include "tz/gui/QtUiLoop.h"

namespace {

QDialog* FindProgressDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("dlg144")) return qobject_cast<QDialog*>(w);
    return nullptr;
}

// Offscreen: the dialog of a counting task shows its progress line; Cancel
// stops the worker within one unit and the dialog goes.
TEST(AnalysisTaskQt, ProgressShowsAndCancelStopsTheWorker) {
    TzTestQApp();
    CTzTaskTestApp app;
    ASSERT_TRUE(TzInstallQtTaskWindows());
    TzWorkerBlock* block = nullptr;
    ASSERT_EQ(app.CallDll(kTzCountDll, "CountBlock", &block), 1);

    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    TzCountRequest req;
    req.units = -1;
    req.onUnit = [&](int i) {
        if (i != 1) return;
        {
            std::lock_guard lock(mutex);
            held = true;
            changed.notify_all();
        }
        block->WaitWhile(TZ_WORKER_RUNNING);
    };
    ASSERT_EQ(app.CallDll(kTzCountDll, "StartCount", &req), 1);

    QPointer<QDialog> dialog;
    QLineEdit* line = nullptr;
    ASSERT_TRUE(TzPumpUntil(
        [&] {
            dialog = FindProgressDialog();
            line = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("ctl1067")) : nullptr;
            return dialog && dialog->isVisible() && line && line->text() == QStringLiteral("TCP100 Unit 2");
        },
        60000));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Counting"));
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return held; });
    }
    auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("ctl2"));
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    ASSERT_TRUE(TzPumpUntil([&] { return dialog.isNull(); }, 60000));
    ASSERT_EQ(app.CallDll(kTzCountDll, "WaitTasks", nullptr), 1);
    EXPECT_EQ(req.result.load(), -2);
    EXPECT_EQ(req.counted.load(), 2);
    EXPECT_TRUE(app.Logged("TCS123 Request for CountUnits to shutdown issued."));
    EXPECT_TRUE(app.Logged("TCS999 TzCountTask is released."));
    TzRemoveQtTaskWindows();
}

}  // namespace
