// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "params/shown_settings.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "params/input_types.h"
#include "params/number_text.h"
#include "params/numeric_entry.h"

namespace vok {
namespace {

constexpr ParamIndex MedtByte = 8;

// The controls of the one table that have a caption, in its order.
const std::vector<ShownSetting>& Shown() {
    static const std::vector<ShownSetting> shown = [] {
        std::vector<ShownSetting> settings;
        for (const SettingControl& c : SettingControls()) {
            if (!c.caption.empty()) settings.push_back({c.name, c.kind, c.caption});
        }
        return settings;
    }();
    return shown;
}

// The numbers in the order they are applied: the low end of a range again after the high one, so
// that a consistent pair (low below high) gets through wherever it moved.
constexpr std::array<std::string_view, 3> MeasuringRange{"Dplo", "Dphi", "Dplo"};
constexpr std::array<std::string_view, 11> OtherNumbers{"Iolo", "Iohi", "Iolo", "sCh1",   "sCh2", "sCh3",
                                                        "gCh1", "gCh2", "gCh3", "InRlin", "Icod"};

std::string Text(std::string_view view) { return std::string(view); }

// The ParamIndex a numeric field reads and commits at in this layout.
ParamIndex FieldIndex(const TInstrument& in, const NumericField& field) {
    return field.setPointEntry >= 0 ? in.SetPointOffset[static_cast<std::size_t>(field.setPointEntry)]
                                    : field.index;
}

// The raw value behind the field's text, as the refresh reads it.
int32_t ShownRaw(const TInstrument& in, const NumericField& field) {
    if (field.index == InRlinOffset) return in.ReadU16(InRlinOffset);
    return ReadEntryRaw(in, FieldIndex(in, field));
}

int ListValue(const TInstrument& in, std::string_view list) {
    const ParamIndex at = *ListBinding(list);
    const int byte = in.ED[static_cast<std::size_t>(at)];
    return at == MedtByte ? byte - 1 : byte;
}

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
    const ParamIndex at = *ListBinding(s.control);
    in.ED[static_cast<std::size_t>(at)] = static_cast<uint8_t>(at == MedtByte ? index + 1 : index);
    in.RangeType = in.ED[0];
    return std::nullopt;
}

// The raw value a number's text asks for; nullopt when it is no number.
std::optional<int64_t> RequestedRaw(const NumericField& field, const std::string& text) {
    const std::optional<float> value = ParseNumber(NormaliseSeparator(text, '.'), '.');
    if (!value) return std::nullopt;
    return ScaleToRaw(*value, field.scale);
}

bool IsRangeWord(ParamIndex p) { return p == DploSlot || p == DphiSlot || p == IoloSlot || p == IohiSlot; }

// The value as the limits see it: the layout width for the range words and set points, the
// field's own 16 bits for the resistance and the current.
int32_t LimitedRaw(const TInstrument& in, const NumericField& field) {
    const ParamIndex p = FieldIndex(in, field);
    if (field.index == InRlinOffset) return in.ReadU16(InRlinOffset);
    if (IsRangeWord(p)) return in.ReadRangeWord(p);
    return ReadEntryRaw(in, p);
}

// The limited value always replaces the image's: its bytes are then the file's, whatever the
// image held there. In the 16-bit layout a range word is its low half; the upper one, which
// nobody interprets, stays the image's.
std::optional<std::string> ApplyNumber(TInstrument& in, const ShownSetting& s, const std::string& text) {
    const NumericField& field = *FindNumericField(s.control);
    const std::optional<int64_t> requested = RequestedRaw(field, text);
    if (!requested) return Quoted(s.control) + ": " + Quoted(text) + " не число";
    const ParamIndex p = FieldIndex(in, field);
    in.RangeType = in.ED[0];
    const int32_t n = LimitEntry(EntryKindOf(in, p), *requested, EntryLimits(in));
    if (IsRangeWord(p) && !in.IsLayout32()) {
        in.WriteU16(p, static_cast<uint16_t>(n));
    } else {
        StoreEntry(in, p, n);
    }
    return std::nullopt;
}

// Both ends of a type's full range, as the refresh sets them when the range is not set by hand.
void FollowInputType(TInstrument& in) {
    if ((in.ED[RangeModeByte] & RangeSetByHand) != 0 || !IsKnownInputType(in.ED[0])) return;
    in.WriteS32(DploSlot, RangeLow(in.ED[0]) * 10);
    in.WriteS32(DphiSlot, RangeHigh(in.ED[0]) * 10);
}

std::string Hex(const Image& image, int from, int to) {
    std::string text;
    for (int i = from; i <= to; ++i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, "%02X", image[static_cast<std::size_t>(i)]);
        if (!text.empty()) text += ' ';
        text += byte;
    }
    return text;
}

// The bytes behind what the window shows of an image, and the halves nobody interprets.
void MarkShown(const TInstrument& in, std::array<bool, 1024>& covered) {
    const auto mark = [&covered](int from, int count) {
        for (int i = from; i < from + count && i < 1024; ++i) covered[static_cast<std::size_t>(i)] = true;
    };
    const int width = in.IsLayout32() ? 4 : 2;
    for (const ShownSetting& s : Shown()) {
        if (s.kind == SettingKind::List) mark(*ListBinding(s.control), 1);
        if (s.kind == SettingKind::Check) mark(1, 1);
        if (s.kind != SettingKind::Number) continue;
        const NumericField& field = *FindNumericField(s.control);
        if (field.setPointEntry >= 0) {
            mark(MapSetPoint(in, FieldIndex(in, field)), width);
        } else if (field.index == InRlinOffset || field.index == IcodOffset ||
                   // shown from the low half; the upper one counts as a limit
                   ((field.index == DploSlot || field.index == DphiSlot) && in.IsLayout32())) {
            mark(field.index, 2);
        } else {
            mark(field.index, 4);  // in the 16-bit layout the upper half is not interpreted
        }
    }
    mark(AddressByte, 1);
    mark(SpeedByte, 1);
}

}  // namespace

std::span<const ShownSetting> ShownSettings() { return Shown(); }

const ShownSetting* FindShownSetting(std::string_view control) {
    const std::vector<ShownSetting>& shown = Shown();
    auto it =
        std::find_if(shown.begin(), shown.end(), [&](const ShownSetting& s) { return s.control == control; });
    return it != shown.end() ? &*it : nullptr;
}

SettingValue ReadSetting(const TInstrument& in, const ShownSetting& setting) {
    SettingValue value;
    switch (setting.kind) {
        case SettingKind::List:
            value.index = ListValue(in, setting.control);
            break;
        case SettingKind::Check:
            value.checked = in.ED[1] != 0;
            break;
        case SettingKind::Number: {
            const NumericField& field = *FindNumericField(setting.control);
            value.text = FormatRaw(ShownRaw(in, field), field.decimals, '.');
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
    for (const auto& [control, value] : values) {
        if (FindShownSetting(control) == nullptr) return Quoted(control) + ": такого параметра в окне нет";
    }
    for (const ShownSetting& s : Shown()) {
        auto it = values.find(Text(s.control));
        if (it == values.end()) continue;
        if (s.kind == SettingKind::List) {
            if (auto problem = ApplyList(in, s, it->second.index)) return problem;
        } else if (s.kind == SettingKind::Check && (in.ED[1] != 0) != it->second.checked) {
            in.ED[1] = it->second.checked ? 1 : 0;
        }
    }
    const auto apply = [&](std::span<const std::string_view> order) -> std::optional<std::string> {
        for (std::string_view control : order) {
            auto it = values.find(Text(control));
            if (it == values.end()) continue;
            if (auto problem = ApplyNumber(in, *FindShownSetting(control), it->second.text)) return problem;
        }
        return std::nullopt;
    };
    FollowInputType(in);
    if (auto problem = apply(MeasuringRange)) return problem;
    FollowInputType(in);
    if (auto problem = apply(OtherNumbers)) return problem;

    for (const auto& [control, value] : values) {
        const ShownSetting& s = *FindShownSetting(control);
        if (s.kind != SettingKind::Number) continue;
        const NumericField& field = *FindNumericField(control);
        if (RequestedRaw(field, value.text) != ShownRaw(in, field)) {
            if (limited != nullptr)
                limited->push_back(Quoted(control) + ": " + value.text + " ограничено до " +
                                   ReadSetting(in, s).text);
            if (limitedFrom != nullptr) (*limitedFrom)[control] = value.text;
        }
    }
    return std::nullopt;
}

std::optional<std::string> CheckShownSettings(TInstrument in,
                                              const std::map<std::string, SettingValue>& values) {
    in.RangeType = in.ED[0];
    for (const ShownSetting& s : Shown()) {
        const std::string where = values.count(Text(s.control)) != 0 ? "" : " из «image»";
        if (s.kind == SettingKind::List) {
            const ParamIndex at = *ListBinding(s.control);
            const int index = ListValue(in, s.control);
            if (index < 0 || index >= static_cast<int>(ListItems(s.control).size())) {
                return Quoted(s.control) + ": байт " + std::to_string(at) + " = " +
                       std::to_string(in.ED[static_cast<std::size_t>(at)]) + where +
                       ": такого пункта в списке нет " + ItemRange(s.control);
            }
        } else if (s.kind == SettingKind::Check) {
            if (in.ED[1] > 1)
                return Quoted(s.control) + ": байт 1 = " + std::to_string(in.ED[1]) + where +
                       ", а бывает 0 или 1";
        } else {
            const NumericField& field = *FindNumericField(s.control);
            const ParamIndex p = FieldIndex(in, field);
            const int32_t raw = LimitedRaw(in, field);
            const int32_t limited = LimitEntry(EntryKindOf(in, p), raw, EntryLimits(in));
            if (limited != raw) {
                return Quoted(s.control) + ": значение " + FormatRaw(raw, field.decimals, '.') + where +
                       " вне пределов (окно допускает " + (limited < raw ? "не больше " : "не меньше ") +
                       FormatRaw(limited, field.decimals, '.') + ")";
            }
        }
    }
    return std::nullopt;
}

std::vector<Difference> CompareImages(const TInstrument& in, const Image& instrument, const Image& window,
                                      char separator) {
    TInstrument a = in, b = in;
    a.ED = instrument;
    b.ED = window;
    std::vector<Difference> differences;
    for (const ShownSetting& s : Shown()) {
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
            return index < speeds.size() ? speeds[index] : "(" + std::to_string(index) + ")";
        };
        differences.push_back({"Скорость", speed(instrument[SpeedByte]), speed(window[SpeedByte])});
    }

    std::array<bool, 1024> covered{};
    MarkShown(a, covered);
    MarkShown(b, covered);
    const auto differs = [&](int i) {
        const auto k = static_cast<std::size_t>(i);
        return !covered[k] && instrument[k] != window[k];
    };
    for (const auto& [first, last] : {std::pair{0, 63}, std::pair{144, 251}}) {
        for (int i = first; i <= last; ++i) {
            if (!differs(i)) continue;
            int end = i;
            while (end + 1 <= last && differs(end + 1)) ++end;
            const std::string name = end == i ? "Байт " + std::to_string(i)
                                              : "Байты " + std::to_string(i) + ".." + std::to_string(end);
            differences.push_back({name, Hex(instrument, i, end), Hex(window, i, end)});
            i = end;
        }
    }
    return differences;
}

}  // namespace vok
