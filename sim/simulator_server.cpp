// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// What SimulatorServer does alike on every platform: starting and stopping the thread, answering
// a frame with the instrument that hears it, the timing faults and the trace. Opening the line,
// waiting on it, reading and writing are the platform's (simulator_server_posix.cpp,
// simulator_server_win32.cpp).
#include "simulator_server.h"

#include <chrono>
#include <cstdio>

#include "link/com_port.h"

namespace vok::sim {

namespace {

uint32_t SilenceFor(uint32_t baud, uint32_t asked) {
    if (asked != 0) return asked;
    const uint64_t ms = (uint64_t{35} * BitsPerByte * 1000 / 10 + baud - 1) / baud;
    return ms > MinSilenceMs ? static_cast<uint32_t>(ms) : MinSilenceMs;
}

int SpeedIndexOf(uint32_t baud) {
    for (std::size_t i = 0; i < SpeedTable.size(); ++i) {
        if (SpeedTable[i] == baud) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

int64_t WireTimeNs(std::size_t count, uint32_t baud) {
    if (baud == 0) return 0;
    return static_cast<int64_t>(count) * BitsPerByte * 1'000'000'000 / baud;
}

SimulatorServer::SimulatorServer(Simulator& simulator) : simulator_(simulator) {}

void SimulatorServer::Attach(Simulator& another) { others_.push_back(&another); }

SimulatorServer::~SimulatorServer() { Stop(); }

bool SimulatorServer::Start(const ServeOptions& options) {
    Stop();
    options_ = options;
    std::string error;
    std::string path;
    if (!OpenLine(path, error)) {
        Fail(error);
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        path_ = path;
        error_.clear();
    }
    baud_ = options.baud;
    silenceMs_ = SilenceFor(options.baud, options.silenceMs);
    const int index = SpeedIndexOf(options.baud);
    if (index >= 0 && simulator_.SpeedIndex() != index) simulator_.SetSpeedIndex(static_cast<uint8_t>(index));

    stopping_ = false;
    running_ = true;
    thread_ = std::thread([this] { Serve(); });
    return true;
}

void SimulatorServer::Stop() {
    if (thread_.joinable()) {
        stopping_ = true;
        Wake();
        thread_.join();
    }
    Release();
    running_ = false;
}

std::string SimulatorServer::Path() const {
    std::lock_guard lock(mutex_);
    return path_;
}

std::string SimulatorServer::Error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

void SimulatorServer::Fail(const std::string& error) {
    std::lock_guard lock(mutex_);
    error_ = error;
}

int64_t SimulatorServer::NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t SimulatorServer::ClockNs() const {
    const LineClock* clock = clock_;
    if (clock == nullptr) return NowNs();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(clock->Now().time_since_epoch()).count();
}

std::optional<LineClock::TimePoint> SimulatorServer::Due() const {
    if (!running_) return std::nullopt;
    // An answer written reaches the master's side through the terminal's own queue: a moment
    // later, which is counted as still at work.
    constexpr int64_t AnswerLeavingNs = 20'000'000;
    // The state first, then when the last answer left: an answer sent and its frame done are
    // written the other way round.
    const int64_t due = dueNs_;
    const bool leaving = NowNs() - answerSentNs_ < AnswerLeavingNs;
    const auto at = [](int64_t ns) { return LineClock::TimePoint(std::chrono::nanoseconds(ns)); };
    if (due == AtWork || leaving || LineHoldsInput()) return at(ClockNs());
    if (due == Waiting) return std::nullopt;
    return at(due);
}

void SimulatorServer::SplitListenAddress(const std::string& where, std::string& host, std::string& service) {
    host = "127.0.0.1";
    service = where;
    if (const std::size_t colon = where.rfind(':'); colon != std::string::npos) {
        host = where.substr(0, colon);
        service = where.substr(colon + 1);
        if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
            host = host.substr(1, host.size() - 2);
    }
}

std::string SimulatorServer::TcpPath(const char* host, const char* port, bool v6) {
    return std::string("tcp://") + (v6 ? "[" : "") + host + (v6 ? "]" : "") + ":" + port;
}

void SimulatorServer::HandleAll(RtuFramer::Frames& frames, const RtuFramer& framer) {
    for (const auto& frame : frames) {
        if (stopping_) break;
        Handle(frame);
    }
    frames.clear();
    // A frame begun is still to be answered once it is whole or silence ends it.
    dueNs_ = framer.Pending() != 0 ? AtWork : Waiting;
}

void SimulatorServer::Handle(const std::vector<uint8_t>& frame) {
    dueNs_ = AtWork;
    const int64_t received = ClockNs();
    Trace("in  ", frame);
    // At another speed than its own an instrument hears noise, not this frame.
    const uint32_t masterBaud = HeardBaud();
    Simulator* answering = nullptr;
    std::vector<uint8_t> answer;
    for (std::size_t i = 0; i <= others_.size() && answering == nullptr; ++i) {
        Simulator& instrument = i == 0 ? simulator_ : *others_[i - 1];
        const uint8_t own = instrument.SpeedIndex();
        if (masterBaud != 0 && (own >= SpeedTable.size() || SpeedTable[own] != masterBaud)) continue;
        answer = instrument.Respond(frame.data(), frame.size());
        if (!answer.empty()) answering = &instrument;
    }
    if (answering == nullptr) return;
    const Faults faults = answering->GetFaults();
    int64_t delayNs = (int64_t{faults.turnaroundMs} + faults.lateMs) * 1'000'000;
    if (faults.paceRequests) delayNs += WireTimeNs(frame.size(), baud_);
    if (delayNs > 0) {
        dueNs_ = received + delayNs;
        const bool waited = WaitUntil(received + delayNs);
        dueNs_ = AtWork;
        if (!waited) return;
    }
    Trace("out ", answer);
    const bool sent = Send(answer, faults.pace);
    answerSentNs_ = NowNs();
    if (!sent) return;

    // A commit may have moved the instrument to another speed; its answer went at the old one.
    const uint8_t index = answering->SpeedIndex();
    if (index < SpeedTable.size() && SpeedTable[index] != baud_) {
        baud_ = SpeedTable[index];
        silenceMs_ = SilenceFor(baud_, options_.silenceMs);
        ChangeBaud();
    }
}

// Sleeps until the deadline on the clock of the timing faults or until Stop; false when stopped.
bool SimulatorServer::WaitUntil(int64_t deadlineNs) {
    for (;;) {
        if (stopping_) return false;
        const int64_t left = deadlineNs - ClockNs();
        if (left <= 0) return true;
        if (clock_.load() != nullptr) {
            // A clock of the test's may move ahead at any moment: looked at every millisecond.
            if (WaitForWake(1)) return false;
            continue;
        }
        if (left < 2'000'000) {
            // The last stretch on the clock itself: the wait for a stop only counts whole
            // milliseconds.
            SleepUntil(deadlineNs);
            return !stopping_;
        }
        if (WaitForWake((left - 1'000'000) / 1'000'000)) return false;
    }
}

bool SimulatorServer::Send(const std::vector<uint8_t>& bytes, bool pace) {
    if (!pace) return WriteAll(bytes.data(), bytes.size());
    // Byte i leaves when its wire time is over, counted from the start of the answer against
    // absolute deadlines, so sleeping late once does not shift the bytes after it.
    const int64_t start = NowNs();
    const uint32_t baud = baud_;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        SleepUntil(start + WireTimeNs(i + 1, baud));
        if (stopping_) return false;
        if (!WriteAll(&bytes[i], 1)) return false;
    }
    return true;
}

void SimulatorServer::Trace(const char* prefix, const std::vector<uint8_t>& bytes) {
    if (!options_.trace) return;
    const bool start = ClassifyServiceFrame(bytes.data(), bytes.size()) == ServiceFrame::Start;
    std::string line = prefix;
    char hex[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (start && i >= 1 && i <= 9) {
            line += "** ";
            continue;
        }
        std::snprintf(hex, sizeof hex, "%02x ", bytes[i]);
        line += hex;
    }
    if (!bytes.empty()) line.pop_back();
    options_.trace(line);
}

}  // namespace vok::sim
