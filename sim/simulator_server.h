// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Puts a Simulator on a serial line: one thread that creates a pseudo-terminal (or opens a given
// serial device, or listens for TCP connections as a serial device server does), cuts what arrives
// into frames (rtu_framer.h), answers each one and applies the timing faults: the turnaround and
// late delays and the pacing of every byte at the line speed. More instruments can share the line,
// each at its own address, as on an RS-485 bus.
//
// Used in-process by the tests and by the program vok8150-sim. Stop() wakes the thread, whatever
// it is waiting for, and joins it; the destructor stops. On Windows (simulator_server_win32.cpp)
// there is no pseudo-terminal: a COM port or TCP is served, and a COM port's thread sees a stop
// within 50 ms.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "link/line_clock.h"
#include "rtu_framer.h"
#include "simulator.h"
#ifdef _WIN32
#include <memory>

#include "link/serial_device.h"
#else
#include "sim_port.h"
#endif

namespace vok::sim {

struct ServeOptions {
    std::string device;  // serve this serial device; empty: create a pseudo-terminal (not on Windows)
    std::string link;    // pseudo-terminal only: a symlink to its slave, kept while serving
    // Serve TCP connections instead: "PORT" or "HOST:PORT", on 127.0.0.1 unless a host is given;
    // port 0 takes a free one. One connection at a time: a new one replaces the one before.
    std::string listen;
    // Pseudo-terminal only: a frame is taken only when the master's side is set to the
    // instrument's own speed, as on a wire, where a wrong speed gives the instrument noise.
    bool matchSpeed = false;
    uint32_t baud = 19200;
    // Line silence that ends a frame; 0: 3.5 characters at the line speed, at least MinSilenceMs
    // (a pseudo-terminal under load pauses longer than a wire).
    uint32_t silenceMs = 0;
    // One line per frame received ("in  ...") and answer sent ("out ..."), in hexadecimal; the
    // start code of a calibration start frame is masked. Called on the server's thread.
    std::function<void(std::string_view)> trace;
};

inline constexpr uint32_t MinSilenceMs = 15;

// Wire time of one byte at 8E1: start, 8 data, parity and stop bit.
inline constexpr uint32_t BitsPerByte = 11;

class SimulatorServer {
public:
    explicit SimulatorServer(Simulator& simulator);
    SimulatorServer(const SimulatorServer&) = delete;
    SimulatorServer& operator=(const SimulatorServer&) = delete;
    ~SimulatorServer();

    // Another instrument on the same line (before Start); the first that answers a frame is heard.
    void Attach(Simulator& another);

    // The clock the timing faults are counted on: the turnaround, the late answer and the wire
    // time of a paced request (the bytes of a paced answer keep the real clock). Null, the
    // default: the real one. A test gives the clock its master's line runs on, one that skips the
    // silences, so that a slow instrument answers at its own time on that clock; Due tells the
    // clock how far it may skip. Any time, from any thread.
    void SetClock(LineClock* clock) { clock_ = clock; }
    // When the line's far end next puts bytes on the line, on the clock given: now while it is at
    // work on what it received (or the master's bytes wait to be read, or its answer has only
    // just left), the moment a delayed answer is due, none while it waits for a request.
    std::optional<LineClock::TimePoint> Due() const;

    // Opens the line and starts serving; false with Error() when the line cannot be opened.
    bool Start(const ServeOptions& options);
    void Stop();

    bool Running() const { return running_; }
    // The pseudo-terminal's slave (what a master opens), the device served, or tcp://HOST:PORT.
    std::string Path() const;
    uint16_t TcpPort() const { return tcpPort_; }  // 0 unless serving TCP
    std::string Error() const;
    // The device refused even parity and runs without it.
    bool ParityRefused() const { return parityRefused_; }
    uint32_t Baud() const { return baud_; }

private:
    // The platform's part (simulator_server_posix.cpp, simulator_server_win32.cpp): opening the
    // line (and the wake Stop sets), waiting, reading and writing. The rest, the same everywhere,
    // is in simulator_server.cpp.
    //
    // Opens what options_ names and the wake, sets parityRefused_; on failure closes what it opened.
    bool OpenLine(std::string& path, std::string& error);
    void Wake();     // from Stop: wakes the serving thread, whatever it waits for
    void Release();  // closes what OpenLine opened
    void Serve();
    bool WaitForWake(int64_t ms);  // true when Stop's wake came within ms
    // The speed the master has set on its side of the line, when an instrument hears only frames
    // at its own speed; 0 when every frame is heard.
    uint32_t HeardBaud() const;
    void ChangeBaud();  // baud_ has changed: the line follows it
    bool Listen(const std::string& where, std::string& path, std::string& error);
    void CloseLine();
    bool LineHoldsInput() const;     // the master's bytes are on the line, not yet read
    void Accept(RtuFramer& framer);  // TCP: a new connection replaces the one before
    void DropClient(RtuFramer& framer);
    bool WriteAll(const uint8_t* bytes, std::size_t size);
    static void SleepUntil(int64_t deadlineNs);

    // The shared part.
    // Answers the frames cut so far; what the framer still holds is a frame begun.
    void HandleAll(RtuFramer::Frames& frames, const RtuFramer& framer);
    void Handle(const std::vector<uint8_t>& frame);
    bool WaitUntil(int64_t deadlineNs);
    bool Send(const std::vector<uint8_t>& bytes, bool pace);
    void Trace(const char* prefix, const std::vector<uint8_t>& bytes);
    void Fail(const std::string& error);
    static int64_t NowNs();
    int64_t ClockNs() const;  // now on the clock the timing faults are counted on
    // "PORT" or "HOST:PORT" (HOST may be a bracketed IPv6 address): the host, 127.0.0.1 by default.
    static void SplitListenAddress(const std::string& where, std::string& host, std::string& service);
    static std::string TcpPath(const char* host, const char* port, bool v6);
#ifdef _WIN32
    // Windows (simulator_server_win32.cpp): a COM port through the program's own serial device, or
    // Winsock sockets, the handles kept as integers so that this header needs no Windows headers.
    void ServeTcp(RtuFramer& framer, RtuFramer::Frames& frames);
    void ServeDevice(RtuFramer& framer, RtuFramer::Frames& frames);
    static constexpr uintptr_t NoSocket = ~uintptr_t{0};
#else
    bool LineGone();  // false when serving ends
    int LineFd() const { return listen_ >= 0 ? client_ : port_.Fd(); }
    uint32_t MasterBaud() const;
    void RemoveLink();
#endif

    Simulator& simulator_;
    std::vector<Simulator*> others_;
    ServeOptions options_;
#ifdef _WIN32
    std::unique_ptr<SerialDevice> device_;
    uintptr_t listen_ = NoSocket;  // TCP: the listening socket and the one connection served
    uintptr_t client_ = NoSocket;
    void* wake_ = nullptr;  // an event, set by Stop
    bool winsock_ = false;
#else
    SimPort port_;
    int listen_ = -1;  // TCP: the listening socket and the one connection served
    int client_ = -1;
    int wake_ = -1;
#endif
    std::atomic<uint16_t> tcpPort_{0};
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> running_{false};
    std::atomic<bool> parityRefused_{false};
    std::atomic<uint32_t> baud_{19200};
    std::atomic<LineClock*> clock_{nullptr};
    // What Due says, in one value so that it is never seen half changed: At work, Waiting, or the
    // clock time a delayed answer is due; and the real time the last answer left (the master's
    // side gets it a moment later).
    static constexpr int64_t AtWork = INT64_MIN;
    static constexpr int64_t Waiting = INT64_MAX;
    std::atomic<int64_t> dueNs_{Waiting};
    std::atomic<int64_t> answerSentNs_{INT64_MIN / 2};
    uint32_t silenceMs_ = MinSilenceMs;
    mutable std::mutex mutex_;
    std::string path_;
    std::string error_;
};

// The wire time of count bytes at baud, in nanoseconds.
int64_t WireTimeNs(std::size_t count, uint32_t baud);

}  // namespace vok::sim
