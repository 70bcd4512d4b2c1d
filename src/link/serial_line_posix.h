// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The pure parts of the POSIX serial back-end: the termios record of the instrument's line and
// the reading of an open() error. Kept apart from the system calls so that tests can check them
// (a pseudo-terminal silently drops the parity bit and shows nothing of it).
#pragma once

#include <termios.h>

#include <cstdint>
#include <string>

#include "link/serial_device.h"

namespace vok {

// The termios speed constant of a line speed in bit/s; false for a speed the table lacks.
bool FindBaudConstant(uint32_t baud, speed_t& constant);
// The same, with B19200 for a speed the table lacks.
speed_t BaudConstant(uint32_t baud);

// Raw 8E1 built from zero: 8 data bits, a parity bit sent (PARENB) but received parity not
// tested (no INPCK, no PARMRK), one stop bit, receiver on, modem lines ignored, no flow control
// of any kind, no translation or echo. VMIN = 1, VTIME = 0: with the descriptor non-blocking a
// read then says "nothing yet" (EAGAIN) apart from end of file (0), and poll() does the waiting.
termios LineSettings(uint32_t baud);

// Why open() (or the exclusive lock after it) failed, by errno.
OpenFailure OpenFailureOf(int error);

// The reason for an errno in the operator's language: a text of the table, else "системная
// ошибка N". Never strerror(), whose words are the C library's and its locale's.
std::string ReasonText(int error);

}  // namespace vok
