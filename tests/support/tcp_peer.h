// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The far end of a tcp:// port for tests: a listening socket on 127.0.0.1 (a free port the system
// picks) and one thread that accepts the connection and plays a script on it, as a serial device
// server with an instrument behind it would, or as a hostile one: it can close the connection,
// reset it, or send without end.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "support/pty_pair.h"

namespace vok::test {

class TcpPeer {
public:
    enum class End { Stay, Close, Reset, Flood };
    struct Step {
        std::size_t requestLength = 0;  // 0: do not wait for a request
        Bytes reply;
        milliseconds delay{0};  // before the reply
        // The reply in pieces of this many bytes, each piece its own segment after a pause.
        std::size_t pieceSize = 0;
        milliseconds pieceGap{0};
        End end = End::Stay;  // after the reply
    };

    explicit TcpPeer(std::vector<Step> steps);
    ~TcpPeer();
    TcpPeer(const TcpPeer&) = delete;
    TcpPeer& operator=(const TcpPeer&) = delete;

    uint16_t port() const { return port_; }
    std::string name() const;  // tcp://127.0.0.1:PORT
    void join();               // the script has ended (or nobody connected within 10 s)
    const std::vector<Bytes>& requests() const { return requests_; }  // after join()

private:
    void run();
    Bytes receive(int fd, std::size_t count);

    int listen_ = -1;
    uint16_t port_ = 0;
    std::vector<Step> steps_;
    std::vector<Bytes> requests_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// A port on 127.0.0.1 where nothing listens: a connection is refused.
uint16_t RefusingPort();

}  // namespace vok::test
