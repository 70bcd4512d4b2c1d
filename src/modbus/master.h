// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The Modbus RTU master: builds every frame sent to the instrument, sends it through the COM
// port, receives the answer and turns the outcome into a one-byte request status. It also sends
// the 12-byte calibration service frames and keeps the traffic log.
//
// Requests block until the answer is in or the port's time-outs have run out; nothing is retried.
// A normal reply counts only with the request's function code and exactly the length the request
// asks for (function 3: 5 + 2n bytes with the byte count 2n; functions 6 and 16: 8 bytes); an
// exception reply only with 5 bytes. A write's reply counts only as the echo of that write:
// register and value (function 6), start and quantity (function 16). Anything else, however good
// its CRC, is status 255, and so is an answer from another address than the request's (another
// instrument on the line, or a late answer of one): only a request to an instrument known to be
// moving (the commit of a write that changes its address) names a second address it may answer from.
//
// Whether a request went out is kept apart from what came back (LastDelivery): a request sent
// and not answered may have been carried out, one never sent was not.
//
// The blocking part of each request (the silences, the send and the receive) runs on the COM
// port's runner; the traffic log and everything else stays with the caller. A request cancelled
// by the operator gives 255, and so does every request made while the cancel stands, without
// sending anything.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "link/com_port.h"
#include "view/log_sink.h"

namespace vok {

// Request statuses: 0 success, 1..254 the instrument's exception code, 255 no valid answer.
inline constexpr uint8_t E_noer = 0;
inline constexpr uint8_t E_func = 1;
inline constexpr uint8_t E_addr = 2;
inline constexpr uint8_t E_data = 3;
inline constexpr uint8_t E_fail = 4;
inline constexpr uint8_t E_ackn = 5;
inline constexpr uint8_t E_busy = 6;
inline constexpr uint8_t E_nack = 7;
inline constexpr uint8_t E_nrpl = 255;

// Request options.
inline constexpr uint8_t LogRequest = 0x01;
inline constexpr uint8_t LogReply = 0x02;
inline constexpr uint8_t LongCount = 0x80;  // ReadRegisters: the quantity's low byte counts 4-byte units

// Holding registers of the instrument.
inline constexpr uint16_t RegPassword = 0x0021;
inline constexpr uint16_t RegLinkCheck = 0x0029;
inline constexpr uint16_t RegMeasured = 0x0031;
inline constexpr uint16_t RegReset = 0x0033;
inline constexpr uint16_t RegCommit = 0x0034;
inline constexpr uint16_t RegConfigWindow = 0x0048;
inline constexpr uint16_t RegVersion = 0x005E;

// What became of the last request.
enum class Delivery {
    NotSent,     // nothing went out: the cancel stood before the send, or no frame could be made
    Unanswered,  // it went out and no answer that counts came back: it may have been carried out
    Answered,    // an answer came back whole: the status says what it was
};

class ModbusMaster {
public:
    // trafficLog is the service mode's switch (svTrafficLog): frames are logged only while it is on.
    ModbusMaster(ComPort& port, LogSink& log, const bool& trafficLog);

    // Runs once an exchange has found the device gone (hung up, pulled out), before the request
    // gives its 255, so that the connection ends before the caller reports its own failure.
    void SetDeviceGone(std::function<void()> handler) { deviceGone_ = std::move(handler); }

    // Before every request and service frame the line is silent for a frame gap since the last
    // byte on it (ComPort::AwaitSilence), and bytes still waiting from an earlier exchange are
    // discarded, so a late reply never answers the next request. A reply that comes whole is
    // taken once the gap after it has passed: bytes within the gap make it too long.
    // On success the registers read go into dest, as many as it holds, each as the instrument
    // holds it (high byte first on the wire); dest is left alone after any other outcome.
    uint8_t ReadRegisters(uint8_t address, uint16_t start, uint16_t quantity, uint8_t options,
                          std::span<uint16_t> dest = {});
    // A write to RegPassword shows its two value bytes masked in the traffic log; the wire is unchanged.
    // movedTo, when not 0, is an address the answer may come from as well: the instrument's new one.
    uint8_t WriteRegister(uint8_t address, uint16_t reg, uint16_t value, uint8_t options,
                          uint8_t movedTo = 0);
    // More than 127 words (the byte count is one byte) make no frame: nothing is sent, 255.
    uint8_t WriteRegisters(uint8_t address, uint16_t start, uint16_t quantity, const uint16_t* words,
                           uint8_t options);
    // A 12-byte service frame (not Modbus): the caller's eleven bytes and the check the master
    // appends. Crc puts the CRC of the first ten bytes in bytes 10 and 11; ZeroSum makes all twelve
    // sum to zero.
    enum class ServiceCheck { Crc, ZeroSum };
    void SendServiceFrame(uint8_t options, const std::array<uint8_t, 11>& body, ServiceCheck check);
    void ReadServiceReply();  // 12 raw bytes, always logged
    // Before the first request after one that went out unanswered: waits until the line has been
    // quiet for `quiet`, so that the late answer to it is not taken for the next one's. What comes
    // meanwhile is dropped (and shown in the traffic log); returns how many bytes came.
    uint32_t AwaitLateAnswer(std::chrono::milliseconds quiet);
    // One line in the 1024-character line buffer: bytes that do not fit (past the 337th) are left out.
    void LogFrame(const uint8_t* bytes, int count, bool received);
    void ClearLog();

    // After a write whose status is 255 because the instrument echoed another write than the one
    // sent: what the echo said instead, for the operator ("подтверждена запись в регистр 0x0021,
    // а послана в 0x0034"). Empty after any other outcome; every request clears it.
    const std::string& EchoMismatch() const { return echoMismatch_; }
    // After a request whose answer was refused for where it came from or for coming twice, what
    // was wrong, for the operator ("ответ пришёл с адреса 5, а запрос послан на адрес 7", "ответ
    // пришёл дважды"); empty after any other outcome. The traffic log says it under the frame.
    const std::string& Refusal() const { return refusal_; }
    Delivery LastDelivery() const { return delivery_; }

    // The index in SpeedTable of the speed the port runs at; none over tcp://, where the serial
    // device server keeps the line's speed to itself.
    std::optional<uint8_t> LineSpeedIndex() const;

    bool TrafficLog() const { return trafficLog_; }  // frames are logged now

    const std::array<uint8_t, 512>& ReceiveBuffer() const { return receive_; }
    const std::array<uint8_t, 512>& SendBuffer() const { return send_; }

private:
    // Sends the frame in the send buffer after the silence and receives up to expected bytes;
    // the count received (the CRC right), with any bytes that ran on, or 0.
    uint32_t Exchange(uint32_t length, uint32_t expected);
    // False when nothing went out (a cancel while the line went quiet, no port).
    bool SendFrame(uint32_t length);
    // The status, with the delivery Answered unless it says no valid answer came.
    uint8_t Counted(uint8_t status);
    void CheckDevice();
    uint8_t JudgeEcho(uint32_t received, uint8_t function);
    // Refuses an answer from an address other than the request's (and movedTo's), or one that came
    // twice: true then, with Refusal() saying why. received counts the bytes that ran on as well.
    bool Refused(uint32_t received, uint32_t expected, uint8_t movedTo);
    // True, with the receive buffer cleared as a receive clears it, while a cancel stands.
    bool Abandoned();

    ComPort& port_;
    LogSink& log_;
    const bool& trafficLog_;
    std::array<uint8_t, 512> send_{};
    std::array<uint8_t, 512> receive_{};
    std::function<void()> deviceGone_;
    std::string echoMismatch_;
    std::string refusal_;
    Delivery delivery_ = Delivery::NotSent;
};

}  // namespace vok
