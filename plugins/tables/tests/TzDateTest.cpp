#include <gtest/gtest.h>

#include <string>

#include "tz/kb/TzDate.h"

namespace {

// The calendar the note topics are made from, checked against known dates.
TEST(TzDate, MonthsDaysAndFirstWeekdays) {
    struct Case {
        int year, month, days, firstWeekday;
    } cases[] = {
        {2000, 1, 31, 6},   // Saturday
        {2007, 2, 28, 4},   // Thursday
        {2008, 2, 29, 5},   // Friday
        {2007, 3, 31, 4},   // Thursday
        {2007, 10, 31, 1},  // Monday
        {2008, 9, 30, 1},   // Monday
        {2024, 12, 31, 0},  // Sunday
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CTzDate::DaysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
        EXPECT_EQ(CTzDate::FirstWeekday(c.year, c.month), c.firstWeekday) << c.year << "-" << c.month;
    }
    EXPECT_EQ(CTzDate::DaysInMonth(1999, 5), 0);
    EXPECT_EQ(CTzDate::DaysInMonth(2007, 13), 0);
    EXPECT_EQ(CTzDate::FirstWeekday(1999, 5), 0);

    std::string letter = "?";
    EXPECT_TRUE(CTzDate::MonthLetter(3, letter));
    EXPECT_EQ(letter, "C");
    EXPECT_TRUE(CTzDate::MonthLetter(12, letter));
    EXPECT_EQ(letter, "L");
    EXPECT_FALSE(CTzDate::MonthLetter(0, letter));
    EXPECT_EQ(letter, "L");
    EXPECT_EQ(CTzDate::GetMonthName(1), "January");
    EXPECT_EQ(CTzDate::GetMonthName(12), "December");
    EXPECT_EQ(CTzDate::GetMonthName(13), "");
}

}  // namespace
