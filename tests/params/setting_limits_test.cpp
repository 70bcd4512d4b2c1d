// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Shown settings an instrument may hold although the window's entry would not let them through:
// each named once, with the value the entry would have made of it; the factory image has none.
#include "params/setting_limits.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vok {
namespace {

struct LimitCase {
    const char* name;
    std::function<void(TInstrument&)> change;  // on the factory image of the 32-bit layout
    std::vector<std::string> lines;
};
void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.name; }

class SettingLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(SettingLimits, AreNamedOnceEach) {
    TInstrument in;
    in.SelectLayout(Layout32Version);
    GetParam().change(in);
    EXPECT_EQ(SettingsOutsideLimits(in, ','), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Images, SettingLimits,
    ::testing::Values(
        LimitCase{"factoryImage", [](TInstrument&) {}, {}},
        // Input type 22 (0.0..320.0 Ом): set point 1 far beyond it, as a shifted block shows it.
        LimitCase{"setPointBeyondTheRange",
                  [](TInstrument& in) { in.WriteSetPoint(10, 1065353216); },
                  {"Вне пределов: ПУ 1: уставка (sCh1) = 106535321,6, ввод ограничил бы до 320,0"}},
        LimitCase{"negativeOutputCurrent",
                  [](TInstrument& in) { in.WriteU16(IcodOffset, 0xFFFF); },
                  {"Вне пределов: Токовый выход: значение (Icod) = -0,01, ввод ограничил бы до 0,00"}},
        LimitCase{"inputTypeWithoutItem",
                  [](TInstrument& in) { in.ED[0] = 40; },
                  {"Вне пределов: Тип датчика (SelMd) = 40, в списке пункты 0..22"}},
        LimitCase{"twoAtOnce",
                  [](TInstrument& in) {
                      in.ED[13] = 9;
                      in.WriteSetPoint(11, -5000);
                  },
                  {"Вне пределов: Нижнее табло (Ind) = 9, в списке пункты 0..5",
                   "Вне пределов: ПУ 2: уставка (sCh2) = -500,0, ввод ограничил бы до 0,0"}}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace vok
