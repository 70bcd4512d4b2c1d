// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The POSIX serial back-end: a terminal device opened non-blocking and exclusively, set to raw
// 8E1, with every wait done in ppoll() on the device's clock (line_clock.h: the monotonic one).
//
// Ownership of a device is the advisory lock (flock): the kernel drops it when its holder dies,
// however it dies. The exclusive flag (TIOCEXCL) only keeps programs that do not lock off a
// device; one found set while the lock is free is stale and taken over.
//
// Pseudo-terminals, on which the tests run, accept tcsetattr() but drop PARENB, and refuse the
// modem-line ioctls; as on any driver that keeps its own settings, those results are ignored.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "link/deadline_posix.h"
#include "link/serial_device.h"
#include "link/serial_line_posix.h"

namespace vok {

namespace {

struct SpeedRow {
    uint32_t baud;
    speed_t constant;
};

constexpr std::array<SpeedRow, 7> SpeedRows{{
    {2400, B2400},
    {4800, B4800},
    {9600, B9600},
    {19200, B19200},
    {38400, B38400},
    {57600, B57600},
    {115200, B115200},
}};

struct FailureRow {
    int error;
    OpenFailure failure;
};

// EBUSY: the device is held with TIOCEXCL; EWOULDBLOCK: another open file holds our lock;
// ENOTTY: the device is no terminal, so no serial line; EISDIR: a folder was named.
constexpr std::array<FailureRow, 10> FailureRows{{
    {ENOENT, OpenFailure::Missing},
    {ENODEV, OpenFailure::Missing},
    {ENXIO, OpenFailure::Missing},
    {ENOTDIR, OpenFailure::Missing},
    {EBUSY, OpenFailure::Busy},
    {EWOULDBLOCK, OpenFailure::Busy},
    {EACCES, OpenFailure::NoPermission},
    {EPERM, OpenFailure::NoPermission},
    {ENOTTY, OpenFailure::NotSerial},
    {EISDIR, OpenFailure::NotSerial},
}};

// Errors with which a device that has gone fails its transfers: the terminal hung up (a pseudo-
// terminal whose other side closed reads EIO), a USB adapter pulled out (EIO, ENXIO, ENODEV).
constexpr std::array<int, 4> GoneErrors{EIO, ENXIO, ENODEV, EBADF};

bool IsGoneError(int error) {
    for (const int gone : GoneErrors) {
        if (gone == error) return true;
    }
    return false;
}

// UNIX 98 pseudo-terminal slaves (/dev/pts/N) and the old BSD ones (/dev/ttyp0 ...).
constexpr unsigned PtySlaveFirstMajor = 136;
constexpr unsigned PtySlaveLastMajor = 143;
constexpr unsigned BsdPtySlaveMajor = 3;

bool IsPseudoTerminal(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    const unsigned type = major(st.st_rdev);
    return (type >= PtySlaveFirstMajor && type <= PtySlaveLastMajor) || type == BsdPtySlaveMajor;
}

// The operator's words for the errors an open or a transfer can meet; others by their number.
struct ReasonRow {
    int error;
    const char* text;
};
constexpr std::array<ReasonRow, 10> ReasonRows{{
    {ENOENT, "устройство не найдено"},
    {ENODEV, "устройство не найдено"},
    {ENXIO, "устройство отключено"},
    {EBUSY, "устройство занято"},
    {EWOULDBLOCK, "порт занят другой программой"},
    {EACCES, "нет прав доступа"},
    {EPERM, "нет прав доступа"},
    {ENOTTY, "устройство не является последовательным портом"},
    {EISDIR, "устройство не является последовательным портом"},
    {EIO, "ошибка ввода-вывода: устройство отключено"},
}};

// A hang-up or error without the events waited for ends the transfer (with POLLHUP and POLLIN
// there may still be bytes to take, and the read that follows tells).
constexpr OnHangUp HangUp = OnHangUp::Broken;

class PosixSerialDevice final : public SerialDevice {
public:
    ~PosixSerialDevice() override { close(); }

    bool open(const std::string& device, uint32_t baud, const CommTimeouts& timeouts) override {
        close();
        gone_ = false;
        const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        // EBUSY here: a flag set by a live program or a stale one; only root gets past either.
        if (fd < 0) return fail(errno);
        if (!::isatty(fd)) return failClosing(fd, ENOTTY);
        // The lock keeps out every other program that locks, and a second open in this one.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return failClosing(fd, errno);
        // Holding the lock, any exclusive flag already set is stale: its setter died, or never
        // locked. A pseudo-terminal keeps the flag while its other side stays open, and then no
        // one but root can open it again: there the flag is cleared and not used. On any other
        // device the kernel drops it with the last close, so it is set to keep out programs that
        // do not lock.
        exclusive_ = !IsPseudoTerminal(fd);
        ::ioctl(fd, exclusive_ ? TIOCEXCL : TIOCNXCL);

        const termios line = LineSettings(baud);
        ::tcsetattr(fd, TCSANOW, &line);
        // Raised while open, as the Windows line settings do; PrepareCom lowers DTR again.
        setLines(fd, TIOCMBIS, TIOCM_DTR | TIOCM_RTS);

        fd_ = fd;
        timeouts_ = timeouts;
        error_ = 0;
        failure_ = OpenFailure::None;
        return true;
    }

    bool isOpen() const override { return fd_ >= 0; }

    void close() override {
        if (fd_ < 0) return;
        if (exclusive_) ::ioctl(fd_, TIOCNXCL);
        ::close(fd_);
        fd_ = -1;
    }

    void purgeInput() override {
        if (isOpen()) ::tcflush(fd_, TCIFLUSH);
    }
    void purgeOutput() override {
        if (isOpen()) ::tcflush(fd_, TCOFLUSH);
    }
    void setDtr(bool raised) override {
        if (isOpen()) setLines(fd_, raised ? TIOCMBIS : TIOCMBIC, TIOCM_DTR);
    }
    void setRts(bool raised) override {
        if (isOpen()) setLines(fd_, raised ? TIOCMBIS : TIOCMBIC, TIOCM_RTS);
    }

    uint32_t write(const uint8_t* bytes, uint32_t count) override {
        if (!isOpen() || gone_ || count == 0) return 0;
        const Clock::time_point deadline =
            TotalDeadline(clock().Now(), timeouts_.writeTotalMultiplier, timeouts_.writeTotalConstant, count);
        uint32_t done = 0;
        while (done < count && !cancelled()) {
            const ssize_t n = ::write(fd_, bytes + done, count - done);
            if (n > 0) {
                done += static_cast<uint32_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                noteError(errno);
                break;
            }
            const Wait wait = WaitFor(clock(), fd_, POLLOUT, deadline, cancelFd(), HangUp);
            if (wait == Wait::Broken) noteError(EIO);
            if (wait != Wait::Ready) break;
        }
        return done;
    }

    uint32_t read(uint8_t* buffer, uint32_t count) override {
        if (!isOpen() || gone_ || count == 0) return 0;
        const Clock::time_point deadline =
            TotalDeadline(clock().Now(), timeouts_.readTotalMultiplier, timeouts_.readTotalConstant, count);
        const auto interval = std::chrono::milliseconds(timeouts_.readInterval);
        uint32_t got = 0;
        Clock::time_point lastByte{};
        bool polledReady = false;
        while (got < count && !cancelled()) {
            const ssize_t n = ::read(fd_, buffer + got, count - got);
            if (n > 0) {
                got += static_cast<uint32_t>(n);
                lastByte = clock().Now();
                polledReady = false;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // Nothing after poll() said there was something: end of file, the terminal hung up.
            // Any error but "nothing yet" (EIO from an adapter pulled out) ends it as well.
            if (n == 0 && polledReady) {
                noteError(EIO);
                break;
            }
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                noteError(errno);
                break;
            }

            Clock::time_point until = deadline;
            // The interval is counted once the first byte is in; 0 means it is not used.
            if (got > 0 && timeouts_.readInterval != 0 && lastByte + interval < until) {
                until = lastByte + interval;
            }
            if (until != Never && clock().Now() >= until) break;
            const Wait wait = WaitFor(clock(), fd_, POLLIN, until, cancelFd(), HangUp);
            if (wait == Wait::Cancelled) break;
            if (wait == Wait::Broken) {
                noteError(EIO);
                break;
            }
            polledReady = wait == Wait::Ready;
        }
        return got;
    }

    uint32_t discardPending() override {
        if (!isOpen() || gone_) return 0;
        uint32_t discarded = 0;
        std::array<uint8_t, 256> chunk{};
        for (;;) {
            const ssize_t n = ::read(fd_, chunk.data(), chunk.size());
            if (n > 0) {
                discarded += static_cast<uint32_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // End of file is a hang-up: a terminal without bytes says EAGAIN.
            if (n == 0) noteError(EIO);
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) noteError(errno);
            break;
        }
        return discarded;
    }

    uint32_t readUntil(uint8_t* buffer, uint32_t count, Clock::time_point deadline) override {
        if (!isOpen() || gone_ || count == 0) return 0;
        for (;;) {
            if (cancelled()) return 0;
            const ssize_t n = ::read(fd_, buffer, count);
            if (n > 0) return static_cast<uint32_t>(n);
            if (n < 0 && errno == EINTR) continue;
            // A terminal without bytes says EAGAIN; end of file is a hang-up.
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                noteError(n == 0 ? EIO : errno);
                return 0;
            }
            if (clock().Now() >= deadline) return 0;
            // The clock's wait is to the nanosecond: a frame gap is under 2 ms at the higher speeds.
            const int wake = cancelFd();
            pollfd entries[2]{{fd_, POLLIN, 0}, {wake, POLLIN, 0}};
            const int ready = clock().Poll(entries, wake >= 0 ? 2 : 1, deadline);
            if (ready < 0 && errno != EINTR) {
                noteError(errno);
                return 0;
            }
            if ((entries[1].revents & POLLIN) != 0) return 0;
            // Woken without bytes to read (POLLHUP alone, POLLERR): the read above would only say
            // EAGAIN again for ever.
            if (ready > 0 && (entries[0].revents & POLLIN) == 0) {
                noteError(EIO);
                return 0;
            }
        }
    }

    OpenFailure lastFailure() const override { return failure_; }
    std::string lastFailureText() const override {
        if (failure_ == OpenFailure::None && !gone_) return {};
        return ReasonText(error_);
    }
    bool gone() const override { return gone_; }

private:
    static void setLines(int fd, unsigned long request, int lines) { ::ioctl(fd, request, &lines); }

    // A transfer failed: with one of the errors of a vanished device, nothing more is tried on it.
    void noteError(int error) {
        if (!IsGoneError(error)) return;
        error_ = error;
        gone_ = true;
    }

    bool fail(int error) {
        error_ = error;
        failure_ = OpenFailureOf(error);
        return false;
    }

    bool failClosing(int fd, int error) {
        ::close(fd);
        return fail(error);
    }

    int fd_ = -1;
    bool exclusive_ = false;  // the exclusive flag is ours and goes with the close
    bool gone_ = false;
    CommTimeouts timeouts_{};
    int error_ = 0;
    OpenFailure failure_ = OpenFailure::None;
};

}  // namespace

bool FindBaudConstant(uint32_t baud, speed_t& constant) {
    for (const SpeedRow& row : SpeedRows) {
        if (row.baud == baud) {
            constant = row.constant;
            return true;
        }
    }
    return false;
}

speed_t BaudConstant(uint32_t baud) {
    speed_t constant = B19200;
    FindBaudConstant(baud, constant);
    return constant;
}

termios LineSettings(uint32_t baud) {
    termios line{};
    line.c_cflag = CS8 | PARENB | CREAD | CLOCAL;
    line.c_cc[VMIN] = 1;
    line.c_cc[VTIME] = 0;
    ::cfsetispeed(&line, BaudConstant(baud));
    ::cfsetospeed(&line, BaudConstant(baud));
    return line;
}

std::string ReasonText(int error) {
    for (const ReasonRow& row : ReasonRows) {
        if (row.error == error) return row.text;
    }
    char text[48];
    std::snprintf(text, sizeof text, "системная ошибка %d", error);
    return text;
}

OpenFailure OpenFailureOf(int error) {
    for (const FailureRow& row : FailureRows) {
        if (row.error == error) return row.failure;
    }
    return OpenFailure::Other;
}

std::unique_ptr<SerialDevice> MakePlatformSerialDevice() { return std::make_unique<PosixSerialDevice>(); }

}  // namespace vok
