// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The TCP device on POSIX sockets: a non-blocking stream socket, every wait done in ppoll() on
// the device's clock, as the serial back-end does. The interval rule is applied to the
// segments as they arrive: once the first bytes are in, a pause longer than the interval ends the
// receive.
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "link/deadline_posix.h"
#include "link/tcp_address.h"
#include "link/tcp_device.h"

namespace vok {

namespace {

// A closed or reset connection counts as ready; the recv() or send() that follows tells which.
constexpr OnHangUp HangUp = OnHangUp::Ready;

// Text longer than 511 bytes is cut. The arguments pass through C varargs, so strings must come as
// c_str().
template <class... Args>
std::string Format(const char* format, Args... args) {
    char text[512];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// Two things make up the state: the descriptor, and gone_, which marks a connection that ended
// while the descriptor is still held. A lost connection keeps its descriptor until close() or the
// next open(), but usable() then turns every exchange away with 0 bytes.
class PosixTcpDevice final : public SerialDevice {
public:
    explicit PosixTcpDevice(int connectTimeoutMs) : connectTimeoutMs_(connectTimeoutMs) {}
    ~PosixTcpDevice() override { close(); }

    bool open(const std::string& device, uint32_t, const CommTimeouts& timeouts) override {
        close();
        name_ = device;
        // Cleared before the first possible failure: lastFailureText() prefers fault_ while gone_
        // is set, so a failed re-opening would otherwise not show its own reason.
        fault_.clear();
        gone_ = false;
        TcpAddress address;
        if (!ParseTcpAddress(device, address)) return fail(OpenFailure::Other, "ожидается tcp://узел:порт");

        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_protocol = IPPROTO_TCP;
        addrinfo* found = nullptr;
        const std::string service = std::to_string(address.port);
        if (const int error = ::getaddrinfo(address.host.c_str(), service.c_str(), &hints, &found);
            error != 0) {
            // These codes mean that the name has no address, and the short text says it all. Other
            // errors, such as a temporary resolver failure, get the resolver's own words added.
            if (error == EAI_NONAME || error == EAI_FAIL || error == EAI_NODATA)
                return fail(OpenFailure::Other, Format("узел %s не найден", address.host.c_str()));
            return fail(OpenFailure::Other,
                        Format("узел %s не найден: %s", address.host.c_str(), ::gai_strerror(error)));
        }

        // The connection time-out covers every address the name has.
        const Clock::time_point deadline = clock().Now() + std::chrono::milliseconds(connectTimeoutMs_);
        int lastError = ECONNREFUSED;
        bool timedOut = false;
        bool cancelledHere = false;
        for (const addrinfo* a = found; a != nullptr && fd_ < 0 && !cancelledHere; a = a->ai_next) {
            const int fd =
                ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
            if (fd < 0) {
                lastError = errno;
                continue;
            }
            // An immediate success leaves 0 here and skips the wait altogether.
            int error = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
            if (error == EINPROGRESS) {
                // Ready says only that the attempt has ended, well or badly. SO_ERROR then
                // overwrites error with the outcome: 0 for a connection, else the cause.
                const Wait wait = WaitFor(clock(), fd, POLLOUT, deadline, cancelFd(), HangUp);
                socklen_t size = sizeof error;
                if (wait == Wait::Cancelled) {
                    error = ECANCELED;
                    cancelledHere = true;
                } else if (wait == Wait::TimedOut) {
                    error = ETIMEDOUT;
                    timedOut = true;
                } else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
                    error = errno;
                }
            }
            // A failed attempt closes its own socket; fd_ receives only a connected one. After a
            // time-out the shared deadline is spent, so the remaining addresses are not tried.
            if (error != 0) {
                lastError = error;
                ::close(fd);
                if (timedOut) break;
                continue;
            }
            fd_ = fd;
        }
        ::freeaddrinfo(found);
        if (fd_ < 0) {
            // Cancelling and the device's own time-out have their own texts; otherwise the reason
            // of the last address tried is reported.
            if (cancelledHere) return fail(OpenFailure::Other, "соединение прервано оператором");
            if (timedOut)
                return fail(OpenFailure::Other, Format("нет соединения за %d с", connectTimeoutMs_ / 1000));
            return fail(OpenFailure::Other, ConnectErrorText(lastError));
        }
        // Frames are a few bytes each: send them at once.
        int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        timeouts_ = timeouts;
        failure_ = OpenFailure::None;
        failureText_.clear();
        return true;
    }

    bool isOpen() const override { return fd_ >= 0; }

    // May be called repeatedly. gone_ and fault_ are left alone, so how the connection ended can
    // still be asked after closing.
    void close() override {
        if (fd_ < 0) return;
        ::close(fd_);
        fd_ = -1;
    }

    void purgeInput() override { discardPending(); }
    void purgeOutput() override {}
    void setDtr(bool) override {}
    void setRts(bool) override {}

    uint32_t write(const uint8_t* bytes, uint32_t count) override {
        if (!usable() || count == 0) return 0;
        // Drops what an earlier exchange reported, such as surplus data. The usable() test comes
        // first, so the report of a lost connection survives.
        fault_.clear();
        const Clock::time_point deadline =
            TotalDeadline(clock().Now(), timeouts_.writeTotalMultiplier, timeouts_.writeTotalConstant, count);
        uint32_t done = 0;
        while (done < count && !cancelled()) {
            // Without MSG_NOSIGNAL, sending to a closed connection would raise SIGPIPE, which by
            // default ends the program; this way it is an ordinary EPIPE.
            const ssize_t n = ::send(fd_, bytes + done, count - done, MSG_NOSIGNAL);
            if (n > 0) {
                done += static_cast<uint32_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                lose(errno == ECONNRESET ? "Соединение с %s сброшено" : "Соединение с %s прервано");
                break;
            }
            // The socket's send buffer is full. A time-out or cancellation here returns a short
            // count without marking the connection as lost.
            if (WaitFor(clock(), fd_, POLLOUT, deadline, cancelFd(), HangUp) != Wait::Ready) break;
        }
        return done;
    }

    // Collects segments until count bytes are in, the total time or the interval runs out, the
    // operator cancels or the connection ends. Bytes received before any of these are still
    // returned.
    uint32_t read(uint8_t* buffer, uint32_t count) override {
        if (!usable() || count == 0) return 0;
        const Clock::time_point deadline =
            TotalDeadline(clock().Now(), timeouts_.readTotalMultiplier, timeouts_.readTotalConstant, count);
        const auto interval = std::chrono::milliseconds(timeouts_.readInterval);
        uint32_t got = 0;
        Clock::time_point lastSegment{};
        while (got < count && !cancelled()) {
            const ssize_t n = ::recv(fd_, buffer + got, count - got, MSG_DONTWAIT);
            if (n > 0) {
                got += static_cast<uint32_t>(n);
                lastSegment = clock().Now();
                continue;
            }
            if (n == 0) {
                lose("Соединение с %s закрыто другой стороной");
                break;
            }
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                lose(errno == ECONNRESET ? "Соединение с %s сброшено" : "Соединение с %s прервано");
                break;
            }
            // The earlier limit wins. With the deadline at 1000 ms, an interval of 50 ms and the
            // last segment at 120 ms, the wait ends at 170 ms. Before the first byte only the
            // total deadline counts, since the far end may need time to answer.
            Clock::time_point until = deadline;
            if (got > 0 && timeouts_.readInterval != 0 && lastSegment + interval < until)
                until = lastSegment + interval;
            if (until != Never && clock().Now() >= until) break;
            const Wait wait = WaitFor(clock(), fd_, POLLIN, until, cancelFd(), HangUp);
            // A time-out does not leave the loop here: one more recv() picks up bytes that came at
            // the last moment, and the clock test above then ends the receive.
            if (wait == Wait::Broken || wait == Wait::Cancelled) break;
        }
        // A whole answer with more behind it: the far end sends what no request asked for.
        if (got == count && pending() > 0)
            fault_ = Format("От %s приходит больше данных, чем ожидалось", name_.c_str());
        return got;
    }

    // Only what is waiting now: a far end that never stops sending cannot hold the exchange here.
    uint32_t discardPending() override {
        if (!usable()) return 0;
        // The amount is fixed once, and later arrivals are not added. With 1200 bytes waiting the
        // rounds take 512, 512 and 176.
        uint32_t left = pending();
        uint32_t discarded = 0;
        std::array<uint8_t, 512> chunk{};
        while (left > 0) {
            const ssize_t n =
                ::recv(fd_, chunk.data(), left < chunk.size() ? left : chunk.size(), MSG_DONTWAIT);
            if (n < 0 && errno == EINTR) continue;
            // A closed or failed connection is not reported here; the next read or write meets it
            // and calls lose().
            if (n <= 0) break;
            discarded += static_cast<uint32_t>(n);
            left -= static_cast<uint32_t>(n) < left ? static_cast<uint32_t>(n) : left;
        }
        return discarded;
    }

    // Returns the first bytes that arrive, however few, without trying to fill the buffer. 0 means
    // deadline, cancellation or a lost connection; gone() tells the last apart.
    uint32_t readUntil(uint8_t* buffer, uint32_t count, Clock::time_point deadline) override {
        if (!usable() || count == 0) return 0;
        for (;;) {
            if (cancelled()) return 0;
            const ssize_t n = ::recv(fd_, buffer, count, MSG_DONTWAIT);
            if (n > 0) return static_cast<uint32_t>(n);
            if (n == 0) {
                lose("Соединение с %s закрыто другой стороной");
                return 0;
            }
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                lose(errno == ECONNRESET ? "Соединение с %s сброшено" : "Соединение с %s прервано");
                return 0;
            }
            // Tested after recv(), so even a deadline already past still fetches bytes that are
            // waiting.
            if (clock().Now() >= deadline) return 0;
            // The clock's wait is to the nanosecond: a frame gap is under 2 ms at the higher speeds.
            const int wake = cancelFd();
            // The second entry wakes the wait on cancellation, and the loop's top then sees it.
            // With no cancel descriptor only the socket is polled.
            pollfd entries[2]{{fd_, POLLIN, 0}, {wake, POLLIN, 0}};
            if (clock().Poll(entries, wake >= 0 ? 2 : 1, deadline) < 0 && errno != EINTR) return 0;
        }
    }

    OpenFailure lastFailure() const override { return failure_; }
    // After the connection is lost, how it ended.
    std::string lastFailureText() const override { return gone_ ? fault_ : failureText_; }
    bool gone() const override { return gone_; }
    std::string lineFault() const override { return fault_; }

private:
    // isOpen() alone is not enough: it stays true after a loss.
    bool usable() const { return fd_ >= 0 && !gone_; }

    uint32_t pending() const {
        int waiting = 0;
        // A failed query counts as nothing waiting.
        if (::ioctl(fd_, FIONREAD, &waiting) != 0 || waiting < 0) return 0;
        return static_cast<uint32_t>(waiting);
    }

    // The connection is over: every later exchange ends at once with the same report.
    void lose(const char* format) {
        gone_ = true;
        fault_ = Format(format, name_.c_str());
    }

    // Returns false so that open() can record the reason and leave in one statement.
    bool fail(OpenFailure failure, std::string text) {
        failure_ = failure;
        failureText_ = std::move(text);
        return false;
    }

    static std::string ConnectErrorText(int error) {
        switch (error) {
            case ECONNREFUSED:
                return "соединение отклонено";
            case ENETUNREACH:
            case EHOSTUNREACH:
                return "узел недоступен";
            // The system's own time-out; the device's deadline is reported by open() before this
            // is reached.
            case ETIMEDOUT:
                return "нет ответа от узла";
            default:
                return std::strerror(error);
        }
    }

    int connectTimeoutMs_;
    int fd_ = -1;
    std::string name_;
    CommTimeouts timeouts_{};
    bool gone_ = false;
    // Set without gone_ for surplus data, where the connection stays usable, and together with it
    // by lose().
    std::string fault_;
    OpenFailure failure_ = OpenFailure::None;
    std::string failureText_;
};

}  // namespace

// The device starts closed; no socket exists until open().
std::unique_ptr<SerialDevice> MakeTcpDevice(int connectTimeoutMs) {
    return std::make_unique<PosixTcpDevice>(connectTimeoutMs);
}

}  // namespace vok
