// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The calibration side of the simulated instrument: it recognises the 12-byte service frames
// (not Modbus) and answers each with 12 bytes of its own, which the configurator shows raw after
// "RdCom".
//
// Frames received:
//   Start    01, nine letters or digits (the calibration start code), CRC-16/MODBUS of bytes 0..9
//            in bytes 10 (low) and 11 (high).
//   command  CA 35 00 00, reference value (32-bit, least significant byte first), 06 or 02, 09,
//            the operation byte, a check byte that makes the twelve bytes sum to 0 modulo 256.
//
// Answer, 12 bytes:
//   0, 1     35 CA: the command marker reversed, so that an answer never reads as a frame sent
//   2        the operation byte of the frame (00 for Start)
//   3        status, see CalibrationStatus
//   4..7     the reference value as taken (least significant byte first; 0 for Start)
//   8        1 while calibration is open, else 0
//   9        calibration points taken since Start
//   10       00
//   11       check byte: the twelve bytes sum to 0 modulo 256
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vok::sim {

inline constexpr std::size_t ServiceFrameSize = 12;

enum class ServiceFrame { None, Start, Command };

// What a run of bytes is: a complete, intact service frame of one kind, or none.
ServiceFrame ClassifyServiceFrame(const uint8_t* bytes, std::size_t size);

enum CalibrationStatus : uint8_t {
    CalDone = 0x00,
    CalNotOpen = 0x01,    // a point or Stop without an accepted Start
    CalWrongCode = 0x02,  // Start with another start code
    CalUnknownOperation = 0x03,
};

// Operation bytes of the command frames.
inline constexpr uint8_t OpVoltage = 0x10;
inline constexpr uint8_t OpCurrent = 0x11;
inline constexpr uint8_t OpResistance = 0x12;
inline constexpr uint8_t OpOutput = 0x13;
inline constexpr uint8_t OpNotReady = 0x16;
inline constexpr uint8_t OpStop = 0x17;

class Calibration {
public:
    // frame must be a frame that ClassifyServiceFrame recognised.
    std::array<uint8_t, ServiceFrameSize> Answer(const uint8_t* frame, ServiceFrame kind);

    bool IsOpen() const { return open_; }
    uint8_t Points() const { return points_; }

private:
    bool open_ = false;
    uint8_t points_ = 0;
};

}  // namespace vok::sim
