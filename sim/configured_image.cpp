// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "configured_image.h"

#include <cstring>

namespace vok::sim {

namespace {

// Parameter bytes 0..13: type K, compensation on, 4-wire, no root, 4...20 mA, break indication on,
// "Входной заданный", measuring output, averaging 4, address, speed, precision 1, lower display
// "Уставка 1". The address and the speed are filled in by ConfiguredImage.
constexpr uint8_t Parameters[14] = {11, 1, 3, 0, 1, 1, 1, 0, 4, 1, 3, 0, 1, 1};

// Range 0.0..800.0 °C, conditional scale 0.0..100.0, tenths.
constexpr int32_t RangeWords[4] = {0, 8000, 0, 1000};
constexpr int16_t FixedCurrent = 1200;  // 12.00 mA

// Set-point entries 0..19: conditional set points, their hysteresis, input set points, theirs.
constexpr int32_t SetPoints[20] = {312, 750, 0, 0, 0, 3, 6, 1, 1, 1, 2500, 6000, 0, 0, 0, 20, 50, 1, 1, 1};

// Relay channel c follows source s through byte 144 + 6(c - 1) + (s - 1): 1 direct, 2 inverse.
struct RelayRow {
    int channel;
    int source;
    uint8_t mode;
};
constexpr RelayRow Relays[3] = {{1, 1, 1}, {2, 2, 2}, {3, 6, 1}};

// Bytes the configurator only carries (the instrument's own constants), as instruments leave the
// factory with them.
constexpr uint8_t Constants64[44] = {0x2B, 0xCF, 0x7F, 0x3F, 0xCC, 0x92, 0xCA, 0xC5, 0xA2, 0x7E, 0x7F,
                                     0x3F, 0x2D, 0x81, 0x3F, 0xC3, 0x0D, 0x01, 0x80, 0x3F, 0xBD, 0x66,
                                     0x52, 0xC4, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, 0xD8,
                                     0x0A, 0xC9, 0x30, 0x18, 0x57, 0xCB, 0x7D, 0x04, 0xA5, 0x8D, 0xCC};
constexpr uint8_t Constants672[32] = {0x7F, 0x00, 0xDA, 0x07, 0x03, 0x00, 0x5A, 0x01, 0x08, 0x00, 0x00,
                                      0x01, 0x11, 0x31, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                      0x00, 0x00, 0x85, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

void Put16(Memory& m, std::size_t at, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    m[at] = static_cast<uint8_t>(v);
    m[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(Memory& m, std::size_t at, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i) m[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

void StoreFirmwareVersion(Memory& memory, int32_t version) {
    const auto v = static_cast<uint32_t>(version);
    memory[FirmwareOffset] = static_cast<uint8_t>(v);
    memory[FirmwareOffset + 1] = static_cast<uint8_t>(v >> 8);
    memory[FirmwareOffset + 2] = static_cast<uint8_t>(v >> 16);
    memory[FirmwareOffset + 3] = static_cast<uint8_t>(v >> 24);
}

Memory WithFirmwareVersion(Memory memory, int32_t version) {
    StoreFirmwareVersion(memory, version);
    return memory;
}

Memory ConfiguredImage(int32_t version, uint8_t address, uint8_t speedIndex) {
    Memory m;
    m.fill(0xFF);
    std::memcpy(m.data(), Parameters, sizeof Parameters);
    m[AddressOffset] = address;
    m[SpeedOffset] = speedIndex;

    const bool wide = IsLayout32(version);
    // The range slots: a 32-bit word, or a 16-bit word whose upper half the old firmware leaves
    // at FF FF.
    for (std::size_t i = 0; i < 4; ++i) {
        if (wide) {
            Put32(m, DploOffset + 4 * i, RangeWords[i]);
        } else {
            Put16(m, DploOffset + 4 * i, RangeWords[i]);
        }
    }
    Put16(m, 48, FixedCurrent);
    Put16(m, 52, 0);
    if (wide) {
        std::memset(&m[50], 0, 2);
        std::memset(&m[54], 0, 10);
    } else {
        Put16(m, 60, 0);
    }
    std::memcpy(&m[64], Constants64, sizeof Constants64);

    std::memset(&m[144], 0, 30);
    for (const RelayRow& r : Relays) {
        m[144 + static_cast<std::size_t>(6 * (r.channel - 1) + (r.source - 1))] = r.mode;
    }
    for (std::size_t i = 0; i < 20; ++i) {
        if (wide) {
            Put32(m, 176 + 4 * i, SetPoints[i]);
        } else {
            Put16(m, 176 + 2 * i, SetPoints[i]);
        }
    }

    std::memcpy(&m[672], Constants672, sizeof Constants672);
    StoreFirmwareVersion(m, version);
    return m;
}

}  // namespace vok::sim
