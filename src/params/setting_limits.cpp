// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "params/setting_limits.h"

#include "params/input_types.h"
#include "params/number_text.h"
#include "params/numeric_entry.h"
#include "params/shown_settings.h"

namespace vok {

std::vector<std::string> SettingsOutsideLimits(const TInstrument& shown, char separator) {
    // The limits follow the input type ED holds, as they do once the window shows it.
    TInstrument in = shown;
    in.RangeType = in.ED[0];
    const LimitInputs limits = EntryLimits(in);
    std::vector<std::string> lines;
    for (const ShownSetting& s : ShownSettings()) {
        const std::string name = std::string(s.caption) + " (" + std::string(s.control) + ")";
        if (s.kind == SettingKind::List) {
            const int index = ReadSetting(in, s).index;
            const int items = static_cast<int>(ListItems(s.control).size());
            if (index < 0 || index >= items) {
                lines.push_back("Вне пределов: " + name + " = " + std::to_string(index) +
                                ", в списке пункты 0.." + std::to_string(items - 1));
            }
            continue;
        }
        if (s.kind != SettingKind::Number) continue;
        const NumericField& field = *FindNumericField(s.control);
        const ParamIndex p = field.setPointEntry >= 0
                                 ? in.SetPointOffset[static_cast<std::size_t>(field.setPointEntry)]
                                 : field.index;
        const int64_t raw = field.index == InRlinOffset ? in.ReadU16(InRlinOffset) : ReadEntryRaw(in, p);
        const int32_t limited = LimitEntry(EntryKindOf(in, p), raw, limits);
        if (limited != raw) {
            lines.push_back("Вне пределов: " + name + " = " + FormatRaw(raw, field.decimals, separator) +
                            ", ввод ограничил бы до " + FormatRaw(limited, field.decimals, separator));
        }
    }
    return lines;
}

}  // namespace vok
