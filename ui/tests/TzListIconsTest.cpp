// The record and mark drawings of the record lists.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include "TzQtTestApp.h"
#include "tz/ui/lists/TzListIcons.h"

namespace {

QColor At(const QPixmap& pixmap, int x, int y) { return pixmap.toImage().pixelColor(x, y); }

}  // namespace

TEST(TzListIcons, RecordKindsDifferOnlyWhereTheyShouldAtEachSize) {
    TzTestQApp();
    for (int size : {16, 32}) {
        SCOPED_TRACE(size);
        const std::vector<QPixmap> icons = TzRecordIcons(size, 3);
        ASSERT_EQ(icons.size(), 3u);
        for (const QPixmap& icon : icons) EXPECT_EQ(icon.size(), QSize(size, size));
        // Outside the page the ground stays transparent.
        EXPECT_EQ(At(icons[0], size - 1, size - 1).alpha(), 0);
        // The page's corner: white on a record, red where it is crossed out,
        // pale yellow on the third kind.
        const int m = size / 8;
        const int x = m + 3, y = m / 2 + 2;
        EXPECT_EQ(At(icons[0], x, y), QColor(Qt::white));
        EXPECT_EQ(At(icons[1], x, y), QColor(200, 0, 0));
        EXPECT_EQ(At(icons[2], x, y), QColor(255, 250, 210));
    }
    EXPECT_EQ(TzRecordIcons(16, 2).size(), 2u);
    EXPECT_EQ(TzRecordIcons(16, 2)[1].toImage(), TzRecordIcons(16, 3)[1].toImage());
}

TEST(TzListIcons, MarkBoxesEmptyAndTicked) {
    TzTestQApp();
    const std::vector<QPixmap> marks = TzMarkIcons();
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].size(), QSize(16, 16));
    EXPECT_EQ(At(marks[0], 2, 2), QColor(Qt::darkGray));
    EXPECT_EQ(At(marks[0], 7, 10), QColor(Qt::white));
    EXPECT_EQ(At(marks[1], 7, 10), QColor(0, 110, 0));
    EXPECT_EQ(At(marks[0], 0, 0).alpha(), 0);
}
