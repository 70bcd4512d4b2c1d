// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// SimulatorServer on Windows: a COM port opened with the program's own Win32 serial device, or
// TCP connections on Winsock. There are no pseudo-terminals, so a line must be named.
//
// The TCP thread waits on events: Stop's, the listening socket's (a connection) and the
// connection's (bytes, or its end), so a stop wakes it at once. A COM port's receive cannot wait
// on an event beside its own, so the thread looks for a stop between receives of at most
// StopCheckMs each.
#include <winsock2.h>  // with windows.h, which must come after it
#include <ws2tcpip.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "link/com_port.h"
#include "rtu_framer.h"
#include "simulator_server.h"

namespace vok::sim {

namespace {

constexpr uint32_t StopCheckMs = 50;

// What the serial device waits for: the receives here use readUntil alone.
constexpr CommTimeouts LineTimeouts{0, 0, 0, 10, 1000};

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SleepUntil(int64_t deadlineNs) {
    std::this_thread::sleep_until(
        std::chrono::steady_clock::time_point(std::chrono::nanoseconds(deadlineNs)));
}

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

SOCKET AsSocket(uintptr_t s) { return static_cast<SOCKET>(s); }

std::string SocketError(const std::string& what) {
    return what + ": socket error " + std::to_string(WSAGetLastError());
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
    bool opened = false;
    if (!options.listen.empty()) {
        opened = Listen(options.listen, path, error);
    } else if (options.device.empty()) {
        error = "Windows has no pseudo-terminals: serve a COM port (--device COM3) or TCP (--tcp PORT)";
    } else {
        device_ = MakePlatformSerialDevice();
        opened = device_->open(options.device, options.baud, LineTimeouts);
        if (!opened) error = options.device + ": " + device_->lastFailureText();
        path = options.device;
    }
    if (!opened) {
        Fail(error);
        CloseLine();
        return false;
    }
    wake_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (wake_ == nullptr) {
        Fail("CreateEvent: system error " + std::to_string(GetLastError()));
        CloseLine();
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        path_ = path;
        error_.clear();
    }
    parityRefused_ = false;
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
        SetEvent(wake_);
        thread_.join();
    }
    if (wake_ != nullptr) CloseHandle(wake_);
    wake_ = nullptr;
    CloseLine();
    running_ = false;
}

void SimulatorServer::CloseLine() {
    if (device_) device_->close();
    device_.reset();
    if (client_ != NoSocket) closesocket(AsSocket(client_));
    if (listen_ != NoSocket) closesocket(AsSocket(listen_));
    client_ = NoSocket;
    listen_ = NoSocket;
    tcpPort_ = 0;
    if (winsock_) WSACleanup();
    winsock_ = false;
}

bool SimulatorServer::Listen(const std::string& where, std::string& path, std::string& error) {
    WSADATA data{};
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
        error = "WSAStartup failed";
        return false;
    }
    winsock_ = true;
    std::string host = "127.0.0.1";
    std::string service = where;
    if (const std::size_t colon = where.rfind(':'); colon != std::string::npos) {
        host = where.substr(0, colon);
        service = where.substr(colon + 1);
        if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
            host = host.substr(1, host.size() - 2);
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0) {
        error = SocketError(where);
        return false;
    }
    const SOCKET s = socket(found->ai_family, found->ai_socktype, found->ai_protocol);
    // Windows lets a second program bind a port in use unless it is taken exclusively.
    const BOOL one = TRUE;
    if (s == INVALID_SOCKET ||
        setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&one), sizeof one) !=
            0 ||
        bind(s, found->ai_addr, static_cast<int>(found->ai_addrlen)) != 0 || listen(s, 4) != 0) {
        error = SocketError(where);
        if (s != INVALID_SOCKET) closesocket(s);
        freeaddrinfo(found);
        return false;
    }
    freeaddrinfo(found);
    sockaddr_storage bound{};
    int size = sizeof bound;
    char name[NI_MAXHOST] = {};
    char number[NI_MAXSERV] = {};
    getsockname(s, reinterpret_cast<sockaddr*>(&bound), &size);
    getnameinfo(reinterpret_cast<sockaddr*>(&bound), size, name, sizeof name, number, sizeof number,
                NI_NUMERICHOST | NI_NUMERICSERV);
    listen_ = static_cast<uintptr_t>(s);
    tcpPort_ = static_cast<uint16_t>(std::atoi(number));
    const bool v6 = bound.ss_family == AF_INET6;
    path = std::string("tcp://") + (v6 ? "[" : "") + name + (v6 ? "]" : "") + ":" + number;
    return true;
}

void SimulatorServer::Accept(RtuFramer& framer) {
    const SOCKET s = accept(AsSocket(listen_), nullptr, nullptr);
    if (s == INVALID_SOCKET) return;
    if (client_ != NoSocket) closesocket(AsSocket(client_));
    client_ = static_cast<uintptr_t>(s);
    const BOOL one = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    framer = RtuFramer{};
}

void SimulatorServer::DropClient(RtuFramer& framer) {
    if (client_ != NoSocket) closesocket(AsSocket(client_));
    client_ = NoSocket;
    framer = RtuFramer{};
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

void SimulatorServer::Serve() {
    RtuFramer framer;
    RtuFramer::Frames frames;
    if (listen_ != NoSocket) {
        ServeTcp(framer, frames);
    } else {
        ServeDevice(framer, frames);
    }
    running_ = false;
}

void SimulatorServer::ServeTcp(RtuFramer& framer, RtuFramer::Frames& frames) {
    HANDLE accepting = WSACreateEvent();
    HANDLE receiving = WSACreateEvent();
    WSAEventSelect(AsSocket(listen_), accepting, FD_ACCEPT);
    std::array<char, 512> chunk{};
    while (!stopping_) {
        const HANDLE events[3] = {static_cast<HANDLE>(wake_), accepting, receiving};
        const DWORD count = client_ != NoSocket ? 3 : 2;
        const DWORD timeout = framer.Pending() != 0 ? silenceMs_ : INFINITE;
        const DWORD woken = WaitForMultipleObjects(count, events, FALSE, timeout);
        if (woken == WAIT_OBJECT_0) break;
        if (woken == WAIT_FAILED) {
            Fail("WaitForMultipleObjects: system error " + std::to_string(GetLastError()));
            break;
        }
        if (woken == WAIT_TIMEOUT) {
            framer.Flush(frames);
        } else if (woken == WAIT_OBJECT_0 + 1) {
            WSAResetEvent(accepting);
            Accept(framer);
            if (client_ != NoSocket) {
                WSAResetEvent(receiving);
                WSAEventSelect(AsSocket(client_), receiving, FD_READ | FD_CLOSE);
            }
            continue;
        } else {
            WSANETWORKEVENTS happened{};
            WSAEnumNetworkEvents(AsSocket(client_), receiving, &happened);
            // Everything that waits is taken; the end of the connection comes after its bytes.
            for (;;) {
                const int n = recv(AsSocket(client_), chunk.data(), static_cast<int>(chunk.size()), 0);
                if (n > 0) {
                    framer.Push(reinterpret_cast<const uint8_t*>(chunk.data()), static_cast<std::size_t>(n),
                                frames);
                    continue;
                }
                if (n == 0 || WSAGetLastError() != WSAEWOULDBLOCK) {
                    DropClient(framer);  // the master went away; the next one may connect
                    frames.clear();
                }
                break;
            }
        }
        for (const auto& frame : frames) {
            if (stopping_) break;
            Handle(frame);
        }
        frames.clear();
    }
    WSACloseEvent(accepting);
    WSACloseEvent(receiving);
}

void SimulatorServer::ServeDevice(RtuFramer& framer, RtuFramer::Frames& frames) {
    std::array<uint8_t, 512> chunk{};
    while (!stopping_) {
        const bool pending = framer.Pending() != 0;
        const auto wait = std::chrono::milliseconds(pending ? silenceMs_ : StopCheckMs);
        const uint32_t n = device_->readUntil(chunk.data(), static_cast<uint32_t>(chunk.size()),
                                              std::chrono::steady_clock::now() + wait);
        if (device_->gone()) {
            Fail(options_.device + ": the line is gone (" + device_->lastFailureText() + ")");
            break;
        }
        if (n > 0) {
            framer.Push(chunk.data(), n, frames);
        } else if (pending) {
            framer.Flush(frames);
        }
        for (const auto& frame : frames) {
            if (stopping_) break;
            Handle(frame);
        }
        frames.clear();
    }
}

void SimulatorServer::Handle(const std::vector<uint8_t>& frame) {
    const int64_t received = NowNs();
    Trace("in  ", frame);
    Simulator* answering = nullptr;
    std::vector<uint8_t> answer;
    for (std::size_t i = 0; i <= others_.size() && answering == nullptr; ++i) {
        Simulator& instrument = i == 0 ? simulator_ : *others_[i - 1];
        answer = instrument.Respond(frame.data(), frame.size());
        if (!answer.empty()) answering = &instrument;
    }
    if (answering == nullptr) return;
    const Faults faults = answering->GetFaults();
    int64_t delayNs = (int64_t{faults.turnaroundMs} + faults.lateMs) * 1'000'000;
    if (faults.paceRequests) delayNs += WireTimeNs(frame.size(), baud_);
    if (delayNs > 0 && !WaitUntil(received + delayNs)) return;
    Trace("out ", answer);
    if (!Send(answer, faults.pace)) return;

    // A commit may have moved the instrument to another speed; its answer went at the old one.
    const uint8_t index = answering->SpeedIndex();
    if (index < SpeedTable.size() && SpeedTable[index] != baud_) {
        baud_ = SpeedTable[index];
        silenceMs_ = SilenceFor(baud_, options_.silenceMs);
        if (device_ && !device_->open(options_.device, baud_, LineTimeouts))
            Fail(options_.device + ": " + device_->lastFailureText());
    }
}

// Sleeps until the deadline or until Stop; false when stopped.
bool SimulatorServer::WaitUntil(int64_t deadlineNs) {
    for (;;) {
        if (stopping_) return false;
        const int64_t left = deadlineNs - NowNs();
        if (left <= 0) return true;
        if (left < 2'000'000) {
            // The last stretch on the clock itself: the event wait only counts whole milliseconds.
            SleepUntil(deadlineNs);
            return !stopping_;
        }
        if (WaitForSingleObject(static_cast<HANDLE>(wake_),
                                static_cast<DWORD>((left - 1'000'000) / 1'000'000)) == WAIT_OBJECT_0)
            return false;
    }
}

bool SimulatorServer::Send(const std::vector<uint8_t>& bytes, bool pace) {
    if (!pace) return WriteAll(bytes.data(), bytes.size());
    // Byte i leaves when its wire time is over, counted from the start of the answer.
    const int64_t start = NowNs();
    const uint32_t baud = baud_;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        SleepUntil(start + WireTimeNs(i + 1, baud));
        if (stopping_) return false;
        if (!WriteAll(&bytes[i], 1)) return false;
    }
    return true;
}

bool SimulatorServer::WriteAll(const uint8_t* bytes, std::size_t size) {
    if (device_) return device_->write(bytes, static_cast<uint32_t>(size)) == size;
    if (client_ == NoSocket) return false;  // the TCP master has gone
    std::size_t done = 0;
    while (done < size) {
        const int n = send(AsSocket(client_), reinterpret_cast<const char*>(bytes + done),
                           static_cast<int>(size - done), 0);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (WSAGetLastError() != WSAEWOULDBLOCK) return false;
        // The connection's queue is full (nobody reads the other end): wait for room or for Stop.
        if (WaitForSingleObject(static_cast<HANDLE>(wake_), StopCheckMs) == WAIT_OBJECT_0) return false;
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
