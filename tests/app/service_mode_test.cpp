// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The hidden service mode, the clock line and the password key filter.
#include "app/service_mode.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "support/fake_controls.h"

namespace vok {
namespace {

// One row of the table: the keys pressed in order, and the state expected after the last of them.
// Steps in between are not checked, so a step that matters has a shorter row of its own.
struct Sequence {
    const char* name;
    std::vector<int> keys;
    uint8_t state;
    bool panels;  // PanelEEtoMemo and DebugClb shown
};

// The rows together fix the rule: 13 arms, 12 opens when armed and uses the arming up, and 12
// closes whenever the panels are shown, armed or not. So 13, 12, 13, 12 ends at 0 and does not
// open again.
TEST(ServiceModeTest, HotKeySequences) {
    const Sequence sequences[] = {
        {"12 alone does nothing", {12}, 0, false},
        {"13 arms", {13}, svArmed, false},
        {"13 twice stays armed", {13, 13}, svArmed, false},
        {"13 then 12 opens", {13, 12}, svPanelsShown | svTrafficLog, true},
        {"13, 12, 12 closes", {13, 12, 12}, 0, false},
        {"a further 12 needs arming again", {13, 12, 12, 12}, 0, false},
        {"armed again after closing", {13, 12, 12, 13, 12}, svPanelsShown | svTrafficLog, true},
        {"13 while open arms as well", {13, 12, 13}, svPanelsShown | svTrafficLog | svArmed, true},
        {"12 then closes and clears all", {13, 12, 13, 12}, 0, false},
        {"10, 11, 14 change no state", {10, 11, 14, 13, 10, 11, 14, 12}, svPanelsShown | svTrafficLog, true},
        {"unknown ids are ignored", {0, 9, 15, -1}, 0, false},
    };
    for (const Sequence& s : sequences) {
        test::FakeControls controls;
        // Hidden by hand, so the rows that never open the panels do not depend on how the fake
        // starts.
        controls.setVisible("PanelEEtoMemo", false);
        controls.setVisible("DebugClb", false);
        ServiceMode mode(controls);
        for (int key : s.keys) mode.HotKey(key);
        EXPECT_EQ(mode.ServiceState, s.state) << s.name;
        EXPECT_EQ(mode.trafficLog, (s.state & svTrafficLog) != 0) << s.name;
        EXPECT_EQ(controls.visible("PanelEEtoMemo"), s.panels) << s.name;
        EXPECT_EQ(controls.visible("DebugClb"), s.panels) << s.name;
    }
}

TEST(ServiceModeTest, HotKey14ShowsTstComForGood) {
    test::FakeControls controls;
    controls.setVisible("TstCom", false);
    ServiceMode mode(controls);
    // The 13 and 12 in this list open the service panels, which must not bring TstCom with them.
    for (int key : {10, 11, 13, 12}) mode.HotKey(key);
    EXPECT_FALSE(controls.visible("TstCom"));
    mode.HotKey(14);
    EXPECT_TRUE(controls.visible("TstCom"));
    // Starts with the panels open: 12 closes them, 13 arms, 12 opens and the last 12 closes. The
    // state is back at 0, yet TstCom stays visible.
    for (int key : {14, 12, 13, 12, 12}) mode.HotKey(key);
    EXPECT_TRUE(controls.visible("TstCom"));
    EXPECT_EQ(mode.ServiceState, 0);
}

TEST(ServiceModeTest, ClockLine) {
    std::tm t{};
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 3;
    t.tm_mday = 7;
    t.tm_mon = 0;
    t.tm_year = 2024 - 1900;
    EXPECT_EQ(ClockLine(t), "09:05:03   07-01-2024");
    // Clears the fields of the first time, so nothing of it can slip into the second line.
    t = {};
    t.tm_hour = 23;
    t.tm_min = 59;
    t.tm_sec = 59;
    t.tm_mday = 31;
    t.tm_mon = 11;
    t.tm_year = 2005 - 1900;  // the year's halves each keep their leading zero
    EXPECT_EQ(ClockLine(t), "23:59:59   31-12-2005");
}

TEST(ServiceModeTest, PasswordKeyFilter) {
    for (char32_t c = U'0'; c <= U'9'; ++c) EXPECT_TRUE(PasswordKeyAccepted(c)) << static_cast<int>(c);
    EXPECT_TRUE(PasswordKeyAccepted(8));
    // '/' and ':' stand directly before '0' and after '9' in the character table, so they catch a
    // range that is one too wide. The Arabic-Indic zero catches a test that takes any Unicode
    // digit.
    for (char32_t c : {U'a', U'Z', U'-', U' ', U'+', U'.', U',', U'#', U'/', U':', U'\r', U'\t', char32_t{0},
                       char32_t{127}, U'\u0660' /* Arabic-Indic zero */, U'ж'}) {
        // Printed as a number, since several of these characters would be invisible in the failure
        // message.
        EXPECT_FALSE(PasswordKeyAccepted(c)) << static_cast<int>(c);
    }
}

}  // namespace
}  // namespace vok
