// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Our Modbus master against libmodbus, a Modbus stack written elsewhere, as the RTU server: the
// frames we build must satisfy its framing and CRC, and we must read its answers and exception
// replies. libmodbus serves the master side of a pseudo-terminal; our COM port opens the slave.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <modbus.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "link/com_port.h"
#include "modbus/master.h"
#include "view/log_sink.h"

namespace vok {
namespace {

class Lines : public LogSink {
public:
    void appendLine(std::string_view line) override { lines.emplace_back(line); }
    void clear() override { lines.clear(); }
    std::vector<std::string> lines;
};

// A libmodbus RTU server at address 1 with holding registers 0..0xFF, on its own thread.
class LibmodbusServer {
public:
    LibmodbusServer() {
        termios raw{};
        cfmakeraw(&raw);
        if (openpty(&master_, &slave_, nullptr, &raw, nullptr) != 0) return;
        char name[128];
        if (ttyname_r(slave_, name, sizeof name) == 0) path_ = name;
        ctx_ = modbus_new_rtu("/dev/null", 19200, 'E', 8, 1);  // never connected: it gets our fd
        map_ = modbus_mapping_new(0, 0, 0x100, 0);
        if (ctx_ == nullptr || map_ == nullptr) return;
        modbus_set_slave(ctx_, 1);
        modbus_set_socket(ctx_, master_);
        modbus_set_indication_timeout(ctx_, 0, 50000);
        map_->tab_registers[0x5E] = 0x0052;
        map_->tab_registers[0x5F] = 0x0150;
        map_->tab_registers[0x31] = 0xFFFF;
        map_->tab_registers[0x32] = 0xEC78;
        thread_ = std::thread([this] { Serve(); });
    }
    ~LibmodbusServer() {
        Stop();
        if (map_ != nullptr) modbus_mapping_free(map_);
        if (ctx_ != nullptr) modbus_free(ctx_);
        if (slave_ >= 0) ::close(slave_);
        if (master_ >= 0) ::close(master_);
    }
    // After Stop the registers may be read: the thread that wrote them has been joined.
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    bool Ready() const { return thread_.joinable() && !path_.empty(); }
    const std::string& Path() const { return path_; }
    uint16_t Register(int r) const { return map_->tab_registers[r]; }

private:
    void Serve() {
        uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
        // The indication time-out bounds each wait, so the flag is seen within 50 ms.
        while (!stop_) {
            const int rc = modbus_receive(ctx_, query);
            if (rc > 0) modbus_reply(ctx_, query, rc, map_);
        }
    }

    int master_ = -1, slave_ = -1;
    std::string path_;
    modbus_t* ctx_ = nullptr;
    modbus_mapping_t* map_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stop_{false};
};

class OurMasterAgainstLibmodbus : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Ready()); }

    bool Open(bool shortTimeouts = false) {
        std::array<std::string, 256> table{};
        table[0] = server.Path();
        port.SetPortTable(table);
        port.CurrentPort = 1;
        port.ShortTimeouts = shortTimeouts;
        return port.PrepareCom(SpeedTable[3]);
    }

    LibmodbusServer server;
    ComPort port{MakePlatformSerialDevice(), [] {}};
    Lines log;
    bool trafficLog = true;
    ModbusMaster master{port, log, trafficLog};
};

TEST_F(OurMasterAgainstLibmodbus, ReadsHoldingRegisters) {
    ASSERT_TRUE(Open());
    ASSERT_EQ(master.ReadRegisters(1, RegVersion, 2, LogRequest | LogReply), E_noer);
    const auto& rx = master.ReceiveBuffer();
    EXPECT_EQ((std::vector<uint8_t>(rx.begin(), rx.begin() + 7)),
              (std::vector<uint8_t>{0x01, 0x03, 0x04, 0x00, 0x52, 0x01, 0x50}));
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines.front(), "PC > 08   01 03 00 5e 00 02 a5 d9 ");

    ASSERT_EQ(master.ReadRegisters(1, RegMeasured, 2, 0), E_noer);
    const auto& m = master.ReceiveBuffer();
    EXPECT_EQ(static_cast<int32_t>(static_cast<uint32_t>(m[3]) << 24 | m[4] << 16 | m[5] << 8 | m[6]), -5000);
}

TEST_F(OurMasterAgainstLibmodbus, WritesOneAndManyRegisters) {
    ASSERT_TRUE(Open());
    EXPECT_EQ(master.WriteRegister(1, RegPassword, 1234, 0), E_noer);
    const uint16_t words[3] = {0x0102, 0xA0B0, 0xFFFE};
    EXPECT_EQ(master.WriteRegisters(1, 0x0010, 3, words, 0), E_noer);
    server.Stop();
    EXPECT_EQ(server.Register(RegPassword), 1234);
    EXPECT_EQ(server.Register(0x10), 0x0102);
    EXPECT_EQ(server.Register(0x11), 0xA0B0);
    EXPECT_EQ(server.Register(0x12), 0xFFFE);
    EXPECT_EQ(server.Register(0x13), 0);
}

TEST_F(OurMasterAgainstLibmodbus, TakesTheExceptionCode) {
    ASSERT_TRUE(Open());
    EXPECT_EQ(master.ReadRegisters(1, 0x0200, 2, 0), E_addr);
    EXPECT_EQ(master.WriteRegister(1, 0x0300, 1, 0), E_addr);
    EXPECT_EQ(master.ReadRegisters(1, RegVersion, 2, 0), E_noer) << "the line goes on";
}

// libmodbus then takes the next frame on the line for the other server's answer and ignores it,
// as on a shared bus; so nothing more is asked here.
TEST_F(OurMasterAgainstLibmodbus, NoAnswerFromAnotherAddress) {
    ASSERT_TRUE(Open(true));
    EXPECT_EQ(master.ReadRegisters(2, RegVersion, 2, 0), E_nrpl);
}

}  // namespace
}  // namespace vok
