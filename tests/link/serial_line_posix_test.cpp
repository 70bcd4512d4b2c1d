// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The termios record the port asks for and the reading of open() errors. A pseudo-terminal
// drops the parity bit, so the request itself is what is checked here.
#ifndef _WIN32
#include "link/serial_line_posix.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace vok {
namespace {

TEST(LineSettings, RawEightDataBitsEvenParitySentOneStopBitNoFlowControl) {
    const termios line = LineSettings(19200);

    EXPECT_EQ(line.c_cflag & CSIZE, tcflag_t{CS8});
    EXPECT_NE(line.c_cflag & PARENB, 0u) << "a parity bit is sent";
    EXPECT_EQ(line.c_cflag & PARODD, 0u) << "even parity";
    EXPECT_EQ(line.c_cflag & CSTOPB, 0u) << "one stop bit";
    EXPECT_NE(line.c_cflag & CREAD, 0u) << "the receiver is on";
    EXPECT_NE(line.c_cflag & CLOCAL, 0u) << "modem status lines do not gate the port";
    EXPECT_EQ(line.c_cflag & CRTSCTS, 0u) << "no hardware flow control";

    // Received parity is not tested, nothing marks or strips bytes, no XON/XOFF, no translation.
    EXPECT_EQ(line.c_iflag, 0u);
    EXPECT_EQ(line.c_oflag, 0u);
    EXPECT_EQ(line.c_lflag, 0u) << "no echo, no canonical mode, no signals";
    EXPECT_EQ(line.c_cc[VMIN], 1) << "0 would make an empty read look like end of file";
    EXPECT_EQ(line.c_cc[VTIME], 0);
    for (int c : {VSTART, VSTOP, VEOF, VINTR}) EXPECT_EQ(line.c_cc[c], 0);
}

TEST(LineSettings, EverySpeedOfTheTableReachesTheLine) {
    struct Row {
        uint32_t baud;
        speed_t constant;
    };
    const Row rows[] = {{2400, B2400},   {4800, B4800},   {9600, B9600},    {19200, B19200},
                        {38400, B38400}, {57600, B57600}, {115200, B115200}};
    for (const Row& row : rows) {
        const termios line = LineSettings(row.baud);
        EXPECT_EQ(cfgetospeed(&line), row.constant) << row.baud;
        EXPECT_EQ(cfgetispeed(&line), row.constant) << row.baud;
    }
    EXPECT_EQ(BaudConstant(12345), B19200) << "a speed outside the table falls back to 19200";
}

TEST(OpenFailureOf, TellsTheKindsApart) {
    struct Row {
        int error;
        OpenFailure failure;
    };
    const Row rows[] = {
        {ENOENT, OpenFailure::Missing},     {ENODEV, OpenFailure::Missing},
        {ENXIO, OpenFailure::Missing},      {EBUSY, OpenFailure::Busy},
        {EWOULDBLOCK, OpenFailure::Busy},   {EACCES, OpenFailure::NoPermission},
        {EPERM, OpenFailure::NoPermission}, {EIO, OpenFailure::Other},
        {ENOTTY, OpenFailure::NotSerial},   {EISDIR, OpenFailure::NotSerial},
        {EMFILE, OpenFailure::Other},
    };
    for (const Row& row : rows) EXPECT_EQ(OpenFailureOf(row.error), row.failure) << row.error;
}

// The operator reads Russian: the C library's English (or its locale's) words never show.
TEST(ReasonText, IsTheOperatorsLanguageOrTheNumber) {
    EXPECT_EQ(ReasonText(ENOENT), "устройство не найдено");
    EXPECT_EQ(ReasonText(ENOTTY), "устройство не является последовательным портом");
    EXPECT_EQ(ReasonText(EACCES), "нет прав доступа");
    EXPECT_EQ(ReasonText(EMFILE), "системная ошибка " + std::to_string(EMFILE));
    for (int error = 1; error < 140; ++error) {
        const std::string text = ReasonText(error);
        EXPECT_NE(text, std::strerror(error)) << error;
        EXPECT_EQ(text.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"),
                  std::string::npos)
            << text;
    }
}

}  // namespace
}  // namespace vok
#endif  // _WIN32
