// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The local time of a moment, as the measurement record, the CSV lines and the time-stamped log
// file write it: with milliseconds and the offset from UTC in force at that moment, so that lines
// written across a change of summer time still sort and compare.
#pragma once

#include <chrono>
#include <ctime>
#include <string>

namespace vok {

struct LocalTime {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int offsetMinutes = 0;  // local time minus UTC
};

LocalTime LocalTimeOf(std::chrono::system_clock::time_point moment);

// The local calendar of a second, and of the present one, through the thread-safe call of each
// system.
std::tm LocalCalendar(std::time_t second);
std::tm LocalCalendarNow();

// "2024-01-07T09:05:03.123+03:00" (ISO 8601; "Z" is not used, +00:00 says the same).
std::string IsoTime(const LocalTime& time);
// "2024-01-07 09:05:03.123": the stamp of a log-file line, for reading rather than parsing.
std::string LogStamp(const LocalTime& time);
// "09:05:03", as the clock line shows it.
std::string ClockTime(const LocalTime& time);

// Milliseconds since 1970-01-01 00:00 of the local calendar: round clock times (a whole minute,
// ten seconds) are round numbers of it, which is what the trend's time ticks need.
int64_t LocalMilliseconds(const LocalTime& time);
// "09:05:03" of such a count.
std::string ClockTimeOfLocalMilliseconds(int64_t localMs);

}  // namespace vok
