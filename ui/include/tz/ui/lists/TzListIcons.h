// The small drawings that the record lists built on CListViewEx show: record
// icons (a written page in its kinds) for the normal and small image lists,
// and mark boxes for the state images. Drawn by the program, square, on a
// transparent ground.
#pragma once

#include <QPixmap>

#include <vector>

// Kinds of record icon, in image-list order.
enum class TzRecordIcon {
    Page,        // a record
    CrossedOut,  // a deleted record: the page crossed out in red
    Pale,        // the page on a pale yellow ground
};

// The first `kinds` record icons (of the kinds above, in their order), each
// `size` pixels square.
std::vector<QPixmap> TzRecordIcons(int size, int kinds);

// The two mark boxes, 16 pixels square: empty, then ticked in green.
std::vector<QPixmap> TzMarkIcons();
