// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// libmodbus, a Modbus stack written elsewhere, as the RTU master of the simulator over a
// pseudo-terminal: its framing, CRC and exception handling judge the simulator's answers.
#include <gtest/gtest.h>
#include <modbus.h>

#include <cerrno>

#include "simulator_server.h"

namespace vok::sim {
namespace {

class LibmodbusMaster : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Start({})) << server.Error();
        // The instrument's line is 8E1. libmodbus gives up on a connect whose tcsetattr fails, and
        // some kernels refuse PARENB on a pseudo-terminal, which carries no parity anyway; then
        // the same line is opened without parity. The bytes on a pseudo-terminal are the same.
        ctx = Connect('E');
        if (ctx == nullptr) {
            parity = 'N';
            ctx = Connect('N');
        }
        ASSERT_NE(ctx, nullptr) << modbus_strerror(errno);
        RecordProperty("parity", std::string(1, parity));
        modbus_set_slave(ctx, 1);
        modbus_set_response_timeout(ctx, 1, 0);
    }

    void TearDown() override {
        if (ctx != nullptr) {
            modbus_close(ctx);
            modbus_free(ctx);
        }
    }

    modbus_t* Connect(char p) {
        modbus_t* c = modbus_new_rtu(server.Path().c_str(), 19200, p, 8, 1);
        if (c == nullptr) return nullptr;
        if (modbus_connect(c) != 0) {
            modbus_free(c);
            return nullptr;
        }
        return c;
    }

    Simulator sim;
    SimulatorServer server{sim};
    modbus_t* ctx = nullptr;
    char parity = 'E';
};

TEST_F(LibmodbusMaster, ReadsTheFirmwareVersion) {
    uint16_t regs[2] = {};
    ASSERT_EQ(modbus_read_registers(ctx, 0x005E, 2, regs), 2) << modbus_strerror(errno);
    // 0x5E carries the build, 0x5F major and minor.
    EXPECT_EQ(regs[0], 0x0003);
    EXPECT_EQ(regs[1], 0x015B);
    EXPECT_EQ(static_cast<int32_t>(regs[1] << 16 | regs[0]), DefaultVersion);
}

TEST_F(LibmodbusMaster, ReadsTheMeasuredValueWithItsSign) {
    uint16_t regs[2] = {};
    for (int32_t value : {-5000, 160000, 0, INT32_MAX}) {
        sim.SetMeasuredValue(value);
        ASSERT_EQ(modbus_read_registers(ctx, 0x0031, 2, regs), 2) << modbus_strerror(errno);
        EXPECT_EQ(static_cast<int32_t>(static_cast<uint32_t>(regs[0]) << 16 | regs[1]), value);
    }
    sim.SetMeasuredValue(std::nullopt);
    ASSERT_EQ(modbus_read_registers(ctx, 0x0031, 2, regs), 2);
    const int32_t live = static_cast<int32_t>(static_cast<uint32_t>(regs[0]) << 16 | regs[1]);
    EXPECT_GT(live, 0);
    EXPECT_LT(live, 800000);
}

TEST_F(LibmodbusMaster, WritesPasswordAndCommit) {
    ASSERT_EQ(modbus_write_register(ctx, 0x0021, 4321), 1) << modbus_strerror(errno);
    ASSERT_EQ(modbus_write_register(ctx, 0x0034, 1), 1) << modbus_strerror(errno);
    EXPECT_EQ(sim.Stats().lastPassword, 4321);
    EXPECT_EQ(sim.Stats().commits, 1u);
}

TEST_F(LibmodbusMaster, SeesTheStandardExceptions) {
    uint16_t regs[2] = {};
    EXPECT_EQ(modbus_read_input_registers(ctx, 0x0031, 2, regs), -1);
    EXPECT_EQ(errno, EMBXILFUN);
    EXPECT_EQ(modbus_read_registers(ctx, 0x0040, 2, regs), -1);
    EXPECT_EQ(errno, EMBXILADD);
    EXPECT_EQ(modbus_write_register(ctx, 0x0033, 2), -1);
    EXPECT_EQ(errno, EMBXILVAL);
    // The line goes on after exceptions.
    EXPECT_EQ(modbus_read_registers(ctx, 0x005E, 2, regs), 2);
}

TEST_F(LibmodbusMaster, GetsNoAnswerAtAnotherAddress) {
    modbus_set_slave(ctx, 2);
    modbus_set_response_timeout(ctx, 0, 300000);
    uint16_t regs[2] = {};
    EXPECT_EQ(modbus_read_registers(ctx, 0x005E, 2, regs), -1);
    EXPECT_EQ(errno, ETIMEDOUT);
}

// The configuration window's split quantity is no standard read, so it goes as a raw request;
// libmodbus still frames the answer by its byte count and checks its CRC.
TEST_F(LibmodbusMaster, ReadsAConfigurationBlockRaw) {
    const uint8_t request[] = {0x01, 0x03, 0x00, 0x48, 0x20, 0x20};
    ASSERT_EQ(modbus_send_raw_request(ctx, request, sizeof request), 8);
    uint8_t answer[MODBUS_RTU_MAX_ADU_LENGTH] = {};
    ASSERT_EQ(modbus_receive_confirmation(ctx, answer), 133) << modbus_strerror(errno);
    EXPECT_EQ(answer[2], 128);
    const Memory m = sim.GetMemory();
    for (std::size_t i = 0; i < 128; ++i) ASSERT_EQ(answer[3 + i], m[128 + (i & ~3u) + 3 - (i & 3u)]) << i;
}

}  // namespace
}  // namespace vok::sim
