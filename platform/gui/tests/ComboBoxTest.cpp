// The combo box against a real QComboBox on the offscreen platform.
#include <gtest/gtest.h>

#include <QComboBox>

#include <string>

#include "TzQtTestApp.h"
#include "tz/gui/ComboBox.h"

namespace {

TEST(ComboBoxTest, KeepsBytesAndFindsWholeTextsWithoutRegardToCase) {
    TzTestQApp();
    CComboBox combo;
    EXPECT_EQ(CB_ERR, combo.AddString("none yet"));
    EXPECT_EQ(CB_ERR, combo.FindStringExact(-1, "none yet"));
    ASSERT_TRUE(combo.Create(nullptr, 1423));
    EXPECT_FALSE(combo.Create(nullptr, 1423));
    EXPECT_EQ(0, combo.AddString("Alpha"));
    EXPECT_EQ(1, combo.AddString("Kr\xE4uter"));  // not UTF-8: kept as it is
    EXPECT_EQ(2, combo.AddString("alpha"));
    EXPECT_EQ(3, combo.GetCount());
    EXPECT_EQ("Kr\xE4uter", combo.GetLBText(1));
    EXPECT_EQ("", combo.GetLBText(3));
    struct Case {
        int startAfter;
        const char* text;
        int found;
    };
    const Case cases[] = {
        {-1, "ALPHA", 0}, {0, "ALPHA", 2}, {2, "alpha", 0},  // searches on from the start
        {-1, "KR\xE4UTER", 1}, {-1, "Alph", CB_ERR}, {-1, "Alpha ", CB_ERR}, {7, "alpha", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.found, combo.FindStringExact(c.startAfter, c.text)) << c.text;
    combo.GetComboBox()->addItem(QStringLiteral("Added by Qt"));
    EXPECT_EQ(3, combo.FindStringExact(-1, "added BY qt"));
    combo.ResetContent();
    EXPECT_EQ(0, combo.GetCount());
}

}  // namespace
