// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The simulator's end of the serial line: a pseudo-terminal it creates, or a serial device it
// opens. Both are raw; a real device runs at 8E1 (parity sent, received parity not checked), the
// pseudo-terminal carries bytes without any line settings.
//
// The pseudo-terminal's slave side is kept open here as well, so that the line stays up while no
// master has it open (the master side would read EIO otherwise) and its raw settings persist.
#pragma once

#include <cstdint>
#include <string>

namespace vok::sim {

class SimPort {
public:
    SimPort() = default;
    SimPort(const SimPort&) = delete;
    SimPort& operator=(const SimPort&) = delete;
    ~SimPort();

    bool OpenPty(std::string& error);
    bool OpenDevice(const std::string& path, uint32_t baud, std::string& error);
    // A real device takes the new speed; a pseudo-terminal has none.
    void SetBaud(uint32_t baud);
    void Close();

    int Fd() const { return fd_; }
    bool IsPty() const { return slave_ >= 0; }
    const std::string& Path() const { return path_; }
    // The device refused even parity and runs without it (pseudo-terminals do).
    bool ParityRefused() const { return parityRefused_; }

private:
    int fd_ = -1;
    int slave_ = -1;
    std::string path_;
    bool parityRefused_ = false;
};

// The termios speed constant of a line speed; false for a speed the table does not know.
bool BaudConstant(uint32_t baud, unsigned& constant);

}  // namespace vok::sim
