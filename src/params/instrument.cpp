// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "params/instrument.h"

#include <algorithm>

namespace vok {
namespace {

// Keeps two images of the parameter memory and converts between their little-endian bytes and the
// register order of the link. Incoming blocks land in EE, while the parameter accessors and
// PackEdited work on ED, so a value just read becomes visible to them only after AcceptRead.
// SelectLayout has to run before set points are used, since it fills their offsets and fixes
// whether they are two or four bytes wide. The same version test sets the width of range words.
constexpr int ImageSize = static_cast<int>(std::tuple_size_v<Image>);
constexpr int WordCount = ImageSize / 4;

// True when width bytes from offset lie inside an image; accessors outside it read 0 and write
// nothing rather than touch memory that is not the image.
bool Inside(ParamIndex offset, int width) { return offset >= 0 && offset <= ImageSize - width; }

// Call it only after Inside has passed: a negative offset would turn into a huge index.
std::size_t At(ParamIndex offset) { return static_cast<std::size_t>(offset); }

uint16_t GetU16(const Image& image, ParamIndex offset) {
    if (!Inside(offset, 2)) return 0;
    return static_cast<uint16_t>(image[At(offset)] | image[At(offset + 1)] << 8);
}

uint32_t GetU32(const Image& image, ParamIndex offset) {
    if (!Inside(offset, 4)) return 0;
    return uint32_t{GetU16(image, offset)} | uint32_t{GetU16(image, offset + 2)} << 16;
}

void PutU16(Image& image, ParamIndex offset, uint16_t value) {
    if (!Inside(offset, 2)) return;
    image[At(offset)] = static_cast<uint8_t>(value & 0xFF);
    image[At(offset + 1)] = static_cast<uint8_t>(value >> 8);
}

void PutU32(Image& image, ParamIndex offset, uint32_t value) {
    // The whole width is checked first, so a value at offset 1022 is dropped entirely rather than
    // leaving its low half behind.
    if (!Inside(offset, 4)) return;
    PutU16(image, offset, static_cast<uint16_t>(value & 0xFFFF));
    PutU16(image, offset + 2, static_cast<uint16_t>(value >> 16));
}

// Each image word goes out as its high half, then its low half, each half in machine order
// (little-endian here), ready for a register writer that sends every 16-bit value high byte first.
void Pack(const Image& image, uint8_t* out, std::size_t length) {
    // The length is in bytes; a tail shorter than a word is left untouched in out.
    const std::size_t words = std::min<std::size_t>(length / 4, WordCount);
    for (std::size_t k = 0; k < words; ++k) {
        // Stored bytes 01 02 03 04 (0x04030201) leave as 03 04 01 02; once the sender swaps each
        // pair, the line carries 04 03 02 01, the order TakeReadBlock expects.
        out[4 * k] = image[4 * k + 2];
        out[4 * k + 1] = image[4 * k + 3];
        out[4 * k + 2] = image[4 * k];
        out[4 * k + 3] = image[4 * k + 1];
    }
}

}  // namespace

void TInstrument::InitDefaults() {
    Version = InitialVersion;
    Factory = &FactoryImage16;
    EE = *Factory;
    ED = *Factory;
    EdFrom = EditedFrom::None;
}

bool TInstrument::IsLayout32() const { return Version >= Layout32Version; }

// Discards both images, edits included, because bytes laid out for one version would be misread
// under the other.
void TInstrument::SelectLayout(int32_t version) {
    Version = version;
    const bool wide = IsLayout32();
    for (int i = 0; i < static_cast<int>(SetPointOffset.size()); ++i) {
        // Entry 10 lies at 176 + 20 = 196 in layout16 and at 176 + 40 = 216 in layout32.
        SetPointOffset[static_cast<std::size_t>(i)] = static_cast<int16_t>(176 + (wide ? 4 : 2) * i);
    }
    Factory = wide ? &FactoryImage32 : &FactoryImage16;
    EE = *Factory;
    ED = *Factory;
    EdFrom = EditedFrom::None;
}

void TInstrument::ReloadFactory() { SelectLayout(Version); }

void TInstrument::TakeReadBlock(const uint8_t* data, int blockCode) {
    if (blockCode < 0) return;
    const int first = blockCode >> 8;
    const int count = blockCode & 0xFF;
    // A block reaching past the image is cut at its end instead of writing beyond it.
    for (int j = 0; j < count && first + j < WordCount; ++j) {
        // Block code 0x1020 means 32 words from word 16, filling bytes 64 to 191.
        const std::size_t to = 4 * static_cast<std::size_t>(first + j);
        const uint8_t* from = data + 4 * j;
        EE[to] = from[3];
        EE[to + 1] = from[2];
        EE[to + 2] = from[1];
        EE[to + 3] = from[0];
    }
}

void TInstrument::TakeReadBlock(std::span<const uint16_t> registers, int blockCode) {
    std::vector<uint8_t> data(2 * registers.size());
    for (std::size_t i = 0; i < registers.size(); ++i) {
        // Registers 0x1234, 0x5678 become bytes 12 34 56 78, which the other overload stores
        // reversed as 78 56 34 12.
        data[2 * i] = static_cast<uint8_t>(registers[i] >> 8);
        data[2 * i + 1] = static_cast<uint8_t>(registers[i]);
    }
    // Only the words the registers hold whole.
    const int count = std::min(blockCode & 0xFF, static_cast<int>(registers.size() / 2));
    TakeReadBlock(data.data(), (blockCode & ~0xFF) | count);
}

// Copies the whole image and marks it as read, so call it only once every block has arrived.
void TInstrument::AcceptRead() {
    ED = EE;
    EdFrom = EditedFrom::Read;
}

void TInstrument::AcceptWrite() { EE = ED; }

void TInstrument::PackEdited(uint8_t* out, std::size_t length) const { Pack(ED, out, length); }

void TInstrument::PackFactory(uint8_t* out, std::size_t length) const {
    Pack(Factory != nullptr ? *Factory : FactoryImage16, out, length);
}

uint8_t TInstrument::GetPort() const { return Port; }

void TInstrument::SetPort(uint8_t port) { Port = port; }

void TInstrument::ClearPort() { Port = 0; }

int32_t TInstrument::ReadRangeWord(ParamIndex slot) const {
    // In layout16 only the low half of the slot counts and its sign is extended: 0xFFCE gives -50.
    return IsLayout32() ? static_cast<int32_t>(GetU32(ED, slot)) : int32_t{ReadLow16(slot)};
}

int16_t TInstrument::ReadLow16(ParamIndex offset) const { return static_cast<int16_t>(GetU16(ED, offset)); }

uint16_t TInstrument::ReadU16(ParamIndex offset) const { return GetU16(ED, offset); }

void TInstrument::WriteS32(ParamIndex offset, int32_t value) {
    PutU32(ED, offset, static_cast<uint32_t>(value));
}

void TInstrument::WriteU16(ParamIndex offset, uint16_t value) { PutU16(ED, offset, value); }

int32_t TInstrument::ReadSetPoint(int entry) const {
    if (entry < 0 || entry >= static_cast<int>(SetPointOffset.size())) return 0;
    const ParamIndex offset = SetPointOffset[static_cast<std::size_t>(entry)];
    return IsLayout32() ? static_cast<int32_t>(GetU32(ED, offset)) : int32_t{ReadLow16(offset)};
}

void TInstrument::WriteSetPoint(int entry, int32_t value) {
    if (entry < 0 || entry >= static_cast<int>(SetPointOffset.size())) return;
    const ParamIndex offset = SetPointOffset[static_cast<std::size_t>(entry)];
    if (IsLayout32()) {
        PutU32(ED, offset, static_cast<uint32_t>(value));
    } else {
        // Entries are two bytes apart here, so a four-byte write would overwrite the next one.
        // Only the low 16 bits are kept: 70000 is stored as 4464.
        PutU16(ED, offset, static_cast<uint16_t>(value));
    }
}

TInstrument& CreateInstrument() {
    // Made on the first call and kept until the program ends.
    static TInstrument instrument = [] {
        TInstrument made;
        // Runs before any caller gets the reference, so Factory is already set; later calls return
        // the same record without resetting it.
        made.InitDefaults();
        return made;
    }();
    return instrument;
}

}  // namespace vok
