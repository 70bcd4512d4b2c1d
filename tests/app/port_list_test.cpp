// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The port list: items of SetCom, the number and device behind each, the device each opens.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/configurator.h"
#include "app/recording_device.h"
#include "build_settings.h"
#include "support/fake_controls.h"
#include "support/inside.h"

using vok::test::Inside;

namespace vok {
namespace {

// Checks how the port list is built, numbered and refreshed, and which device is opened for the
// entry picked. The fixture runs a Configurator on fake controls, with a RecordingDevice in front
// of the platform's serial device; the record it shares with the test shows each opening asked
// for. Tests fill the list with Start, pick an entry by setting the index of SetCom and passing it
// to ChoosePort, then compare the selected port number and device. PortsThatComeAndGo adds a port
// source that can change between refreshes, and covers ports typed by hand.
class PortListTest : public ::testing::Test {
protected:
    PortListTest()
        : record(std::make_shared<test::RecordingDevice::Record>()),
          app(instrument, controls, controls,
              std::make_unique<test::RecordingDevice>(MakePlatformSerialDevice(), record)) {}

    // The order of these members matters: they are initialized as declared, and app is built from
    // instrument, controls and record, so it must stay last. It is then also the first to be
    // destroyed, while the others still exist.
    TInstrument instrument;
    test::FakeControls controls;
    std::shared_ptr<test::RecordingDevice::Record> record;
    Configurator app;
};

TEST_F(PortListTest, DevicesAreNumberedInListOrder) {
    // The third entry has an empty label, so its item shows the device path instead.
    app.Start({{"/dev/pts/7", "демо-прибор"}, {"/dev/ttyUSB0", "ttyUSB0"}, {"/dev/ttyS4", ""}});
    const std::vector<std::string> expected{"COM1 (демо-прибор)", "COM2 (ttyUSB0)", "COM3 (/dev/ttyS4)"};
    EXPECT_EQ(controls.items["SetCom"], expected);
    EXPECT_EQ(controls.text("SetCom"), "COM1 (демо-прибор)");
    EXPECT_EQ(Inside(app).connection.SelectedPort, 1);
    EXPECT_EQ(Inside(app).connection.SelectedDevice, "/dev/pts/7");
    EXPECT_EQ(Inside(app).portListing.PortOf(1), (LinePort{2, "/dev/ttyUSB0"}));
    EXPECT_EQ(Inside(app).portListing.PortOf(2), (LinePort{3, "/dev/ttyS4"}));
    // Entries are counted from 0, so 3 is one past the end and yields an empty LinePort rather
    // than a failure.
    EXPECT_EQ(Inside(app).portListing.PortOf(3), LinePort{});

    controls.setIndex("SetCom", 1);
    app.ChoosePort(controls.index("SetCom"));
    EXPECT_EQ(Inside(app).connection.SelectedPort, 2);
}

// The hot keys are registered after the unused channels are hidden and before the ports are listed.
TEST_F(PortListTest, HotKeysAreRegisteredBeforeThePortList) {
    int calls = 0;
    // Runs in the middle of Start, so these checks see a half-finished state: the unused channel
    // is already hidden, while the port list and the password are not yet filled in.
    app.Start({{"/dev/ttyUSB0", "ttyUSB0"}}, [&] {
        ++calls;
        EXPECT_FALSE(controls.visible("sCh4"));
        EXPECT_TRUE(controls.items["SetCom"].empty());
        EXPECT_NE(controls.text("PswValue"), settings::DefaultPassword);
    });
    // Without this count the test would pass even if Start never made the call, since the checks
    // above live inside it.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(controls.items["SetCom"].size(), 1u);
}

TEST_F(PortListTest, WindowsNamesKeepTheirNumbers) {
    // A bare COM name keeps its own number and isn't numbered by place: the third entry is port
    // 12, not 3.
    app.Start({{"COM1", ""}, {"COM3", ""}, {"COM12", ""}});
    const std::vector<std::string> expected{"COM1", "COM3", "COM12"};
    EXPECT_EQ(controls.items["SetCom"], expected);
    controls.setIndex("SetCom", 2);
    app.ChoosePort(controls.index("SetCom"));
    EXPECT_EQ(Inside(app).connection.SelectedPort, 12);
}

TEST_F(PortListTest, NoPortMeansPortZeroAndButtonsDoNothing) {
    app.Start({});
    EXPECT_TRUE(controls.items["SetCom"].empty());
    EXPECT_EQ(Inside(app).connection.SelectedPort, 0);
    // Taken after Start, so that only lines added by the two buttons would count.
    const auto logged = controls.log.size();
    app.ToggleConnection();
    app.ToggleLinkTest();
    EXPECT_TRUE(record->openings.empty());
    EXPECT_EQ(controls.log.size(), logged);
    EXPECT_FALSE(Inside(app).session.shown.HasState(stLinkTest));
    EXPECT_FALSE(controls.timerActive("TimerTestConnect"));
}

// The port chosen is the number of the entry picked, not digits read back from its text.
TEST_F(PortListTest, AnEntryPickedChoosesItsOwnPortNumber) {
    // A number is taken from the device name only if the entry has no label and the number fits
    // 1..255. The others get their place in the list: COM300 is fourth and becomes 4, COM0 becomes
    // 5, the entry labelled "COM7 (ttyUSB0)" becomes 6 and the labelled COM3 becomes 7.
    app.Start({{"COM1", ""},
               {"COM12", ""},
               {"COM255", ""},
               {"COM300", ""},
               {"COM0", ""},
               {"/dev/ttyUSB0", "COM7 (ttyUSB0)"},
               {"COM3", "адаптер"}});
    const struct {
        int entry;
        uint8_t port;
    } cases[] = {{0, 1}, {1, 12}, {2, 255}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {-1, 0}, {7, 0}};
    // The last two cases pick nothing (-1) and one past the end (7); both must give port 0.
    for (const auto& c : cases) {
        controls.setIndex("SetCom", c.entry);
        app.ChoosePort(controls.index("SetCom"));
        EXPECT_EQ(Inside(app).connection.SelectedPort, c.port) << c.entry;
    }
}

// Entries that show the same number: the demo's "COM1 (демо-прибор)" beside the system's COM1,
// a tcp:// entry numbered by its place beside the system's port of that number, a typed COM name.
// Each opens its own device, whichever of the connection, the link test or the scan opens it.
TEST_F(PortListTest, EveryEntryOpensItsOwnDeviceWhateverNumberItShows) {
    const std::string tcp = "tcp://127.0.0.1:5020";
    const struct Row {
        std::vector<PortEntry> ports;
        std::vector<std::string> items;
    } rows[] = {
        {{{"demo://", "демо-прибор"}, {"COM1", ""}, {"COM2", ""}}, {"COM1 (демо-прибор)", "COM1", "COM2"}},
        {{{"COM1", ""}, {"COM3", ""}, {"COM4", ""}, {tcp, tcp}},
         {"COM1", "COM3", "COM4", "COM4 (" + tcp + ")"}},
        {{{"/dev/ttyUSB0", "ttyUSB0"}, {"/dev/ttyS0", "ttyS0"}, {"COM2", ""}},
         {"COM1 (ttyUSB0)", "COM2 (ttyS0)", "COM2"}},
    };
    // The recorder notes an opening before refusing it, so the device asked for is known although
    // no real port is touched.
    record->refuse = OpenFailure::Missing;  // every opening recorded, none made
    for (const Row& row : rows) {
        app.Start(row.ports);
        // Stops the test on a mismatch, because the loop below pairs items and ports by index.
        ASSERT_EQ(controls.items["SetCom"], row.items);
        for (std::size_t entry = 0; entry < row.ports.size(); ++entry) {
            const std::string& device = row.ports[entry].device;
            // The number expected in the report is cut out of this text: "COM4 (tcp…" gives 4. In
            // a plain "COM1" there is no space, find returns npos, and the huge count left after
            // subtracting 3 makes substr take everything to the end, giving 1.
            const std::string& item = row.items[entry];
            controls.setIndex("SetCom", static_cast<int>(entry));
            app.ChoosePort(controls.index("SetCom"));

            // Cleared before each of the three ways of opening, so that each is checked against
            // its own single record.
            record->openings.clear();
            app.ToggleConnection();
            ASSERT_EQ(record->openings.size(), 1u) << item;
            EXPECT_EQ(record->openings[0].device, device) << "connecting on " << item;
            // The report line keeps the number the entry shows.
            EXPECT_EQ(controls.log.back(),
                      "Порт Com" + item.substr(3, item.find(' ') - 3) + " (" + device + ") не найден")
                << item;

            record->openings.clear();
            // Switched on and off again; the pair together must cost exactly one opening.
            app.ToggleLinkTest();
            app.ToggleLinkTest();
            ASSERT_EQ(record->openings.size(), 1u) << item;
            EXPECT_EQ(record->openings[0].device, device) << "the link test on " << item;

            record->openings.clear();
            ScanPlan plan;
            // The plan names the list entry and not the port number, which two entries may share.
            // With a single speed the scan opens the port once.
            plan.portEntry = static_cast<int>(entry);
            plan.speeds = {3};
            ASSERT_TRUE(app.OpenScan());
            app.StartScan(plan);
            // Closed before the next entry, which opens the scan anew.
            app.CloseScan();
            ASSERT_EQ(record->openings.size(), 1u) << item;
            EXPECT_EQ(record->openings[0].device, device) << "the scan on " << item;
        }
    }
}

// The list as the system gives it each time it is taken: a test-held list standing in for it.
class PortsThatComeAndGo : public PortListTest {
protected:
    void SetUp() override {
        // The lambda returns a copy of the list as it is at the time of the call, so a test
        // changes what the next RefreshPorts finds simply by editing system.
        app.SetPortSource([this] { return system; });
        app.Start(system);
    }
    void Select(int index) {
        controls.setIndex("SetCom", index);
        app.ChoosePort(controls.index("SetCom"));
    }
    std::string SelectedDevice() const { return app.SelectedDevice(); }

    std::vector<PortEntry> system{{"/dev/ttyUSB0", "ttyUSB0"}, {"/dev/ttyS0", "ttyS0"}};
};

TEST_F(PortsThatComeAndGo, AnAdapterPluggedInLaterAppearsWhenTheListIsOpened) {
    Select(1);
    // Put in front on purpose: every later entry moves down one place, and ttyS0 goes from number
    // 2 to 3. A selection kept by index or by number would now point at ttyUSB0.
    system.insert(system.begin(), {"/dev/ttyACM0", "ttyACM0"});
    EXPECT_EQ(controls.items["SetCom"].size(), 2u);  // not before the operator opens the list
    app.RefreshPorts();
    const std::vector<std::string> expected{"COM1 (ttyACM0)", "COM2 (ttyUSB0)", "COM3 (ttyS0)"};
    EXPECT_EQ(controls.items["SetCom"], expected);
    // Still the device the operator chose, now under another number.
    EXPECT_EQ(controls.text("SetCom"), "COM3 (ttyS0)");
    EXPECT_EQ(Inside(app).connection.SelectedPort, 3);
    EXPECT_EQ(SelectedDevice(), "/dev/ttyS0");
}

TEST_F(PortsThatComeAndGo, AVanishedDeviceLeavesTheFirstSelected) {
    Select(1);
    // Removes the very device that was selected, so the selection has to fall back to the first
    // entry; once the list is empty, it falls back to port 0.
    system.pop_back();
    app.RefreshPorts();
    EXPECT_EQ(controls.items["SetCom"], std::vector<std::string>{"COM1 (ttyUSB0)"});
    EXPECT_EQ(Inside(app).connection.SelectedPort, 1);
    system.clear();
    app.RefreshPorts();
    EXPECT_TRUE(controls.items["SetCom"].empty());
    EXPECT_EQ(Inside(app).connection.SelectedPort, 0);
}

TEST_F(PortsThatComeAndGo, ATypedPathIsAddedSelectedAndKept) {
    // The spaces around the path are dropped, and the new entry takes the next place, 3, after the
    // two system ports.
    app.EnterPort("  /dev/serial/by-id/usb-FTDI_FT232R-if00-port0 ");
    const std::vector<std::string> expected{"COM1 (ttyUSB0)", "COM2 (ttyS0)",
                                            "COM3 (/dev/serial/by-id/usb-FTDI_FT232R-if00-port0)"};
    EXPECT_EQ(controls.items["SetCom"], expected);
    EXPECT_EQ(Inside(app).connection.SelectedPort, 3);
    EXPECT_EQ(SelectedDevice(), "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0");

    // Kept when the list is taken again, behind the system's ports.
    system.push_back({"/dev/ttyS1", "ttyS1"});
    app.RefreshPorts();
    EXPECT_EQ(controls.items["SetCom"].back(), "COM4 (/dev/serial/by-id/usb-FTDI_FT232R-if00-port0)");
    // The number moves from 3 to 4 because the system's list grew, but the selection stays with
    // the typed device.
    EXPECT_EQ(Inside(app).connection.SelectedPort, 4);

    // A second typed port is added behind the first and doesn't replace it.
    app.EnterPort("tcp://127.0.0.1:5020");
    EXPECT_EQ(controls.text("SetCom"), "COM5 (tcp://127.0.0.1:5020)");
    EXPECT_EQ(SelectedDevice(), "tcp://127.0.0.1:5020");
}

TEST_F(PortsThatComeAndGo, TypingWhatIsListedSelectsIt) {
    const struct {
        const char* typed;
        uint8_t port;
    } cases[] = {
        {"COM2 (ttyS0)", 2},  // an item's own text
        {"/dev/ttyUSB0", 1},  // a listed device
        {"/dev/ttyS0", 2},
    };
    // The expected ports go 2, 1, 2 from a starting selection of 1, so each case has to move the
    // selection. The item count staying at 2 shows that no duplicate was added.
    for (const auto& c : cases) {
        app.EnterPort(c.typed);
        EXPECT_EQ(controls.items["SetCom"].size(), 2u) << c.typed;
        EXPECT_EQ(Inside(app).connection.SelectedPort, c.port) << c.typed;
    }
    // With the second entry selected, a blank input that fell back to the first entry or to none
    // would show up as port 1 or 0.
    Select(1);
    app.EnterPort("   ");  // nothing typed: nothing changes
    EXPECT_EQ(controls.items["SetCom"].size(), 2u);
    EXPECT_EQ(Inside(app).connection.SelectedPort, 2);
}

TEST_F(PortListTest, WithoutASourceTheListStaysAsGiven) {
    app.Start({{"/dev/pts/7", "демо-прибор"}});
    // With no source set, the refresh must keep the list given to Start and not empty it.
    app.RefreshPorts();
    EXPECT_EQ(controls.items["SetCom"], std::vector<std::string>{"COM1 (демо-прибор)"});
    EXPECT_EQ(Inside(app).connection.SelectedPort, 1);
}

TEST_F(PortListTest, StartUpState) {
    app.Start({{"/dev/null", "x"}});
    EXPECT_EQ(controls.text("PswValue"), settings::DefaultPassword);
    EXPECT_EQ(Inside(app).session.Address(), 1);
    // The address list begins at 1, so address 1 is index 0.
    EXPECT_EQ(controls.index("DevAdr"), 0);
    EXPECT_EQ(controls.index("DevSpd"), 3);
    EXPECT_EQ(controls.status(1), "v.01.90.0003");
    EXPECT_EQ(Inside(app).service.ServiceState, 0);
    EXPECT_FALSE(Inside(app).service.trafficLog);
    EXPECT_EQ(instrument.EE, FactoryImage16);
    EXPECT_EQ(instrument.ED[0], FactoryImage16[0]);  // input type 22, 0..320 Ω
    // The upper limit of 320 is held in tenths: 320.0 is stored as 3200.
    EXPECT_EQ(instrument.ReadLow16(36), 3200);
    EXPECT_TRUE(record->openings.empty());  // nothing is opened at start
}

}  // namespace
}  // namespace vok
