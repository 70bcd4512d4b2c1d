// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The measurement run of the command line against the simulated instrument on a pseudo-terminal.
#include "app/measure_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/recording_device.h"
#include "params/instrument.h"
#include "simulator.h"
#include "support/sim_on_pty.h"

namespace vok {
namespace {

// Runs RunMeasure from start to finish against a simulator served on a pseudo-terminal. The serial
// device is wrapped in a recorder, so a test can check what was opened and sent as well as the
// summary, the spoken lines and the CSV file. Tests adjust run, the simulator or the record before
// calling Run.
class MeasureRunTest : public ::testing::Test, protected test::SimOnPty {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no run is tried on a
        // port that is not served.
        ASSERT_TRUE(Serve()) << server.Error();
        // The image is given the version the simulator already reports, so the memory and the
        // simulator agree on the firmware.
        simulator.SetMemory(sim::WithFirmwareVersion(FactoryImage32, simulator.Version()));  // 0.0..320.0 Ом
        run.port = server.Path();
        run.seconds = 1;
        run.csv = csv.string();
    }
    void TearDown() override {
        server.Stop();
        // Removing a file that does not exist is no error, which matters for the tests that expect
        // no CSV at all.
        std::filesystem::remove(csv);
    }
    // Each call gets a new device but the same record and the same said, so openings, frames and
    // lines add up over several runs within one test.
    MeasureRunSummary Run() {
        return RunMeasure(
            run, [this](std::string_view line) { said.emplace_back(line); },
            std::make_unique<test::RecordingDevice>(MakePlatformSerialDevice(), record));
    }
    std::vector<std::string> CsvLines() const {
        // Binary mode keeps the CR, and getline takes off just the LF.
        std::ifstream in(csv, std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            // RFC 4180: CR LF at the end of every line.
            EXPECT_EQ(line.empty() ? ' ' : line.back(), '\r') << line;
            // The CR is dropped after the check so that tests compare the bare text.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }
    bool Said(const std::string& line) const {
        return std::find(said.begin(), said.end(), line) != said.end();
    }

    std::shared_ptr<test::RecordingDevice::Record> record = std::make_shared<test::RecordingDevice::Record>();
    // The process number keeps test programs running side by side from writing to the same file.
    std::filesystem::path csv =
        std::filesystem::temp_directory_path() / ("measure-run-" + std::to_string(::getpid()) + ".csv");
    MeasureRun run;
    std::vector<std::string> said;
};

// A local time with milliseconds and zone offset. It is matched with regex_match, which must cover
// the whole line, so the rest of each pattern has to be complete.
const std::string Time = "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d";

TEST_F(MeasureRunTest, EveryPollAnswered) {
    simulator.SetMeasuredValue(160000);
    const MeasureRunSummary summary = Run();
    EXPECT_EQ(summary.outcome.result, Result::Done);
    EXPECT_EQ(summary.polls, 2u);  // one second, two ticks
    EXPECT_EQ(summary.failed, 0u);
    const std::vector<std::string> lines = CsvLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Время,Значение,Единица,Состояние");
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_TRUE(std::regex_match(lines[i], std::regex(Time + ",160\\.0,Ом,OK"))) << lines[i];
    EXPECT_TRUE(Said("Прибор подключен Com1."));
    EXPECT_TRUE(Said("Опросов: 2"));
    EXPECT_TRUE(Said("Среднее: 160.0 Ом"));
    // The configuration was read first (the unit comes from it), then only the polls went out.
    ASSERT_GE(record->frames.size(), 3u);
    // In a Modbus read request byte 0 is the address, byte 1 the function and bytes 2 and 3 the
    // first register, so byte 3 alone tells a poll of 0x0031 from the configuration reads.
    EXPECT_EQ(record->frames[record->frames.size() - 1][3], 0x31);
    EXPECT_EQ(record->frames[record->frames.size() - 2][3], 0x31);
}

TEST_F(MeasureRunTest, AFailedPollIsALineAndTheRunGoesOn) {
    simulator.SetMeasuredValue(8999);
    int polls = 0;
    // The instrument refuses the first poll only.
    record->beforeWrite = [&](std::size_t, const std::vector<uint8_t>& frame) {
        // Other frames pass untouched, so polls counts polls alone; the size is tested before the
        // bytes are indexed.
        if (frame.size() < 4 || frame[1] != 0x03 || frame[3] != 0x31) return;
        sim::Faults faults = simulator.GetFaults();
        // The hook runs before the frame is written, so the fault is in place when the request
        // arrives: the first poll meets exception 4, the second finds the list cleared.
        if (polls++ == 0) {
            faults.exceptions[0x0031] = 4;
        } else {
            faults.exceptions.clear();
        }
        simulator.SetFaults(faults);
    };
    const MeasureRunSummary summary = Run();
    // One failure is enough for this result, even though the last poll succeeded.
    EXPECT_EQ(summary.outcome.result, Result::PollsFailed);
    EXPECT_EQ(summary.polls, 2u);
    EXPECT_EQ(summary.failed, 1u);
    const std::vector<std::string> lines = CsvLines();
    ASSERT_EQ(lines.size(), 3u);
    // A failed poll leaves the value empty but keeps the unit, and the last field names the
    // exception.
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(Time + ",,Ом,прибор ответил ошибкой 4"))) << lines[1];
    EXPECT_TRUE(std::regex_match(lines[2], std::regex(Time + ",8\\.999,Ом,OK"))) << lines[2];
    EXPECT_TRUE(Said("Неудачных опросов: 1"));
}

TEST_F(MeasureRunTest, NoInstrumentNoFile) {
    record->refuse = OpenFailure::Missing;
    const MeasureRunSummary summary = Run();
    EXPECT_EQ(summary.outcome.result, Result::InstrumentNotFound);
    EXPECT_EQ(summary.polls, 0u);
    EXPECT_FALSE(std::filesystem::exists(csv));
}

// Without the configuration the unit and the scale are unknown: no line is written with the
// factory's, and nothing is polled.
TEST_F(MeasureRunTest, AFailedConfigurationReadEndsTheRunBeforeAnyPoll) {
    sim::Faults faults;
    // An exception on this register is enough to make the configuration read fail, while the
    // instrument is still found.
    faults.exceptions[0x0048] = 4;
    simulator.SetFaults(faults);
    const MeasureRunSummary summary = Run();
    EXPECT_EQ(summary.outcome.result, Result::MeasureNotStarted);
    EXPECT_EQ(summary.polls, 0u);
    EXPECT_FALSE(std::filesystem::exists(csv));
    for (const auto& frame : record->frames) EXPECT_NE(frame[3], 0x31) << "a poll was sent";
}

// A CSV path that cannot be written is known before the instrument is looked for.
TEST_F(MeasureRunTest, AnUnwritableCsvIsFoundBeforeThePortIsOpened) {
    // Two kinds of bad path are tried: a file in a folder that does not exist, and a path that is
    // itself a folder.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vok-no-such-folder";
    for (const std::string& path :
         {(folder / "x.csv").string(), std::filesystem::temp_directory_path().string()}) {
        SCOPED_TRACE(path);
        run.csv = path;
        const MeasureRunSummary summary = Run();
        EXPECT_EQ(summary.outcome.result, Result::CsvNotWritten);
        EXPECT_FALSE(summary.outcome.failure.empty());
        // The record is shared by both rounds, so this also covers the round before.
        EXPECT_TRUE(record->openings.empty());
    }
    // The check must not create the missing folder on its way.
    EXPECT_FALSE(std::filesystem::exists(folder));
}

// The check of an existing CSV file changes nothing in it while the instrument is looked for.
TEST_F(MeasureRunTest, TheCheckOfAnExistingCsvLeavesItUntilTheRunStarts) {
    { std::ofstream(csv) << "earlier run\n"; }
    record->refuse = OpenFailure::Missing;
    EXPECT_EQ(Run().outcome.result, Result::InstrumentNotFound);
    std::ifstream in(csv);
    std::string line;
    // The old first line is still there, so the check did not truncate the file.
    std::getline(in, line);
    EXPECT_EQ(line, "earlier run");
}

// Stands outside the fixture because it needs a simulator built with another version, 0x01500051,
// which the summary must hand back unchanged.
TEST(MeasureRunOldFirmware, IsRefusedWithItsVersion) {
    test::SimOnPty old(1, 0x01500051);
    ASSERT_TRUE(old.Serve()) << old.server.Error();
    MeasureRun run;
    run.port = old.Path();
    run.csv =
        (std::filesystem::temp_directory_path() / ("old-" + std::to_string(::getpid()) + ".csv")).string();
    const MeasureRunSummary summary = RunMeasure(run, [](std::string_view) {});
    old.server.Stop();
    EXPECT_EQ(summary.outcome.result, Result::OldFirmware);
    EXPECT_EQ(summary.version, 0x01500051);
    EXPECT_FALSE(std::filesystem::exists(run.csv));
}

TEST_F(MeasureRunTest, TheAddressAndSpeedAsGiven) {
    simulator.SetAddress(7);
    simulator.SetSpeedIndex(2);  // the instrument's own memory says 9600, as the read checks
    run.address = 7;
    run.speed = 9600;
    const MeasureRunSummary summary = Run();
    EXPECT_EQ(summary.outcome.result, Result::Done);
    ASSERT_FALSE(record->openings.empty());
    // The last opening is the one looked at, as it is the one the polls went through.
    EXPECT_EQ(record->openings.back().baud, 9600u);
    ASSERT_FALSE(record->frames.empty());
    EXPECT_EQ(record->frames.back()[0], 7);
}

}  // namespace
}  // namespace vok
