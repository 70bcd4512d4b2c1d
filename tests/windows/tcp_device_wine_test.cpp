// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// tcp://HOST:PORT ports of the Windows build, on the loopback interface: the whole road against
// the Linux simulator's --tcp (scripts/test-windows.sh starts it and names it in VOK_SIM_TCP) and
// against the Windows simulator in this program, the receive rules of a line, and each way a
// connection fails with the report the Linux build gives. The far ends that fail are played by a
// small Winsock peer of this file's own.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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
#include "simulator_server.h"
#include "support/inside.h"
#include "support/sim_rig.h"

using vok::test::Inside;

namespace vok {
namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// read 2 registers from 0x005e at address 1 (the version read): a nine-byte answer
const Bytes VersionRequest = sim::WithCrc({0x01, 0x03, 0x00, 0x5E, 0x00, 0x02});

std::string LinuxSimulator() {
    const char* name = std::getenv("VOK_SIM_TCP");
    return name != nullptr ? name : "";
}

// Winsock for the test's own sockets; the device starts it for itself.
struct Winsock {
    Winsock() {
        WSADATA data{};
        WSAStartup(MAKEWORD(2, 2), &data);
    }
    ~Winsock() { WSACleanup(); }
};

// A far end that fails: it takes one connection and the 8-byte request, then does as told.
class FailingPeer {
public:
    enum class End { Close, Flood };

    FailingPeer(End end, Bytes before) : end_(end), before_(std::move(before)) {
        listen_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int size = sizeof address;
        bind(listen_, reinterpret_cast<sockaddr*>(&address), size);
        getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &size);
        listen(listen_, 1);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Run(); });
    }
    ~FailingPeer() {
        stopping_ = true;
        closesocket(listen_);
        thread_.join();
    }
    std::string name() const { return "tcp://127.0.0.1:" + std::to_string(port_); }

private:
    void Run() {
        const SOCKET s = accept(listen_, nullptr, nullptr);
        if (s == INVALID_SOCKET) return;
        std::array<char, 8> request{};
        for (int got = 0; got < 8;) {
            const int n = recv(s, request.data() + got, 8 - got, 0);
            if (n <= 0) break;
            got += n;
        }
        if (!before_.empty())
            send(s, reinterpret_cast<const char*>(before_.data()), static_cast<int>(before_.size()), 0);
        if (end_ == End::Flood) {
            const std::array<char, 256> noise = [] {
                std::array<char, 256> bytes{};
                bytes.fill(0x5A);
                return bytes;
            }();
            while (!stopping_ && send(s, noise.data(), static_cast<int>(noise.size()), 0) > 0) {
            }
        }
        closesocket(s);
    }

    End end_;
    Bytes before_;
    SOCKET listen_ = INVALID_SOCKET;
    uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

class WineTcpRoad : public ::testing::Test, protected test::ConfiguratorRig {
protected:
    void Open(const std::string& name) {
        Build(nullptr);
        app->Start({});
        app->EnterPort(name);  // as the operator types it
        ASSERT_EQ(Inside(*app).connection.SelectedPort, 1);
        ASSERT_EQ(controls.text("SetCom"), "COM1 (" + name + ")");
    }
};

TEST_F(WineTcpRoad, ConnectReadWriteAndMeasureAgainstTheLinuxSimulator) {
    const std::string name = LinuxSimulator();
    ASSERT_FALSE(name.empty()) << "VOK_SIM_TCP names no simulator (set by scripts/test-windows.sh)";
    Open(name);
    app->ToggleConnection();
    ASSERT_TRUE(Inside(*app).session.shown.HasState(stConnected | stConfigRead)) << LastReport();
    EXPECT_EQ(controls.status(1), "v.01.91.0003");

    app->WriteEdited();
    EXPECT_EQ(LastReport(), "Запись завершена!");
    // The written configuration reads back the same.
    const auto written = instrument.EE;
    app->ReadConfiguration();
    EXPECT_EQ(LastReport(), "Чтение конфигурации завершено");
    EXPECT_EQ(instrument.EE, written);

    app->StartMeasurement();
    app->PollMeasurement();
    EXPECT_FALSE(controls.text("Display").empty());
    app->StopMeasurement();

    app->ToggleConnection();
    EXPECT_FALSE(Inside(*app).session.shown.HasState(stConnected));
    EXPECT_FALSE(Inside(*app).port.IsOpen());
}

TEST_F(WineTcpRoad, ConnectReadWriteAndMeasureAgainstTheWindowsSimulator) {
    sim::Simulator simulator;
    simulator.SetMemory(sim::WithFirmwareVersion(FactoryImage32, simulator.Version()));
    sim::SimulatorServer server(simulator);
    ASSERT_NO_FATAL_FAILURE(test::ServeOnTheLoopback(server));
    Open(server.Path());

    ASSERT_NO_FATAL_FAILURE(ConnectReadWriteAndMeasure(simulator));
    ExpectReleased();
    server.Stop();
}

TEST_F(WineTcpRoad, ARefusedConnectionIsReported) {
    Open("tcp://127.0.0.1:1");
    app->ToggleConnection();
    EXPECT_EQ(LastReport(), "Порт Com1 (tcp://127.0.0.1:1) не открыт: соединение отклонено");
    EXPECT_EQ(controls.beeps, 1);
    EXPECT_FALSE(Inside(*app).session.shown.HasState(stConnected));
}

class WineTcpDevice : public ::testing::Test {
protected:
    Winsock winsock;
    std::unique_ptr<SerialDevice> device = MakeTcpDevice();
    std::array<uint8_t, 512> buffer{};

    bool Open(const std::string& name, const CommTimeouts& timeouts = NormalTimeouts) {
        return device->open(name, 19200, timeouts);
    }
    uint32_t Exchange(const Bytes& request, uint32_t expected, double& ms) {
        const Clock::time_point start = Clock::now();
        device->write(request.data(), static_cast<uint32_t>(request.size()));
        const uint32_t got = device->read(buffer.data(), expected);
        ms = MsSince(start);
        return got;
    }
    static void Record(const char* what, double ms) {
        std::printf("[ time     ] tcp: %s: %.0f ms\n", what, ms);
    }
};

TEST_F(WineTcpDevice, NamesThatAreNoAddressOrDoNotResolveFailTheOpening) {
    for (const char* name : {"tcp://127.0.0.1", "tcp://127.0.0.1:0", "tcp://:502"}) {
        EXPECT_FALSE(Open(name)) << name;
        EXPECT_EQ(device->lastFailure(), OpenFailure::Other) << name;
        EXPECT_EQ(device->lastFailureText(), "ожидается tcp://узел:порт") << name;
    }
    EXPECT_FALSE(Open("tcp://no-such-host.invalid:502"));
    EXPECT_EQ(device->lastFailureText().rfind("узел no-such-host.invalid не найден", 0), 0u)
        << device->lastFailureText();
    EXPECT_FALSE(device->isOpen());
    EXPECT_EQ(device->write(VersionRequest.data(), 8), 0u);
    EXPECT_EQ(device->read(buffer.data(), 9), 0u);
}

// The same rules as a serial line: a whole answer at once, a short one an interval (100 ms) after
// its last segment, silence after the total time-out (5 x 9 + 50 ms of the test set).
TEST_F(WineTcpDevice, AReceiveFollowsTheTimeOutsOfALine) {
    sim::Simulator simulator;
    sim::SimulatorServer server(simulator);
    sim::ServeOptions options;
    options.listen = "0";
    ASSERT_TRUE(server.Start(options)) << server.Error();
    const struct {
        const char* what;
        CommTimeouts timeouts;
        Bytes request;
        uint32_t received;
        double leastMs;
    } rows[] = {
        {"whole answer", NormalTimeouts, VersionRequest, 9, 0.0},
        // function 0x2b, which the instrument does not know: the five-byte exception answer
        {"five-byte answer of nine, normal set", NormalTimeouts, sim::WithCrc({0x01, 0x2B, 0x0E, 0x01, 0x00}),
         5, 100.0},
        // the version read at address 200, where nobody answers
        {"silence, short set", TestTimeouts, sim::WithCrc({200, 0x03, 0x00, 0x5E, 0x00, 0x02}), 0, 95.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(Open(server.Path(), row.timeouts)) << device->lastFailureText();
        double ms = 0;
        EXPECT_EQ(Exchange(row.request, 9, ms), row.received);
        Record(row.what, ms);
        EXPECT_GE(ms, row.leastMs - 5.0);
        EXPECT_LT(ms, row.leastMs + 2000.0);
        EXPECT_EQ(device->lineFault(), "");
    }
    EXPECT_TRUE(device->isOpen());
    server.Stop();
}

// The Linux simulator takes one connection at a time: a second one ends the first, which the first
// device then reports as closed by the other side.
TEST_F(WineTcpDevice, AConnectionTheFarEndClosesIsReported) {
    const std::string name = LinuxSimulator();
    ASSERT_FALSE(name.empty()) << "VOK_SIM_TCP names no simulator (set by scripts/test-windows.sh)";
    ASSERT_TRUE(Open(name)) << device->lastFailureText();
    double ms = 0;
    ASSERT_EQ(Exchange(VersionRequest, 9, ms), 9u);
    const std::unique_ptr<SerialDevice> second = MakeTcpDevice();
    ASSERT_TRUE(second->open(name, 19200, NormalTimeouts)) << second->lastFailureText();
    // Once the second is answered the simulator has let the first go.
    second->write(VersionRequest.data(), 8);
    ASSERT_EQ(second->read(buffer.data(), 9), 9u);
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(device->read(buffer.data(), 9), 0u);
    EXPECT_LT(MsSince(start), 3000.0) << "a closed connection should not wait for the 5900 ms total";
    const std::string closed = "Соединение с " + name + " закрыто другой стороной";
    EXPECT_EQ(device->lineFault(), closed);
    EXPECT_TRUE(device->gone());
    EXPECT_EQ(device->lastFailureText(), closed);
    EXPECT_EQ(Exchange(VersionRequest, 9, ms), 0u);
    EXPECT_LT(ms, 1000.0);
}

TEST_F(WineTcpDevice, AFarEndThatFailsEndsTheExchangeWithItsReport) {
    // No reset here: a peer under Wine that closes with a zero linger, or with bytes unread, still
    // ends the connection cleanly, so "сброшено" is for a Windows PC to show.
    const struct {
        const char* what;
        FailingPeer::End end;
        Bytes before;
        uint32_t received;
        const char* format;
        bool gone;
    } rows[] = {
        // the version read's answer, cut after its fourth byte
        {"closed mid-answer",
         FailingPeer::End::Close,
         {0x01, 0x03, 0x04, 0x00},
         4,
         "Соединение с %s закрыто другой стороной",
         true},
        {"endless bytes",
         FailingPeer::End::Flood,
         {},
         9,
         "От %s приходит больше данных, чем ожидалось",
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        FailingPeer peer(row.end, row.before);
        device = MakeTcpDevice();
        ASSERT_TRUE(Open(peer.name())) << device->lastFailureText();
        double ms = 0;
        EXPECT_EQ(Exchange(VersionRequest, 9, ms), row.received);
        Record(row.what, ms);
        EXPECT_LT(ms, 3000.0);
        char expected[256];
        std::snprintf(expected, sizeof expected, row.format, peer.name().c_str());
        EXPECT_EQ(device->lineFault(), expected);
        EXPECT_EQ(device->gone(), row.gone);
        device->close();
    }
}

}  // namespace
}  // namespace vok
