// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The simulated ВОК-8150: the instrument's side of the Modbus RTU line, without any I/O. It holds
// the instrument's own 1024-byte memory, its firmware version and its live measured value, and
// turns one received frame into the bytes the instrument sends back. SimulatorServer
// (simulator_server.h) puts it on a serial line; tests and fuzzers call it directly.
//
// Registers (0-based protocol addresses):
//   0x0021 password     function 6, any value; the last one written is kept
//   0x0029 link check   function 3, 2 registers: the number of link-check reads served
//   0x0031 measured     function 3, 2 registers: signed 32-bit thousandths, high half first
//   0x0033 restart      function 6, value 1
//   0x0034 commit       function 6, value 1; the memory's address (byte 9) and speed index
//                       (byte 10) take effect, as after a configuration write on the instrument
//   0x0048 window       functions 3 and 16 onto the memory as 256 four-byte units: quantity high
//                       byte = first unit, low byte = unit count; each unit most significant byte
//                       first (read 1..62 units, write 1..61 units, two registers per unit)
//   0x005E version      function 3, 2 registers: 0x5E the build, 0x5F major << 8 | minor
//
// Exception replies: 1 for a function other than 3, 6 and 16; 2 for a register not in the map;
// 3 for a bad quantity, byte count, length or value. Only frames with a correct CRC at the
// instrument's own address are answered or carried out; broadcasts (address 0) are ignored like
// any other address. The 12-byte calibration frames carry no address and are answered whatever
// the address (calibration.h).
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "calibration.h"
#include "configured_image.h"
#include "rtu_framer.h"

namespace vok::sim {

// An accepted firmware (at or above 1.80.0082, 0x01500052) of the 32-bit layout: 1.91.0003.
inline constexpr int32_t DefaultVersion = 0x015B0003;
inline constexpr uint8_t DefaultSpeedIndex = 3;  // 19200 bit/s

inline constexpr uint16_t SimRegPassword = 0x0021;
inline constexpr uint16_t SimRegLinkCheck = 0x0029;
inline constexpr uint16_t SimRegMeasured = 0x0031;
inline constexpr uint16_t SimRegReset = 0x0033;
inline constexpr uint16_t SimRegCommit = 0x0034;
inline constexpr uint16_t SimRegConfigWindow = 0x0048;
inline constexpr uint16_t SimRegVersion = 0x005E;

inline constexpr uint8_t ExIllegalFunction = 1;
inline constexpr uint8_t ExIllegalAddress = 2;
inline constexpr uint8_t ExIllegalValue = 3;

// Faults for testing a master's handling of a bad line. The first two groups change the bytes and
// are applied by Simulator::Respond; the third is timing, applied by the server.
struct Faults {
    // Lying answers: each ends in a right CRC, so only its shape gives it away. Applied first,
    // in this order.
    bool crcOfNothing = false;        // every answer is the two bytes FF FF
    std::optional<uint8_t> function;  // the answer carries this function code
    uint32_t shortTo = 0;             // only the first N bytes of the answer; 0 off
    uint32_t longBy = 0;              // N zero bytes more before the CRC; 0 off
    uint32_t trailing = 0;            // N zero bytes after the whole answer; 0 off

    bool noAnswer = false;
    uint32_t dropEvery = 0;                  // every Nth answer is not sent; 0 off
    bool badCrc = false;                     // the answer's CRC is damaged
    std::map<uint16_t, uint8_t> exceptions;  // a request touching the register gets this code
    bool truncate = false;                   // only the first half of the answer is sent
    uint32_t garbage = 0;                    // bytes of noise sent before the answer

    uint32_t lateMs = 0;        // extra wait before the answer, meant to exceed the master's time-out
    uint32_t turnaroundMs = 0;  // the instrument's own reaction time
    bool pace = false;          // every byte takes its wire time: 11 bits for 8E1
    // A request counts as arrived only after its own wire time, as on a line where its bytes come
    // one by one; on a pseudo-terminal the master's bytes arrive at once.
    bool paceRequests = false;
};

struct SimulatorStats {
    uint64_t requests = 0;        // frames with a correct CRC at this address
    uint64_t ignored = 0;         // intact frames for another address or broadcast
    uint64_t damaged = 0;         // frames with a wrong CRC or too short to carry one
    uint64_t exceptions = 0;      // exception replies given
    uint64_t answersSent = 0;     // answers that left Respond (after the byte faults)
    uint64_t answersDropped = 0;  // answers held back by noAnswer or dropEvery
    uint64_t configReads = 0;     // window reads served
    uint64_t configWrites = 0;    // window writes carried out
    uint64_t commits = 0;
    uint64_t resets = 0;
    uint64_t passwordWrites = 0;
    std::optional<uint16_t> lastPassword;
    uint64_t serviceFrames = 0;
};

class Simulator {
public:
    explicit Simulator(uint8_t address = 1, int32_t version = DefaultVersion,
                       uint8_t speedIndex = DefaultSpeedIndex);

    // The answer to one complete frame, empty when the instrument stays silent. Any bytes are
    // safe to pass. Injected exception codes apply here; the other faults do not.
    std::vector<uint8_t> Answer(const uint8_t* frame, std::size_t size);
    // What the instrument puts on the line: Answer() with the byte faults applied.
    std::vector<uint8_t> Respond(const uint8_t* frame, std::size_t size);

    uint8_t Address() const;
    void SetAddress(uint8_t address);  // also memory byte 9
    int32_t Version() const;
    // The version registers and bytes 676..679 follow; the layout of the memory does not (use
    // ResetMemory for an instrument configured for that layout).
    void SetVersion(int32_t version);
    uint8_t SpeedIndex() const;
    void SetSpeedIndex(uint8_t index);  // also memory byte 10

    Memory GetMemory() const;
    void SetMemory(const Memory& memory);
    void ResetMemory();  // the configured instrument for the current version, address and speed

    // Thousandths of the unit at RegMeasured: a live value, or a fixed one once set.
    int32_t MeasuredValue() const;
    void SetMeasuredValue(std::optional<int32_t> fixed);

    Faults GetFaults() const;
    void SetFaults(const Faults& faults);  // dropEvery counts from here

    SimulatorStats Stats() const;
    bool CalibrationOpen() const;

private:
    std::vector<uint8_t> AnswerLocked(const uint8_t* frame, std::size_t size);
    std::vector<uint8_t> ReadHolding(const uint8_t* f, std::size_t n);
    std::vector<uint8_t> WriteSingle(const uint8_t* f, std::size_t n);
    std::vector<uint8_t> WriteMultiple(const uint8_t* f, std::size_t n);
    std::optional<uint16_t> ReadableRegister(uint16_t reg, int32_t measured);
    std::optional<uint8_t> InjectedException(uint16_t start, uint32_t count) const;
    std::vector<uint8_t> Exception(uint8_t function, uint8_t code);
    int32_t MeasuredLocked() const;

    mutable std::mutex mutex_;
    uint8_t address_;
    int32_t version_;
    uint8_t speedIndex_;
    Memory memory_;
    std::optional<int32_t> fixedValue_;
    std::chrono::steady_clock::time_point start_;
    Faults faults_;
    SimulatorStats stats_;
    Calibration calibration_;
    uint32_t linkChecks_ = 0;
    uint64_t answersCounted_ = 0;  // for dropEvery
    uint32_t noiseSeed_ = 0x2545F491;
};

// The frame with its CRC-16/MODBUS appended, low byte first.
std::vector<uint8_t> WithCrc(std::vector<uint8_t> frame);

}  // namespace vok::sim
