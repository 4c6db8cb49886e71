// A signal during the program's start: every box or page of the start is
// cancelled, the program's own close waits until the start is done.
#include <gtest/gtest.h>

#include <QDialog>
#include <QTimer>

#include <csignal>
#include <vector>

#include "TzQtTestApp.h"
#include "tz/ui/frame/TzQuitSignals.h"

namespace {

// A modal box as the start shows them (a wizard page, the Tip of the Day).
int ShowBox(bool raiseFirst) {
    QDialog box;
    if (raiseFirst) QTimer::singleShot(0, [] { ::raise(SIGTERM); });
    return box.exec();
}

}  // namespace

TEST(TzQuitSignals, ASignalDuringTheStartCancelsItsBoxesAndClosesAfterIt) {
    TzTestQApp();
    std::vector<int> quits;
    TzQuitSignals watch([&quits](int signal) { quits.push_back(signal); });
    watch.Hold(true);
    EXPECT_EQ(ShowBox(true), QDialog::Rejected);  // the box open when the signal came
    EXPECT_EQ(ShowBox(false), QDialog::Rejected);  // a later box of the same start
    EXPECT_TRUE(quits.empty());
    watch.Hold(false);
    EXPECT_EQ(quits, std::vector<int>{SIGTERM});

    // Once started, a signal goes straight to the close.
    ::raise(SIGINT);
    for (int turn = 0; turn < 100 && quits.size() < 2; ++turn) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(quits, (std::vector<int>{SIGTERM, SIGINT}));
}
