// Puts a Simulator on a serial line: one thread that creates a pseudo-terminal (or opens a given
// serial device), cuts what arrives into frames (rtu_framer.h), answers each one and applies the
// timing faults: the turnaround and late delays and the pacing of every byte at the line speed.
//
// Used in-process by the tests and by the configurator's demo mode, and by the program
// vok8150-sim. Stop() wakes the thread at once, whatever it is waiting for, and joins it; the
// destructor stops.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "sim_port.h"
#include "simulator.h"

namespace vok::sim {

struct ServeOptions {
    std::string device;  // serve this serial device; empty: create a pseudo-terminal
    std::string link;    // pseudo-terminal only: a symlink to its slave, kept while serving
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

    // Opens the line and starts serving; false with Error() when the line cannot be opened.
    bool Start(const ServeOptions& options);
    void Stop();

    bool Running() const { return running_; }
    // The pseudo-terminal's slave (what a master opens) or the device served.
    std::string Path() const;
    std::string Error() const;
    // The device refused even parity and runs without it.
    bool ParityRefused() const { return parityRefused_; }
    uint32_t Baud() const { return baud_; }

private:
    void Serve();
    void Handle(const std::vector<uint8_t>& frame);
    bool WaitUntil(int64_t deadlineNs);
    bool Send(const std::vector<uint8_t>& bytes, bool pace);
    bool WriteAll(const uint8_t* bytes, std::size_t size);
    void Trace(const char* prefix, const std::vector<uint8_t>& bytes);
    void Fail(const std::string& error);
    void RemoveLink();

    Simulator& simulator_;
    ServeOptions options_;
    SimPort port_;
    int wake_ = -1;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> running_{false};
    std::atomic<bool> parityRefused_{false};
    std::atomic<uint32_t> baud_{19200};
    uint32_t silenceMs_ = MinSilenceMs;
    mutable std::mutex mutex_;
    std::string path_;
    std::string error_;
};

// The wire time of count bytes at baud, in nanoseconds.
int64_t WireTimeNs(std::size_t count, uint32_t baud);

}  // namespace vok::sim
