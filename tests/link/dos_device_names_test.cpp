// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The COM port rule over fixed device-name lists as QueryDosDeviceA returns them.
#include "link/dos_device_names.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace vok {
namespace {

using namespace std::string_literals;

// A list as the system gives it: each name ended by a zero, the whole ended by an empty name.
std::string DosList(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names) list += name + '\0';
    return list + '\0';
}

TEST(DosDeviceNames, PicksComPortsInAscendingOrderAmongOtherDevices) {
    const std::string list =
        DosList({"C:", "COM12", "PhysicalDrive0", "COM3", "NUL", "COM1", "Global", "LPT1", "AUX", "CONIN$"});
    EXPECT_EQ(ComPortNumbers(list), (std::vector<uint8_t>{1, 3, 12}));

    const std::vector<PortEntry> entries = ComPortEntries(list);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].device, "COM1");
    EXPECT_EQ(entries[1].device, "COM3");
    EXPECT_EQ(entries[2].device, "COM12");
    for (const PortEntry& e : entries) EXPECT_EQ(e.label, "");
}

struct NameCase {
    const char* name;
    int port;  // 0: adds no port
};

// Shown in test names, so a tab is written out.
void PrintTo(const NameCase& c, std::ostream* out) {
    for (const char* p = c.name; *p != '\0'; ++p)
        *out << (*p == '\t' ? std::string("\\t") : std::string(1, *p));
    *out << " gives " << c.port;
}

class ComNameRule : public ::testing::TestWithParam<NameCase> {};

TEST_P(ComNameRule, ReadsTheNumberLikeStrtol) {
    const NameCase c = GetParam();
    const std::vector<uint8_t> ports = ComPortNumbers(DosList({c.name}));
    if (c.port == 0) {
        EXPECT_TRUE(ports.empty()) << "port " << int(ports.empty() ? 0 : ports[0]);
    } else {
        EXPECT_EQ(ports, (std::vector<uint8_t>{static_cast<uint8_t>(c.port)}));
    }
}

INSTANTIATE_TEST_SUITE_P(Names, ComNameRule,
                         ::testing::Values(NameCase{"COM1", 1}, NameCase{"COM9", 9}, NameCase{"COM10", 10},
                                           NameCase{"COM255", 255}, NameCase{"COM256", 0},
                                           NameCase{"COM300", 0}, NameCase{"COM0", 0}, NameCase{"COMX", 0},
                                           NameCase{"COM", 0}, NameCase{"COM 7", 7}, NameCase{"COM\t 8", 8},
                                           NameCase{"COM+5", 5}, NameCase{"COM-5", 0}, NameCase{"COM+", 0},
                                           NameCase{"COM 12a", 12}, NameCase{"COM4X7", 4},
                                           NameCase{"COM007", 7}, NameCase{"COM99999999999999999999", 0},
                                           NameCase{"COM25500000000000000001", 0}, NameCase{"com1", 0},
                                           NameCase{"Com2", 0}, NameCase{"XCOM3", 0}, NameCase{" COM4", 0},
                                           NameCase{"CNCA0", 0}));

TEST(DosDeviceNames, NamesAfterTheEmptyNameAreNotRead) {
    // Whatever follows the terminating empty name is stale data in the work area.
    const std::string list = DosList({"COM2"}) + "COM5\0\0"s;
    EXPECT_EQ(ComPortNumbers(list), (std::vector<uint8_t>{2}));
}

TEST(DosDeviceNames, DuplicateNamesGiveOneEntry) {
    EXPECT_EQ(ComPortNumbers(DosList({"COM4", "COM4", "COM+4", "COM 4"})), (std::vector<uint8_t>{4}));
}

TEST(DosDeviceNames, PresenceTableMarksExactlyThePortsNamed) {
    const std::array<bool, 256> present = MarkComPorts(DosList({"COM1", "COM255", "COM300"}));
    for (unsigned n = 0; n < present.size(); ++n) {
        EXPECT_EQ(present[n], n == 1 || n == 255) << "port " << n;
    }
}

TEST(DosDeviceNames, EmptyOrUnfinishedListsGiveNoPortsOrOnlyTheWholeNames) {
    EXPECT_TRUE(ComPortNumbers(""s).empty());
    EXPECT_TRUE(ComPortNumbers("\0"s).empty());
    EXPECT_TRUE(ComPortNumbers(DosList({})).empty());
    // A list cut off inside a name: COM1 is whole, "COM2" may have been "COM25" and is dropped.
    EXPECT_EQ(ComPortNumbers("COM1\0COM2"s), (std::vector<uint8_t>{1}));
    // Without the closing empty name the whole names still count.
    EXPECT_EQ(ComPortNumbers("COM1\0COM3\0"s), (std::vector<uint8_t>{1, 3}));
}

TEST(DosDeviceNames, AllPortsFromOneTo255InOrder) {
    std::vector<std::string> names;
    for (int n = 255; n >= 0; --n) names.push_back("COM" + std::to_string(n));
    const std::vector<uint8_t> ports = ComPortNumbers(DosList(names));
    ASSERT_EQ(ports.size(), 255u);
    for (std::size_t i = 0; i < ports.size(); ++i) EXPECT_EQ(ports[i], i + 1);
    EXPECT_EQ(ComPortEntries(DosList(names)).back().device, "COM255");
}

// What an operator types after --port: the plain name or the device-namespace form, in any case.
TEST(TypedPortNames, StandForTheirPortNumber) {
    const std::vector<std::pair<std::string, unsigned>> cases{
        {"COM7", 7},
        {"com7", 7},
        {"Com12", 12},
        {"\\\\.\\COM12", 12},
        {"\\\\.\\com255", 255},
        {"COM1", 1},
        {"COM256", 0},
        {"COM0", 0},
        {"COM07", 0},
        {"COM", 0},
        {"COM1a", 0},
        {"COM 7", 0},
        {"\\\\?\\COM7", 0},
        {"\\\\.\\CNCA0", 0},
        {"/dev/ttyS0", 0},
        {"XCOM3", 0},
        {"\\\\.\\", 0},
        {"", 0},
    };
    for (const auto& [name, port] : cases) EXPECT_EQ(PortNumberOfDeviceName(name), port) << name;
}

}  // namespace
}  // namespace vok
