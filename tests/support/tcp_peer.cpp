// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "support/tcp_peer.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace vok::test {

namespace {

// Binds a TCP socket to loopback and reports the port in host byte order. Throws when a socket
// cannot be had, so callers need not check the descriptor, which is theirs to close.
int LoopbackSocket(uint16_t& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    // Zeroed, so sin_port is 0 and bind picks a free port; getsockname then reads the chosen
    // number back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ::close(fd);
        throw std::runtime_error(std::string("bind: ") + std::strerror(errno));
    }
    port = ntohs(address.sin_port);
    return fd;
}

// False when the connection is gone or the test is over; a full queue (nobody reads) waits.
bool SendAll(int fd, const uint8_t* bytes, std::size_t size, const std::atomic<bool>& stopping) {
    std::size_t done = 0;
    while (done < size && !stopping) {
        // MSG_NOSIGNAL turns a vanished reader into an EPIPE error instead of a SIGPIPE that would
        // end the test process. MSG_DONTWAIT keeps a full queue from blocking here, so the loop
        // can still notice stopping.
        const ssize_t n = ::send(fd, bytes + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        pollfd entry{fd, POLLOUT, 0};
        ::poll(&entry, 1, 50);
    }
    return done == size;
}

}  // namespace

TcpPeer::TcpPeer(std::vector<Step> steps) : steps_(std::move(steps)) {
    listen_ = LoopbackSocket(port_);
    // Listening starts before the constructor returns, so a client may connect at once, even if
    // the thread has not reached accept4 yet.
    if (::listen(listen_, 1) != 0) throw std::runtime_error(std::string("listen: ") + std::strerror(errno));
    thread_ = std::thread([this] { run(); });
}

TcpPeer::~TcpPeer() {
    // Must come before join(): a script that stays connected or floods may otherwise end only when
    // the client closes.
    stopping_ = true;
    join();
    if (listen_ >= 0) ::close(listen_);
}

std::string TcpPeer::name() const { return "tcp://127.0.0.1:" + std::to_string(port_); }

void TcpPeer::join() {
    // The check lets a test join first and the destructor join again.
    if (thread_.joinable()) thread_.join();
}

// Returns fewer than count bytes on a close, an error, a stop or after 10 s; run() tells by the
// size.
Bytes TcpPeer::receive(int fd, std::size_t count) {
    Bytes got;
    uint8_t chunk[512];
    const auto until = Clock::now() + milliseconds(10'000);
    while (got.size() < count && !stopping_ && Clock::now() < until) {
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, 100) <= 0) continue;
        // Reads no more than the request still lacks, so bytes of the next request stay queued for
        // its own step. For 600 bytes the limits are 512, then 88 if the first read was full.
        const std::size_t want = count - got.size() < sizeof chunk ? count - got.size() : sizeof chunk;
        const ssize_t n = ::recv(fd, chunk, want, 0);
        if (n <= 0) break;
        got.insert(got.end(), chunk, chunk + n);
    }
    return got;
}

void TcpPeer::run() {
    pollfd waiting{listen_, POLLIN, 0};
    const auto until = Clock::now() + milliseconds(10'000);
    while (!stopping_ && Clock::now() < until && ::poll(&waiting, 1, 100) <= 0) {
    }
    // Still zero when the wait ended by time-out or stop, so accept4 is not left blocking.
    if ((waiting.revents & POLLIN) == 0) return;
    const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    bool open = true;
    for (const Step& step : steps_) {
        if (step.requestLength > 0) {
            Bytes request = receive(fd, step.requestLength);
            const bool complete = request.size() == step.requestLength;
            // Stored before the check, so a test also sees a request that was cut short.
            requests_.push_back(std::move(request));
            if (!complete) break;
        }
        if (step.delay.count() > 0) std::this_thread::sleep_for(step.delay);
        // A 10-byte reply with pieceSize 4 goes out as 4, 4 and 2, with a pause before the second
        // and third. An empty reply makes piece 0, but the loop body then never runs.
        const std::size_t piece = step.pieceSize == 0 ? step.reply.size() : step.pieceSize;
        for (std::size_t at = 0; at < step.reply.size(); at += piece) {
            if (at > 0) std::this_thread::sleep_for(step.pieceGap);
            SendAll(fd, step.reply.data() + at, std::min(piece, step.reply.size() - at), stopping_);
        }
        if (step.end == End::Close) {
            ::close(fd);
            open = false;
            break;
        }
        if (step.end == End::Reset) {
            // A close with a zero linger time sends RST instead of FIN.
            linger abort{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
            ::close(fd);
            open = false;
            break;
        }
        if (step.end == End::Flood) {
            const Bytes noise(256, 0x5A);
            while (SendAll(fd, noise.data(), noise.size(), stopping_)) {
            }
            // Leaves open set, so the descriptor is closed below.
            break;
        }
    }
    if (open) {
        // Stay connected until the test is done, as a server would.
        while (!stopping_) {
            pollfd entry{fd, POLLIN, 0};
            if (::poll(&entry, 1, 50) > 0) {
                uint8_t sink[256];
                // Input is discarded; zero or less means the client has closed or the connection
                // failed.
                if (::recv(fd, sink, sizeof sink, 0) <= 0) break;
            }
        }
        ::close(fd);
    }
}

uint16_t RefusingPort() {
    uint16_t port = 0;
    const int fd = LoopbackSocket(port);
    ::close(fd);  // bound once, never listened on: nothing answers there
    return port;
}

}  // namespace vok::test
