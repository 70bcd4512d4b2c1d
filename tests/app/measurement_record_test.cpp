// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The record of a measurement: trend points, statistics since Start and the CSV recording, first
// fed by the configurator's polls of the simulated instrument, then by hand with a clock of its own.
#include "app/measurement_record.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "app/sim_fixture.h"
#include "params/input_types.h"
#include "params/instrument.h"
#include "support/inside.h"

using vok::test::Inside;

namespace vok {
namespace {

// Binary mode keeps CR LF pairs as they are on disk, which the byte-for-byte comparison below
// relies on. A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines of a CSV file, each checked for its CR LF (RFC 4180).
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // back() on an empty string is undefined, so a blank stands in for it and fails the check
        // like any other line without CR.
        EXPECT_EQ(line.empty() ? ' ' : line.back(), '\r') << line;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Owns a name, not an open file: the constructor creates nothing and the destructor deletes
// whatever was written there. Declare it before the recording starts, so that the file goes when
// the test ends, even after a failed ASSERT.
class TempFile {
public:
    explicit TempFile(const char* name)
        : path_(std::filesystem::temp_directory_path() /
                (std::string(name) + "-" + std::to_string(::getpid()) + ".csv")) {}
    ~TempFile() { std::filesystem::remove(path_); }
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// Feeds the record through the whole application: the simulator holds a value, PollMeasurement
// asks for it over the line, and the results are read from the record and the fake controls.
class RecordOverTheLine : public test::SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        simulator.SetMemory(
            sim::WithFirmwareVersion(FactoryImage32, simulator.Version()));  // input type 22, 0.0..320.0 Ом
        // Connects after the image is loaded, so the session begins with the input type and range
        // the tests count on.
        Connect();
    }
    const MeasurementRecord& record() const { return Inside(*app).measurementRecord; }
    // The value is in thousandths and has to be set before the poll. The poll is finished on
    // return, so the record can be checked straight away.
    void Poll(int32_t v) {
        simulator.SetMeasuredValue(v);
        app->PollMeasurement();
    }
};

TEST_F(RecordOverTheLine, KnownValuesInKnownStatisticsOut) {
    app->StartMeasurement();
    for (const int32_t v : {160000, 320000, -5000, 8999}) Poll(v);
    Poll(9999000);  // shown as 0.000: no number, a gap
    Poll(1234);

    const MeasurementStatistics& s = record().Statistics();
    // Six polls give five values: the reading over the display limit is answered, so it is neither
    // a failure nor a number for minimum, maximum and mean.
    EXPECT_EQ(s.Polls(), 6u);
    EXPECT_EQ(s.Failed(), 0u);
    EXPECT_EQ(s.Values(), 5u);
    EXPECT_EQ(s.Min(), -5000);
    EXPECT_EQ(s.Max(), 320000);
    // Statistics stay in thousandths: 485233 / 5 = 97046.6. The trend further down holds the same
    // readings in whole units, so 8999 becomes 8.999 there.
    EXPECT_DOUBLE_EQ(*s.Mean(), (160000 + 320000 - 5000 + 8999 + 1234) / 5.0);
    EXPECT_EQ(controls.text("StatMin"), "-5.000 Ом");
    EXPECT_EQ(controls.text("StatMax"), "320.0 Ом");
    EXPECT_EQ(controls.text("StatMean"), "97.05 Ом");  // 97.0466 with the display's decimals
    EXPECT_EQ(controls.text("StatPolls"), "6");
    EXPECT_EQ(controls.text("StatFailed"), "0");
    EXPECT_TRUE(std::regex_match(controls.text("StatLast"), std::regex("\\d\\d:\\d\\d:\\d\\d")))
        << controls.text("StatLast");

    const TrendSeries& series = record().Series();
    // An ASSERT, because the At calls that follow need these six points to exist.
    ASSERT_EQ(series.Size(), 6u);
    const double expected[] = {160.0, 320.0, -5.0, 8.999};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_FALSE(series.At(i).gap);
        EXPECT_DOUBLE_EQ(series.At(i).value, expected[i]);
    }
    EXPECT_TRUE(series.At(4).gap);
    EXPECT_DOUBLE_EQ(series.At(5).value, 1.234);
    // Equal times are allowed, since two quick polls can fall within one millisecond.
    for (std::size_t i = 1; i < series.Size(); ++i) EXPECT_GE(series.At(i).ms, series.At(i - 1).ms);
    EXPECT_EQ(record().RangeLimits(), std::make_pair(0.0, 320.0));
    EXPECT_EQ(record().Unit(), "Ом");
}

TEST_F(RecordOverTheLine, StartClearsTheTrendAndTheStatistics) {
    app->StartMeasurement();
    Poll(100000);
    Poll(200000);
    app->StartMeasurement();  // while measuring: read anew, start afresh
    EXPECT_TRUE(record().Series().Empty());
    EXPECT_EQ(record().Statistics().Polls(), 0u);
    EXPECT_EQ(controls.text("StatMin"), "—");
    EXPECT_EQ(controls.text("StatLast"), "—");
    Poll(50000);
    // Minimum and maximum are both the new value, so neither 100000 nor 200000 survived the second
    // start.
    EXPECT_EQ(record().Statistics().Min(), 50000);
    EXPECT_EQ(record().Statistics().Max(), 50000);
}

// While a recording runs, a failed poll is a gap, a counted failure and a line of its own, and
// measuring goes on; five failures in a row end it, the connection and the recording.
TEST_F(RecordOverTheLine, WhileRecordingFailedPollsAreGapsUntilFiveInARow) {
    // Declared first, so it is destroyed after the other locals and removes the file at the very
    // end.
    const TempFile csv("failed-poll");
    app->StartMeasurement();
    Inside(*app).measurementRecord.StartRecording(csv.str());
    EXPECT_TRUE(controls.down("RecordCsv"));
    Poll(160000);
    // x: the instrument answers with exception 4, .: it answers 160.0.
    const std::string polls = "x.xxxx.xxxxx";
    // The twelve polls hold failure runs of one, four and five. A good answer after one and after
    // four shows that the count starts again each time; the last run is the one that reaches the
    // limit.
    for (std::size_t i = 0; i < polls.size(); ++i) {
        SCOPED_TRACE(i);
        const bool fails = polls[i] == 'x';
        ASSERT_TRUE(Inside(*app).session.shown.HasState(stMeasuring));
        ChangeFaults([fails](sim::Faults& f) {
            // Clears the previous round's fault first, so a dot really gets an answer. The
            // simulator still holds the 160000 set above.
            f.exceptions.clear();
            if (fails) f.exceptions[0x0031] = 4;
        });
        app->PollMeasurement();
        // The last poll is the fifth failure in a row and disconnects, so the checks for a live
        // connection do not apply to it.
        if (i + 1 == polls.size()) break;
        EXPECT_TRUE(Inside(*app).session.shown.HasState(stConnected));
        if (!fails) {
            // Both dots in the string follow a failure, which is why the recovery message is
            // expected on each of them.
            EXPECT_EQ(controls.status(4), "Прибор снова отвечает");
            continue;
        }
        int inRow = 0;
        // Counts the failures backwards from poll i. At i = 5 it passes 5, 4, 3 and 2 and stops at
        // the dot at 1, giving 4. The index is compared with 0 before it is used, so the walk also
        // ends properly at the start of the string.
        for (std::size_t j = i + 1; j-- > 0 && polls[j] == 'x';) ++inRow;
        EXPECT_EQ(controls.status(4), FormatLine("Прибор не ответил, опрос продолжается (%d из 5)", inRow));
    }

    const TrendSeries& series = record().Series();
    // One more than the string is long, because the good poll before the loop is point 0; poll i
    // is therefore point i + 1.
    ASSERT_EQ(series.Size(), polls.size() + 1);
    for (std::size_t i = 0; i < polls.size(); ++i) EXPECT_EQ(series.At(i + 1).gap, polls[i] == 'x') << i;
    EXPECT_EQ(record().Statistics().Failed(), 10u);
    // 1 good poll before the loop and 12 in it; 1 + 4 + 5 = 10 of them failed.
    EXPECT_EQ(record().Statistics().Polls(), 13u);
    EXPECT_EQ(record().Statistics().Min(), 160000);  // the failures are no values
    EXPECT_EQ(controls.text("StatFailed"), "10");
    // The fifth in a row disconnects, which ends the measurement and with it the recording.
    EXPECT_FALSE(Inside(*app).session.shown.HasState(stMeasuring));
    EXPECT_FALSE(Inside(*app).session.shown.HasState(stConnected));
    EXPECT_EQ(controls.status(4), "Останов измерения");
    EXPECT_FALSE(record().Recording());
    EXPECT_FALSE(controls.down("RecordCsv"));
    const std::vector<std::string> lines = Lines(ReadFile(csv.path()));
    // The heading and 13 polls. Poll i of the string is at i + 2, after the heading and the first
    // good reading.
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[0], CsvHeader);
    const std::string time = "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d";
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(time + ",160\\.0,Ом,OK"))) << lines[1];
    for (std::size_t i = 0; i < polls.size(); ++i) {
        const std::string shown = polls[i] == 'x' ? ",,Ом,прибор ответил ошибкой 4" : ",160\\.0,Ом,OK";
        EXPECT_TRUE(std::regex_match(lines[i + 2], std::regex(time + shown))) << lines[i + 2];
    }
    // The count in the log leaves out the heading.
    EXPECT_TRUE(Logged("Запись в файл завершена, строк: 13")) << Log();
}

// Without a recording the first failed poll ends measuring and the connection, as it always did.
TEST_F(RecordOverTheLine, WithoutARecordingAFailedPollEndsMeasuring) {
    app->StartMeasurement();
    Poll(160000);
    ChangeFaults([](sim::Faults& f) { f.exceptions[0x0031] = 4; });
    app->PollMeasurement();
    EXPECT_FALSE(Inside(*app).session.shown.HasState(stMeasuring));
    EXPECT_FALSE(Inside(*app).session.shown.HasState(stConnected));
    EXPECT_EQ(controls.status(4), "Останов измерения");
    // The poll that ends measuring is still recorded: it counts as failed and adds a gap behind
    // the one good point.
    EXPECT_EQ(record().Statistics().Failed(), 1u);
    EXPECT_EQ(record().Series().Size(), 2u);
}

// The record alone, with a clock that ticks 500 ms per poll from 2024-01-07 06:05:03.123 UTC.
class RecordByHand : public ::testing::Test {
protected:
    // The clock is handed in as a function, so times depend on the number of calls and not on the
    // real time. controls and instrument are declared before record because its constructor is
    // given both.
    RecordByHand() : record(controls, instrument, [this] { return Now(); }) {
        setenv("TZ", "XYZ-3", 1);  // 09:05:03 local
        tzset();
        instrument.InitDefaults();
        // The unit is the one of the input type in ED: the first type measured in °C.
        for (int code = InputTypeCount - 1; code >= 0; --code) {
            // The codes are walked downwards, so the lowest one with this unit writes last and
            // stays.
            if (UnitText(code) == "°C") instrument.ED[0] = static_cast<uint8_t>(code);
        }
    }
    ~RecordByHand() override {
        // The zone belongs to the whole process, so it is taken back for the tests that run
        // afterwards.
        unsetenv("TZ");
        tzset();
    }
    // Moves on by half a second with each call, the first giving the starting moment. The expected
    // times hold only while the record reads the clock once per poll and not at a start.
    std::chrono::system_clock::time_point Now() {
        return std::chrono::system_clock::time_point{
            std::chrono::milliseconds(1'704'607'503'123 + 500 * ticks++)};
    }
    // Passes a display text only with a good status. The view points into the local string, so it
    // is valid no longer than this call.
    void Poll(uint8_t status, int32_t v = 0) {
        const std::string display = FormatMeasured(v, instrument).display;
        record.MeasurementPolled(
            {status, v, status == E_noer ? std::string_view(display) : std::string_view()});
    }

    test::FakeControls controls;
    TInstrument instrument;
    MeasurementRecord record;
    int ticks = 0;
};

TEST_F(RecordByHand, TheCsvLinesAndTheTimeOfTheLastGoodReading) {
    const TempFile csv("by-hand");
    ASSERT_TRUE(record.StartRecording(csv.str()));  // chosen before Start: kept through it
    record.MeasurementStarted();
    Poll(E_noer, 250500);
    Poll(E_noer, 999000);  // " 999" on the display
    Poll(E_noer, -12345);
    Poll(E_noer, 10000000);  // no number
    Poll(E_nrpl);
    Poll(E_addr);
    // The third poll is stamped 09:05:04.123; the two failures at 09:05:05 do not move the time
    // on.
    EXPECT_EQ(controls.text("StatLast"), "09:05:04");  // the third poll
    // (250500 + 999000 - 12345) / 3 = 412385, shown with one decimal as values of this size are.
    EXPECT_EQ(controls.text("StatMean"), "412.4 °C");
    record.MeasurementStopped();
    EXPECT_FALSE(record.Recording());

    // The display's leading blank in " 999" is gone from the file. A reading that is no number and
    // a failed poll both leave the value empty, and only the state field tells them apart.
    EXPECT_EQ(ReadFile(csv.path()),
              "Время,Значение,Единица,Состояние\r\n"
              "2024-01-07T09:05:03.123+03:00,250.5,°C,OK\r\n"
              "2024-01-07T09:05:03.623+03:00,999,°C,OK\r\n"
              "2024-01-07T09:05:04.123+03:00,-12.345,°C,OK\r\n"
              "2024-01-07T09:05:04.623+03:00,,°C,не число\r\n"
              "2024-01-07T09:05:05.123+03:00,,°C,прибор не ответил\r\n"
              "2024-01-07T09:05:05.623+03:00,,°C,прибор ответил ошибкой 2\r\n");
    EXPECT_EQ(controls.text("StatPolls"), "6");
    // Just the unanswered poll and the one refused with error 2; the reading without a number is
    // not a failure.
    EXPECT_EQ(controls.text("StatFailed"), "2");
}

TEST_F(RecordByHand, OnlyTheEndOfARunningMeasurementEndsTheRecording) {
    const TempFile csv("stop");
    ASSERT_TRUE(record.StartRecording(csv.str()));
    record.MeasurementStopped();  // a disconnection before Start: the file waits for the run
    EXPECT_TRUE(record.Recording());
    record.MeasurementStarted();
    record.MeasurementStarted();  // Start again while running
    EXPECT_TRUE(record.Recording());
    Poll(E_noer, 1000);
    record.MeasurementStopped();
    EXPECT_FALSE(record.Recording());
    EXPECT_FALSE(controls.down("RecordCsv"));
    // The heading and one poll: the second start neither emptied the file nor wrote another
    // heading.
    EXPECT_EQ(Lines(ReadFile(csv.path())).size(), 2u);
}

TEST_F(RecordByHand, AFileThatCannotBeCreatedIsSaidSo) {
    EXPECT_FALSE(record.StartRecording("/nonexistent-folder/x.csv"));
    EXPECT_FALSE(record.Recording());
    EXPECT_FALSE(controls.down("RecordCsv"));
    ASSERT_EQ(controls.messages.size(), 1u);
    // rfind with position 0 tests for a beginning. The reason after the colon comes from outside
    // the test and is left open.
    EXPECT_EQ(controls.messages[0].rfind("Не удалось создать файл /nonexistent-folder/x.csv: ", 0), 0u);
}

TEST_F(RecordByHand, ConditionalUnitsHaveNoUnitAndTheirOwnLimits) {
    // The bit is added with |=, so the other settings in that byte stay as the defaults left them.
    instrument.ED[RangeModeByte] |= ConditionalUnits;
    instrument.WriteS32(IoloSlot, -100);  // tenths: -10.0 .. 150.0
    instrument.WriteS32(IohiSlot, 1500);
    record.MeasurementStarted();
    Poll(E_noer, 50000);
    EXPECT_EQ(record.Unit(), "");
    EXPECT_EQ(controls.text("StatMax"), "50.00");
    EXPECT_EQ(record.RangeLimits(), std::make_pair(-10.0, 150.0));
    // A default time prints as the start of 1970 with offset zero, even though the fixture's zone
    // is three hours east. A unit made of blanks becomes an empty field.
    EXPECT_EQ(CsvLine(SampleOf({E_noer, 50000, "50.00"}, {}, "  ")),
              "1970-01-01T00:00:00.000+00:00,50.00,,OK");
}

TEST(CsvLine, FieldsAreQuotedOnlyWhereTheyMustBe) {
    const struct {
        const char* unit;
        const char* field;
    } cases[] = {
        {"°C", "°C"},
        {"a,b", "\"a,b\""},
        {"say \"x\"", "\"say \"\"x\"\"\""},
        {"two\nlines", "\"two\nlines\""},
    };
    // Comma, quote and line break force quotes, and a quote inside is doubled; the plain unit
    // stays bare.
    for (const auto& c : cases) {
        const PollSample sample = SampleOf({E_noer, 1000, "1.000"}, {}, c.unit);
        EXPECT_EQ(CsvLine(sample), std::string("1970-01-01T00:00:00.000+00:00,1.000,") + c.field + ",OK");
    }
}

}  // namespace
}  // namespace vok
