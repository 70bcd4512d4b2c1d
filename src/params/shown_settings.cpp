// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "params/shown_settings.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "params/input_types.h"
#include "params/number_text.h"
#include "params/numeric_entry.h"
#include "params/setting_codec.h"

namespace vok {
namespace {

// The controls of the one table that have a caption, in its order.
const std::vector<ShownSetting>& Shown() {
    // Built at the first call and not changed afterwards, so the span from ShownSettings and the
    // pointers from FindShownSetting stay valid.
    static const std::vector<ShownSetting> shown = [] {
        std::vector<ShownSetting> settings;
        for (const SettingControl& c : SettingControls()) {
            // Rows without a caption are absent from the window's texts and from ApplySettings,
            // but CheckShownSettings and FileGivenBytes walk the full table and still cover them.
            if (!c.caption.empty()) settings.push_back({c.name, c.kind, c.caption});
        }
        return settings;
    }();
    return shown;
}

std::string Text(std::string_view view) { return std::string(view); }

// The lookup is not tested, so the name must be a row of the table. Callers take it from the shown
// settings or check it with FindShownSetting first.
const SettingControl& RowOf(std::string_view control) { return *FindSettingControl(control); }

int ListValue(const TInstrument& in, std::string_view list) { return ItemIndex(in, RowOf(list)); }

std::string Quoted(std::string_view text) { return "«" + Text(text) + "»"; }

std::string ItemRange(std::string_view list) {
    return "(пункты 0.." + std::to_string(ListItems(list).size() - 1) + ")";
}

// Written even when ED holds it already: the byte is then the file's, whatever it was.
std::optional<std::string> ApplyList(TInstrument& in, const ShownSetting& s, int index) {
    const int items = static_cast<int>(ListItems(s.control).size());
    if (index < 0 || index >= items)
        return Quoted(s.control) + ": в списке нет пункта " + std::to_string(index) + " " +
               ItemRange(s.control);
    StoreItem(in, RowOf(s.control), index);
    // The list just stored may be the input type itself, and EntryLimits takes the ends of the
    // type's range from RangeType, not from ED.
    in.RangeType = in.ED[InputTypeByte];
    return std::nullopt;
}

// The raw value a number's text asks for; nullopt when it is no number.
std::optional<int64_t> RequestedRaw(const SettingControl& c, const std::string& text) {
    // Either separator is accepted, whatever the system uses: "12,5" and "12.5" both ask for raw
    // 125 at scale 10.
    const std::optional<float> value = ParseNumber(NormaliseSeparator(text, '.'), '.');
    if (!value) return std::nullopt;
    return ScaleToRaw(*value, c.scale);
}

// The limited value always replaces the image's: its bytes are then the file's, whatever the
// image held there. In the 16-bit layout a range word is its low half; the upper one, which
// nobody interprets, stays the image's.
std::optional<std::string> ApplyNumber(TInstrument& in, const ShownSetting& s, const std::string& text) {
    const SettingControl& c = RowOf(s.control);
    const std::optional<int64_t> requested = RequestedRaw(c, text);
    if (!requested) return Quoted(s.control) + ": " + Quoted(text) + " не число";
    in.RangeType = in.ED[InputTypeByte];
    // The limits are read from the image as it is now, so range ends stored earlier in the same
    // ApplySettings call already count.
    const int32_t n = LimitEntry(c.rule, *requested, EntryLimits(in));
    // True for a range word in the 16-bit layout, say two bytes in a four-byte slot. StoreEntry
    // would store it as typed and overwrite the upper half, so this case goes to StoreRaw
    // directly.
    if (c.codec.slot > ValueWidth(in, c)) {
        StoreRaw(in, c, n, StoreBy::File);
    } else {
        // StoreEntry finds the row by its place in input units, hence PlaceOf; StoreRaw then picks
        // the entry of the units in force.
        StoreEntry(in, PlaceOf(in, c), n);
    }
    return std::nullopt;
}

// Both ends of a type's full range, as the refresh sets them when the range is not set by hand.
void FollowInputType(TInstrument& in) {
    // A range set by hand is left alone, and an unknown type has no range to take, so the slots
    // keep what they hold.
    if ((in.ED[RangeModeByte] & RangeSetByHand) != 0 || !IsKnownInputType(in.ED[0])) return;
    // RangeLow and RangeHigh are in whole units and the slots in tenths: an upper end of 800 is
    // stored as 8000. EntryLimits scales them the same way.
    in.WriteS32(DploSlot, RangeLow(in.ED[0]) * 10);
    in.WriteS32(DphiSlot, RangeHigh(in.ED[0]) * 10);
}

std::string Hex(const Image& image, int from, int to) {
    std::string text;
    for (int i = from; i <= to; ++i) {
        char byte[4];
        // Two digits and the terminating zero need three of the four chars. Both ends of the run
        // are included, giving text such as "0A FF".
        std::snprintf(byte, sizeof byte, "%02X", image[static_cast<std::size_t>(i)]);
        if (!text.empty()) text += ' ';
        text += byte;
    }
    return text;
}

// The bytes behind what the window shows of an image, and the halves nobody interprets.
void MarkShown(const TInstrument& in, std::array<bool, 1024>& covered) {
    for (const ShownSetting& s : Shown()) MarkShownBytes(in, RowOf(s.control), covered);
    // CompareImages reports the address and the speed under their own names; unmarked, they could
    // appear again as raw bytes.
    covered[AddressByte] = true;
    covered[SpeedByte] = true;
}

// The shown numbers of one phase in the table's order; a pair's first end again after the
// other, so that a consistent pair (low below high) gets through wherever it moved.
std::vector<std::string_view> NumbersOf(ApplyPhase phase) {
    std::vector<std::string_view> order;
    for (const ShownSetting& s : Shown()) {
        const SettingControl& c = RowOf(s.control);
        if (c.kind == SettingKind::Number && c.phase == phase) order.push_back(c.name);
    }
    // The order becomes first, second, first. With 0..100 in the image and 200..300 in the file,
    // the low end can be held down by the old 100; once 300 is stored, the second pass lets 200
    // through.
    if ((phase == ApplyPhase::Range || phase == ApplyPhase::Scale) && !order.empty())
        order.push_back(order.front());
    return order;
}

}  // namespace

std::span<const ShownSetting> ShownSettings() { return Shown(); }

const ShownSetting* FindShownSetting(std::string_view control) {
    const std::vector<ShownSetting>& shown = Shown();
    auto it =
        std::find_if(shown.begin(), shown.end(), [&](const ShownSetting& s) { return s.control == control; });
    // nullptr also for a row that exists in the table but has no caption.
    return it != shown.end() ? &*it : nullptr;
}

SettingValue ReadSetting(const TInstrument& in, const ShownSetting& setting) {
    // Only the member that belongs to the setting's kind is filled; the others keep their defaults
    // and mean nothing.
    SettingValue value;
    switch (setting.kind) {
        case SettingKind::List:
            value.index = ListValue(in, setting.control);
            break;
        case SettingKind::Check:
            // Any nonzero byte reads as checked, not only 1.
            value.checked = in.ED[1] != 0;
            break;
        case SettingKind::Number: {
            const SettingControl& c = RowOf(setting.control);
            // The text always has '.', whatever the system's separator; SettingText converts it
            // for display.
            value.text = FormatRaw(ReadRaw(in, c, RawView::Shown), c.decimals, '.');
            break;
        }
    }
    return value;
}

std::string SettingText(const TInstrument& in, const ShownSetting& setting, char separator) {
    const SettingValue value = ReadSetting(in, setting);
    switch (setting.kind) {
        case SettingKind::List: {
            const std::vector<std::string>& items = ListItems(setting.control);
            if (value.index >= 0 && value.index < static_cast<int>(items.size()))
                return items[static_cast<std::size_t>(value.index)];
            // An index without an item is shown as a number, "(7)", so two different bad values
            // still compare as different in CompareImages.
            return "(" + std::to_string(value.index) + ")";
        }
        case SettingKind::Check:
            return value.checked ? "да" : "нет";
        case SettingKind::Number:
            return NormaliseSeparator(value.text, separator);
    }
    return {};
}

std::optional<std::string> ApplySettings(TInstrument& in, const std::map<std::string, SettingValue>& values,
                                         std::vector<std::string>* limited,
                                         std::map<std::string, std::string>* limitedFrom) {
    // All names are checked before the first store, so an unknown one leaves the image untouched.
    // A problem found later returns with the earlier settings already stored in the caller's
    // image.
    for (const auto& [control, value] : values) {
        if (FindShownSetting(control) == nullptr) return Quoted(control) + ": такого параметра в окне нет";
    }
    // Lists and checks go before all numbers, because the limits of the numbers depend on the
    // input type and the units that the lists set. The table's order is followed, not the map's.
    for (const ShownSetting& s : Shown()) {
        auto it = values.find(Text(s.control));
        // A setting the map does not name keeps the image's value.
        if (it == values.end()) continue;
        if (s.kind == SettingKind::List) {
            if (auto problem = ApplyList(in, s, it->second.index)) return problem;
        } else if (s.kind == SettingKind::Check && (in.ED[1] != 0) != it->second.checked) {
            // Reached only when the state differs, so a checked byte other than 1 stays as it is
            // if the file also says checked.
            in.ED[1] = it->second.checked ? 1 : 0;
        }
    }
    // Returns the first problem of the phase. The pair's first end is looked up and applied twice,
    // as NumbersOf lists it twice.
    const auto apply = [&](ApplyPhase phase) -> std::optional<std::string> {
        for (std::string_view control : NumbersOf(phase)) {
            auto it = values.find(Text(control));
            if (it == values.end()) continue;
            if (auto problem = ApplyNumber(in, *FindShownSetting(control), it->second.text)) return problem;
        }
        return std::nullopt;
    };
    // The type may have just changed, so the range ends must be the new type's before the file's
    // ends are limited against them.
    FollowInputType(in);
    if (auto problem = apply(ApplyPhase::Range)) return problem;
    // Unless the range is set by hand, the type's full range replaces the ends just stored. The
    // scale and the other numbers are then limited by the range really in force.
    FollowInputType(in);
    if (auto problem = apply(ApplyPhase::Scale)) return problem;
    if (auto problem = apply(ApplyPhase::Numbers)) return problem;

    // The comparison waits until everything is stored: a first end cut in its first pass may be
    // right after the second, and FollowInputType may have replaced an end that had been accepted.
    for (const auto& [control, value] : values) {
        const ShownSetting& s = *FindShownSetting(control);
        if (s.kind != SettingKind::Number) continue;
        const SettingControl& c = RowOf(control);
        // Raw values are compared, not texts, so "5" and "5.0" are equal. "900" held to 800 at
        // scale 10 compares 9000 with 8000 and is reported. ApplyNumber has already refused texts
        // that are no number.
        if (RequestedRaw(c, value.text) != ReadRaw(in, c, RawView::Shown)) {
            if (limited != nullptr)
                limited->push_back(Quoted(control) + ": " + value.text + " ограничено до " +
                                   ReadSetting(in, s).text);
            // Keeps the text as the file wrote it, keyed by control; either output may be null.
            if (limitedFrom != nullptr) (*limitedFrom)[control] = value.text;
        }
    }
    return std::nullopt;
}

std::optional<std::string> CheckShownSettings(TInstrument in,
                                              const std::map<std::string, SettingValue>& values) {
    // The image is taken by value, so setting RangeType here does not touch the caller's.
    // EntryLimits below needs it to match ED.
    in.RangeType = in.ED[InputTypeByte];
    // The hidden lists are held to their items as their shown siblings are; what the instrument
    // keeps (FileGivenBytes) is not the file's to judge.
    for (const SettingControl& c : SettingControls()) {
        if (c.kept) continue;
        // The suffix tells the reader that the value came with the raw image and not from a
        // setting the file names.
        const std::string where = values.count(Text(c.name)) != 0 ? "" : " из «image»";
        if (c.kind == SettingKind::List) {
            const ParamIndex at = PlaceOf(in, c);
            const int index = ItemIndex(in, c);
            if (index < 0 || index >= static_cast<int>(ListItems(c.name).size())) {
                return Quoted(c.name) + ": байт " + std::to_string(at) + " = " +
                       std::to_string(in.ED[static_cast<std::size_t>(at)]) + where +
                       ": такого пункта в списке нет " + ItemRange(c.name);
            }
        } else if (c.kind == SettingKind::Check) {
            const ParamIndex at = PlaceOf(in, c);
            const int byte = in.ED[static_cast<std::size_t>(at)];
            // The byte is unsigned, so only the upper side needs a test.
            if (byte > 1)
                return Quoted(c.name) + ": байт " + std::to_string(at) + " = " + std::to_string(byte) +
                       where + ", а бывает 0 или 1";
        } else {
            // The whole value is judged, not just the part the window shows. With two of four
            // bytes shown, 64 00 01 00 appears as raw 100 but is limited as 65636.
            const int32_t raw = ReadRaw(in, c, RawView::Limited);
            const int32_t limited = LimitEntry(c.rule, raw, EntryLimits(in));
            if (limited != raw) {
                // The direction follows from which way the limit moved the value: a lower result
                // means the value was too high.
                return Quoted(c.name) + ": значение " + FormatRaw(raw, c.decimals, '.') + where +
                       " вне пределов (окно допускает " + (limited < raw ? "не больше " : "не меньше ") +
                       FormatRaw(limited, c.decimals, '.') + ")";
            }
        }
    }
    return std::nullopt;
}

std::array<bool, 1024> FileGivenBytes(const TInstrument& in) {
    // Starts all false, so bytes that belong to no row, and those of kept rows, count as not given
    // by the file.
    std::array<bool, 1024> given{};
    for (const SettingControl& c : SettingControls()) MarkFileBytes(in, c, given);
    return given;
}

std::vector<Difference> CompareImages(const TInstrument& in, const Image& instrument, const Image& window,
                                      char separator) {
    // Each side gets a copy with its own ED and otherwise the state of the passed instrument. A
    // set point is thus read in the units its own image selects, which may differ between the two.
    TInstrument a = in, b = in;
    a.ED = instrument;
    b.ED = window;
    std::vector<Difference> differences;
    for (const ShownSetting& s : Shown()) {
        // Texts are compared, not bytes: check bytes 1 and 2 both read "да" and give no
        // difference, nor do their marked bytes appear below.
        std::string left = SettingText(a, s, separator), right = SettingText(b, s, separator);
        if (left != right) {
            differences.push_back({Text(s.caption) + " (" + Text(s.control) + ")", std::move(left),
                                   std::move(right), Text(s.control)});
        }
    }
    if (instrument[AddressByte] != window[AddressByte]) {
        differences.push_back(
            {"Адрес", std::to_string(instrument[AddressByte]), std::to_string(window[AddressByte])});
    }
    if (instrument[SpeedByte] != window[SpeedByte]) {
        const std::vector<std::string>& speeds = ListItems("DevSpd");
        const auto speed = [&speeds](uint8_t index) {
            // An index past the end of the list is shown in parentheses, as SettingText does,
            // instead of reading beyond it.
            return index < speeds.size() ? speeds[index] : "(" + std::to_string(index) + ")";
        };
        differences.push_back({"Скорость", speed(instrument[SpeedByte]), speed(window[SpeedByte])});
    }

    std::array<bool, 1024> covered{};
    // Both sides are marked because different units can put the same set point at different
    // offsets. A byte behind a shown setting of either image is left out of the raw list.
    MarkShown(a, covered);
    MarkShown(b, covered);
    const auto differs = [&](int i) {
        const auto k = static_cast<std::size_t>(i);
        return !covered[k] && instrument[k] != window[k];
    };
    // Raw bytes are compared only in these two stretches, both ends included; differences in
    // 64..143 or above 251 are not listed here.
    for (const auto& [first, last] : {std::pair{0, 63}, std::pair{144, 251}}) {
        for (int i = first; i <= last; ++i) {
            if (!differs(i)) continue;
            // Neighbouring differences join into one line: if 10, 11 and 12 differ, the name is
            // "Байты 10..12". A covered or equal byte, or the end of the stretch, closes the run.
            int end = i;
            while (end + 1 <= last && differs(end + 1)) ++end;
            const std::string name = end == i ? "Байт " + std::to_string(i)
                                              : "Байты " + std::to_string(i) + ".." + std::to_string(end);
            differences.push_back({name, Hex(instrument, i, end), Hex(window, i, end)});
            // Continues after the run; without this each of its bytes would start a shorter line
            // of its own.
            i = end;
        }
    }
    return differences;
}

}  // namespace vok
