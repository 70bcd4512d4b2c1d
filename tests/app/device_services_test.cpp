// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The instrument's address and its password, written to the simulated instrument.
#include "app/device_services.h"

#include "app/sim_fixture.h"
#include "build_settings.h"
#include "support/inside.h"

using vok::test::Inside;

namespace vok {
namespace {

using test::Hex;

// Drives the password and address operations from the controls' text and list index down to a
// simulated instrument, then checks the result on several sides: the frames sent, the simulator's
// counters and the instrument's memory, and what the controls, reports and log show afterwards.
// The password tests put text into the box and hand that same text to the write. The address tests
// turn a list index into an address and look at whether the connection survives. The conversion of
// text to a number is also tested alone, without a fixture or a connection.
class DeviceServicesTest : public test::SimFixture {};

TEST_F(DeviceServicesTest, PasswordIsSentAsANumber) {
    Connect();
    OpenServiceMode();
    const struct {
        const char* text;
        uint16_t value;
        const char* wire;  // register 0x0021, value high byte first
    } cases[] = {
        {"1234", 1234, "01 06 00 21 04 d2"}, {"0042", 42, "01 06 00 21 00 2a"},
        {"9999", 9999, "01 06 00 21 27 0f"}, {"0000", 0, "01 06 00 21 00 00"},
        {"7", 7, "01 06 00 21 00 07"},
    };
    for (const auto& c : cases) {
        controls.setText("PswValue", c.text);
        // Both counts are taken before the write, so `from` is the index of this write's frame and
        // the log check starts at the first line this write adds.
        const std::size_t from = FramesSent();
        const std::size_t logged = controls.log.size();
        app->WritePassword(controls.text("PswValue"));
        ASSERT_EQ(FramesSent(), from + 1) << c.text;
        // The six bytes are the address, the function, the register and the value; the checksum
        // after them is not compared. 1234 is 0x04d2, and "0042" is read as decimal 42, 0x002a,
        // not as octal.
        EXPECT_EQ(Hex(Frame(from), 0, 6), c.wire) << c.text;
        EXPECT_EQ(simulator.Stats().lastPassword, c.value) << c.text;
        EXPECT_EQ(controls.text("PswValue"), settings::DefaultPassword) << c.text;
        EXPECT_EQ(Reports().back(), "Пароль записан в прибор") << c.text;
        // The traffic log is on, yet neither the sent frame nor the echo shows the value bytes.
        const std::string valueBytes = std::string(c.wire).substr(12);
        // Four bytes of three characters each, "01 06 00 21 ", take 12 characters, so `valueBytes`
        // is what follows them, for example "04 d2".
        for (std::size_t i = logged; i < controls.log.size(); ++i) {
            const std::string& line = controls.log[i];
            EXPECT_EQ(line.find(valueBytes + " "), std::string::npos) << c.text << ": " << line;
            // A text as short as "7" can turn up in unrelated bytes of a log line, so only the
            // four-character texts are searched for literally.
            if (std::string_view(c.text).size() == 4) {
                EXPECT_EQ(line.find(c.text), std::string::npos) << c.text << ": " << line;
            }
        }
    }
}

TEST_F(DeviceServicesTest, TextThatIsNoNumberSendsNothing) {
    Connect();
    // "12345" would fit into 16 bits but has five digits, and "65536" does not fit at all; both
    // must be refused like the texts with stray characters.
    for (const char* text : {"", "12#4", "####", "abc", "-1", " 12", "12.5", "12345", "65536"}) {
        controls.setText("PswValue", text);
        const std::size_t from = FramesSent();
        EXPECT_THROW(app->WritePassword(controls.text("PswValue")), HandlerError) << text;
        EXPECT_EQ(FramesSent(), from) << text;
        EXPECT_EQ(controls.text("PswValue"), text);  // not reset to the default
    }
    EXPECT_EQ(simulator.Stats().passwordWrites, 0u);
}

TEST_F(DeviceServicesTest, FailedPasswordWriteIsReported) {
    Connect();
    ChangeFaults([](sim::Faults& f) { f.exceptions[0x0021] = 4; });
    controls.setText("PswValue", "4321");
    // An error reply from the instrument does not throw, unlike bad text: it ends in a report that
    // carries the exception code, here 4, and the box is still reset.
    app->WritePassword(controls.text("PswValue"));
    EXPECT_EQ(Reports().back(), "Пароль не записан: прибор ответил ошибкой 4");
    EXPECT_EQ(controls.text("PswValue"), settings::DefaultPassword);

    // With no port open the request cannot even be sent.
    Inside(*app).connection.Disconnect();
    // The failed write above reset the box, so the text has to be entered again.
    controls.setText("PswValue", "4321");
    EXPECT_FALSE(Inside(*app).devices.WritePassword(controls.text("PswValue")));
    EXPECT_EQ(Reports().back(), "Пароль не записан: прибор не ответил");
    for (const std::string& line : controls.log) EXPECT_EQ(line.find("4321"), std::string::npos) << line;
}

TEST_F(DeviceServicesTest, AddressListGivesAddressAndDisconnects) {
    // The list index counts from 0 and the address from 1, so index 254 gives 255, the largest
    // value a uint8_t holds.
    for (const auto& [index, address] : {std::pair{0, 1}, std::pair{99, 100}, std::pair{254, 255}}) {
        // Choosing an address closes the port, so each round has to connect anew.
        Connect();
        controls.setIndex("DevAdr", index);
        app->ChooseAddress(static_cast<uint8_t>(controls.index("DevAdr") + 1));
        EXPECT_EQ(Inside(*app).session.Address(), address);
        EXPECT_EQ(instrument.ED[9], address);
        EXPECT_FALSE(Inside(*app).session.shown.HasState(stConnected));
        EXPECT_FALSE(Inside(*app).port.IsOpen());
        // Goes back to address 1, so that the next round does not connect with the address just
        // tried.
        controls.setIndex("DevAdr", 0);
        app->ChooseAddress(static_cast<uint8_t>(controls.index("DevAdr") + 1));
    }
}

TEST_F(DeviceServicesTest, ResetAddressKeepsTheConnection) {
    controls.setIndex("DevAdr", 41);
    app->ChooseAddress(static_cast<uint8_t>(controls.index("DevAdr") + 1));
    // The simulated instrument must answer at the address chosen above, index 41 + 1 = 42, or the
    // connection would not come up.
    simulator.SetAddress(42);
    Connect();
    ASSERT_EQ(instrument.ED[9], 42);
    Inside(*app).devices.ResetDeviceAddress();
    EXPECT_EQ(Inside(*app).session.Address(), 1);
    EXPECT_EQ(controls.index("DevAdr"), 0);
    EXPECT_EQ(controls.text("DevAdr"), "1");
    EXPECT_EQ(instrument.ED[9], 1);
    EXPECT_TRUE(Inside(*app).session.shown.HasState(stConnected));
    EXPECT_TRUE(Inside(*app).port.IsOpen());
}

TEST(PasswordValueTest, Conversion) {
    EXPECT_EQ(PasswordValue("0"), 0);
    EXPECT_EQ(PasswordValue("0815"), 815);
    EXPECT_EQ(PasswordValue("9999"), 9999);
    EXPECT_THROW(PasswordValue("10000"), HandlerError);
    // Twenty digits exceed even a 64-bit integer, so an overflow has to end in the same
    // HandlerError and not in a wrapped number.
    EXPECT_THROW(PasswordValue("99999999999999999999"), HandlerError);
    EXPECT_THROW(PasswordValue("1 2"), HandlerError);
    EXPECT_THROW(PasswordValue("+1"), HandlerError);
    try {
        PasswordValue("12#4");
        FAIL() << "no error";
    } catch (const HandlerError& error) {
        // The box names the rule, not what was typed.
        EXPECT_EQ(std::string(error.what()).find("12"), std::string::npos);
    }
}

}  // namespace
}  // namespace vok
