// The font warm-up against the real font library and the offscreen
// platform: it ends, waits nest, and text measures once it has run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>

#include "TzQtTestApp.h"
#include "tz/gui/FontWarmUp.h"

namespace {

TEST(FontWarmUpTest, OnePerProcessAndTheWindowsMeasureTextAfterIt) {
    {
        TzFontWarmUp warmUp;
        TzFontWarmUp another;  // one per process: this one starts nothing
        TzFontWarmUp::Wait();
        TzFontWarmUp::Wait();  // nothing is left to wait for
    }
    TzFontWarmUp::Wait();  // none is running
    TzTestQApp();
    TzFontWarmUp whileTheWindowsRun;
    const QFontMetrics metrics(QApplication::font());
    EXPECT_GT(metrics.height(), 0);
    EXPECT_GT(metrics.horizontalAdvance(QStringLiteral("MMMM")), metrics.horizontalAdvance(QStringLiteral("M")));
}

}  // namespace
