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

SOCKET AsSocket(uintptr_t s) { return static_cast<SOCKET>(s); }

std::string SocketError(const std::string& what) {
    return what + ": socket error " + std::to_string(WSAGetLastError());
}

}  // namespace

void SimulatorServer::SleepUntil(int64_t deadlineNs) {
    std::this_thread::sleep_until(
        std::chrono::steady_clock::time_point(std::chrono::nanoseconds(deadlineNs)));
}

bool SimulatorServer::OpenLine(std::string& path, std::string& error) {
    bool opened = false;
    if (!options_.listen.empty()) {
        opened = Listen(options_.listen, path, error);
    } else if (options_.device.empty()) {
        error = "Windows has no pseudo-terminals: serve a COM port (--device COM3) or TCP (--tcp PORT)";
    } else {
        device_ = MakePlatformSerialDevice();
        opened = device_->open(options_.device, options_.baud, LineTimeouts);
        if (!opened) error = options_.device + ": " + device_->lastFailureText();
        path = options_.device;
    }
    if (!opened) {
        CloseLine();
        return false;
    }
    wake_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (wake_ == nullptr) {
        error = "CreateEvent: system error " + std::to_string(GetLastError());
        CloseLine();
        return false;
    }
    parityRefused_ = false;
    return true;
}

void SimulatorServer::Wake() { SetEvent(wake_); }

void SimulatorServer::Release() {
    if (wake_ != nullptr) CloseHandle(wake_);
    wake_ = nullptr;
    CloseLine();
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
    std::string host;
    std::string service;
    SplitListenAddress(where, host, service);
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
    path = TcpPath(name, number, bound.ss_family == AF_INET6);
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

uint32_t SimulatorServer::HeardBaud() const { return 0; }  // a COM port's master cannot be seen

void SimulatorServer::ChangeBaud() {
    if (device_ && !device_->open(options_.device, baud_, LineTimeouts))
        Fail(options_.device + ": " + device_->lastFailureText());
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
        HandleAll(frames, framer);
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
        HandleAll(frames, framer);
    }
}

// A COM port's or socket's queue is not looked into: Due counts the frames in hand alone.
bool SimulatorServer::LineHoldsInput() const { return false; }

bool SimulatorServer::WaitForWake(int64_t ms) {
    return WaitForSingleObject(static_cast<HANDLE>(wake_), static_cast<DWORD>(ms)) == WAIT_OBJECT_0;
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

}  // namespace vok::sim
