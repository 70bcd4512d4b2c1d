// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "simulator_server.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "link/com_port.h"
#include "link/serial_line_posix.h"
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
    } else {
        opened = options.device.empty() ? port_.OpenPty(error)
                                        : port_.OpenDevice(options.device, options.baud, error);
        path = port_.Path();
    }
    if (!opened) {
        Fail(error);
        return false;
    }
    wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake_ < 0) {
        Fail(std::string("eventfd: ") + std::strerror(errno));
        CloseLine();
        return false;
    }
    if (!options.link.empty() && listen_ < 0) {
        struct stat st {};
        if (lstat(options.link.c_str(), &st) == 0) {
            if (!S_ISLNK(st.st_mode)) {
                Fail(options.link + ": exists and is not a symbolic link; left alone");
                CloseLine();
                ::close(wake_);
                wake_ = -1;
                return false;
            }
            ::unlink(options.link.c_str());
        }
        if (symlink(port_.Path().c_str(), options.link.c_str()) != 0) {
            Fail(options.link + ": " + std::strerror(errno));
            CloseLine();
            ::close(wake_);
            wake_ = -1;
            return false;
        }
    }
    {
        std::lock_guard lock(mutex_);
        path_ = path;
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
    CloseLine();
    running_ = false;
}

void SimulatorServer::CloseLine() {
    port_.Close();
    if (client_ >= 0) ::close(client_);
    if (listen_ >= 0) ::close(listen_);
    client_ = -1;
    listen_ = -1;
    tcpPort_ = 0;
}

bool SimulatorServer::Listen(const std::string& where, std::string& path, std::string& error) {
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
    if (const int e = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); e != 0) {
        error = where + ": " + gai_strerror(e);
        return false;
    }
    const int fd =
        socket(found->ai_family, found->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, found->ai_protocol);
    const int one = 1;
    if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
        bind(fd, found->ai_addr, found->ai_addrlen) != 0 || listen(fd, 4) != 0) {
        error = where + ": " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        freeaddrinfo(found);
        return false;
    }
    freeaddrinfo(found);
    sockaddr_storage bound{};
    socklen_t size = sizeof bound;
    char name[NI_MAXHOST] = {};
    char number[NI_MAXSERV] = {};
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size);
    getnameinfo(reinterpret_cast<sockaddr*>(&bound), size, name, sizeof name, number, sizeof number,
                NI_NUMERICHOST | NI_NUMERICSERV);
    listen_ = fd;
    tcpPort_ = static_cast<uint16_t>(std::atoi(number));
    const bool v6 = bound.ss_family == AF_INET6;
    path = std::string("tcp://") + (v6 ? "[" : "") + name + (v6 ? "]" : "") + ":" + number;
    return true;
}

void SimulatorServer::Accept(RtuFramer& framer) {
    const int fd = accept4(listen_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    if (client_ >= 0) ::close(client_);
    client_ = fd;
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    framer = RtuFramer{};
}

void SimulatorServer::DropClient(RtuFramer& framer) {
    if (client_ >= 0) ::close(client_);
    client_ = -1;
    framer = RtuFramer{};
}

// The speed the master has set on its side of the pseudo-terminal (both sides share the
// settings); 0 when it cannot be read, so that nothing is held back.
uint32_t SimulatorServer::MasterBaud() const {
    termios line{};
    if (tcgetattr(port_.Fd(), &line) != 0) return 0;
    const speed_t speed = cfgetospeed(&line);
    for (const uint32_t baud : SpeedTable) {
        speed_t constant = 0;
        if (FindBaudConstant(baud, constant) && constant == speed) return baud;
    }
    return UINT32_MAX;  // a speed no instrument runs at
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
        // poll() passes over a negative descriptor: no TCP connection yet, or no listening socket.
        pollfd fds[3] = {{LineFd(), POLLIN, 0}, {wake_, POLLIN, 0}, {listen_, POLLIN, 0}};
        const int timeout = framer.Pending() != 0 ? static_cast<int>(silenceMs_) : -1;
        const int r = poll(fds, 3, timeout);
        if (r < 0) {
            if (errno == EINTR) continue;
            Fail(std::string("poll: ") + std::strerror(errno));
            break;
        }
        if ((fds[1].revents & POLLIN) != 0) break;
        if ((fds[2].revents & POLLIN) != 0) {
            // The descriptor polled above may be the connection just replaced: poll again.
            Accept(framer);
            continue;
        }
        if (r == 0) {
            framer.Flush(frames);
        } else if (fds[0].fd >= 0 && (fds[0].revents & POLLIN) != 0) {
            const ssize_t n = read(fds[0].fd, chunk.data(), chunk.size());
            if (n > 0) {
                framer.Push(chunk.data(), static_cast<std::size_t>(n), frames);
            } else if (listen_ >= 0 && (n == 0 || (errno != EAGAIN && errno != EINTR))) {
                DropClient(framer);  // the master went away; the next one may connect
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                if (!port_.IsPty()) {
                    Fail(port_.Path() + ": the line is gone");
                    break;
                }
                // A pseudo-terminal reads EIO while its slave is not open; wait a little rather
                // than spin.
                if (!WaitUntil(NowNs() + 50'000'000)) break;
            }
        } else if (fds[0].fd >= 0 && listen_ >= 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            DropClient(framer);
        } else if (fds[0].fd >= 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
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
    // At another speed than its own an instrument hears noise, not this frame.
    const uint32_t masterBaud = options_.matchSpeed && port_.IsPty() ? MasterBaud() : 0;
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
    if (delayNs > 0 && !WaitUntil(received + delayNs)) return;
    Trace("out ", answer);
    if (!Send(answer, faults.pace)) return;

    // A commit may have moved the instrument to another speed; its answer went at the old one.
    const uint8_t index = answering->SpeedIndex();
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
    const int fd = LineFd();
    if (fd < 0) return false;  // the TCP master has gone
    std::size_t done = 0;
    while (done < size) {
        // A socket whose master has gone must not raise SIGPIPE.
        const ssize_t n = listen_ >= 0 ? send(fd, bytes + done, size - done, MSG_NOSIGNAL)
                                       : write(fd, bytes + done, size - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return false;
        // The line's queue is full (nobody reads the other end): wait for room or for Stop.
        pollfd fds[2] = {{fd, POLLOUT, 0}, {wake_, POLLIN, 0}};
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
