// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "params/setting_codec.h"

#include <algorithm>

namespace vok {
namespace {

// Load, Save and Mark hold their offsets to this size; ItemIndex and StoreItem index ED directly.
constexpr int ImageSize = static_cast<int>(std::tuple_size_v<Image>);

// width bytes little-endian from at; nothing outside the image.
uint32_t Load(const Image& image, ParamIndex at, int width) {
    // Comparing with ImageSize - width keeps the last byte inside as well. A negative offset reads
    // as 0.
    if (at < 0 || at > ImageSize - width) return 0;
    uint32_t value = 0;
    const auto first = static_cast<std::size_t>(at);
    // From the highest byte down, so the bytes 10 27 (hex) give 0x2710, which is 10000.
    for (int i = width - 1; i >= 0; --i) value = value << 8 | image[first + static_cast<std::size_t>(i)];
    return value;
}

void Save(Image& image, ParamIndex at, int width, uint32_t value) {
    // A value that would cross the end of the image is dropped whole, not written in part.
    if (at < 0 || at > ImageSize - width) return;
    const auto first = static_cast<std::size_t>(at);
    for (int i = 0; i < width; ++i) {
        image[first + static_cast<std::size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    }
}

int32_t Widened(uint32_t value, int width, bool isSigned) {
    if (width >= 4) return static_cast<int32_t>(value);
    const uint32_t sign = 1u << (8 * width - 1);
    if (!isSigned || (value & sign) == 0) return static_cast<int32_t>(value);
    // Sets the bits above the value: at width 2, 0xFFFB has bit 0x8000 set, the mask is 0xFFFF0000
    // and the result 0xFFFFFFFB is -5.
    return static_cast<int32_t>(value | ~((sign << 1) - 1));
}

void Mark(std::array<bool, 1024>& marks, ParamIndex from, int count) {
    // Unlike in Load and Save, a run that sticks out is cut to the part inside: from -1 with count
    // 3 marks bytes 0 and 1.
    for (int i = std::max(from, 0); i < from + count && i < ImageSize; ++i)
        marks[static_cast<std::size_t>(i)] = true;
}

int ShownWidth(const TInstrument& in, const SettingControl& c) {
    const int width = ValueWidth(in, c);
    // A shownWidth of 0 means the whole value is shown; any other can only narrow it.
    return c.codec.shownWidth > 0 ? std::min(width, int{c.codec.shownWidth}) : width;
}

}  // namespace

bool InConditionalUnits(const TInstrument& in) { return (in.ED[RangeModeByte] & ConditionalUnits) != 0; }

ParamIndex PlaceOf(const TInstrument& in, const SettingControl& c) {
    return in.IsLayout32() ? c.codec.at32 : c.codec.at16;
}

ParamIndex OffsetInForce(const TInstrument& in, const SettingControl& c) {
    const ParamIndex conditional = in.IsLayout32() ? c.codec.conditional32 : c.codec.conditional16;
    // The units are read from ED at each call, so a change of RangeModeByte moves a set point to
    // its other entry at once.
    return conditional >= 0 && InConditionalUnits(in) ? conditional : PlaceOf(in, c);
}

ParamIndex OffsetNotInForce(const TInstrument& in, const SettingControl& c) {
    const ParamIndex conditional = in.IsLayout32() ? c.codec.conditional32 : c.codec.conditional16;
    if (conditional < 0) return -1;
    return InConditionalUnits(in) ? PlaceOf(in, c) : conditional;
}

int ValueWidth(const TInstrument& in, const SettingControl& c) {
    return in.IsLayout32() ? c.codec.width32 : c.codec.width16;
}

const SettingControl* ListAt(ParamIndex p) {
    for (const SettingControl& c : SettingControls()) {
        if (c.kind == SettingKind::List && c.index == p) return &c;
    }
    return nullptr;
}

const SettingControl* NumberAt(const TInstrument& in, ParamIndex p) {
    for (const SettingControl& c : SettingControls()) {
        // Only the place in input units matches, not a set point's conditional entry. Without p >=
        // 0, a p of -1 could match a row whose place is negative.
        if (c.kind == SettingKind::Number && p >= 0 && PlaceOf(in, c) == p) return &c;
    }
    return nullptr;
}

int32_t ReadRaw(const TInstrument& in, const SettingControl& c, RawView view) {
    const int width = view == RawView::Limited ? ValueWidth(in, c) : ShownWidth(in, c);
    // Entering always extends the sign: an unsigned two-byte FF FF is shown as 65535 but entered
    // as -1.
    const bool isSigned = view == RawView::Entered || c.codec.isSigned;
    return Widened(Load(in.ED, OffsetInForce(in, c), width), width, isSigned);
}

void StoreRaw(TInstrument& in, const SettingControl& c, int32_t n, StoreBy by) {
    int width = ValueWidth(in, c);
    // For a two-byte value in a four-byte slot, a typed -5 writes FB FF FF FF; a file's -5 writes
    // FB FF and leaves the rest.
    if (by == StoreBy::Typing) width = std::max(width, int{c.codec.slot});
    Save(in.ED, OffsetInForce(in, c), width, static_cast<uint32_t>(n));
}

int ItemIndex(const TInstrument& in, const SettingControl& c) {
    // Negative when the byte is below the offset: byte 0 with offset 1 gives -1, so callers test
    // both ends.
    return in.ED[static_cast<std::size_t>(PlaceOf(in, c))] - c.codec.itemOffset;
}

void StoreItem(TInstrument& in, const SettingControl& c, int index) {
    in.ED[static_cast<std::size_t>(PlaceOf(in, c))] = static_cast<uint8_t>(index + c.codec.itemOffset);
}

void MarkShownBytes(const TInstrument& in, const SettingControl& c, std::array<bool, 1024>& marks) {
    int count = c.kind == SettingKind::Number ? ShownWidth(in, c) : ValueWidth(in, c);
    // This keeps CompareImages from listing the uninterpreted half as a raw difference; in
    // layout32 the bytes beyond the shown width stay unmarked and can be listed.
    if (!in.IsLayout32()) count = std::max(count, int{c.codec.slot});
    Mark(marks, OffsetInForce(in, c), count);
}

void MarkFileBytes(const TInstrument& in, const SettingControl& c, std::array<bool, 1024>& marks) {
    if (c.kept) return;
    Mark(marks, OffsetInForce(in, c), std::max(ValueWidth(in, c), int{c.codec.slot}));
}

}  // namespace vok
