// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The command line of vok8150-sim.
#include "sim_options.h"

#include <gtest/gtest.h>

#include <vector>

namespace vok::sim {
namespace {

// The arguments come by value, so putting the program name in front leaves the caller's list
// untouched, and the rows of the tables below can be printed as they were written. The options are
// not reset here: each caller passes a fresh SimOptions, or settings of an earlier parse could
// hide a missing one.
bool Parse(std::vector<const char*> args, SimOptions& options, std::string& error) {
    // ParseSimOptions takes the shape of main's argc and argv, where element 0 is the program's
    // own name. Without it the first option of a test would stand in that place.
    args.insert(args.begin(), "vok8150-sim");
    return ParseSimOptions(static_cast<int>(args.size()), args.data(), options, error);
}

TEST(SimOptions, DefaultsServeAPseudoTerminalAsAnAcceptedInstrument) {
    SimOptions o;
    std::string error;
    ASSERT_TRUE(Parse({}, o, error)) << error;
    EXPECT_TRUE(o.device.empty());
    EXPECT_EQ(o.baud, 19200u);
    EXPECT_EQ(o.addresses, std::vector<uint8_t>{1});
    // A version packs its three numbers into one integer: 1.91.3 gives 0x01, then 91 as 0x5B, then
    // 3 in the low 16 bits, so 0x015B0003.
    EXPECT_EQ(o.version, 0x015B0003);
    // The exact value above may move with a newer default; this bound and the next are what any
    // new default still has to meet. The packed form keeps the order of versions, so a plain
    // comparison is enough.
    EXPECT_GE(o.version, 0x01500052) << "accepted by the configurator";
    EXPECT_GE(o.version, 0x015B0002) << "the 32-bit layout";
    // No value given is a state of its own, distinct from a given value of 0.
    EXPECT_FALSE(o.value.has_value());
}

TEST(SimOptions, EveryOptionTakesEffect) {
    SimOptions o;
    std::string error;
    // One long line shows that the options do not disturb each other. Both number forms are in it,
    // and --exception comes twice on purpose.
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
    EXPECT_EQ(o.addresses, std::vector<uint8_t>{247});
    // 80 is 0x50 and 82 is 0x52, so the dotted 1.80.82 and 0x01500052 are the same version.
    EXPECT_EQ(o.version, 0x01500052);
    // The argument after --value is taken as its number even though it begins with a dash like an
    // option.
    EXPECT_EQ(o.value, -5000);
    EXPECT_TRUE(o.faults.noAnswer);
    EXPECT_EQ(o.faults.dropEvery, 3u);
    EXPECT_TRUE(o.faults.badCrc);
    // The second --exception adds to the first instead of replacing it. The register may be
    // hexadecimal or decimal: 94 is 0x5E. The outer parentheses keep the commas of the map from
    // splitting the macro's arguments.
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
    // A version may also be given already packed. This one is one below 0x01500052, the bound in
    // the defaults test, and the parser still takes it.
    ASSERT_TRUE(Parse({"--device", "/dev/ttyUSB1", "--version", "0x01500051"}, d, error)) << error;
    EXPECT_EQ(d.device, "/dev/ttyUSB1");
    EXPECT_EQ(d.version, 0x01500051);
    SimOptions t;
    ASSERT_TRUE(Parse({"--tcp", "5020", "--match-speed"}, t, error)) << error;
    // The port stays text, since the same argument may carry a host in front of it.
    EXPECT_EQ(t.listen, "5020");
    EXPECT_TRUE(t.matchSpeed);
    SimOptions h;
    // Asking for help counts as a successful parse, so a caller has to look at the help flag
    // before it serves anything.
    ASSERT_TRUE(Parse({"-h"}, h, error));
    EXPECT_TRUE(h.help);
}

TEST(SimOptions, BadCommandLinesAreRefused) {
    // Many rows sit just outside a range: 256 no longer fits a byte, 0x10000 a 16-bit register,
    // 4294967296 (2 to the 32nd) a 32-bit value. Others lack an argument or have characters left
    // after the number, as 19200x. The last rows combine ways of serving that exclude each other;
    // --device and --link come in both orders, because the refusal must not depend on which is
    // read first.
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
        // A refusal without a message would leave the user with no reason, so the text is required
        // as well as the false result.
        EXPECT_FALSE(error.empty()) << args[0];
    }
}

// --address takes one address or a list with ranges; each address once, in the order given.
TEST(SimOptions, AddressListsGiveAnInstrumentAtEachAddress) {
    // 0x25 is 37 in hexadecimal, 7-7 is a range of one, and 9,3 stays 9 then 3 because the list is
    // not sorted.
    const struct {
        const char* list;
        std::vector<uint8_t> addresses;
    } cases[] = {
        {"37", {37}}, {"0x25", {37}}, {"3,5,7-9", {3, 5, 7, 8, 9}}, {"9,3", {9, 3}},
        {"7-7", {7}}, {"255", {255}}, {"1,254-255", {1, 254, 255}},
    };
    for (const auto& c : cases) {
        SimOptions o;
        std::string error;
        ASSERT_TRUE(Parse({"--address", c.list}, o, error)) << c.list << ": " << error;
        EXPECT_EQ(o.addresses, c.addresses) << c.list;
    }
    // The widest range ends at the largest uint8_t. Expanding it with a counter of that type would
    // wrap from 255 to 0 and never finish.
    SimOptions all;
    std::string error;
    ASSERT_TRUE(Parse({"--address", "1-255"}, all, error)) << error;
    ASSERT_EQ(all.addresses.size(), 255u);
    EXPECT_EQ(all.addresses.front(), 1);
    EXPECT_EQ(all.addresses.back(), 255);
}

// What a hand or a script may get wrong in a list of instruments and in what is given to one of
// them: each refused with a message, before anything is served.
TEST(SimOptions, HostileInstrumentListsAreRefused) {
    // An overlap counts as a duplicate: 1-5,4 names 4 twice. Forms that common number parsers let
    // through, such as a leading space or plus sign, are refused too. The rows with --version-at
    // on either side of --address show that an address is checked against the finished list, not
    // against what was read so far.
    const std::vector<std::vector<const char*>> bad = {
        {"--address", ""},
        {"--address", ","},
        {"--address", "3,"},
        {"--address", ",3"},
        {"--address", "3,,5"},
        {"--address", "0"},
        {"--address", "0,3"},
        {"--address", "3,256"},
        {"--address", "0-2"},
        {"--address", "250-256"},
        {"--address", "9-7"},
        {"--address", "3-"},
        {"--address", "-3"},
        {"--address", "3--5"},
        {"--address", "3-5-7"},
        {"--address", "3,3"},
        {"--address", "1-5,4"},
        {"--address", "1-5,3-8"},
        {"--address", " 3"},
        {"--address", "+3"},
        {"--address", "3 ,5"},
        {"--address", "3;5"},
        {"--address", "x"},
        {"--address", "99999999999999999999"},
        {"--address", "3,5", "--version-at", "7=1.91.3"},
        {"--version-at", "5=1.91.3", "--address", "3"},
        {"--version-at", "1=1.91"},
        {"--version-at", "1"},
        {"--version-at", "=1.91.3"},
        {"--version-at", "0=1.91.3"},
        {"--version-at", "1=1.91.3", "--version-at", "1=1.80.82"},
        {"--turnaround-at", "1=-1"},
        {"--turnaround-at", "1=600001"},
        {"--turnaround-at", "1=60ms"},
        {"--turnaround-at", "1="},
        {"--turnaround-at", "256=60"},
        {"--address", "3,5", "--turnaround-at", "1=60"},
        {"--value-at", "1=4294967296"},
        {"--value-at", "1=x"},
        {"--value-at", "1:5"},
    };
    for (const auto& args : bad) {
        SimOptions o;
        std::string error;
        std::string line;
        // Most rows begin with the same option, so the first argument alone would not tell which
        // one failed; the whole line is joined for the message.
        for (const char* a : args) line += std::string(a) + " ";
        EXPECT_FALSE(Parse(args, o, error)) << line;
        EXPECT_FALSE(error.empty()) << line;
    }
    SimOptions o;
    std::string error;
    ASSERT_FALSE(Parse({"--address", "3,5", "--turnaround-at", "7=60"}, o, error));
    // Address 7 is valid in itself and only absent from 3,5, so the message has to name the
    // option, the address and where to look.
    EXPECT_EQ(error, "--turnaround-at: no instrument at address 7 (see --address)");
}

// Each instrument made from the options: its address (memory byte 9), its own firmware, value and
// turnaround where given, the others' from the options for all, every one at the line's speed.
TEST(SimOptions, EachInstrumentHasWhatIsGivenForItsAddress) {
    SimOptions o;
    std::string error;
    // Each of the three instruments departs from the common settings in one thing: 3 in its value,
    // 5 in its firmware, 7 in its turnaround. A setting that lands on the wrong instrument
    // therefore shows up in the table below.
    ASSERT_TRUE(Parse({"--address", "3,5,7", "--baud", "9600", "--version", "1.91.4", "--version-at",
                       "5=1.80.82", "--turnaround", "20", "--turnaround-at", "7=60", "--value", "1500",
                       "--value-at", "3=-250", "--bad-crc"},
                      o, error))
        << error;
    const auto instruments = MakeInstruments(o);
    // The loop indexes three elements, so a wrong count has to stop the test here.
    ASSERT_EQ(instruments.size(), 3u);
    const struct {
        uint8_t address;
        int32_t version;
        int32_t value;
        uint32_t turnaround;
    } expected[] = {{3, 0x015B0004, -250, 20}, {5, 0x01500052, 1500, 20}, {7, 0x015B0004, 1500, 60}};
    for (std::size_t i = 0; i < 3; ++i) {
        const Simulator& s = *instruments[i];
        EXPECT_EQ(s.Address(), expected[i].address) << i;
        EXPECT_EQ(s.GetMemory()[9], expected[i].address) << i;
        EXPECT_EQ(s.Version(), expected[i].version) << i;
        EXPECT_EQ(s.MeasuredValue(), expected[i].value) << i;
        EXPECT_EQ(s.GetFaults().turnaroundMs, expected[i].turnaround) << i;
        // A fault without a form for a single address applies to all the instruments.
        EXPECT_TRUE(s.GetFaults().badCrc) << i;
        EXPECT_EQ(s.SpeedIndex(), 2) << i;  // 9600
        EXPECT_EQ(s.GetMemory()[10], 2) << i;
    }
    // The 16-bit layout of an old firmware is that instrument's alone.
    EXPECT_EQ(instruments[1]->GetMemory(), Simulator(5, 0x01500052, 2).GetMemory());
    // These two share firmware and speed and differ in address, 3 against 7; equal memories would
    // mean that one image was given to both.
    EXPECT_NE(instruments[0]->GetMemory(), instruments[2]->GetMemory());  // byte 9 at least

    SimOptions one;
    ASSERT_TRUE(Parse({}, one, error));
    const auto alone = MakeInstruments(one);
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(alone[0]->Address(), 1);
    // With no options the result matches a default-constructed Simulator, which holds the parser's
    // defaults and the simulator's own together: changing one side alone fails here.
    EXPECT_EQ(alone[0]->GetMemory(), Simulator().GetMemory());
}

TEST(SimOptions, HelpDocumentsEveryOption) {
    const std::string help = SimUsage();
    // The list is kept by hand, so a new option has to be added here before the test can miss it
    // in the help.
    for (const char* name : {"--pty",
                             "--link PATH",
                             "--device PATH",
                             "--baud N",
                             "--address LIST",
                             "--version V",
                             "--no-answer",
                             "--drop-every N",
                             "--bad-crc",
                             "--exception REG:CODE",
                             "--truncate",
                             "--garbage N",
                             "--late MS",
                             "--pace",
                             "--turnaround MS",
                             "--value N",
                             "--silence MS",
                             "--verbose",
                             "--help",
                             "--crc-of-nothing",
                             "--function F",
                             "--short N",
                             "--long N",
                             "--trailing N",
                             "--tcp [HOST:]PORT",
                             "--match-speed",
                             "--version-at ADDR=V",
                             "--value-at ADDR=N",
                             "--turnaround-at ADDR=MS"}) {
        // The two spaces in front tie the match to an indented entry; a mention after a single
        // space in running text does not count.
        EXPECT_NE(help.find(std::string("  ") + name), std::string::npos) << name;
    }
    std::size_t start = 0;
    while (start < help.size()) {
        const std::size_t end = help.find('\n', start);
        // On a last line without a newline, end is npos and the length is far too large; substr
        // cuts it to what is left.
        const std::string line = help.substr(start, end - start);
        // Columns, not bytes: the Cyrillic name takes two bytes a letter.
        std::size_t columns = 0;
        // UTF-8 continuation bytes have the form 10xxxxxx, and masking with 0xC0 leaves 0x80 for
        // them. Skipping these counts a two-byte letter once.
        for (unsigned char c : line) columns += (c & 0xC0) != 0x80;
        EXPECT_LE(columns, 90u) << line;
        // Adding 1 to npos would wrap to 0 and start the text over without end, so the last line
        // sets start to the size instead.
        start = end == std::string::npos ? help.size() : end + 1;
    }
}

}  // namespace
}  // namespace vok::sim
