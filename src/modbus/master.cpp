// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "modbus/master.h"

#include <algorithm>
#include <cstdio>

#include "link/tcp_address.h"
#include "view/report_line.h"

namespace vok {

namespace {

constexpr uint8_t FunctionRead = 0x03;
constexpr uint8_t FunctionWrite = 0x06;
constexpr uint8_t FunctionWriteMany = 0x10;

// Functions 6 and 16 are answered with address, function, two words and the CRC.
constexpr uint32_t WriteReplyLength = 8;

// The byte count of function 16 is one byte.
constexpr uint32_t MaxWords = 127;

// "PC > " and "%02x   " take 10 characters (more for a count above 0xff), each byte 3 more,
// and one goes to the terminator.
constexpr int LineBufferSize = 1024;

// Bytes of a password frame that the traffic log hides: the value and the CRC, which would give
// the value away as well. The echo of a function-6 write carries them at the same offsets.
constexpr int MaskFirst = 4;
constexpr int MaskLast = 7;

void PutWord(uint8_t* at, uint16_t word) {
    at[0] = static_cast<uint8_t>(word >> 8);
    at[1] = static_cast<uint8_t>(word);
}

void PutCrc(uint8_t* frame, int length) {
    const uint16_t crc = Crc16(frame, static_cast<int16_t>(length));
    frame[length] = static_cast<uint8_t>(crc);
    frame[length + 1] = static_cast<uint8_t>(crc >> 8);
}

// One traffic-log line in a line buffer of 1024 characters: bytes that would not fit are left
// out (no frame the system builds comes near that).
std::string FormatFrame(const uint8_t* bytes, int count, bool received, bool masked) {
    char line[LineBufferSize];
    int at = std::snprintf(line, sizeof line, received ? "PC < %02x   " : "PC > %02x   ",
                           static_cast<unsigned>(count < 0 ? 0 : count));
    if (at < 0 || at >= LineBufferSize) return {};
    // As many whole bytes as fit behind the count; at most 337 with a count of two digits.
    const int room = (LineBufferSize - 1 - at) / 3;
    const int shown = count < 0 ? 0 : (count > room ? room : count);
    for (int i = 0; i < shown; ++i) {
        const std::size_t left = sizeof line - static_cast<std::size_t>(at);
        const int n = masked && i >= MaskFirst && i <= MaskLast
                          ? std::snprintf(line + at, left, "** ")
                          : std::snprintf(line + at, left, "%02x ", unsigned{bytes[i]});
        if (n < 0) break;
        at += n;
    }
    return line;
}

// Address, function | 0x80, code, CRC.
constexpr uint32_t ExceptionLength = 5;

// The status of an answer of `received` bytes whose CRC is right, to a request of `function`
// that expects a normal reply of `length` bytes. Only a reply of exactly that shape is a
// success: callers take its data from fixed offsets, and anything shorter would give them the
// zeros behind it as the instrument's values. A two-byte "reply" (FF FF carries the CRC of
// nothing) has no shape at all. Where the answer came from is judged before (ModbusMaster::Refused).
uint8_t Judge(const std::array<uint8_t, 512>& answer, uint32_t received, uint8_t function, uint32_t length) {
    if ((answer[1] & 0x80) != 0) {
        // An exception of code 0 reports no error and carries no data: nothing to take as success.
        if (received != ExceptionLength || answer[2] == E_noer) return E_nrpl;
        return answer[2];
    }
    if (answer[1] != function || received != length) return E_nrpl;
    // Function 3 says how many data bytes follow; it must be what the length implies.
    if (function == FunctionRead && answer[2] != length - 5) return E_nrpl;
    return E_noer;
}

uint16_t WordAt(const std::array<uint8_t, 512>& frame, std::size_t at) {
    return static_cast<uint16_t>(frame[at] << 8 | frame[at + 1]);
}

// A write's echo names what the instrument took: register and value (function 6), start and
// quantity (function 16). An echo of anything else is the answer to some other request (a
// gateway that mixes up its connections, an answer from before), and the write did not happen.
// Empty when the echo is the request's; else what the echo says instead, for the operator. A
// password's value stays out of the text as it stays out of the traffic log.
std::string MismatchOf(const std::array<uint8_t, 512>& sent, const std::array<uint8_t, 512>& echo) {
    const unsigned first = WordAt(sent, 2), second = WordAt(sent, 4);
    const unsigned echoedFirst = WordAt(echo, 2), echoedSecond = WordAt(echo, 4);
    if (first == echoedFirst && second == echoedSecond) return {};
    if (sent[1] == FunctionWriteMany) {
        return FormatLine(
            "подтверждена запись с регистра 0x%04X, количество 0x%04X, а посланы 0x%04X, 0x%04X", echoedFirst,
            echoedSecond, first, second);
    }
    if (first != echoedFirst)
        return FormatLine("подтверждена запись в регистр 0x%04X, а послана в 0x%04X", echoedFirst, first);
    if (first == RegPassword) return "подтверждено другое значение регистра 0x0021";
    return FormatLine("подтверждено значение 0x%04X регистра 0x%04X, а послано 0x%04X", echoedSecond, first,
                      second);
}

}  // namespace

ModbusMaster::ModbusMaster(ComPort& port, LogSink& log, const bool& trafficLog)
    : port_(port), log_(log), trafficLog_(trafficLog) {}

bool ModbusMaster::SendFrame(uint32_t length) {
    port_.AwaitSilence();
    // A cancel that came while the line went quiet leaves the request unsent: then it surely
    // was not carried out.
    if (port_.Cancelled()) return false;
    return port_.WriteCom(length, send_.data()) > 0;
}

bool ModbusMaster::Abandoned() {
    if (!port_.Cancelled()) return false;
    receive_.fill(0);
    return true;
}

uint32_t ModbusMaster::Exchange(uint32_t length, uint32_t expected) {
    echoMismatch_.clear();
    refusal_.clear();
    delivery_ = Delivery::NotSent;
    // Once the operator has cancelled, the rest of the operation sends nothing.
    if (Abandoned()) return 0;
    uint32_t received = 0;
    bool sent = false;
    port_.RunBlocking([&] {
        sent = SendFrame(length);
        if (sent) received = port_.ReadCom(expected, receive_.data());
        // A reply is over only after a frame gap of silence; what comes within it runs on from it.
        if (received == expected) {
            received += port_.AwaitSilence(receive_.data() + received, ReceiveBufferSize - received);
            if (received > ReceiveBufferSize) received = ReceiveBufferSize;
        }
        // Cancelled in the middle: whatever came is no answer, and the line is left quiet.
        if (port_.Cancelled()) {
            receive_.fill(0);
            received = 0;
            port_.SettleAfterCancel();
        }
    });
    CheckDevice();
    // Until an answer is judged to count, a request that went out is one without an answer.
    if (sent) delivery_ = Delivery::Unanswered;
    return received;
}

bool ModbusMaster::Refused(uint32_t received, uint32_t expected, uint8_t movedTo) {
    const unsigned from = receive_[0], to = send_[0];
    // Fewer bytes than the shortest frame (FF FF) name no address: their shape refuses them.
    if (received >= ExceptionLength && from != to && (movedTo == 0 || from != movedTo)) {
        refusal_ = FormatLine("ответ пришёл с адреса %u, а запрос послан на адрес %u", from, to);
    } else if (expected > 0 && received == 2 * expected &&
               std::equal(receive_.begin(), receive_.begin() + expected, receive_.begin() + expected)) {
        // The same answer twice over: one of them belongs to no request of this exchange.
        refusal_ = "ответ пришёл дважды";
    } else {
        return false;
    }
    if (trafficLog_) log_.appendLine("Ответ не принят: " + refusal_);
    return true;
}

uint8_t ModbusMaster::Counted(uint8_t status) {
    if (status != E_nrpl || !echoMismatch_.empty()) delivery_ = Delivery::Answered;
    return status;
}

void ModbusMaster::CheckDevice() {
    // The handler closes the port, so a port found gone is reported once.
    if (deviceGone_ && port_.IsOpen() && port_.DeviceGone()) deviceGone_();
}

uint8_t ModbusMaster::ReadRegisters(uint8_t address, uint16_t start, uint16_t quantity, uint8_t options,
                                    std::span<uint16_t> dest) {
    const bool logRequest = trafficLog_ && (options & LogRequest) != 0;
    const bool logReply = trafficLog_ && (options & LogReply) != 0;
    // With LongCount the low byte of the quantity counts 4-byte units, two words each.
    const uint32_t words = (options & LongCount) != 0 ? 2u * (quantity & 0xFFu) : quantity;
    const uint32_t length = 5u + 2u * words;
    // A quantity the receive buffer cannot hold is cut to the buffer, as the receive would be;
    // such a reply can never come whole, so the request fails.
    const uint32_t expected = length > ReceiveBufferSize ? ReceiveBufferSize : length;

    send_[0] = address;
    send_[1] = FunctionRead;
    PutWord(&send_[2], start);
    PutWord(&send_[4], quantity);
    PutCrc(send_.data(), 6);
    if (logRequest) LogFrame(send_.data(), 8, false);

    const uint32_t received = Exchange(8, expected);
    if (logReply) LogFrame(receive_.data(), static_cast<int>(expected), true);
    if (received == 0) return E_nrpl;
    if (logReply) LogFrame(receive_.data(), static_cast<int>(received), true);
    if (Refused(received, expected, 0)) return E_nrpl;
    const uint8_t status = Counted(Judge(receive_, received, FunctionRead, length));
    if (status == E_noer) {
        const std::size_t count = std::min<std::size_t>(dest.size(), words);
        for (std::size_t i = 0; i < count; ++i)
            dest[i] = static_cast<uint16_t>(receive_[3 + 2 * i] << 8 | receive_[4 + 2 * i]);
    }
    return status;
}

uint8_t ModbusMaster::WriteRegister(uint8_t address, uint16_t reg, uint16_t value, uint8_t options,
                                    uint8_t movedTo) {
    const bool masked = reg == RegPassword;
    send_[0] = address;
    send_[1] = FunctionWrite;
    PutWord(&send_[2], reg);
    PutWord(&send_[4], value);
    PutCrc(send_.data(), 6);
    if (trafficLog_ && (options & LogRequest) != 0) {
        log_.appendLine(FormatFrame(send_.data(), 8, false, masked));
    }

    const uint32_t received = Exchange(8, WriteReplyLength);
    if (received == 0) return E_nrpl;
    if (trafficLog_ && (options & LogReply) != 0) {
        log_.appendLine(FormatFrame(receive_.data(), static_cast<int>(received), true, masked));
    }
    if (Refused(received, WriteReplyLength, movedTo)) return E_nrpl;
    return JudgeEcho(received, FunctionWrite);
}

uint8_t ModbusMaster::JudgeEcho(uint32_t received, uint8_t function) {
    const uint8_t status = Judge(receive_, received, function, WriteReplyLength);
    if (status != E_noer) return Counted(status);
    echoMismatch_ = MismatchOf(send_, receive_);
    return Counted(echoMismatch_.empty() ? E_noer : E_nrpl);
}

uint8_t ModbusMaster::WriteRegisters(uint8_t address, uint16_t start, uint16_t quantity,
                                     const uint16_t* words, uint8_t options) {
    const uint32_t n = start == RegConfigWindow ? 2u * (quantity & 0xFFu) : quantity;
    // More words than the one-byte count can describe make no frame: nothing is sent.
    echoMismatch_.clear();
    refusal_.clear();
    delivery_ = Delivery::NotSent;
    if (n > MaxWords || (n > 0 && words == nullptr)) return E_nrpl;

    send_[0] = address;
    send_[1] = FunctionWriteMany;
    PutWord(&send_[2], start);
    PutWord(&send_[4], quantity);
    send_[6] = static_cast<uint8_t>(2 * n);
    for (uint32_t i = 0; i < n; ++i) PutWord(&send_[7 + 2 * i], words[i]);
    const int length = static_cast<int>(7 + 2 * n);
    PutCrc(send_.data(), length);
    if (trafficLog_ && (options & LogRequest) != 0) LogFrame(send_.data(), length + 2, false);

    const uint32_t received = Exchange(static_cast<uint32_t>(length + 2), WriteReplyLength);
    if (received == 0) return E_nrpl;
    if (trafficLog_ && (options & LogReply) != 0) {
        LogFrame(receive_.data(), static_cast<int>(received), true);
    }
    if (Refused(received, WriteReplyLength, 0)) return E_nrpl;
    return JudgeEcho(received, FunctionWriteMany);
}

void ModbusMaster::SendServiceFrame(uint8_t options, const std::array<uint8_t, 11>& body,
                                    ServiceCheck check) {
    uint8_t sum = 0xFF;
    for (std::size_t i = 0; i < body.size(); ++i) {
        send_[i] = body[i];
        sum = static_cast<uint8_t>(sum + body[i]);
    }
    if (check == ServiceCheck::Crc) {
        PutCrc(send_.data(), 10);
    } else {
        send_[11] = static_cast<uint8_t>(~sum);
    }
    if (trafficLog_ && (options & LogRequest) != 0) LogFrame(send_.data(), 12, false);

    if (port_.Cancelled()) return;
    port_.RunBlocking([&] {
        if (!SendFrame(12) || port_.Cancelled()) port_.SettleAfterCancel();
    });
    CheckDevice();
}

void ModbusMaster::ReadServiceReply() {
    // No discarding here: what waits is exactly what the operator wants to see.
    if (!Abandoned()) {
        port_.RunBlocking([&] {
            port_.ReadCom(12, receive_.data());
            if (port_.Cancelled()) {
                receive_.fill(0);
                port_.SettleAfterCancel();
            }
        });
    }
    LogFrame(receive_.data(), 12, true);
    CheckDevice();
}

uint32_t ModbusMaster::AwaitLateAnswer(std::chrono::milliseconds quiet) {
    if (Abandoned()) return 0;
    uint32_t came = 0;
    port_.RunBlocking([&] {
        receive_.fill(0);
        while (came < ReceiveBufferSize) {
            const uint32_t n =
                port_.Listen(receive_.data() + came, ReceiveBufferSize - came, port_.Now() + quiet);
            if (n == 0) break;
            came += n;
        }
        if (port_.Cancelled()) port_.SettleAfterCancel();
    });
    if (came > 0 && trafficLog_) {
        LogFrame(receive_.data(), static_cast<int>(came), true);
        log_.appendLine("Поздний ответ не принят");
    }
    receive_.fill(0);
    CheckDevice();
    return came;
}

std::optional<uint8_t> ModbusMaster::LineSpeedIndex() const {
    if (IsTcpName(port_.CurrentName())) return std::nullopt;
    for (std::size_t i = 0; i < SpeedTable.size(); ++i) {
        if (SpeedTable[i] == port_.Baud()) return static_cast<uint8_t>(i);
    }
    return std::nullopt;
}

void ModbusMaster::LogFrame(const uint8_t* bytes, int count, bool received) {
    log_.appendLine(FormatFrame(bytes, count, received, false));
}

void ModbusMaster::ClearLog() { log_.clear(); }

}  // namespace vok
