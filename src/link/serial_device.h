// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// One platform's serial device: what the COM port layer needs of an operating system.
//
// The POSIX back-end (termios, poll) and the Win32 back-end sit behind this interface; the COM
// port layer (com_port.h) builds on it and never knows which one it has.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "link/line_cancel.h"
#include "link/line_clock.h"

namespace vok {

// Time-outs in milliseconds, in the order of the Windows COMMTIMEOUTS record. A receive of n bytes
// ends at the first of: n bytes have arrived; more than readInterval ms pass between two bytes
// (counted once the first byte is in); readTotalMultiplier * n + readTotalConstant ms have passed
// since the receive began. A send of n bytes is bounded by writeTotalMultiplier * n +
// writeTotalConstant ms.
struct CommTimeouts {
    uint32_t readInterval;
    uint32_t readTotalMultiplier;
    uint32_t readTotalConstant;
    uint32_t writeTotalMultiplier;
    uint32_t writeTotalConstant;
};

inline constexpr CommTimeouts NormalTimeouts{100, 100, 5000, 10, 10};
inline constexpr CommTimeouts TestTimeouts{100, 5, 50, 10, 10};

// Why an open failed, so that the operator can be told. NotSerial: the device exists but is no
// serial line (no terminal, on POSIX).
enum class OpenFailure { None, Missing, Busy, NoPermission, NotSerial, Other };

class SerialDevice {
public:
    virtual ~SerialDevice() = default;

    // Opens the named device exclusively, 8 data bits, even parity sent (received parity not
    // checked), one stop bit, no flow control, at baud. Settings the driver rejects are ignored:
    // once the device is open, the open succeeds.
    virtual bool open(const std::string& device, uint32_t baud, const CommTimeouts& timeouts) = 0;
    virtual bool isOpen() const = 0;
    virtual void close() = 0;

    virtual void purgeInput() = 0;
    virtual void purgeOutput() = 0;
    virtual void setDtr(bool raised) = 0;
    virtual void setRts(bool raised) = 0;

    // Blocking send and receive ruled by the time-outs given to open(); both return the count
    // transferred, 0 when no device is open. A hang-up or I/O error ends a receive at once.
    virtual uint32_t write(const uint8_t* bytes, uint32_t count) = 0;
    virtual uint32_t read(uint8_t* buffer, uint32_t count) = 0;

    // Throws away bytes that are already waiting without blocking; returns how many.
    virtual uint32_t discardPending() = 0;

    // Takes the bytes that are waiting or arrive before the deadline (on the device's clock): it
    // returns as soon as any are in, up to count, and 0 when the deadline passes with none. The
    // frame silence between requests is kept with it, and a reply that runs on past its length is
    // seen by it. A back-end without a wait of its own only sleeps to the deadline; the bytes then
    // wait for discardPending.
    virtual uint32_t readUntil(uint8_t* buffer, uint32_t count,
                               std::chrono::steady_clock::time_point deadline) {
        (void)buffer;
        (void)count;
        SleepUntil(deadline);
        return 0;
    }

    // The cancel that ends every wait of this device at once (read, write, readUntil, and the
    // connection of a network device): the transfer returns what it has so far. A device in
    // front of another passes it on.
    virtual void setCancel(const LineCancel* cancel) { cancel_ = cancel; }

    // The clock every deadline and wait of this device is counted on: the real one unless a test
    // gives another, which must outlive the device's use of it. A device in front of another
    // passes it on.
    virtual void setClock(LineClock& clock) { clock_ = &clock; }
    LineClock& clock() const { return *clock_; }

    virtual OpenFailure lastFailure() const = 0;
    // The reason of the last failed open in the operator's language (Russian), for the report line
    // of an Other failure; the other kinds have texts of their own. Never the C library's words.
    virtual std::string lastFailureText() const = 0;

    // The device went away while open (adapter pulled out, line hung up): every send and receive
    // since has returned 0 at once, until the next open. lastFailureText() then says why.
    virtual bool gone() const { return false; }

    // On a connection with a far end (tcp://): how the last exchange went wrong there (closed,
    // reset, more bytes than an answer), as a report line; empty when nothing of the kind happened.
    virtual std::string lineFault() const { return {}; }

protected:
    // Sleeps to the deadline in slices, so that a cancel ends the sleep too.
    void SleepUntil(std::chrono::steady_clock::time_point deadline) const {
        clock_->SleepUntil(deadline, cancel_);
    }
    bool cancelled() const { return cancel_ != nullptr && cancel_->Cancelled(); }
    // POSIX: the descriptor to poll beside the line; -1 for none.
    int cancelFd() const { return cancel_ != nullptr ? cancel_->WakeFd() : -1; }

    const LineCancel* cancel_ = nullptr;
    LineClock* clock_ = &LineClock::Real();
};

// The back-end of the platform this program was built for.
std::unique_ptr<SerialDevice> MakePlatformSerialDevice();

}  // namespace vok
