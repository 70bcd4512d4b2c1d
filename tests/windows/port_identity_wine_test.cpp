// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Entries of the port list that show the same number, each on an instrument of its own: the demo
// instrument inside the program (v.01.91.0005), a tcp:// instrument served in this program
// (v.01.91.0007) and the simulator behind Wine's COM1 and COM12 (v.01.91.0003; scripts/
// test-windows.sh maps them). "Подключить" on each entry must reach the instrument it names: the
// version on the status bar says which answered.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/configurator.h"
#include "link/dos_device_names.h"
#include "link/tcp_device.h"
#include "params/instrument.h"
#include "sim_line.h"
#include "simulator.h"
#include "simulator_server.h"
#include "support/inside.h"
#include "support/sim_rig.h"

using vok::test::Inside;

namespace vok {
namespace {

constexpr int32_t DemoVersion = 0x015B0005;
constexpr int32_t TcpVersion = 0x015B0007;
const std::string PtyVersion = "v.01.91.0003";  // the simulator's own, behind COM1 and COM12

class WinePortIdentity : public ::testing::Test, protected test::ConfiguratorRig {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(test::ServeOnTheLoopback(tcpServer));
        tcp = tcpServer.Path();
        // The program's device with --demo: the demo's line in front of the serial and TCP devices.
        Build(Recorded(
            std::make_unique<sim::SimLine>(demo, "demo://", MakeLineDevice(MakePlatformSerialDevice()))));
    }
    void TearDown() override {
        app.reset();
        tcpServer.Stop();
    }

    // "Подключить" on the entry, the version shown, then "Отключить".
    std::string VersionOn(int entry) {
        controls.setIndex("SetCom", entry);
        app->ChoosePort(controls.index("SetCom"));
        app->ToggleConnection();
        if (!Inside(*app).session.shown.HasState(stConnected)) return "not connected: " + LastReport();
        const std::string version = controls.status(1);
        app->ToggleConnection();
        return version;
    }

    sim::Simulator demo{1, DemoVersion};
    sim::Simulator tcpInstrument{1, TcpVersion};
    sim::SimulatorServer tcpServer{tcpInstrument};
    std::string tcp;
};

TEST_F(WinePortIdentity, EachEntryOpensTheInstrumentItNames) {
    std::string failure;
    std::vector<PortEntry> system = ListWindowsPorts(&failure);
    ASSERT_TRUE(failure.empty()) << failure;
    std::vector<PortEntry> withDemo{{"demo://", "демо-прибор"}};
    withDemo.insert(withDemo.end(), system.begin(), system.end());

    struct Shown {
        int entry;
        std::string item;
        std::string version;  // of the instrument that answers there
    };
    const struct Row {
        const char* what;
        std::vector<PortEntry> ports;
        std::vector<Shown> shown;
    } rows[] = {
        {"--demo with the system's ports",
         withDemo,
         {{0, "COM1 (демо-прибор)", "v.01.91.0005"}, {1, "COM1", PtyVersion}}},
        {"the demo beside COM1 and COM12",
         {{"demo://", "демо-прибор"}, {"COM1", ""}, {"COM12", ""}},
         {{0, "COM1 (демо-прибор)", "v.01.91.0005"}, {1, "COM1", PtyVersion}, {2, "COM12", PtyVersion}}},
        {"a tcp:// entry before COM1",
         {{tcp, tcp}, {"COM1", ""}},
         {{0, "COM1 (" + tcp + ")", "v.01.91.0007"}, {1, "COM1", PtyVersion}}},
        {"the tcp:// entry twelfth, the system's COM12 after it",
         {{"COM1", ""},
          {"COM2", ""},
          {"COM3", ""},
          {"COM4", ""},
          {"COM5", ""},
          {"COM6", ""},
          {"COM7", ""},
          {"COM8", ""},
          {"COM9", ""},
          {"COM10", ""},
          {"COM11", ""},
          {tcp, tcp},
          {"COM12", ""}},
         {{11, "COM12 (" + tcp + ")", "v.01.91.0007"}, {12, "COM12", PtyVersion}, {0, "COM1", PtyVersion}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        app->Start(row.ports);
        const std::vector<std::string> items = controls.items["SetCom"];
        for (const Shown& s : row.shown) {
            ASSERT_LT(static_cast<std::size_t>(s.entry), items.size());
            EXPECT_EQ(items[static_cast<std::size_t>(s.entry)], s.item);
            EXPECT_EQ(VersionOn(s.entry), s.version) << s.item;
            // The report lines keep the number the entry shows.
            EXPECT_EQ(LastReport(),
                      "Прибор отключен Com" + s.item.substr(3, s.item.find(' ') - 3) + " свободен.");
        }
    }
}

// What each kind of entry opens by: the system's ports by their names (the device namespace from
// COM10 on), everything else, other spellings of a COM name included, as it stands.
TEST(WinePortNames, EachEntryOpensByItsOwnName) {
    const struct {
        const char* device;
        const char* opened;
    } rows[] = {
        {"COM1", "Com1"},
        {"COM9", "Com9"},
        {"COM12", "\\\\.\\Com12"},
        {"COM255", "\\\\.\\Com255"},
        {"com7", "com7"},
        {"\\\\.\\COM12", "\\\\.\\COM12"},
        {"\\\\.\\CNCA0", "\\\\.\\CNCA0"},
        {"COM0", "COM0"},
        {"COM256", "COM256"},
        {"COM07", "COM07"},
        {"tcp://127.0.0.1:5020", "tcp://127.0.0.1:5020"},
        {"demo://", "demo://"},
        {"nul", "nul"},
    };
    for (const auto& row : rows) EXPECT_EQ(OpeningName(row.device), row.opened) << row.device;
}

// Typed into the list: a tcp:// address, the system's COM12 by its device namespace name, and the
// system's COM1 by its name.
TEST_F(WinePortIdentity, TypedEntriesOpenWhatWasTyped) {
    app->Start({{"COM1", ""}});
    app->EnterPort(tcp);
    EXPECT_EQ(controls.text("SetCom"), "COM2 (" + tcp + ")");
    EXPECT_EQ(VersionOn(controls.index("SetCom")), "v.01.91.0007");
    app->EnterPort("\\\\.\\COM12");
    EXPECT_EQ(controls.text("SetCom"), "COM3 (\\\\.\\COM12)");
    EXPECT_EQ(VersionOn(controls.index("SetCom")), PtyVersion);
    app->EnterPort("COM1");
    EXPECT_EQ(controls.text("SetCom"), "COM1");
    EXPECT_EQ(VersionOn(controls.index("SetCom")), PtyVersion);
}

}  // namespace
}  // namespace vok
