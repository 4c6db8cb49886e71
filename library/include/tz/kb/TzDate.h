// The date class's calendar helpers: month letters and names, days in a
// month and the weekday of a month's first day, for the years 2000 onwards
// (the knowledge base's dated topics never reach before 2000). Leap years
// are the years whose distance from 2000 divides by 4.
#pragma once

#include <string>

class CTzDate {
public:
    // The month's letter "A" (January) .. "L" (December) into `letter`;
    // false, `letter` left, outside 1..12.
    static bool MonthLetter(int month, std::string& letter) {
        if (month < 1 || month > 12) return false;
        letter.assign(1, static_cast<char>('A' + month - 1));
        return true;
    }

    // "January" .. "December"; empty outside 1..12.
    static std::string GetMonthName(int month) {
        static const char* const kNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                             "July",    "August",   "September", "October", "November", "December"};
        return month >= 1 && month <= 12 ? kNames[month - 1] : std::string();
    }

    // 28 or 29 for February, 30 for April, June, September and November, 31
    // otherwise; 0 for years before 2000 or months outside 1..12.
    static int DaysInMonth(int year, int month) {
        if (year < 2000 || month < 1 || month > 12) return 0;
        if (month == 2) return (year - 2000) % 4 == 0 ? 29 : 28;
        if (month == 4 || month == 6 || month == 9 || month == 11) return 30;
        return 31;
    }

    // The weekday of the month's first day, 0 Sunday .. 6 Saturday; 0 for
    // years before 2000 or months outside 1..12. Counts days from Saturday,
    // 1 January 2000.
    static int FirstWeekday(int year, int month) {
        if (year < 2000 || month < 1 || month > 12) return 0;
        long days = 0;
        for (int y = 2000; y < year; ++y) days += (y - 2000) % 4 == 0 ? 366 : 365;
        for (int m = 1; m < month; ++m) days += DaysInMonth(year, m);
        return static_cast<int>((6 + days) % 7);
    }
};
