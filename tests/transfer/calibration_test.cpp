// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The calibration buttons over a real pseudo-terminal: the ten service frames as the instrument
// receives them, the traffic-log lines they leave, and the raw read of the answer.
#ifndef _WIN32
#include "transfer/calibration.h"

#include <gtest/gtest.h>

#include <numeric>
#include <ostream>

#include "build_settings.h"
#include "support/master_rig.h"

namespace vok {
namespace {

using std::chrono::milliseconds;
using test::Bytes;
using test::MasterRig;
using test::Received;
using test::Sent;
using test::WithCrc;

// Takes the start code from the build settings instead of spelling it out, so the expected frame
// follows that setting. 0x01 and nine code bytes make bytes 0..9, and WithCrc adds the two that
// bring it to the twelve a button sends.
Bytes StartFrame() {
    Bytes frame{0x01};
    for (int i = 0; i < 9; ++i) frame.push_back(static_cast<uint8_t>(settings::CalibrationStartCode[i]));
    return WithCrc(frame);
}

struct ButtonCase {
    const char* button;
    int code;
    Bytes frame;
};
// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of ButtonCase. Failures then name the button instead of dumping the struct.
void PrintTo(const ButtonCase& c, std::ostream* out) { *out << c.button; }

// Each row stands at the index equal to its code; the test with the traffic log off relies on this
// when it takes Buttons[9] for cSp. In rows 1 to 9 the last byte brings the sum of all twelve to a
// multiple of 256: for cu0 the first eleven sum to 441, and 0x47 (71) makes 512.
const ButtonCase Buttons[] = {
    {"cSt", 0, StartFrame()},
    {"cu0", 1, {0xCA, 0x35, 0x00, 0x00, 0x88, 0x13, 0x00, 0x00, 0x06, 0x09, 0x10, 0x47}},
    {"cu1", 2, {0xCA, 0x35, 0x00, 0x00, 0x18, 0x73, 0x01, 0x00, 0x06, 0x09, 0x10, 0x56}},
    {"cr0", 3, {0xCA, 0x35, 0x00, 0x00, 0x10, 0x27, 0x00, 0x00, 0x06, 0x09, 0x12, 0xA9}},
    {"cr1", 4, {0xCA, 0x35, 0x00, 0x00, 0xF0, 0xBA, 0x04, 0x00, 0x06, 0x09, 0x12, 0x32}},
    {"ci0", 5, {0xCA, 0x35, 0x00, 0x00, 0xE8, 0x03, 0x00, 0x00, 0x06, 0x09, 0x11, 0xF6}},
    {"ci1", 6, {0xCA, 0x35, 0x00, 0x00, 0x38, 0x4A, 0x00, 0x00, 0x06, 0x09, 0x11, 0x5F}},
    {"cio", 7, {0xCA, 0x35, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0x09, 0x13, 0xDF}},
    {"nrd", 8, {0xCA, 0x35, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x09, 0x16, 0xE0}},
    {"cSp", 9, {0xCA, 0x35, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0x09, 0x17, 0xDB}},
};

class CalibrationButton : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(CalibrationButton, SendsItsFrameWhateverTheAddressAndLogsItOnce) {
    const ButtonCase& c = GetParam();
    EXPECT_EQ(CalibrationCodeForButton(c.button), c.code);

    MasterRig rig;
    ASSERT_TRUE(rig.open());
    SendCalibration(rig.master, c.button);
    // Taking the twelve bytes first leaves the drain below only what follows them, so a repeated
    // frame would show there.
    EXPECT_EQ(rig.pty.receive(12, milliseconds(2000)), c.frame);
    EXPECT_TRUE(rig.pty.drain(milliseconds(50)).empty()) << "more than one frame";
    EXPECT_EQ(rig.lines(), (std::vector<std::string>{Sent(c.frame)}));
    // Pins the start of the line literally, independent of the Sent helper: 0c is twelve in
    // hexadecimal, the length of the frame.
    EXPECT_EQ(rig.lines()[0].substr(0, 10), "PC > 0c   ");
}

// The button becomes the last part of the test's name, so a new row needs a unique one made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Panel, CalibrationButton, ::testing::ValuesIn(Buttons),
                         [](const auto& row) { return std::string(row.param.button); });

TEST(CalibrationFrames, PointCommandsSumToZeroAndStartCarriesItsCrc) {
    for (const ButtonCase& c : Buttons) {
        const int sum = std::accumulate(c.frame.begin(), c.frame.end(), 0);
        if (c.code == 0) {
            EXPECT_EQ(Crc16(c.frame.data(), 12), 0) << "the CRC of bytes 0..9 closes the frame";
        } else {
            // The sum is kept in an int, so it does not wrap at 256 before the remainder is taken.
            EXPECT_EQ(sum % 256, 0) << c.button;
        }
    }
}

TEST(CalibrationFrames, TableEntriesAreTheFramesWithoutTheirCheck) {
    for (const ButtonCase& c : Buttons) {
        const std::array<uint8_t, 11> entry = CalibrationCommand(static_cast<uint8_t>(c.code));
        const std::size_t compared = c.code == 0 ? 10 : 11;  // entry 0 ends in a byte the CRC replaces
        EXPECT_EQ(Bytes(entry.begin(), entry.begin() + static_cast<std::ptrdiff_t>(compared)),
                  Bytes(c.frame.begin(), c.frame.begin() + static_cast<std::ptrdiff_t>(compared)))
            << c.code;
    }
    EXPECT_EQ(CalibrationCommand(0)[10], 0);
    // Codes end at 9, so 10 is the first one past the table and gets an entry of zeros.
    EXPECT_EQ(CalibrationCommand(10), (std::array<uint8_t, 11>{}));
}

// Names match exactly: another case, a trailing space or an unlisted digit gives -1. Both ways of
// sending are then tried, by name and by number, and neither may touch the line or the log.
TEST(CalibrationFrames, OtherNamesSendNothing) {
    for (const char* name : {"BitBtn4", "", "CSt", "cSt ", "cu2"}) {
        EXPECT_EQ(CalibrationCodeForButton(name), -1) << name;
    }
    MasterRig rig;
    ASSERT_TRUE(rig.open());
    SendCalibration(rig.master, "BitBtn4");
    SendCalibrationCommand(rig.master, 10);  // no such command
    EXPECT_TRUE(rig.pty.drain(milliseconds(150)).empty());
    EXPECT_TRUE(rig.lines().empty());
}

TEST(CalibrationFrames, RdComAfterAButtonLogsTheTwelveBytesReceived) {
    MasterRig rig;
    ASSERT_TRUE(rig.open());
    SendCalibrationCommand(rig.master, 2);
    ASSERT_EQ(rig.pty.receive(12, milliseconds(2000)).size(), 12u);
    const Bytes answer{0xCA, 0x35, 0x00, 0x00, 0x18, 0x73, 0x01, 0x00, 0x06, 0x09, 0x10, 0x56};
    rig.pty.send(answer);
    // The answer has to be readable on the master's side before ReadServiceReply runs, or the read
    // could come too early and log something else.
    ASSERT_TRUE(rig.pty.waitSlaveReadable(milliseconds(2000)));
    rig.master.ReadServiceReply();
    ASSERT_EQ(rig.lines().size(), 2u);
    EXPECT_EQ(rig.lines()[0].substr(0, 5), "PC > ");
    EXPECT_EQ(rig.lines()[1], Received(answer, 12));
}

TEST(CalibrationFrames, SentEvenWithTheTrafficLogOffButNotLogged) {
    MasterRig rig;
    rig.trafficLog = false;
    ASSERT_TRUE(rig.open());
    SendCalibration(rig.master, "cSp");
    // With no log line to go by, the bytes on the pseudo-terminal are the only proof that the
    // frame went out.
    EXPECT_EQ(rig.pty.receive(12, milliseconds(2000)), Buttons[9].frame);
    EXPECT_TRUE(rig.lines().empty());
}

}  // namespace
}  // namespace vok
#endif  // _WIN32
