// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The TCP device on Winsock: the POSIX device's rules and reports on a non-blocking stream socket,
// every wait done in select() against the monotonic clock. select() rather than WSAPoll: WSAPoll of
// older Windows releases never reports a refused connection, and select() puts it in the
// exception set. The interval rule is applied to the segments as they arrive: once the first bytes
// are in, a pause longer than the interval ends the receive.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <string>

#include "link/tcp_address.h"
#include "link/tcp_device.h"

namespace vok {

namespace {

using Clock = std::chrono::steady_clock;

// Winsock is started once for the program and left running: the program ends it by exiting.
bool WinsockStarted() {
    static const bool started = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

enum class Wait { Ready, TimedOut, Broken };
enum class For { Reading, Writing, Connecting };

// Rounded up to the microsecond, so that a wake-up never comes early and spins on a zero wait.
Wait WaitFor(SOCKET socket, For what, Clock::time_point deadline) {
    fd_set ready;
    fd_set failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(socket, &ready);
    FD_SET(socket, &failed);
    timeval wait{};
    timeval* bound = nullptr;
    if (deadline != Never) {
        const Clock::time_point now = Clock::now();
        const auto left =
            deadline > now ? std::chrono::ceil<std::chrono::microseconds>(deadline - now).count() : 0;
        const long long capped = left > 1'000'000'000'000LL ? 1'000'000'000'000LL : left;
        wait.tv_sec = static_cast<long>(capped / 1'000'000);
        wait.tv_usec = static_cast<long>(capped % 1'000'000);
        bound = &wait;
    }
    // The first argument is ignored by Winsock.
    const int result = what == For::Reading ? ::select(0, &ready, nullptr, &failed, bound)
                                            : ::select(0, nullptr, &ready, &failed, bound);
    if (result == SOCKET_ERROR) return Wait::Broken;
    if (result == 0) return Wait::TimedOut;
    // A refused connection shows in the exception set and SO_ERROR then says why; a closed or
    // reset one shows as readable, and the recv() that follows tells which.
    return Wait::Ready;
}

template <class... Args>
std::string Format(const char* format, Args... args) {
    char text[512];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

class Win32TcpDevice final : public SerialDevice {
public:
    explicit Win32TcpDevice(int connectTimeoutMs) : connectTimeoutMs_(connectTimeoutMs) {}
    ~Win32TcpDevice() override { close(); }

    bool open(const std::string& device, uint32_t, const CommTimeouts& timeouts) override {
        close();
        name_ = device;
        fault_.clear();
        gone_ = false;
        TcpAddress address;
        if (!ParseTcpAddress(device, address)) return fail(OpenFailure::Other, "ожидается tcp://узел:порт");
        if (!WinsockStarted()) return fail(OpenFailure::Other, "сеть Windows (Winsock) не запускается");

        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_protocol = IPPROTO_TCP;
        addrinfo* found = nullptr;
        const std::string service = std::to_string(address.port);
        if (const int error = ::getaddrinfo(address.host.c_str(), service.c_str(), &hints, &found);
            error != 0) {
            if (error == WSAHOST_NOT_FOUND || error == WSANO_DATA || error == WSANO_RECOVERY)
                return fail(OpenFailure::Other, Format("узел %s не найден", address.host.c_str()));
            return fail(OpenFailure::Other,
                        Format("узел %s не найден: ошибка сокета %d", address.host.c_str(), error));
        }

        // The connection time-out covers every address the name has.
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(connectTimeoutMs_);
        int lastError = WSAECONNREFUSED;
        bool timedOut = false;
        for (const addrinfo* a = found; a != nullptr && socket_ == INVALID_SOCKET; a = a->ai_next) {
            const SOCKET s = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
            if (s == INVALID_SOCKET) {
                lastError = WSAGetLastError();
                continue;
            }
            u_long nonBlocking = 1;
            ::ioctlsocket(s, FIONBIO, &nonBlocking);
            int error =
                ::connect(s, a->ai_addr, static_cast<int>(a->ai_addrlen)) == 0 ? 0 : WSAGetLastError();
            if (error == WSAEWOULDBLOCK) {
                const Wait wait = WaitFor(s, For::Connecting, deadline);
                int size = sizeof error;
                if (wait == Wait::TimedOut) {
                    error = WSAETIMEDOUT;
                    timedOut = true;
                } else if (::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) !=
                           0) {
                    error = WSAGetLastError();
                }
            }
            if (error != 0) {
                lastError = error;
                ::closesocket(s);
                if (timedOut) break;
                continue;
            }
            socket_ = s;
        }
        ::freeaddrinfo(found);
        if (socket_ == INVALID_SOCKET) {
            if (timedOut)
                return fail(OpenFailure::Other, Format("нет соединения за %d с", connectTimeoutMs_ / 1000));
            return fail(OpenFailure::Other, ConnectErrorText(lastError));
        }
        // Frames are a few bytes each: send them at once.
        BOOL one = TRUE;
        ::setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
        timeouts_ = timeouts;
        failure_ = OpenFailure::None;
        failureText_.clear();
        return true;
    }

    bool isOpen() const override { return socket_ != INVALID_SOCKET; }

    void close() override {
        if (socket_ == INVALID_SOCKET) return;
        ::closesocket(socket_);
        socket_ = INVALID_SOCKET;
    }

    void purgeInput() override { discardPending(); }
    void purgeOutput() override {}
    void setDtr(bool) override {}
    void setRts(bool) override {}

    uint32_t write(const uint8_t* bytes, uint32_t count) override {
        if (!usable() || count == 0) return 0;
        fault_.clear();
        const Clock::time_point deadline =
            TotalDeadline(Clock::now(), timeouts_.writeTotalMultiplier, timeouts_.writeTotalConstant, count);
        uint32_t done = 0;
        while (done < count) {
            const int n = ::send(socket_, reinterpret_cast<const char*>(bytes + done),
                                 static_cast<int>(count - done), 0);
            if (n > 0) {
                done += static_cast<uint32_t>(n);
                continue;
            }
            const int error = WSAGetLastError();
            if (n < 0 && error == WSAEINTR) continue;
            if (n < 0 && error != WSAEWOULDBLOCK) {
                LoseOn(error);
                break;
            }
            if (WaitFor(socket_, For::Writing, deadline) != Wait::Ready) break;
        }
        return done;
    }

    uint32_t read(uint8_t* buffer, uint32_t count) override {
        if (!usable() || count == 0) return 0;
        const Clock::time_point deadline =
            TotalDeadline(Clock::now(), timeouts_.readTotalMultiplier, timeouts_.readTotalConstant, count);
        const auto interval = std::chrono::milliseconds(timeouts_.readInterval);
        uint32_t got = 0;
        Clock::time_point lastSegment{};
        while (got < count) {
            const int n =
                ::recv(socket_, reinterpret_cast<char*>(buffer + got), static_cast<int>(count - got), 0);
            if (n > 0) {
                got += static_cast<uint32_t>(n);
                lastSegment = Clock::now();
                continue;
            }
            if (n == 0) {
                lose("Соединение с %s закрыто другой стороной");
                break;
            }
            const int error = WSAGetLastError();
            if (error == WSAEINTR) continue;
            if (error != WSAEWOULDBLOCK) {
                LoseOn(error);
                break;
            }
            Clock::time_point until = deadline;
            if (got > 0 && timeouts_.readInterval != 0 && lastSegment + interval < until)
                until = lastSegment + interval;
            if (until != Never && Clock::now() >= until) break;
            if (WaitFor(socket_, For::Reading, until) == Wait::Broken) break;
        }
        // A whole answer with more behind it: the far end sends what no request asked for.
        if (got == count && pending() > 0)
            fault_ = Format("От %s приходит больше данных, чем ожидалось", name_.c_str());
        return got;
    }

    // Only what is waiting now: a far end that never stops sending cannot hold the exchange here.
    uint32_t discardPending() override {
        if (!usable()) return 0;
        uint32_t left = pending();
        uint32_t discarded = 0;
        std::array<char, 512> chunk{};
        while (left > 0) {
            const int n =
                ::recv(socket_, chunk.data(), static_cast<int>(left < chunk.size() ? left : chunk.size()), 0);
            if (n < 0 && WSAGetLastError() == WSAEINTR) continue;
            if (n <= 0) break;
            discarded += static_cast<uint32_t>(n);
            left -= static_cast<uint32_t>(n) < left ? static_cast<uint32_t>(n) : left;
        }
        return discarded;
    }

    uint32_t readUntil(uint8_t* buffer, uint32_t count, Clock::time_point deadline) override {
        if (!usable() || count == 0) return 0;
        for (;;) {
            const int n = ::recv(socket_, reinterpret_cast<char*>(buffer), static_cast<int>(count), 0);
            if (n > 0) return static_cast<uint32_t>(n);
            if (n == 0) {
                lose("Соединение с %s закрыто другой стороной");
                return 0;
            }
            const int error = WSAGetLastError();
            if (error == WSAEINTR) continue;
            if (error != WSAEWOULDBLOCK) {
                LoseOn(error);
                return 0;
            }
            if (Clock::now() >= deadline) return 0;
            // select() waits to the microsecond: a frame gap is under 2 ms at the higher speeds.
            if (WaitFor(socket_, For::Reading, deadline) == Wait::Broken) return 0;
        }
    }

    OpenFailure lastFailure() const override { return failure_; }
    // After the connection is lost, how it ended.
    std::string lastFailureText() const override { return gone_ ? fault_ : failureText_; }
    bool gone() const override { return gone_; }
    std::string lineFault() const override { return fault_; }

private:
    bool usable() const { return socket_ != INVALID_SOCKET && !gone_; }

    uint32_t pending() const {
        u_long waiting = 0;
        if (::ioctlsocket(socket_, FIONREAD, &waiting) != 0) return 0;
        return static_cast<uint32_t>(waiting);
    }

    // The connection is over: every later exchange ends at once with the same report.
    void lose(const char* format) {
        gone_ = true;
        fault_ = Format(format, name_.c_str());
    }
    void LoseOn(int error) {
        lose(error == WSAECONNRESET ? "Соединение с %s сброшено" : "Соединение с %s прервано");
    }

    bool fail(OpenFailure failure, std::string text) {
        failure_ = failure;
        failureText_ = std::move(text);
        return false;
    }

    static std::string ConnectErrorText(int error) {
        switch (error) {
            case WSAECONNREFUSED:
                return "соединение отклонено";
            case WSAENETUNREACH:
            case WSAEHOSTUNREACH:
                return "узел недоступен";
            case WSAETIMEDOUT:
                return "нет ответа от узла";
            default:
                return Format("ошибка сокета %d", error);
        }
    }

    int connectTimeoutMs_;
    SOCKET socket_ = INVALID_SOCKET;
    std::string name_;
    CommTimeouts timeouts_{};
    bool gone_ = false;
    std::string fault_;
    OpenFailure failure_ = OpenFailure::None;
    std::string failureText_;
};

}  // namespace

std::unique_ptr<SerialDevice> MakeTcpDevice(int connectTimeoutMs) {
    return std::make_unique<Win32TcpDevice>(connectTimeoutMs);
}

}  // namespace vok
