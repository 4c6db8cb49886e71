#include <gtest/gtest.h>

#include <string>

#include "tz/kb/TzDate.h"

namespace {

// The calendar the note topics are laid out by, at the edges that matter:
// the leap years (Gregorian: 2100 is not one), month bounds and weekdays.
TEST(TzDevDate, CalendarEdges) {
    EXPECT_EQ(CTzDate::FirstWeekday(2000, 1), 6);
    EXPECT_EQ(CTzDate::FirstWeekday(2000, 3), 3);
    EXPECT_EQ(CTzDate::FirstWeekday(2001, 1), 1);
    EXPECT_EQ(CTzDate::FirstWeekday(2004, 3), 1);
    EXPECT_EQ(CTzDate::FirstWeekday(2101, 1), 6);  // Saturday, 1 January 2101
    EXPECT_EQ(CTzDate::FirstWeekday(2100, 3), 1);  // Monday, 1 March 2100

    struct Days {
        int year, month, days;
    } months[] = {{2000, 2, 29}, {2001, 2, 28}, {2004, 2, 29}, {2100, 2, 28}, {2400, 2, 29},
                  {1999, 2, 0},  {2001, 13, 0}, {2001, 0, 0},  {2001, 4, 30}, {2001, 12, 31}};
    for (const Days& d : months) EXPECT_EQ(CTzDate::DaysInMonth(d.year, d.month), d.days) << d.year << "-" << d.month;

    EXPECT_TRUE(CTzDate::IsLeapYear(2000));
    EXPECT_TRUE(CTzDate::IsLeapYear(2096));
    EXPECT_FALSE(CTzDate::IsLeapYear(2100));
    EXPECT_FALSE(CTzDate::IsLeapYear(1996));

    EXPECT_EQ(CTzDate::DayOfYear(2001, 12, 31), 365);
    EXPECT_EQ(CTzDate::DayOfYear(2004, 12, 31), 366);
    EXPECT_EQ(CTzDate::DayOfYear(2004, 2, 29), 60);
    EXPECT_EQ(CTzDate::DayOfYear(2004, 3, 1), 61);
    EXPECT_EQ(CTzDate::DayOfYear(2100, 3, 1), 60);
    EXPECT_EQ(CTzDate::DayOfYear(2001, 13, 5), 5);
    EXPECT_EQ(CTzDate::DayOfYear(1999, 5, 5), 0);

    std::string letter = "?";
    EXPECT_TRUE(CTzDate::MonthLetter(12, letter));
    EXPECT_EQ(letter, "L");
    EXPECT_FALSE(CTzDate::MonthLetter(0, letter));
    EXPECT_FALSE(CTzDate::MonthLetter(13, letter));
    EXPECT_EQ(letter, "L");
}

}  // namespace
