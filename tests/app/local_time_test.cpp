// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Local times as the CSV lines, the log file and the trend's time axis write them.
#include "store/local_time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

namespace vok {
namespace {

// The process's time zone for one test, given as a POSIX TZ string ("XYZ-3" is three hours east).
class ZoneGuard {
public:
    explicit ZoneGuard(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneGuard() {
        if (old_.empty()) {
            unsetenv("TZ");
        } else {
            setenv("TZ", old_.c_str(), 1);
        }
        tzset();
    }

private:
    std::string old_;
};

// 2024-01-07 06:05:03.123 UTC.
const std::chrono::system_clock::time_point Moment{std::chrono::milliseconds(1'704'607'503'123)};

TEST(LocalTime, TheMomentInZonesEastAndWestOfUtc) {
    const struct {
        const char* zone;
        const char* iso;
        const char* log;
        const char* clock;
    } cases[] = {
        {"XYZ-3", "2024-01-07T09:05:03.123+03:00", "2024-01-07 09:05:03.123", "09:05:03"},
        {"UTC0", "2024-01-07T06:05:03.123+00:00", "2024-01-07 06:05:03.123", "06:05:03"},
        // Half an hour west and across midnight to the day before.
        {"XYZ+6:30", "2024-01-06T23:35:03.123-06:30", "2024-01-06 23:35:03.123", "23:35:03"},
    };
    for (const auto& c : cases) {
        const ZoneGuard zone(c.zone);
        const LocalTime time = LocalTimeOf(Moment);
        EXPECT_EQ(IsoTime(time), c.iso) << c.zone;
        EXPECT_EQ(LogStamp(time), c.log) << c.zone;
        EXPECT_EQ(ClockTime(time), c.clock) << c.zone;
        EXPECT_EQ(ClockTimeOfLocalMilliseconds(LocalMilliseconds(time)), c.clock) << c.zone;
    }
}

TEST(LocalTime, LocalMillisecondsCountTheLocalCalendar) {
    const ZoneGuard zone("XYZ-3");
    const int64_t local = LocalMilliseconds(LocalTimeOf(Moment));
    EXPECT_EQ(local, 1'704'607'503'123 + 3 * 3'600'000);
    EXPECT_EQ(local % 60'000, 3'123);  // a whole minute is a round number
    // Before 1970 the clock of the day still reads forward.
    EXPECT_EQ(ClockTimeOfLocalMilliseconds(-1000), "23:59:59");
}

TEST(LocalTime, MillisecondsOfTimesBefore1970) {
    const ZoneGuard zone("UTC0");
    const LocalTime time = LocalTimeOf(std::chrono::system_clock::time_point{std::chrono::milliseconds(-1)});
    EXPECT_EQ(IsoTime(time), "1969-12-31T23:59:59.999+00:00");
}

}  // namespace
}  // namespace vok
