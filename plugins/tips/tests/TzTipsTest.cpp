// The tips plug-in loaded by name through the program's loader, answered by
// a scripted user.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <string>
#include <vector>

#include "ProcessStateGuard.h"
#include "TzKbTestApp.h"
#include "TzQtTestApp.h"
#include "tz/core/TzDLM.h"
#include "tz/gui/QtUiLoop.h"

namespace {
class TipsUser {
public:
    explicit TipsUser(int nexts, bool keepAtStart) : m_nexts(nexts), m_keep(keepAtStart) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Act(); });
        m_timer.start(5);
    }
    std::vector<std::string> seen;
    std::vector<std::string> cut;  // tips whose text did not fit its box
    bool atStartShown = false;

private:
    void Act() {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dlg || dlg->objectName() != QStringLiteral("TzTipsDialog")) return;
        auto* text = dlg->findChild<QLabel*>(QStringLiteral("TzTipText"));
        seen.push_back(text->text().toStdString());
        if (text->heightForWidth(text->width()) > text->height() || !dlg->rect().contains(text->geometry()))
            cut.push_back(seen.back());
        auto* atStart = dlg->findChild<QCheckBox*>(QStringLiteral("TzTipShowAtStart"));
        if (seen.size() == 1) atStartShown = atStart->isChecked();
        if (static_cast<int>(seen.size()) <= m_nexts) {
            dlg->findChild<QPushButton*>(QStringLiteral("TzTipNext"))->click();
            return;
        }
        atStart->setChecked(m_keep);
        dlg->findChild<QPushButton*>(QStringLiteral("TzTipClose"))->click();
    }
    int m_nexts;
    bool m_keep;
    QTimer m_timer;
};
}  // namespace

TEST(TzTips, NextTipsTheStartUpChoiceAndWhereTheNextShowingBegins) {
    TzTestQApp();
    TzProcessStateGuard state;
    TzQtUiLoop loop;
    CTzKbUserApp app;
    CTzDLMList plugins;
    app.m_ann.SetUserOpt(0, 0x2);

    std::vector<std::string> first;
    {
        TipsUser user(2, false);  // two Next, then untick and close
        EXPECT_EQ(plugins.CallDll("TzBDLL04", "RunTips", nullptr), 1);
        EXPECT_TRUE(user.atStartShown);
        ASSERT_EQ(user.seen.size(), 3u);
        EXPECT_NE(user.seen[0], user.seen[1]);
        EXPECT_NE(user.seen[1], user.seen[2]);
        first = user.seen;
    }
    EXPECT_FALSE(app.m_ann.TestUserOpt(0x2));

    TipsUser again(0, true);
    EXPECT_EQ(plugins.CallDll("TzBDLL04", "RunTips", nullptr), 1);
    ASSERT_EQ(again.seen.size(), 1u);
    EXPECT_FALSE(again.atStartShown);
    // The next showing begins after the last tip seen.
    EXPECT_NE(again.seen[0], first[2]);
    EXPECT_NE(again.seen[0], first[0]);
    EXPECT_TRUE(app.m_ann.TestUserOpt(0x2));
}

// Every tip fits its box: none is cut, whatever its length.
TEST(TzTips, EveryTipShowsWhole) {
    TzTestQApp();
    TzProcessStateGuard state;
    TzQtUiLoop loop;
    CTzKbUserApp app;
    CTzDLMList plugins;
    TipsUser user(12, true);  // more Next than there are tips: all of them show
    EXPECT_EQ(plugins.CallDll("TzBDLL04", "RunTips", nullptr), 1);
    EXPECT_EQ(user.seen.size(), 13u);
    EXPECT_EQ(user.cut, std::vector<std::string>());
}
