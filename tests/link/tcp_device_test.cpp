// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The TCP device behind a tcp://HOST:PORT entry, on the loopback interface: the same time-out rules
// as the serial line, with the interval rule applied to arriving segments, and each way a
// connection can fail ending the exchange at once with a report of its own.
#include "link/tcp_device.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "link/com_port.h"
#include "support/tcp_peer.h"

namespace vok {
namespace {

using namespace std::chrono_literals;
using test::Bytes;
using test::Clock;
using test::MsBetween;
using test::TcpPeer;

// read 2 registers from 0x005e at address 1 (the version read)
const Bytes VersionRequest{0x01, 0x03, 0x00, 0x5E, 0x00, 0x02, 0xA5, 0xD9};
// its answer: 00 52 01 50, version 1.80.0082
const Bytes VersionReply = test::WithCrc({0x01, 0x03, 0x04, 0x00, 0x52, 0x01, 0x50});

class TcpDeviceTest : public ::testing::Test {
protected:
    std::unique_ptr<SerialDevice> device = MakeTcpDevice();
    std::array<uint8_t, 512> buffer{};

    bool Open(const std::string& name, const CommTimeouts& timeouts = NormalTimeouts) {
        return device->open(name, 19200, timeouts);
    }
    // One exchange as the master makes it: the request, then a receive of the answer's length.
    uint32_t Exchange(uint32_t expected, double& ms) {
        const auto start = Clock::now();
        device->write(VersionRequest.data(), static_cast<uint32_t>(VersionRequest.size()));
        const uint32_t got = device->read(buffer.data(), expected);
        ms = MsBetween(start, Clock::now());
        return got;
    }
};

TEST_F(TcpDeviceTest, AnAnswerInOneSegmentEndsTheReceiveAtOnce) {
    TcpPeer peer({{8, VersionReply}});
    ASSERT_TRUE(Open(peer.name())) << device->lastFailureText();
    double ms = 0;
    ASSERT_EQ(Exchange(9, ms), 9u);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 9), VersionReply);
    EXPECT_LT(ms, 2500.0) << "waited for a time-out although the whole answer had come";
    EXPECT_EQ(device->lineFault(), "");
    device->close();
    peer.join();
    ASSERT_EQ(peer.requests().size(), 1u);
    EXPECT_EQ(peer.requests()[0], VersionRequest);
}

// Segments closer together than the interval make one answer; a pause longer than it ends the
// receive with what has come, as a gap between bytes does on the serial line.
TEST_F(TcpDeviceTest, TheIntervalRuleAppliesBetweenSegments) {
    TcpPeer together({{8, VersionReply, 0ms, 3, 20ms}});
    ASSERT_TRUE(Open(together.name()));
    double ms = 0;
    EXPECT_EQ(Exchange(9, ms), 9u);
    device->close();

    TcpPeer apart({{8, VersionReply, 0ms, 3, 300ms}});
    ASSERT_TRUE(Open(apart.name()));
    EXPECT_EQ(Exchange(9, ms), 3u);
    EXPECT_GE(ms, 100.0 - 5.0);
    EXPECT_LT(ms, 300.0 + 2000.0) << "the interval rule did not end the receive";
}

TEST_F(TcpDeviceTest, SilenceEndsTheReceiveAfterTheTotalTimeOut) {
    TcpPeer silent({TcpPeer::Step{8, {}}});
    ASSERT_TRUE(Open(silent.name(), TestTimeouts));
    double ms = 0;
    EXPECT_EQ(Exchange(9, ms), 0u);
    // 5 x 9 + 50 = 95 ms with the short time-outs.
    EXPECT_GE(ms, 95.0 - 5.0);
    EXPECT_LT(ms, 95.0 + 2000.0);
    EXPECT_EQ(device->lineFault(), "");
    EXPECT_TRUE(device->isOpen());
}

TEST_F(TcpDeviceTest, ARefusedConnectionFailsTheOpening) {
    const std::string name = "tcp://127.0.0.1:" + std::to_string(test::RefusingPort());
    EXPECT_FALSE(Open(name));
    EXPECT_FALSE(device->isOpen());
    EXPECT_EQ(device->lastFailure(), OpenFailure::Other);
    EXPECT_EQ(device->lastFailureText(), "соединение отклонено");
    EXPECT_EQ(device->write(VersionRequest.data(), 8), 0u);
    EXPECT_EQ(device->read(buffer.data(), 9), 0u);
}

// A listener whose queue of connections is full: Linux drops the next handshake, and the
// connection neither comes nor is refused until the device gives up.
TEST_F(TcpDeviceTest, AConnectionThatDoesNotComeGivesUpAfterTheConnectTimeOut) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::connect(filler, reinterpret_cast<sockaddr*>(&address), size), 0);

    device = MakeTcpDevice(1000);
    const auto start = Clock::now();
    EXPECT_FALSE(Open("tcp://127.0.0.1:" + std::to_string(ntohs(address.sin_port))));
    const double ms = MsBetween(start, Clock::now());
    EXPECT_EQ(device->lastFailureText(), "нет соединения за 1 с");
    EXPECT_GE(ms, 1000.0 - 5.0);
    EXPECT_LT(ms, 1000.0 + 2000.0);
    ::close(filler);
    ::close(listener);
}

// A name under .invalid never resolves; without a name server the reason is added to the text.
TEST_F(TcpDeviceTest, AHostNameThatDoesNotResolveFailsTheOpening) {
    EXPECT_FALSE(Open("tcp://no-such-host.invalid:502"));
    EXPECT_EQ(device->lastFailure(), OpenFailure::Other);
    EXPECT_EQ(device->lastFailureText().rfind("узел no-such-host.invalid не найден", 0), 0u)
        << device->lastFailureText();
}

TEST_F(TcpDeviceTest, ANameThatIsNoAddressFailsTheOpening) {
    for (const char* name : {"tcp://127.0.0.1", "tcp://127.0.0.1:0", "tcp://:502"}) {
        EXPECT_FALSE(Open(name)) << name;
        EXPECT_EQ(device->lastFailureText(), "ожидается tcp://узел:порт") << name;
    }
}

// The peer goes away in the middle of the answer: the receive ends at once with what came, every
// later exchange ends at once too, and the report says what happened.
TEST_F(TcpDeviceTest, APeerClosingMidAnswerEndsTheExchange) {
    TcpPeer peer(
        {{8, Bytes(VersionReply.begin(), VersionReply.begin() + 4), 0ms, 0, 0ms, TcpPeer::End::Close}});
    ASSERT_TRUE(Open(peer.name()));
    double ms = 0;
    EXPECT_EQ(Exchange(9, ms), 4u);
    EXPECT_LT(ms, 3000.0) << "a closed connection should not wait for the 5900 ms total";
    const std::string closed = "Соединение с " + peer.name() + " закрыто другой стороной";
    EXPECT_EQ(device->lineFault(), closed);
    EXPECT_TRUE(device->gone());  // as a pulled adapter: the connection is over
    EXPECT_EQ(device->lastFailureText(), closed);

    EXPECT_EQ(Exchange(9, ms), 0u);
    EXPECT_LT(ms, 1000.0);
    EXPECT_EQ(device->lineFault(), closed);
    EXPECT_TRUE(device->isOpen());  // until the COM port closes it, as a vanished adapter
}

TEST_F(TcpDeviceTest, AResetConnectionEndsTheExchange) {
    TcpPeer peer({{8, {}, 0ms, 0, 0ms, TcpPeer::End::Reset}});
    ASSERT_TRUE(Open(peer.name()));
    double ms = 0;
    EXPECT_EQ(Exchange(9, ms), 0u);
    EXPECT_LT(ms, 3000.0);
    EXPECT_EQ(device->lineFault(), "Соединение с " + peer.name() + " сброшено");
    EXPECT_TRUE(device->gone());
}

// Bytes without end: the receive takes its count and ends, the discarding before the next request
// takes only what waits at that moment, and the report says more came than an answer.
TEST_F(TcpDeviceTest, APeerSendingWithoutEndCannotHoldTheExchange) {
    TcpPeer peer({{8, {}, 0ms, 0, 0ms, TcpPeer::End::Flood}});
    ASSERT_TRUE(Open(peer.name()));
    double ms = 0;
    EXPECT_EQ(Exchange(9, ms), 9u);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 9), Bytes(9, 0x5A));
    for (int i = 0; i < 3; ++i) {
        device->discardPending();
        EXPECT_EQ(device->read(buffer.data(), 9), 9u);
    }
    EXPECT_EQ(device->lineFault(), "От " + peer.name() + " приходит больше данных, чем ожидалось");
    // A new exchange starts with no fault of its own until it has one.
    device->discardPending();
    device->write(VersionRequest.data(), 8);
    EXPECT_EQ(device->lineFault(), "");
}

// The silence a reply must end with never comes: the COM port stops waiting for it once more than
// a receive buffer has come, so the exchange ends.
TEST_F(TcpDeviceTest, ALineThatNeverGoesQuietDoesNotHoldTheSilenceForEver) {
    TcpPeer peer({{8, {}, 0ms, 0, 0ms, TcpPeer::End::Flood}});
    ComPort port(MakeLineDevice(MakePlatformSerialDevice()), [] {});
    std::array<std::string, 256> table{};
    table[0] = peer.name();
    port.SetPortTable(table);
    port.CurrentPort = 1;
    ASSERT_TRUE(port.PrepareCom(SpeedTable[3]));
    ASSERT_EQ(port.WriteCom(8, VersionRequest.data()), 8u);
    EXPECT_EQ(port.ReadCom(9, buffer.data()), 0u);  // nine noise bytes: no CRC
    EXPECT_GE(port.AwaitSilence(), ReceiveBufferSize);
    EXPECT_FALSE(port.DeviceGone());
    port.CloseCom();
}

TEST_F(TcpDeviceTest, TheLineDeviceSendsTcpNamesToTheNetwork) {
    TcpPeer peer({{8, VersionReply}});
    auto line = MakeLineDevice(MakePlatformSerialDevice());
    ASSERT_TRUE(line->open(peer.name(), 19200, NormalTimeouts)) << line->lastFailureText();
    ASSERT_EQ(line->write(VersionRequest.data(), 8), 8u);
    EXPECT_EQ(line->read(buffer.data(), 9), 9u);
    line->close();
    // Any other name goes to the serial device, which knows no such terminal.
    EXPECT_FALSE(line->open("/nonexistent/ttyUSB9", 19200, NormalTimeouts));
    EXPECT_EQ(line->lastFailure(), OpenFailure::Missing);
}

}  // namespace
}  // namespace vok
