// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The two factory images built into the program, one per image layout. Every byte not listed
// below is 0xFF, as in an erased memory. Both are built at compile time.
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "params/instrument.h"

namespace vok {
namespace {

struct Run {
    std::size_t first;
    std::span<const uint8_t> bytes;
};

constexpr Image Build(std::initializer_list<Run> runs) {
    Image image{};
    for (auto& b : image) b = 0xFF;
    for (const Run& run : runs) {
        std::size_t at = run.first;
        for (uint8_t b : run.bytes) image[at++] = b;
    }
    return image;
}

// Le32 entries of set points (0) and hysteresis (1) as the 32-bit layout holds them.
constexpr std::array<uint8_t, 80> SetPoints32() {
    std::array<uint8_t, 80> bytes{};
    for (std::size_t entry = 0; entry < 20; ++entry) bytes[4 * entry] = (entry % 10) < 5 ? 0 : 1;
    return bytes;
}

// clang-format off
constexpr std::array<uint8_t, 14> Head16{0x16, 0x00, 0x03, 0x00, 0x01, 0x00, 0x00,
                                         0x00, 0x08, 0x01, 0x03, 0x00, 0x03, 0x04};
constexpr std::array<uint8_t, 14> Head32{0x16, 0x01, 0x03, 0x00, 0x01, 0x01, 0x00,
                                         0x00, 0x08, 0x01, 0x03, 0x00, 0x03, 0x04};

constexpr std::array<uint8_t, 22> Range16{0x00, 0x00, 0xFF, 0xFF, 0x80, 0x0C, 0xFF, 0xFF,
                                          0x00, 0x00, 0xFF, 0xFF, 0xE8, 0x03, 0xFF, 0xFF,
                                          0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00};
constexpr std::array<uint8_t, 4> Gap16{0x00, 0x00, 0xFF, 0xFF};  // bytes 60..63
constexpr std::array<uint8_t, 32> Range32{0x00, 0x00, 0x00, 0x00, 0x80, 0x0C, 0x00, 0x00,
                                          0x00, 0x00, 0x00, 0x00, 0xE8, 0x03, 0x00, 0x00};

// Bytes 64..107 and 672..703 are the same in both images; the configurator only carries them.
constexpr std::array<uint8_t, 44> Carried64{
    0x2B, 0xCF, 0x7F, 0x3F, 0xCC, 0x92, 0xCA, 0xC5, 0xA2, 0x7E, 0x7F, 0x3F, 0x2D, 0x81, 0x3F,
    0xC3, 0x0D, 0x01, 0x80, 0x3F, 0xBD, 0x66, 0x52, 0xC4, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00,
    0x00, 0x00, 0xD8, 0x0A, 0xC9, 0x30, 0x18, 0x57, 0xCB, 0x7D, 0x04, 0xA5, 0x8D, 0xCC};
constexpr std::array<uint8_t, 32> Carried672{
    0x7F, 0x00, 0xDA, 0x07, 0x03, 0x00, 0x5A, 0x01, 0x08, 0x00, 0x00, 0x01, 0x11, 0x31, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x85, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

constexpr std::array<uint8_t, 30> RelaysOff{};

constexpr std::array<uint8_t, 40> SetPoints16{
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x0A, 0x00,
    0x0A, 0x00, 0x0A, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x0A, 0x00, 0x0A, 0x00, 0x0A, 0x00, 0x0A, 0x00, 0x0A, 0x00};
constexpr std::array<uint8_t, 80> SetPoints32Bytes = SetPoints32();
// clang-format on

}  // namespace

// Type 22 (0..320 Ом), 4-wire, 4...20 mA, full input range, averaging 8, address 1, 19200 baud,
// no cold-junction compensation or break indication, set points 0.0, hysteresis 1.0.
constinit const Image FactoryImage16 = Build({
    {0, Head16},
    {32, Range16},
    {60, Gap16},
    {64, Carried64},
    {144, RelaysOff},
    {176, SetPoints16},
    {672, Carried672},
});

// The same with cold-junction compensation and break indication on, 32-bit range words and set
// points, and hysteresis 0.1.
constinit const Image FactoryImage32 = Build({
    {0, Head32},
    {32, Range32},
    {64, Carried64},
    {144, RelaysOff},
    {176, SetPoints32Bytes},
    {672, Carried672},
});

}  // namespace vok
