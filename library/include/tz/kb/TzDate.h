// The date class's calendar helpers: month letters and names, days in a
// month and the weekday of a month's first day, for the years 2000 onwards
// (the knowledge base's dated topics never reach before 2000). Leap years
// follow the Gregorian rule: divisible by 4, but not by 100 unless by 400
// (2000 is one, 2100 is not).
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

    // True for the leap years from 2000 on; false for earlier years.
    static bool IsLeapYear(int year) {
        if (year < 2000) return false;
        return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    }

    // The day's number in its year (1 January is 1); 0 for years before
    // 2000; the day itself for January or a month outside 2..12.
    static int DayOfYear(int year, int month, int day) {
        if (year < 2000) return 0;
        if (month < 2 || month > 12) return day;
        static const int kBefore[] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
        return kBefore[month] + (month > 2 && IsLeapYear(year) ? 1 : 0) + day;
    }

    // 28 or 29 for February, 30 for April, June, September and November, 31
    // otherwise; 0 for years before 2000 or months outside 1..12.
    static int DaysInMonth(int year, int month) {
        if (year < 2000 || month < 1 || month > 12) return 0;
        if (month == 2) return IsLeapYear(year) ? 29 : 28;
        if (month == 4 || month == 6 || month == 9 || month == 11) return 30;
        return 31;
    }

    // The weekday of the month's first day, 0 Sunday .. 6 Saturday; 0 for
    // years before 2000 or months outside 1..12. Counts days from Saturday,
    // 1 January 2000.
    static int FirstWeekday(int year, int month) {
        if (year < 2000 || month < 1 || month > 12) return 0;
        long days = DayOfYear(year, month, 1) - 1;
        for (int y = 2000; y < year; ++y) days += IsLeapYear(y) ? 366 : 365;
        return static_cast<int>((6 + days) % 7);
    }
};
