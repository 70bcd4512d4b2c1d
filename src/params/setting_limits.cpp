// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "params/setting_limits.h"

#include "params/input_types.h"
#include "params/number_text.h"
#include "params/numeric_entry.h"
#include "params/setting_codec.h"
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
        // As the window shows it: the range ends from their low half.
        const SettingControl& c = *FindSettingControl(s.control);
        const int64_t raw = ReadRaw(in, c, RawView::Shown);
        const int32_t limited = LimitEntry(c.rule, raw, limits);
        if (limited != raw) {
            lines.push_back("Вне пределов: " + name + " = " + FormatRaw(raw, c.decimals, separator) +
                            ", ввод ограничил бы до " + FormatRaw(limited, c.decimals, separator));
        }
    }
    return lines;
}

}  // namespace vok
