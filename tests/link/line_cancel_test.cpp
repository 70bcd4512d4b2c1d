// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The operator's cancel against the real POSIX back-ends: a pseudo-terminal and a loopback TCP
// peer that never answer. Each wait here has no bound of its own (time-outs of 0, a deadline at
// the end of time), so only the cancel can end it: a wait that does not wake hangs the test
// instead of passing late. The cancel is given once the waiting thread sleeps in poll().
#ifndef _WIN32
#include "link/line_cancel.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <vector>

#include "link/com_port.h"
#include "link/serial_device.h"
#include "link/tcp_device.h"
#include "support/endless_receive.h"
#include "support/pty_pair.h"
#include "support/tcp_peer.h"
#include "support/thread_waits.h"

namespace vok {
namespace {

using namespace std::chrono_literals;
using test::Bytes;
using test::PtyPair;
using test::WhenWaiting;

using test::Endless;
using test::Wait;

struct Case {
    const char* name;
    Wait wait;
    bool tcp;
};

class CancelledWait : public ::testing::TestWithParam<Case> {};

TEST_P(CancelledWait, EndsAtTheCancelWithWhatCameBefore) {
    const Case c = GetParam();
    PtyPair pty;
    // On the serial line one byte of the answer comes, the rest never does; the TCP peer takes
    // the request and stays silent.
    test::TcpPeer peer({{8, Bytes{}}});
    std::unique_ptr<SerialDevice> device = c.tcp ? MakeTcpDevice() : MakePlatformSerialDevice();
    LineCancel cancel;
    device->setCancel(&cancel);
    ASSERT_TRUE(device->open(c.tcp ? peer.name() : pty.slavePath(), 19200, Endless))
        << device->lastFailureText();
    const Bytes request{0x01, 0x03, 0x00, 0x5E, 0x00, 0x02, 0xA5, 0xD9};
    ASSERT_EQ(device->write(request.data(), 8), 8u);
    if (!c.tcp) {
        pty.send({0x01});
        ASSERT_TRUE(pty.waitSlaveReadable(10s));
    }

    std::array<uint8_t, 512> buffer{};
    WhenWaiting canceller(test::ThreadId(), {}, [&] { cancel.Cancel(); });
    uint32_t got = 0;
    if (c.wait == Wait::Read) {
        // The first byte came before the wait; the interval rule is off, so it waits for the rest.
        got = device->read(buffer.data(), 9);
        EXPECT_EQ(got, c.tcp ? 0u : 1u);
        if (!c.tcp) {
            EXPECT_EQ(buffer[0], 0x01);
        }
    } else {
        got = device->readUntil(buffer.data(), 9, std::chrono::steady_clock::time_point::max());
        // Whatever was waiting is taken at once; then the next call waits without end.
        if (got > 0) got = device->readUntil(buffer.data(), 9, std::chrono::steady_clock::time_point::max());
        EXPECT_EQ(got, 0u);
    }
    EXPECT_TRUE(canceller.Acted());
    EXPECT_FALSE(device->gone()) << "a cancel is no lost device";

    // While the cancel stands every wait ends at once; cleared, the device works again.
    EXPECT_EQ(device->read(buffer.data(), 9), 0u);
    cancel.Clear();
    if (c.tcp) return;  // the peer's script is over
    pty.send({0x02, 0x03});
    EXPECT_EQ(device->read(buffer.data(), 2), 2u);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 2), (Bytes{0x02, 0x03}));
}

INSTANTIATE_TEST_SUITE_P(
    Waits, CancelledWait,
    ::testing::Values(Case{"SerialRead", Wait::Read, false}, Case{"SerialReadUntil", Wait::ReadUntil, false},
                      Case{"TcpRead", Wait::Read, true}, Case{"TcpReadUntil", Wait::ReadUntil, true}),
    [](const ::testing::TestParamInfo<Case>& row) { return std::string(row.param.name); });

// The COM port after a cancel returns at once and owes the line its settling: the next exchange
// (once the operation is over) first waits out the answer of the abandoned request, whether it
// came already or comes only while that exchange waits, throws it away and says so; it takes no
// byte of it for its own.
TEST(CancelledExchange, TheNextExchangeWaitsOutTheLateAnswer) {
    for (const bool alreadyIn : {true, false}) {
        SCOPED_TRACE(alreadyIn ? "answer in before the next exchange" : "answer comes while it waits");
        PtyPair pty;
        ComPort port(MakePlatformSerialDevice(), {});
        port.SetPortTable(pty.portTable());
        ASSERT_TRUE(port.PrepareCom(SpeedTable[3]));
        std::vector<uint8_t> dropped;
        port.LateAnswer = [&dropped](const std::vector<uint8_t>& bytes) { dropped = bytes; };
        const Bytes request{0x01, 0x03, 0x00, 0x5E, 0x00, 0x02, 0xA5, 0xD9};
        const Bytes late = test::WithCrc({0x01, 0x03, 0x04, 0x00, 0x52, 0x01, 0x50});
        std::array<uint8_t, 512> buffer{};
        ASSERT_EQ(port.WriteCom(8, request.data()), 8u);
        {
            WhenWaiting canceller(test::ThreadId(), {}, [&] { port.Cancel().Cancel(); });
            EXPECT_EQ(port.ReadCom(9, buffer.data()), 0u);
            EXPECT_TRUE(canceller.Acted());
        }
        port.SettleAfterCancel();
        EXPECT_TRUE(port.Settling());
        port.Cancel().Clear();
        std::unique_ptr<WhenWaiting> answerer;
        if (alreadyIn) {
            pty.send(late);
            ASSERT_TRUE(pty.waitSlaveReadable(10s));
        } else {
            // Sent once the next exchange sleeps in its wait for the line to settle.
            answerer = std::make_unique<WhenWaiting>(test::ThreadId(), nullptr, [&] { pty.send(late); });
        }
        uint32_t written = 0;
        port.RunBlocking([&] {
            port.AwaitSilence();
            written = port.WriteCom(8, request.data());
        });
        answerer.reset();
        EXPECT_FALSE(port.Settling());
        EXPECT_EQ(written, 8u);
        EXPECT_EQ(dropped, late) << "the late answer was not handed over whole";
        pty.send({0x11, 0x22});
        EXPECT_EQ(port.ReadCom(2, buffer.data()), 0u) << "two bytes of no CRC";
        EXPECT_EQ(buffer[0], 0x11) << "a byte of the abandoned answer was taken for the new one";
    }
}

// Cancelled again while it waits for the line to settle, the next exchange ends at once and sends
// nothing; the settling stays owed to the one after.
TEST(CancelledExchange, ACancelDuringTheSettlingSendsNothing) {
    PtyPair pty;
    ComPort port(MakePlatformSerialDevice(), {});
    port.SetPortTable(pty.portTable());
    ASSERT_TRUE(port.PrepareCom(SpeedTable[3]));
    const Bytes request{0x01, 0x03, 0x00, 0x5E, 0x00, 0x02, 0xA5, 0xD9};
    std::array<uint8_t, 512> buffer{};
    ASSERT_EQ(port.WriteCom(8, request.data()), 8u);
    EXPECT_EQ(pty.receive(8, 1s), request);
    port.Cancel().Cancel();
    EXPECT_EQ(port.ReadCom(9, buffer.data()), 0u);
    port.SettleAfterCancel();
    port.Cancel().Clear();
    {
        WhenWaiting canceller(test::ThreadId(), {}, [&] { port.Cancel().Cancel(); });
        port.AwaitSilence();
        EXPECT_TRUE(canceller.Acted());
    }
    EXPECT_TRUE(port.Settling());
    EXPECT_EQ(port.WriteCom(8, request.data()), 0u) << "sent on a line that owes its settling";
}

}  // namespace
}  // namespace vok
#endif
