// The lab's ID prompts and IQ calculator as offscreen Qt dialogs, filled and
// pressed as a user does.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>

#include <memory>
#include <string>

#include "ScriptedAnswerer.h"
#include "TzLabDlgs.h"
#include "TzQtTestApp.h"

namespace {
QLineEdit* Edit(QWidget* dlg, int id) { return dlg->findChild<QLineEdit*>(QStringLiteral("ctl%1").arg(id)); }
void Press(QWidget* dlg, int id) { dlg->findChild<QAbstractButton*>(QStringLiteral("ctl%1").arg(id))->click(); }
}  // namespace

// A prompt takes 1 .. bound; 0, a value above the bound and a text that is
// no number are refused with a box and the dialog stays open.
TEST(TzLabDlgs, IdPromptsTakeOnlyOneToTheBound) {
    TzTestQApp();
    struct Case {
        const char* typed;
        bool accepted;
        const char* box;
    };
    const Case cases[] = {
        {"3", true, nullptr},
        {"5", true, nullptr},
        {"1", true, nullptr},
        {"0", false, "Please enter an integer between 1 and 5."},
        {"6", false, "Please enter an integer between 1 and 5."},
        {"x2", false, "Please enter an unsigned integer."},
        {"-1", false, "Please enter an unsigned integer."},
    };
    for (const Case& c : cases) {
        for (int kind = 0; kind < 3; ++kind) {
            std::unique_ptr<CTzIdDlg> dlg;
            int edit = 0;
            if (kind == 0) dlg = std::make_unique<CTzFileDlg>(), edit = 1051;
            if (kind == 1) dlg = std::make_unique<CTzLinkDlg>(), edit = 1066;
            if (kind == 2) dlg = std::make_unique<CTzSubDlg>(), edit = 1004;
            dlg->m_nUpper = 5;
            dlg->m_nValue = 2;
            dlg->DoDataExchange(false);
            ASSERT_EQ(Edit(dlg.get(), edit)->text(), QStringLiteral("2"));
            TzScriptedAnswerer boxes;
            Edit(dlg.get(), edit)->setText(QString::fromLatin1(c.typed));
            Press(dlg.get(), 1);
            EXPECT_EQ(dlg->result() == QDialog::Accepted, c.accepted) << c.typed << " " << kind;
            if (c.accepted) {
                EXPECT_EQ(dlg->m_nValue, std::stoul(c.typed));
                EXPECT_TRUE(boxes.Texts().empty());
            } else {
                EXPECT_EQ(dlg->m_nValue, 2u);
                EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.box});
            }
        }
    }
    EXPECT_EQ(CTzSubDlg().windowTitle(), QStringLiteral("Directory Identification"));
    EXPECT_EQ(CTzFileDlg().objectName(), QStringLiteral("dlg158"));
    EXPECT_EQ(CTzLinkDlg().m_nUpper, 1u);
}

TEST(TzLabDlgs, CalculatorShowsTheAverageFileIQ) {
    TzTestQApp();
    CTzCalIQ dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Calculate TzB IQ"));
    dlg.DoDataExchange(false);
    struct Case {
        const char* nodes;
        const char* links;
        const char* result;
    };
    const Case cases[] = {
        {"1", "0", "CTS110 Average TzB File IQ = 10.0 "},
        // n = 0 keeps the text that was there.
        {"0", "7", "CTS110 Average TzB File IQ = 10.0 "},
        {"10", "10", "CTS110 Average TzB File IQ = 115.3 "},
        {"2", "1", "CTS110 Average TzB File IQ = 23.0 "},
    };
    for (const Case& c : cases) {
        Edit(&dlg, 1066)->setText(QString::fromLatin1(c.nodes));
        Edit(&dlg, 1067)->setText(QString::fromLatin1(c.links));
        Press(&dlg, 1451);
        EXPECT_EQ(Edit(&dlg, 1068)->text().toStdString(), c.result) << c.nodes << " " << c.links;
    }
    // A text that is no number is refused and changes nothing.
    TzScriptedAnswerer boxes;
    Edit(&dlg, 1066)->setText(QStringLiteral("many"));
    Press(&dlg, 1451);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Please enter an integer."});
    EXPECT_EQ(dlg.m_strResult, "CTS110 Average TzB File IQ = 23.0 ");
}
