// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// SimulatorServer on POSIX: a pseudo-terminal or a serial device (sim_port.h), or TCP connections,
// all waited on with poll() beside an eventfd that Stop writes.
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "link/com_port.h"
#include "link/serial_line_posix.h"
#include "simulator_server.h"

namespace vok::sim {

namespace {

timespec ToTimespec(int64_t ns) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
    ts.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    return ts;
}

}  // namespace

void SimulatorServer::SleepUntil(int64_t deadlineNs) {
    const timespec ts = ToTimespec(deadlineNs);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

bool SimulatorServer::OpenLine(std::string& path, std::string& error) {
    bool opened = false;
    if (!options_.listen.empty()) {
        opened = Listen(options_.listen, path, error);
    } else {
        opened = options_.device.empty() ? port_.OpenPty(error)
                                         : port_.OpenDevice(options_.device, options_.baud, error);
        path = port_.Path();
    }
    if (!opened) return false;
    wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake_ < 0) {
        error = std::string("eventfd: ") + std::strerror(errno);
        CloseLine();
        return false;
    }
    if (!options_.link.empty() && listen_ < 0) {
        struct stat st {};
        if (lstat(options_.link.c_str(), &st) == 0) {
            if (!S_ISLNK(st.st_mode)) {
                error = options_.link + ": exists and is not a symbolic link; left alone";
                CloseLine();
                ::close(wake_);
                wake_ = -1;
                return false;
            }
            ::unlink(options_.link.c_str());
        }
        if (symlink(port_.Path().c_str(), options_.link.c_str()) != 0) {
            error = options_.link + ": " + std::strerror(errno);
            CloseLine();
            ::close(wake_);
            wake_ = -1;
            return false;
        }
    }
    parityRefused_ = port_.ParityRefused();
    return true;
}

void SimulatorServer::Wake() {
    const uint64_t one = 1;
    if (write(wake_, &one, sizeof one) < 0) {
        // The counter cannot overflow from here; the flag alone stops the thread then.
    }
}

void SimulatorServer::Release() {
    RemoveLink();
    if (wake_ >= 0) ::close(wake_);
    wake_ = -1;
    CloseLine();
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
    std::string host;
    std::string service;
    SplitListenAddress(where, host, service);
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
    path = TcpPath(name, number, bound.ss_family == AF_INET6);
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

uint32_t SimulatorServer::HeardBaud() const {
    return options_.matchSpeed && port_.IsPty() ? MasterBaud() : 0;
}

void SimulatorServer::ChangeBaud() { port_.SetBaud(baud_); }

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
            dueNs_ = AtWork;  // before the read takes the bytes off the line
            const ssize_t n = read(fds[0].fd, chunk.data(), chunk.size());
            if (n > 0) {
                framer.Push(chunk.data(), static_cast<std::size_t>(n), frames);
            } else if (listen_ >= 0 && (n == 0 || (errno != EAGAIN && errno != EINTR))) {
                DropClient(framer);  // the master went away; the next one may connect
            } else if ((n == 0 || (errno != EAGAIN && errno != EINTR)) && !LineGone()) {
                break;
            }
        } else if (fds[0].fd >= 0 && listen_ >= 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            DropClient(framer);
        } else if (fds[0].fd >= 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && !LineGone()) {
            break;
        }
        HandleAll(frames, framer);
    }
    running_ = false;
}

// A device that reads nothing more is gone. A pseudo-terminal reads EIO (or hangs up) while its
// slave is not open: wait a little rather than spin.
bool SimulatorServer::LineGone() {
    if (!port_.IsPty()) {
        Fail(port_.Path() + ": the line is gone");
        return false;
    }
    return WaitUntil(ClockNs() + 50'000'000);
}

bool SimulatorServer::LineHoldsInput() const {
    if (!port_.IsPty()) return false;  // only a pseudo-terminal's descriptor stays while serving
    int waiting = 0;
    return ioctl(port_.Fd(), FIONREAD, &waiting) == 0 && waiting > 0;
}

bool SimulatorServer::WaitForWake(int64_t ms) {
    pollfd fd{wake_, POLLIN, 0};
    return poll(&fd, 1, static_cast<int>(ms)) > 0;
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

}  // namespace vok::sim
