// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The memory the simulated instrument starts with: a configured instrument rather than the factory
// image, so that reading it visibly changes the configurator's window.
//
// A thermocouple of type K with cold-junction compensation, range 0.0..800.0 °C set by hand, set
// points 250.0 and 600.0 °C on threshold devices 1 and 2, relay channels 1..3 assigned, the break
// indication on, output 4...20 mA. The layout (16- or 32-bit range words and set points) follows
// the firmware version, as on a real instrument.
#pragma once

#include <array>
#include <cstdint>

namespace vok::sim {

using Memory = std::array<uint8_t, 1024>;

// Firmware from which the range words and set points are 32 bits wide.
inline constexpr int32_t Layout32Version = 0x015B0002;

inline bool IsLayout32(int32_t version) { return version >= Layout32Version; }

// Offsets of the parameters the simulator itself looks at.
inline constexpr std::size_t InputTypeOffset = 0;
inline constexpr std::size_t RangeModeOffset = 6;
inline constexpr std::size_t AddressOffset = 9;
inline constexpr std::size_t SpeedOffset = 10;
inline constexpr std::size_t DploOffset = 32;
inline constexpr std::size_t DphiOffset = 36;
inline constexpr std::size_t IoloOffset = 40;
inline constexpr std::size_t IohiOffset = 44;
inline constexpr std::size_t FirmwareOffset = 676;  // build (u16), minor, major

Memory ConfiguredImage(int32_t version, uint8_t address, uint8_t speedIndex);

// Bytes 676..679 as the instrument keeps its own version: the build word little-endian, then minor
// and major.
void StoreFirmwareVersion(Memory& memory, int32_t version);
// The same on a copy: memory as an instrument of that firmware holds it (a factory image, say).
Memory WithFirmwareVersion(Memory memory, int32_t version);

}  // namespace vok::sim
