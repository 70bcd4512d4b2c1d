// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The simulator on a line inside the program, as the demo instrument uses it: the whole road of
// the configurator over it (connect, read, write, measure, service mode), the receive rules of a
// line, and the other names going to the device behind it. Built for Linux and for Windows (run
// under Wine), since the demo is the same on both.
#include "sim_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/configurator.h"
#include "configured_image.h"
#include "link/com_port.h"
#include "link/tcp_device.h"
#include "params/instrument.h"
#include "simulator.h"
#include "support/inside.h"
#include "support/sim_rig.h"

using vok::test::Inside;

namespace vok {
namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

constexpr const char* LineName = "demo://";

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// read 2 registers from 0x005e at address 1 (the version read): a nine-byte answer
const Bytes VersionRequest = sim::WithCrc({0x01, 0x03, 0x00, 0x5E, 0x00, 0x02});

class SimLineRoad : public ::testing::Test, protected test::ConfiguratorRig {
protected:
    void SetUp() override {
        simulator.SetMemory(sim::WithFirmwareVersion(FactoryImage32, simulator.Version()));
        Build(
            std::make_unique<sim::SimLine>(simulator, LineName, MakeLineDevice(MakePlatformSerialDevice())));
        app->Start({{LineName, "демо-прибор"}});
    }
    // The configurator goes before the simulator its line serves.
    void TearDown() override { app.reset(); }

    bool Reported(const std::string& line) const {
        const std::vector<std::string> lines = Reports();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    std::size_t TrafficLines(std::size_t from) const {
        std::size_t n = 0;
        for (std::size_t i = from; i < controls.log.size(); ++i) n += controls.log[i].rfind("PC ", 0) == 0;
        return n;
    }

    sim::Simulator simulator;
};

TEST_F(SimLineRoad, ConnectReadWriteMeasureAndServiceMode) {
    EXPECT_EQ(controls.text("SetCom"), "COM1 (демо-прибор)");
    ASSERT_EQ(Inside(*app).connection.SelectedPort, 1);

    ASSERT_NO_FATAL_FAILURE(ConnectReadWriteAndMeasure(simulator));
    EXPECT_TRUE(Reported("Прибор подключен Com1."));
    EXPECT_TRUE(Reported("Чтение конфигурации завершено"));

    // The service panels: the traffic log of a read, and a calibration command with its reply.
    ASSERT_NO_FATAL_FAILURE(OpenServiceMode());
    std::size_t from = controls.log.size();
    app->ReadConfiguration();
    EXPECT_EQ(TrafficLines(from), 8u * 3u);  // eight blocks: request, answer expected and received
    from = controls.log.size();
    app->SendCalibration("cSt");
    EXPECT_TRUE(simulator.CalibrationOpen());
    app->ReadServiceReply();
    ASSERT_EQ(controls.log.size() - from, 2u);  // what was sent, and the twelve bytes received
    EXPECT_EQ(controls.log[from].rfind("PC > ", 0), 0u) << controls.log[from];

    ExpectReleased();
}

class SimLineRules : public ::testing::Test {
protected:
    sim::Simulator simulator;
    sim::SimLine line{simulator, LineName};
    std::array<uint8_t, 512> buffer{};
};

// Each row: what is sent, the count asked for, what comes back and the least time the receive takes.
TEST_F(SimLineRules, AReceiveFollowsTheTimeOutsOfALine) {
    const struct {
        const char* what;
        CommTimeouts timeouts;
        Bytes request;
        uint32_t count;
        uint32_t received;
        double leastMs;
    } rows[] = {
        {"the whole answer ends the receive at once", NormalTimeouts, VersionRequest, 9, 9, 0.0},
        // function 0x2b, which the instrument does not know: the five-byte exception answer
        {"a short answer ends one interval (100 ms) after it", NormalTimeouts,
         sim::WithCrc({0x01, 0x2B, 0x0E, 0x01, 0x00}), 9, 5, 100.0},
        // the same with the test set, whose total (5 x 9 + 50 ms) comes before the interval
        {"a short answer ends at the total when that comes first", TestTimeouts,
         sim::WithCrc({0x01, 0x2B, 0x0E, 0x01, 0x00}), 9, 5, 95.0},
        // the version read at address 200, where nobody answers
        {"silence ends the total time-out", TestTimeouts, sim::WithCrc({200, 0x03, 0x00, 0x5E, 0x00, 0x02}),
         9, 0, 95.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(line.open(LineName, 19200, row.timeouts));
        EXPECT_EQ(line.write(row.request.data(), static_cast<uint32_t>(row.request.size())),
                  row.request.size());
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(line.read(buffer.data(), row.count), row.received);
        const double ms = MsSince(start);
        EXPECT_GE(ms, row.leastMs - 1.0);
        EXPECT_LT(ms, row.leastMs + 1000.0);
        line.close();
    }
}

TEST_F(SimLineRules, TheSilenceWaitAndTheDiscardSeeWhatWaits) {
    ASSERT_TRUE(line.open(LineName, 19200, NormalTimeouts));
    line.write(VersionRequest.data(), static_cast<uint32_t>(VersionRequest.size()));
    EXPECT_EQ(line.Waiting(), 9u);
    // Bytes that wait come at once, up to the count.
    EXPECT_EQ(line.readUntil(buffer.data(), 4, Clock::now() + std::chrono::seconds(5)), 4u);
    EXPECT_EQ(line.discardPending(), 5u);
    // None waiting: the wait lasts to its deadline.
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(line.readUntil(buffer.data(), 4, start + std::chrono::milliseconds(30)), 0u);
    EXPECT_GE(MsSince(start), 30.0 - 1.0);
    // What is sent after a purge of the input is answered anew; what was waiting is gone.
    line.write(VersionRequest.data(), static_cast<uint32_t>(VersionRequest.size()));
    line.purgeInput();
    EXPECT_EQ(line.Waiting(), 0u);
    line.close();
    EXPECT_FALSE(line.isOpen());
    EXPECT_EQ(line.write(VersionRequest.data(), 8), 0u);
}

TEST(SimLineNames, OtherNamesGoToTheDeviceBehindIt) {
    sim::Simulator simulator;
    sim::SimLine alone(simulator, LineName);
    EXPECT_FALSE(alone.open("demo://other", 19200, NormalTimeouts));
    EXPECT_EQ(alone.lastFailure(), OpenFailure::Missing);
    EXPECT_FALSE(alone.isOpen());

    sim::SimLine line(simulator, LineName, MakeLineDevice(MakePlatformSerialDevice()));
#ifdef _WIN32
    const std::string missing = "\\\\.\\COM250";
#else
    const std::string missing = "/nonexistent/ttyUSB9";
#endif
    EXPECT_FALSE(line.open(missing, 19200, NormalTimeouts));
    EXPECT_EQ(line.lastFailure(), OpenFailure::Missing);
    // A tcp:// name reaches the TCP device: nobody listens on port 1 of the loopback.
    EXPECT_FALSE(line.open("tcp://127.0.0.1:1", 19200, NormalTimeouts));
    EXPECT_EQ(line.lastFailureText(), "соединение отклонено");
    // And the line's own name the simulator again.
    ASSERT_TRUE(line.open(LineName, 19200, NormalTimeouts));
    EXPECT_EQ(line.write(VersionRequest.data(), 8), 8u);
    std::array<uint8_t, 16> answer{};
    EXPECT_EQ(line.read(answer.data(), 9), 9u);
    EXPECT_EQ(answer[0], 0x01);
    EXPECT_EQ(answer[1], 0x03);
}

// The demo's silent waits end at the operator's cancel as a real line's do: a request to an
// address nobody has, under a minute-long time-out, and the cancel raised from another thread.
TEST(SimLineCancel, ASilentWaitEndsAtTheCancel) {
    sim::Simulator simulator;
    sim::SimLine line(simulator, LineName);
    LineCancel cancel;
    line.setCancel(&cancel);
    ASSERT_TRUE(line.open(LineName, 19200, CommTimeouts{0, 0, 60000, 10, 10}));
    const Bytes nobody = sim::WithCrc({0x02, 0x03, 0x00, 0x5E, 0x00, 0x02});
    ASSERT_EQ(line.write(nobody.data(), 8), 8u);
    std::array<uint8_t, 16> answer{};
    const Clock::time_point start = Clock::now();
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        cancel.Cancel();
    });
    EXPECT_EQ(line.read(answer.data(), 9), 0u);
    EXPECT_EQ(line.readUntil(answer.data(), 9, Clock::now() + std::chrono::minutes(1)), 0u);
    canceller.join();
    EXPECT_LT(MsSince(start), 30000.0) << "the cancel did not end the wait";
}

}  // namespace
}  // namespace vok
