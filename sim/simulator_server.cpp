#include "simulator_server.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "link/com_port.h"
#include "rtu_framer.h"

namespace vok::sim {

namespace {

int64_t NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

timespec ToTimespec(int64_t ns) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
    ts.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    return ts;
}

void SleepUntil(int64_t deadlineNs) {
    const timespec ts = ToTimespec(deadlineNs);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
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

}  // namespace

int64_t WireTimeNs(std::size_t count, uint32_t baud) {
    if (baud == 0) return 0;
    return static_cast<int64_t>(count) * BitsPerByte * 1'000'000'000 / baud;
}

SimulatorServer::SimulatorServer(Simulator& simulator) : simulator_(simulator) {}

SimulatorServer::~SimulatorServer() { Stop(); }

bool SimulatorServer::Start(const ServeOptions& options) {
    Stop();
    options_ = options;
    std::string error;
    const bool opened =
        options.device.empty() ? port_.OpenPty(error) : port_.OpenDevice(options.device, options.baud, error);
    if (!opened) {
        Fail(error);
        return false;
    }
    wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake_ < 0) {
        Fail(std::string("eventfd: ") + std::strerror(errno));
        port_.Close();
        return false;
    }
    if (!options.link.empty()) {
        struct stat st {};
        if (lstat(options.link.c_str(), &st) == 0) {
            if (!S_ISLNK(st.st_mode)) {
                Fail(options.link + ": exists and is not a symbolic link; left alone");
                port_.Close();
                ::close(wake_);
                wake_ = -1;
                return false;
            }
            ::unlink(options.link.c_str());
        }
        if (symlink(port_.Path().c_str(), options.link.c_str()) != 0) {
            Fail(options.link + ": " + std::strerror(errno));
            port_.Close();
            ::close(wake_);
            wake_ = -1;
            return false;
        }
    }
    {
        std::lock_guard lock(mutex_);
        path_ = port_.Path();
        error_.clear();
    }
    parityRefused_ = port_.ParityRefused();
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
        const uint64_t one = 1;
        if (write(wake_, &one, sizeof one) < 0) {
            // The counter cannot overflow from here; the flag alone stops the thread then.
        }
        thread_.join();
    }
    RemoveLink();
    if (wake_ >= 0) ::close(wake_);
    wake_ = -1;
    port_.Close();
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

void SimulatorServer::RemoveLink() {
    if (options_.link.empty()) return;
    std::array<char, 256> target{};
    const ssize_t n = readlink(options_.link.c_str(), target.data(), target.size() - 1);
    // Only our own link goes; a later simulator may have taken the name meanwhile.
    if (n > 0 && std::string(target.data(), static_cast<std::size_t>(n)) == Path()) {
        ::unlink(options_.link.c_str());
    }
}

void SimulatorServer::Serve() {
    RtuFramer framer;
    RtuFramer::Frames frames;
    std::array<uint8_t, 512> chunk{};
    while (!stopping_) {
        pollfd fds[2] = {{port_.Fd(), POLLIN, 0}, {wake_, POLLIN, 0}};
        const int timeout = framer.Pending() != 0 ? static_cast<int>(silenceMs_) : -1;
        const int r = poll(fds, 2, timeout);
        if (r < 0) {
            if (errno == EINTR) continue;
            Fail(std::string("poll: ") + std::strerror(errno));
            break;
        }
        if ((fds[1].revents & POLLIN) != 0) break;
        if (r == 0) {
            framer.Flush(frames);
        } else if ((fds[0].revents & POLLIN) != 0) {
            const ssize_t n = read(port_.Fd(), chunk.data(), chunk.size());
            if (n > 0) {
                framer.Push(chunk.data(), static_cast<std::size_t>(n), frames);
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                if (!port_.IsPty()) {
                    Fail(port_.Path() + ": the line is gone");
                    break;
                }
                // A pseudo-terminal reads EIO while its slave is not open; wait a little rather
                // than spin.
                if (!WaitUntil(NowNs() + 50'000'000)) break;
            }
        } else if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            if (!port_.IsPty()) {
                Fail(port_.Path() + ": the line is gone");
                break;
            }
            if (!WaitUntil(NowNs() + 50'000'000)) break;
        }
        for (const auto& frame : frames) {
            if (stopping_) break;
            Handle(frame);
        }
        frames.clear();
    }
    running_ = false;
}

void SimulatorServer::Handle(const std::vector<uint8_t>& frame) {
    const int64_t received = NowNs();
    Trace("in  ", frame);
    const std::vector<uint8_t> answer = simulator_.Respond(frame.data(), frame.size());
    if (answer.empty()) return;
    const Faults faults = simulator_.GetFaults();
    const int64_t delayNs = (int64_t{faults.turnaroundMs} + faults.lateMs) * 1'000'000;
    if (delayNs > 0 && !WaitUntil(received + delayNs)) return;
    Trace("out ", answer);
    if (!Send(answer, faults.pace)) return;

    // A commit may have moved the instrument to another speed; its answer went at the old one.
    const uint8_t index = simulator_.SpeedIndex();
    if (index < SpeedTable.size() && SpeedTable[index] != baud_) {
        baud_ = SpeedTable[index];
        port_.SetBaud(baud_);
        silenceMs_ = SilenceFor(baud_, options_.silenceMs);
    }
}

// Sleeps until the deadline or until Stop; false when stopped.
bool SimulatorServer::WaitUntil(int64_t deadlineNs) {
    for (;;) {
        if (stopping_) return false;
        const int64_t left = deadlineNs - NowNs();
        if (left <= 0) return true;
        if (left < 2'000'000) {
            // The last stretch on the clock itself: poll() only counts whole milliseconds.
            SleepUntil(deadlineNs);
            return !stopping_;
        }
        pollfd fd{wake_, POLLIN, 0};
        const int r = poll(&fd, 1, static_cast<int>((left - 1'000'000) / 1'000'000));
        if (r > 0) return false;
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

bool SimulatorServer::WriteAll(const uint8_t* bytes, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = write(port_.Fd(), bytes + done, size - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return false;
        // The line's queue is full (nobody reads the other end): wait for room or for Stop.
        pollfd fds[2] = {{port_.Fd(), POLLOUT, 0}, {wake_, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR) return false;
        if ((fds[1].revents & POLLIN) != 0 || stopping_) return false;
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
