// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The one COM port of the program: opening by port number with the instrument's line settings,
// the blocking send and receive with their time-outs, and the CRC check of every reply.
//
// What opens is the device of the port-list entry chosen (Choose), never a number: entries may
// show the same number. The number is for the report lines. The port table (SetPortTable; on
// Windows "Com%d" / "\\.\Com%d" where it has none) stands in for a port used without a list. It
// opens at the speed it is given: the instrument's, or the one a scan tries.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/exchange_runner.h"
#include "link/line_cancel.h"
#include "link/port_entry.h"
#include "link/serial_device.h"

namespace vok {

inline constexpr std::array<uint32_t, 7> SpeedTable{2400, 4800, 9600, 19200, 38400, 57600, 115200};

// The line speed of a selected index of DevSpd; 19200 when the list has no selection (-1) or the
// index lies outside the table.
uint32_t SpeedOfIndex(int index);

// CRC-16/MODBUS of the first count bytes; 0xFFFF for a count of 0 or less.
uint16_t Crc16(const uint8_t* bytes, int16_t count);

// The Windows device name of a port number: "Com1" .. "Com9", "\\.\Com10" .. "\\.\Com255";
// empty for port 0 (no port), which then fails to open like a missing device.
std::string WindowsDeviceName(uint8_t port);

// The name a device of the port list opens by: on Windows a port the system lists ("COM7",
// "COM12") by its name as WindowsDeviceName gives it ("Com7", "\\.\Com12"); any other device, a
// COM name typed in another spelling too, as it stands.
std::string OpeningName(const std::string& device);

// The largest receive: ReadCom never asks for more, whatever count it is given.
inline constexpr uint32_t ReceiveBufferSize = 512;

// The silence that ends a frame on the line: 3.5 characters of 11 bits (8E1) at the speed, and a
// fixed 1.75 ms above 19200 bit/s, where 3.5 characters would be shorter than a slow adapter
// needs to turn the line round.
std::chrono::nanoseconds FrameGap(uint32_t baud);
// How long count bytes of 11 bits take on the wire at baud.
std::chrono::nanoseconds WireTime(uint32_t count, uint32_t baud);

class ComPort {
public:
    // beep is the platform beep, sounded when an opening fails.
    ComPort(std::unique_ptr<SerialDevice> device, std::function<void()> beep);

    uint8_t CurrentPort = 1;
    // The device PrepareCom opens: the chosen entry's own. Empty: the port table's entry of
    // CurrentPort (a port used without a list).
    std::string CurrentDevice;
    bool ShortTimeouts = false;

    // The port the next PrepareCom opens: the entry's number and device.
    void Choose(const LinePort& port) {
        CurrentPort = port.number;
        CurrentDevice = port.device;
    }
    // The name the next PrepareCom opens (and what its failure names).
    std::string CurrentName() const;
    // Opens at baud bit/s, on the runner: a network device may take its connection time-out.
    bool PrepareCom(uint32_t baud);
    bool OpenCom(uint8_t port, uint32_t baud);
    uint32_t WriteCom(uint32_t count, const uint8_t* bytes);
    // Clears all 512 bytes of buffer, receives up to count bytes (at most 512); returns the count
    // received when the last two bytes are the CRC of the ones before, else 0. The buffer keeps
    // what arrived.
    uint32_t ReadCom(uint32_t count, uint8_t* buffer);
    void CloseCom();
    bool IsOpen() const;
    uint32_t DiscardPending();  // late bytes of an earlier exchange

    // Waits, on the device's clock, until the line has been silent for a frame gap since the
    // last byte on it: the last byte received, or the end on the wire of the last frame sent when
    // nothing came after it. Bytes that come meanwhile belong to what was on the line: each
    // starts the gap again, and they are kept in `keep` (up to room; the rest are dropped).
    // Returns how many came; at once when the gap has passed already or no port is open, and
    // once a receive buffer's worth has come without the gap (a line that never goes quiet).
    uint32_t AwaitSilence(uint8_t* keep = nullptr, uint32_t room = 0);
    // Takes what arrives before the deadline, up to room bytes: returns at the first bytes in,
    // 0 at the deadline (or a cancel) with none. A listener that hears answers of any address,
    // late ones too, where a request's receive would take only its own.
    uint32_t Listen(uint8_t* buffer, uint32_t room, std::chrono::steady_clock::time_point deadline);
    // The time on the device's clock, which every deadline of the port is counted on (the
    // monotonic clock unless a test gave the device another).
    std::chrono::steady_clock::time_point Now() const { return device_->clock().Now(); }
    // Sleeps to the deadline on the device's clock; the operator's cancel ends the sleep.
    void SleepUntil(std::chrono::steady_clock::time_point deadline);
    // The open device has gone (hung up, pulled out); it stays so until the next opening.
    bool DeviceGone() const;
    uint32_t Baud() const { return baud_; }

    // Device name of a port number: the port table's entry; on Windows "Com%d" / "\\.\Com%d"
    // where the table has none.
    std::string DeviceName(uint8_t port) const;
    // The device paths of ports 1, 2, ... (index 0 is port 1). Filled by ListPorts. On POSIX an
    // empty entry fails to open like a missing device.
    void SetPortTable(std::array<std::string, 256> table);

    // The blocking part of an exchange, on the runner given (in place without one). Only the
    // port and the caller's own buffers may be touched in it.
    void SetRunner(ExchangeRunner* runner) { runner_ = runner != nullptr ? runner : &inPlace_; }
    void RunBlocking(const std::function<void()>& blocking);

    // The operator's cancel: every wait of the device ends at it, and every exchange started
    // while it stands fails at once (Cancel().Clear() at the end of the operation).
    LineCancel& Cancel() { return cancel_; }
    bool Cancelled() const { return cancel_.Cancelled(); }
    // After a request abandoned by a cancel; returns at once, so the operation ends at once. What
    // of the request still waits in the driver is thrown away. A request that went out (whole or
    // cut where no one can tell) may still be answered: the line is owed its settling,
    // which the next exchange waits out before it sends (AwaitSilence): until its answer has come
    // whole and the frame gap after it has passed (a part of one: a receive's pause of silence
    // after it), or, with nothing heard, until the time its receive would have given up plus the
    // frame gap. What comes meanwhile is thrown away and handed to
    // LateAnswer. A cancel of that next exchange leaves the settling owed to the one after.
    void SettleAfterCancel();
    // The line still owes the settling of a cancelled request.
    bool Settling() const { return settle_.owed; }
    // The settling owed taken as far as the line allows now, without waiting: what has come is
    // thrown away (LateAnswer), and it ends once its time is over. A blocking part of its own,
    // which the window runs now and then while the line settles, so that it settles beside it.
    void SettleSoFar() { FinishSettling(false); }
    // Told, where RunBlocking was called, of the bytes thrown away by a settling (at most 512).
    std::function<void(const std::vector<uint8_t>&)> LateAnswer;

    OpenFailure LastFailure() const;
    std::string LastFailureText() const;
    SerialDevice& Device();

private:
    bool Open(uint8_t port, uint32_t baud);
    // Waits out the settling owed, if any; stops early (still owed) at the operator's cancel.
    // Without wait: takes only what has come by now.
    void FinishSettling(bool wait);

    struct Settle {
        bool owed = false;
        uint32_t heard = 0;   // bytes of the answer come so far
        uint32_t length = 0;  // the answer's length as the receive expected it; 0: not known
        std::chrono::steady_clock::time_point until{};  // with none heard
    };

    LineCancel cancel_;
    ExchangeRunner inPlace_;
    ExchangeRunner* runner_ = &inPlace_;
    std::unique_ptr<SerialDevice> device_;
    std::function<void()> beep_;
    std::array<std::string, 256> portTable_{};
    uint32_t baud_ = 19200;
    // From here on the line is silent, as far as this end knows.
    std::chrono::steady_clock::time_point quietFrom_{};
    CommTimeouts timeouts_ = NormalTimeouts;
    std::string device_name_;
    // The request of the exchange under way left whole, and when its receive gives up.
    bool requestOut_ = false;
    uint32_t answerHeard_ = 0;   // bytes the request's receive took
    uint32_t answerLength_ = 0;  // bytes it asked for
    std::chrono::steady_clock::time_point replyDue_{};
    Settle settle_;
    std::vector<uint8_t> late_;
};

}  // namespace vok
