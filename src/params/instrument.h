// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The instrument record: what the configurator knows of the one instrument it talks to.
//
// It holds the firmware version (which decides the image layout), the open port number and two
// copies of the instrument's 1024-byte parameter memory: EE as the instrument holds
// it and ED as edited in the window. Reads fill EE block by block; AcceptRead copies it into ED;
// edits change ED only; a write sends ED and AcceptWrite copies it back into EE.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vok {

using Image = std::array<uint8_t, 1024>;
using ParamIndex = int;  // byte offset of a parameter in an image

// State flags of Instrument::state.
inline constexpr uint8_t stConnected = 0x01;
inline constexpr uint8_t stConfigRead = 0x02;
inline constexpr uint8_t stIdentified = 0x04;
inline constexpr uint8_t stMeasuring = 0x08;
inline constexpr uint8_t stLinkTest = 0x10;
// The flags a disconnection clears: all but stMeasuring, which belongs to the measurement and is
// cleared when that is stopped (a disconnection stops it first).
inline constexpr uint8_t stDisconnectMask = stConnected | stConfigRead | stIdentified | stLinkTest;

// Versions are major << 24 | minor << 16 | build.
inline constexpr int32_t InitialVersion = 0x015B0000;   // 1.91.0000
inline constexpr int32_t Layout32Version = 0x015B0002;  // layout32 from this version on

// The version from the two registers at RegVersion as a reply carries them (each high byte
// first): the second register holds major and minor, the first the build number.
inline int32_t VersionOfRegisters(const uint8_t* data) {
    const unsigned d0 = data[0], d1 = data[1], d2 = data[2], d3 = data[3];
    return static_cast<int32_t>(d2 << 24 | d3 << 16 | d0 << 8 | d1);
}

// The same from the two registers as the master read them.
inline int32_t VersionOfRegisters(const std::array<uint16_t, 2>& registers) {
    return static_cast<int32_t>(uint32_t{registers[1]} << 16 | registers[0]);
}

// The image's own map, the bytes that say what the image is and which line it answers on: the
// input type every range depends on, the instrument's address and line speed (index of DevSpd),
// and the firmware version: build (u16) at VersionBytes, then minor, then major (little-endian).
inline constexpr ParamIndex InputTypeByte = 0;
inline constexpr ParamIndex AddressByte = 9;
inline constexpr ParamIndex SpeedByte = 10;
inline constexpr ParamIndex VersionBytes = 676;
inline constexpr ParamIndex VersionMinorByte = VersionBytes + 2;
inline constexpr ParamIndex VersionMajorByte = VersionBytes + 3;

// Where the parameters that the window shows or limits stand in an image.
inline constexpr ParamIndex RangeModeByte = 6;  // bit 0: range set by hand, bit 1: conditional units
inline constexpr uint8_t RangeSetByHand = 0x01;
inline constexpr uint8_t ConditionalUnits = 0x02;
inline constexpr ParamIndex DploSlot = 32;
inline constexpr ParamIndex DphiSlot = 36;
inline constexpr ParamIndex IoloSlot = 40;
inline constexpr ParamIndex IohiSlot = 44;
inline constexpr ParamIndex IcodOffset = 48;
inline constexpr ParamIndex InRlinOffset = 52;

// What ED holds, as far as a write may send it: only a configuration that came whole from the
// instrument's read, or one the operator opened from a file, goes back into the instrument (edits
// keep it so). None while ED holds the factory defaults a connection loads, and after a read that
// failed: a write then asks for a complete read first.
enum class EditedFrom : uint8_t { None, Read, File };

extern const Image FactoryImage16;
extern const Image FactoryImage32;

struct TInstrument {
    int32_t Version = 0;
    const Image* Factory = nullptr;
    uint8_t Port = 0;
    uint8_t RangeType = 0;
    uint8_t ShownType = 0;
    uint8_t RangeSetFor = 0;
    Image EE{};
    Image ED{};
    EditedFrom EdFrom = EditedFrom::None;  // set by AcceptRead and by opening a file
    // Image offsets of the twenty set-point entries; filled by SelectLayout.
    std::array<int16_t, 20> SetPointOffset{};

    void InitDefaults();
    bool IsLayout32() const;
    void SelectLayout(int32_t version);
    void ReloadFactory();
    // blockCode = first word << 8 | word count; data holds 4 * count bytes, each word MSB first.
    // Words past the end of the image are dropped.
    void TakeReadBlock(const uint8_t* data, int blockCode);
    // The same from the registers as the master read them: two per word, the high one first.
    void TakeReadBlock(std::span<const uint16_t> registers, int blockCode);
    void AcceptRead();
    void AcceptWrite();
    void PackEdited(uint8_t* out, std::size_t length) const;
    void PackFactory(uint8_t* out, std::size_t length) const;
    uint8_t GetPort() const;
    void SetPort(uint8_t port);
    void ClearPort();

    // Parameter access in ED with the widths of the active layout (little-endian in the image).
    // An offset whose bytes do not all lie inside the image reads 0 and writes nothing.
    int32_t ReadRangeWord(ParamIndex slot) const;  // layout width: low 16 bits signed, or 32 bits
    int16_t ReadLow16(ParamIndex offset) const;    // signed 16 bits
    uint16_t ReadU16(ParamIndex offset) const;
    void WriteS32(ParamIndex offset, int32_t value);  // whole 4-byte slot
    void WriteU16(ParamIndex offset, uint16_t value);
    int32_t ReadSetPoint(int entry) const;  // layout width at SetPointOffset[entry]
    void WriteSetPoint(int entry, int32_t value);
};

// One instrument on its line: where its requests go (its address), the index of its line speed in
// SpeedTable (-1: none chosen, which opens at 19200 bit/s) and its state (connected, read,
// measured, under the link test). The master is given the address with each request; the port
// opens at the speed. Its record (TInstrument) holds its version and images.
struct Instrument {
    uint8_t address = 1;
    int speedIndex = -1;
    uint8_t state = 0;  // st* flags

    bool HasState(uint8_t mask) const { return (state & mask) == mask; }
    void SetState(uint8_t mask) { state = static_cast<uint8_t>(state | mask); }
    void ClearState(uint8_t mask) { state = static_cast<uint8_t>(state & ~mask); }
};

// The one instrument record of the program ("Instrument"), made once with the factory defaults.
TInstrument& CreateInstrument();

}  // namespace vok
