// The POSIX serial back-end: a terminal device opened non-blocking and exclusively, set to raw
// 8E1, with every wait done in poll() against the monotonic clock (std::chrono::steady_clock).
//
// Pseudo-terminals, on which the tests run, accept tcsetattr() but drop PARENB, and refuse the
// modem-line ioctls; as on any driver that keeps its own settings, those results are ignored.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>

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

// EBUSY: the device is held with TIOCEXCL; EWOULDBLOCK: another open file holds our lock.
constexpr std::array<FailureRow, 8> FailureRows{{
    {ENOENT, OpenFailure::Missing},
    {ENODEV, OpenFailure::Missing},
    {ENXIO, OpenFailure::Missing},
    {ENOTDIR, OpenFailure::Missing},
    {EBUSY, OpenFailure::Busy},
    {EWOULDBLOCK, OpenFailure::Busy},
    {EACCES, OpenFailure::NoPermission},
    {EPERM, OpenFailure::NoPermission},
}};

using Clock = std::chrono::steady_clock;

// No bound at all: Windows treats a total of 0 (multiplier and constant both 0) the same way.
constexpr Clock::time_point Never = Clock::time_point::max();

Clock::time_point TotalDeadline(Clock::time_point start, uint32_t multiplier, uint32_t constant,
                                uint32_t count) {
    const uint64_t ms = uint64_t{multiplier} * count + constant;
    if (ms == 0) return Never;
    return start + std::chrono::milliseconds(ms);
}

// Milliseconds for poll() until the deadline, rounded up so that a wake-up never comes early
// (an early one would make the loop spin on a zero time-out); -1 waits without end.
int PollTimeout(Clock::time_point deadline, Clock::time_point now) {
    if (deadline == Never) return -1;
    if (deadline <= now) return 0;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    return left > 1'000'000'000 ? 1'000'000'000 : static_cast<int>(left);
}

enum class Wait { Ready, TimedOut, Broken };

// Waits for events on fd until deadline; EINTR is retried against the same deadline.
Wait WaitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd entry{fd, events, 0};
        const int result = ::poll(&entry, 1, PollTimeout(deadline, Clock::now()));
        if (result < 0) {
            if (errno == EINTR) continue;
            return Wait::Broken;
        }
        if (result == 0) return Wait::TimedOut;
        // With POLLHUP there may still be bytes to take; the read that follows tells.
        if ((entry.revents & events) != 0) return Wait::Ready;
        return Wait::Broken;
    }
}

class PosixSerialDevice final : public SerialDevice {
public:
    ~PosixSerialDevice() override { close(); }

    bool open(const std::string& device, uint32_t baud, const CommTimeouts& timeouts) override {
        close();
        const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return fail(errno);
        if (!::isatty(fd)) return failClosing(fd, ENOTTY);
        // Exclusive like a Windows COM handle: flock() keeps out every other program that locks
        // (and a second open in this one), TIOCEXCL every later open() but root's.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return failClosing(fd, errno);
        int held = 0;
        if (::ioctl(fd, TIOCGEXCL, &held) == 0 && held != 0) return failClosing(fd, EBUSY);
        ::ioctl(fd, TIOCEXCL);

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
        // A pseudo-terminal keeps its exclusive flag while any side is open: give it back.
        ::ioctl(fd_, TIOCNXCL);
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
        if (!isOpen() || count == 0) return 0;
        const Clock::time_point deadline =
            TotalDeadline(Clock::now(), timeouts_.writeTotalMultiplier, timeouts_.writeTotalConstant, count);
        uint32_t done = 0;
        while (done < count) {
            const ssize_t n = ::write(fd_, bytes + done, count - done);
            if (n > 0) {
                done += static_cast<uint32_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;
            if (WaitFor(fd_, POLLOUT, deadline) != Wait::Ready) break;
        }
        return done;
    }

    uint32_t read(uint8_t* buffer, uint32_t count) override {
        if (!isOpen() || count == 0) return 0;
        const Clock::time_point deadline =
            TotalDeadline(Clock::now(), timeouts_.readTotalMultiplier, timeouts_.readTotalConstant, count);
        const auto interval = std::chrono::milliseconds(timeouts_.readInterval);
        uint32_t got = 0;
        Clock::time_point lastByte{};
        bool polledReady = false;
        while (got < count) {
            const ssize_t n = ::read(fd_, buffer + got, count - got);
            if (n > 0) {
                got += static_cast<uint32_t>(n);
                lastByte = Clock::now();
                polledReady = false;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // Nothing after poll() said there was something: end of file, the terminal hung up.
            // Any error but "nothing yet" (EIO from an adapter pulled out) ends it as well.
            if (n == 0 && polledReady) break;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;

            Clock::time_point until = deadline;
            // The interval is counted once the first byte is in; 0 means it is not used.
            if (got > 0 && timeouts_.readInterval != 0 && lastByte + interval < until) {
                until = lastByte + interval;
            }
            if (until != Never && Clock::now() >= until) break;
            const Wait wait = WaitFor(fd_, POLLIN, until);
            if (wait == Wait::Broken) break;
            polledReady = wait == Wait::Ready;
        }
        return got;
    }

    uint32_t discardPending() override {
        if (!isOpen()) return 0;
        uint32_t discarded = 0;
        std::array<uint8_t, 256> chunk{};
        for (;;) {
            const ssize_t n = ::read(fd_, chunk.data(), chunk.size());
            if (n > 0) {
                discarded += static_cast<uint32_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            break;
        }
        return discarded;
    }

    OpenFailure lastFailure() const override { return failure_; }
    std::string lastFailureText() const override {
        return failure_ == OpenFailure::None ? std::string{} : std::string(std::strerror(error_));
    }

private:
    static void setLines(int fd, unsigned long request, int lines) { ::ioctl(fd, request, &lines); }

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

OpenFailure OpenFailureOf(int error) {
    for (const FailureRow& row : FailureRows) {
        if (row.error == error) return row.failure;
    }
    return OpenFailure::Other;
}

std::unique_ptr<SerialDevice> MakePlatformSerialDevice() { return std::make_unique<PosixSerialDevice>(); }

}  // namespace vok
