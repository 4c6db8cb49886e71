// The prompt plug-in, loaded from the plug-in folder and answered through
// its dialogs.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <dlfcn.h>

#include <functional>
#include <string>

#include "TzQtTestApp.h"
#include "tz/core/TzDLM.h"
#include "tz/kb/TzNetMsg.h"

namespace {
using Export = int (*)(void*);

// Does what the user does in the next dialog that shows.
class DialogUser {
public:
    explicit DialogUser(std::function<void(QDialog&)> act) {
        QObject::connect(&m_timer, &QTimer::timeout, [this, act] {
            if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                caption = dlg->windowTitle().toStdString();
                act(*dlg);
            }
        });
        m_timer.start(5);
    }
    std::string caption;

private:
    QTimer m_timer;
};

void Click(QDialog& dlg, const char* name) { dlg.findChild<QPushButton*>(QString::fromLatin1(name))->click(); }

class TzPromptTest : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        std::string file = TzGetPluginDir() + "/TzBDLL07.so";
        m_module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_module, nullptr) << dlerror();
    }
    void TearDown() override {
        if (m_module) dlclose(m_module);
    }
    Export Find(const char* name) { return reinterpret_cast<Export>(dlsym(m_module, name)); }

    void* m_module = nullptr;
};
}  // namespace

TEST_F(TzPromptTest, YesWithDoNotAskAgainSetsTheTypeWord) {
    Export showPrompt = Find("ShowPrompt");
    ASSERT_NE(showPrompt, nullptr);
    struct Case {
        bool tick;
        const char* button;
        int result;
        uint32_t type;
    } cases[] = {
        {true, "TzPromptYes", 1, 1},
        {false, "TzPromptYes", 1, 0},
        {false, "TzPromptNo", 0, 0},
        {true, "TzPromptNo", 0, 0},  // a no is never remembered
    };
    for (const Case& c : cases) {
        CTzNetMsg msg;
        msg.m_strText = "VBA142 Save change?";
        msg.m_List1.push_back("CutNode");
        DialogUser user([&c](QDialog& dlg) {
            dlg.findChild<QCheckBox*>(QStringLiteral("TzPromptAgain"))->setChecked(c.tick);
            Click(dlg, c.button);
        });
        EXPECT_EQ(showPrompt(&msg), c.result) << c.button << c.tick;
        EXPECT_EQ(msg.m_nType, c.type) << c.button << c.tick;
        EXPECT_EQ(user.caption, "CutNode");
    }
}

TEST_F(TzPromptTest, CheckSpellingKeepsCorrectsOrStops) {
    Export check = Find("CheckSpelling");
    ASSERT_NE(check, nullptr);
    struct Case {
        const char* button;
        int result;
        const char* text;
    } cases[] = {{"TzSpellKeep", 1, "colour"}, {"TzSpellCorrect", 1, "color"}, {"TzSpellStop", 0, "colour"}};
    for (const Case& c : cases) {
        CTzNetMsg msg;
        msg.m_strText = "colour";
        DialogUser user([&c](QDialog& dlg) {
            dlg.findChild<QLineEdit*>(QStringLiteral("TzSpellWord"))->setText(QStringLiteral("color"));
            Click(dlg, c.button);
        });
        EXPECT_EQ(check(&msg), c.result) << c.button;
        EXPECT_EQ(msg.m_strText, c.text) << c.button;
    }
}

TEST_F(TzPromptTest, OnlyTheTwoExportsAreVisible) {
    EXPECT_EQ(Find("AskQuestion"), nullptr);
    EXPECT_EQ(Find("_ZN12_GLOBAL__N_111AskQuestionER9CTzNetMsg"), nullptr);
}
