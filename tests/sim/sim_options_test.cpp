// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The command line of vok8150-sim.
#include "sim_options.h"

#include <gtest/gtest.h>

#include <vector>

namespace vok::sim {
namespace {

bool Parse(std::vector<const char*> args, SimOptions& options, std::string& error) {
    args.insert(args.begin(), "vok8150-sim");
    return ParseSimOptions(static_cast<int>(args.size()), args.data(), options, error);
}

TEST(SimOptions, DefaultsServeAPseudoTerminalAsAnAcceptedInstrument) {
    SimOptions o;
    std::string error;
    ASSERT_TRUE(Parse({}, o, error)) << error;
    EXPECT_TRUE(o.device.empty());
    EXPECT_EQ(o.baud, 19200u);
    EXPECT_EQ(o.address, 1);
    EXPECT_EQ(o.version, 0x015B0003);
    EXPECT_GE(o.version, 0x01500052) << "accepted by the configurator";
    EXPECT_GE(o.version, 0x015B0002) << "the 32-bit layout";
    EXPECT_FALSE(o.value.has_value());
}

TEST(SimOptions, EveryOptionTakesEffect) {
    SimOptions o;
    std::string error;
    ASSERT_TRUE(Parse(
        {"--pty",     "--link",      "/tmp/x",   "--baud",      "2400",         "--address",    "247",
         "--version", "1.80.82",     "--value",  "-5000",       "--no-answer",  "--drop-every", "3",
         "--bad-crc", "--exception", "0x0031:4", "--exception", "94:2",         "--truncate",   "--garbage",
         "7",         "--late",      "6000",     "--pace",      "--turnaround", "20",           "--silence",
         "30",        "--verbose"},
        o, error))
        << error;
    EXPECT_EQ(o.link, "/tmp/x");
    EXPECT_EQ(o.baud, 2400u);
    EXPECT_EQ(o.address, 247);
    EXPECT_EQ(o.version, 0x01500052);
    EXPECT_EQ(o.value, -5000);
    EXPECT_TRUE(o.faults.noAnswer);
    EXPECT_EQ(o.faults.dropEvery, 3u);
    EXPECT_TRUE(o.faults.badCrc);
    EXPECT_EQ(o.faults.exceptions, (std::map<uint16_t, uint8_t>{{0x31, 4}, {0x5E, 2}}));
    EXPECT_TRUE(o.faults.truncate);
    EXPECT_EQ(o.faults.garbage, 7u);
    EXPECT_EQ(o.faults.lateMs, 6000u);
    EXPECT_TRUE(o.faults.pace);
    EXPECT_EQ(o.faults.turnaroundMs, 20u);
    EXPECT_EQ(o.silenceMs, 30u);
    EXPECT_TRUE(o.verbose);

    SimOptions lies;
    ASSERT_TRUE(
        Parse({"--crc-of-nothing", "--function", "4", "--short", "5", "--long", "2", "--trailing", "3"}, lies,
              error))
        << error;
    EXPECT_TRUE(lies.faults.crcOfNothing);
    EXPECT_EQ(lies.faults.function, uint8_t{4});
    EXPECT_EQ(lies.faults.shortTo, 5u);
    EXPECT_EQ(lies.faults.longBy, 2u);
    EXPECT_EQ(lies.faults.trailing, 3u);

    SimOptions d;
    ASSERT_TRUE(Parse({"--device", "/dev/ttyUSB1", "--version", "0x01500051"}, d, error)) << error;
    EXPECT_EQ(d.device, "/dev/ttyUSB1");
    EXPECT_EQ(d.version, 0x01500051);
    SimOptions t;
    ASSERT_TRUE(Parse({"--tcp", "5020", "--match-speed"}, t, error)) << error;
    EXPECT_EQ(t.listen, "5020");
    EXPECT_TRUE(t.matchSpeed);
    SimOptions h;
    ASSERT_TRUE(Parse({"-h"}, h, error));
    EXPECT_TRUE(h.help);
}

TEST(SimOptions, BadCommandLinesAreRefused) {
    const std::vector<std::vector<const char*>> bad = {
        {"--bogus"},
        {"--baud"},
        {"--baud", "1200"},
        {"--baud", "19200x"},
        {"--address", "0"},
        {"--address", "256"},
        {"--version", "1.80"},
        {"--version", "banana"},
        {"--value", "4294967296"},
        {"--drop-every", "0"},
        {"--exception", "0x31"},
        {"--exception", "0x31:0"},
        {"--exception", "0x10000:2"},
        {"--garbage", "0"},
        {"--garbage", "5000"},
        {"--function", "256"},
        {"--short", "0"},
        {"--long", "256"},
        {"--trailing", "0"},
        {"--late", "-1"},
        {"--device", "/dev/ttyS0", "--pty"},
        {"--device", "/dev/ttyS0", "--link", "/tmp/x"},
        {"--link", "/tmp/x", "--device", "/dev/ttyS0"},
        {"--tcp"},
        {"--tcp", "5020", "--device", "/dev/ttyS0"},
        {"--tcp", "5020", "--pty"},
        {"--link", "/tmp/x", "--tcp", "5020"},
    };
    for (const auto& args : bad) {
        SimOptions o;
        std::string error;
        EXPECT_FALSE(Parse(args, o, error)) << args[0];
        EXPECT_FALSE(error.empty()) << args[0];
    }
}

TEST(SimOptions, HelpDocumentsEveryOption) {
    const std::string help = SimUsage();
    for (const char* name :
         {"--pty",        "--link PATH",  "--device PATH",  "--baud N",     "--address N",
          "--version V",  "--no-answer",  "--drop-every N", "--bad-crc",    "--exception REG:CODE",
          "--truncate",   "--garbage N",  "--late MS",      "--pace",       "--turnaround MS",
          "--value N",    "--silence MS", "--verbose",      "--help",       "--crc-of-nothing",
          "--function F", "--short N",    "--long N",       "--trailing N", "--tcp [HOST:]PORT",
          "--match-speed"}) {
        EXPECT_NE(help.find(std::string("  ") + name), std::string::npos) << name;
    }
    std::size_t start = 0;
    while (start < help.size()) {
        const std::size_t end = help.find('\n', start);
        const std::string line = help.substr(start, end - start);
        // Columns, not bytes: the Cyrillic name takes two bytes a letter.
        std::size_t columns = 0;
        for (unsigned char c : line) columns += (c & 0xC0) != 0x80;
        EXPECT_LE(columns, 90u) << line;
        start = end == std::string::npos ? help.size() : end + 1;
    }
}

}  // namespace
}  // namespace vok::sim
