// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// libmodbus, a Modbus stack written elsewhere, and this master judge the same answers: one from the
// address asked is taken, one from another address (a second instrument on the line) is refused by
// both.
#ifndef _WIN32
#include <gtest/gtest.h>
#include <modbus.h>

#include <cerrno>

#include "support/master_rig.h"

namespace vok {
namespace {

using test::Bytes;
using test::MasterRig;
using test::ScriptedPeer;
using test::WithCrc;

// libmodbus as the master on the same pseudo-terminal; without parity where the kernel refuses
// PARENB on a pseudo-terminal (which carries none anyway).
modbus_t* Libmodbus(const std::string& path) {
    for (char parity : {'E', 'N'}) {
        modbus_t* ctx = modbus_new_rtu(path.c_str(), 19200, parity, 8, 1);
        if (ctx == nullptr) continue;
        if (modbus_connect(ctx) == 0) {
            modbus_set_slave(ctx, 7);
            modbus_set_response_timeout(ctx, 1, 0);
            return ctx;
        }
        modbus_free(ctx);
    }
    return nullptr;
}

struct AddressCase {
    const char* name;
    uint8_t from;  // the address the answer comes from; the request goes to 7
    bool taken;
};
void PrintTo(const AddressCase& c, std::ostream* out) { *out << c.name; }

class AnswerAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(AnswerAddress, IsJudgedAsLibmodbusJudgesIt) {
    const AddressCase& c = GetParam();
    const Bytes answer = WithCrc({c.from, 0x03, 0x04, 0x01, 0x5B, 0x00, 0x02});

    MasterRig ours;
    ours.trafficLog = false;
    ASSERT_TRUE(ours.open(true));
    {
        ScriptedPeer peer(ours.pty, {{8, answer}});
        EXPECT_EQ(ours.master.ReadRegisters(7, RegVersion, 2, 3) == E_noer, c.taken);
        peer.join();
    }

    test::PtyPair pty;
    modbus_t* ctx = Libmodbus(pty.slavePath());
    ASSERT_NE(ctx, nullptr) << modbus_strerror(errno);
    {
        ScriptedPeer peer(pty, {{8, answer}});
        uint16_t registers[2] = {};
        const int read = modbus_read_registers(ctx, RegVersion, 2, registers);
        const int why = errno;
        EXPECT_EQ(read == 2, c.taken) << modbus_strerror(why);
        if (!c.taken) {
            EXPECT_EQ(why, EMBBADSLAVE) << modbus_strerror(why);
        }
        peer.join();
    }
    modbus_close(ctx);
    modbus_free(ctx);
}

INSTANTIATE_TEST_SUITE_P(Addresses, AnswerAddress,
                         ::testing::Values(AddressCase{"theAddressAsked", 7, true},
                                           AddressCase{"anotherInstrument", 5, false},
                                           AddressCase{"theFactoryAddress", 1, false}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace vok
#endif
