// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "store/local_time.h"

#include <cstdio>
#include <ctime>

namespace vok {

namespace {

// Days from 1970-01-01 of a date in the proleptic Gregorian calendar (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, so January and February belong to the year before and a leap
    // day falls at the very end of its year.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first to round down: year -1
    // gives era -1, which keeps yoe within 0..399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the day number of 1970-01-01 counted from 0000-03-01: that date gives era 4 and
    // doe 135080, and 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Reads the fields as if they were UTC, with no zone applied, so that subtracting two calendars of
// one second leaves the zone offset.
int64_t SecondsOf(const std::tm& t) {
    return DaysFromCivil(t.tm_year + 1900, static_cast<unsigned>(t.tm_mon + 1),
                         static_cast<unsigned>(t.tm_mday)) *
               86400 +
           t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec;
}

}  // namespace

std::tm LocalCalendar(std::time_t second) {
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &second);
#else
    localtime_r(&second, &local);
#endif
    return local;
}

std::tm LocalCalendarNow() { return LocalCalendar(std::time(nullptr)); }

LocalTime LocalTimeOf(std::chrono::system_clock::time_point moment) {
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<milliseconds>(moment.time_since_epoch()).count();
    int64_t ms = sinceEpoch % 1000;
    int64_t seconds = sinceEpoch / 1000;
    // Before 1970 the remainder is negative: -1 ms splits into 0 s and -1 ms, and the borrow makes
    // it second -1 with 999 ms.
    if (ms < 0) {
        ms += 1000;
        --seconds;
    }
    const auto whole = static_cast<std::time_t>(seconds);
    const std::tm local = LocalCalendar(whole);
    std::tm utc{};
#if defined(_WIN32)
    gmtime_s(&utc, &whole);
#else
    gmtime_r(&whole, &utc);
#endif
    // The offset from the two calendars of the same second: %z is not portable (Windows writes the
    // zone's name there).
    const int64_t offset = SecondsOf(local) - SecondsOf(utc);
    // With local 00:30 and UTC 21:30 of the day before, the dates are part of the difference, so
    // it is 10800 s, or 180 minutes.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,        local.tm_hour,
            local.tm_min,         local.tm_sec,     static_cast<int>(ms), static_cast<int>(offset / 60)};
}

std::string IsoTime(const LocalTime& t) {
    // The sign is printed on its own, so hours and minutes come from the magnitude: -210 becomes
    // "-03:30".
    const int offset = t.offsetMinutes < 0 ? -t.offsetMinutes : t.offsetMinutes;
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second, t.millisecond, t.offsetMinutes < 0 ? '-' : '+', offset / 60,
                  offset % 60);
    return text;
}

std::string LogStamp(const LocalTime& t) {
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, t.millisecond);
    return text;
}

std::string ClockTime(const LocalTime& t) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return text;
}

// offsetMinutes is left out, so an hour repeated when clocks go back yields the same counts twice.
int64_t LocalMilliseconds(const LocalTime& t) {
    const int64_t days = DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day));
    return ((days * 24 + t.hour) * 60 + t.minute) * 60000 + t.second * 1000 + t.millisecond;
}

std::string ClockTimeOfLocalMilliseconds(int64_t localMs) {
    constexpr int64_t Day = 86'400'000;
    int64_t ofDay = localMs % Day;
    // Brings counts before 1970 into the day: -1000 becomes 86399000, shown as "23:59:59".
    if (ofDay < 0) ofDay += Day;
    const int64_t seconds = ofDay / 1000;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return text;
}

}  // namespace vok
