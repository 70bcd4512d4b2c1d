// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "sim_port.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "link/serial_line_posix.h"

namespace vok::sim {

namespace {

// Reads errno, so it must come before any call that may change it; the error paths below build the
// message first and close afterwards.
std::string SystemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

void MakeRaw(termios& t, speed_t speed, bool parity) {
    cfmakeraw(&t);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARODD | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CREAD | CLOCAL;
    // cfmakeraw has cleared PARENB, and PARODD is cleared above, so this gives even parity.
    if (parity) t.c_cflag |= PARENB;
    t.c_iflag &= ~static_cast<tcflag_t>(INPCK | PARMRK | IXON | IXOFF | IXANY);
    // With both at 0 a read returns at once with what is there, even if that is nothing.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
}

}  // namespace

bool BaudConstant(uint32_t baud, unsigned& constant) {
    speed_t found = 0;
    if (!FindBaudConstant(baud, found)) return false;
    constant = static_cast<unsigned>(found);
    return true;
}

SimPort::~SimPort() { Close(); }

bool SimPort::OpenPty(std::string& error) {
    Close();
    termios t{};
    MakeRaw(t, B19200, false);
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, &t, nullptr) != 0) {
        error = SystemError("openpty");
        return false;
    }
    char name[128];
    if (ttyname_r(slave, name, sizeof name) != 0) {
        error = SystemError("ttyname_r");
        ::close(master);
        ::close(slave);
        return false;
    }
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    fd_ = master;
    slave_ = slave;
    path_ = name;
    // The settings above ask for no parity, so the line counts as running without it.
    parityRefused_ = true;
    return true;
}

bool SimPort::OpenDevice(const std::string& path, uint32_t baud, std::string& error) {
    Close();
    unsigned speed = 0;
    if (!BaudConstant(baud, speed)) {
        error = "unsupported line speed " + std::to_string(baud);
        return false;
    }
    // O_NOCTTY keeps the device from becoming the controlling terminal, and O_NONBLOCK keeps the
    // opening from waiting for a carrier, as CLOCAL is not set yet.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = SystemError(path.c_str());
        return false;
    }
    termios t{};
    if (tcgetattr(fd, &t) != 0) {
        error = SystemError(path.c_str());
        ::close(fd);
        return false;
    }
    MakeRaw(t, static_cast<speed_t>(speed), true);
    parityRefused_ = false;
    if (tcsetattr(fd, TCSANOW, &t) != 0) {
        // Pseudo-terminals refuse PARENB; the bytes go through all the same.
        MakeRaw(t, static_cast<speed_t>(speed), false);
        if (tcsetattr(fd, TCSANOW, &t) != 0) {
            error = SystemError(path.c_str());
            ::close(fd);
            return false;
        }
        parityRefused_ = true;
    }
    // Further openings by ordinary processes are refused until Close lifts this. The flush then
    // drops bytes that were queued before the new settings.
    ioctl(fd, TIOCEXCL);
    tcflush(fd, TCIOFLUSH);
    fd_ = fd;
    path_ = path;
    return true;
}

void SimPort::SetBaud(uint32_t baud) {
    unsigned speed = 0;
    if (fd_ < 0 || IsPty() || !BaudConstant(baud, speed)) return;
    termios t{};
    if (tcgetattr(fd_, &t) != 0) return;
    // What is still queued must leave at the old speed, or the master could not read the end of
    // the answer.
    tcdrain(fd_);
    cfsetispeed(&t, static_cast<speed_t>(speed));
    cfsetospeed(&t, static_cast<speed_t>(speed));
    tcsetattr(fd_, TCSANOW, &t);
}

void SimPort::Close() {
    if (fd_ >= 0) {
        // IsPty looks at slave_, so it is asked before slave_ is reset. A second Close finds both
        // descriptors at -1 and closes nothing.
        if (!IsPty()) ioctl(fd_, TIOCNXCL);
        ::close(fd_);
    }
    if (slave_ >= 0) ::close(slave_);
    fd_ = -1;
    slave_ = -1;
    path_.clear();
}

}  // namespace vok::sim
