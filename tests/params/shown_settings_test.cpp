// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The settings the window shows as a configuration file holds them: read as the window shows
// them, put back through the limits that typing and picking obey (checked against the real
// handlers), refused when they cannot be used, and compared between two images.
#include "params/shown_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "configured_image.h"
#include "support/params_fixture.h"

namespace vok {
namespace {

using test::ParamsWindow;
using Values = std::map<std::string, SettingValue>;

// The window after connecting to an instrument of the layout and reading the simulator's
// configured instrument (a thermocouple K, range 0.0..800.0 set by hand, set points 250 and 600).
void ReadConfigured(ParamsWindow& w, bool layout32) {
    const int32_t version = layout32 ? Layout32Version : Layout32Version - 1;
    w.Connect(version);
    w.ReadConfiguration(sim::ConfiguredImage(version, 1, 3));
}

SettingValue Number(std::string text) {
    SettingValue v;
    v.text = std::move(text);
    return v;
}

SettingValue Index(int index) {
    SettingValue v;
    v.index = index;
    return v;
}

TEST(ShownSettings, ReadAsTheWindowShowsThem) {
    for (const bool layout32 : {false, true}) {
        SCOPED_TRACE(layout32 ? "layout32" : "layout16");
        ParamsWindow w;
        ReadConfigured(w, layout32);
        w.Pick("sRng", 3);  // conditional units: the set-point fields show the other entries
        w.Type("Iohi", "500");
        w.Type("sCh1", "123.4");
        for (const ShownSetting& s : ShownSettings()) {
            const SettingValue value = ReadSetting(w.instrument, s);
            switch (s.kind) {
                case SettingKind::List:
                    EXPECT_EQ(value.index, w.controls.index(s.control)) << s.control;
                    break;
                case SettingKind::Check:
                    EXPECT_EQ(value.checked, w.controls.checked(s.control)) << s.control;
                    break;
                case SettingKind::Number:
                    EXPECT_EQ(value.text, w.Text(s.control)) << s.control;
                    break;
            }
        }
        EXPECT_EQ(ReadSetting(w.instrument, *FindShownSetting("sCh1")).text, "123.4");
    }
}

// Typed one after the other in the window, or given together in a file: the same image.
TEST(ShownSettings, HandEditedValuesAreLimitedAsTypingLimitsThem) {
    const std::vector<std::vector<std::pair<std::string, std::string>>> cases{
        {{"sCh1", "2500"}},                       // above Dphi 800.0
        {{"sCh2", "-100"}},                       // below Dplo 0.0
        {{"gCh1", "-5"}},                         // hysteresis below 0
        {{"gCh2", "900"}},                        // above the span
        {{"Dplo", "-100"}},                       // below the type's -50
        {{"Dphi", "5000"}},                       // above the type's 1300
        {{"Dplo", "900"}},                        // above Dphi - 0.1
        {{"Iolo", "-5000"}},                      // below -999.9
        {{"Iohi", "20000"}},                      // above 9999.9
        {{"Icod", "25"}},                         // above 20.00
        {{"Icod", "-1"}},                         // below 0.00
        {{"InRlin", "150"}},                      // above 100.00
        {{"sCh3", "250,55"}},                     // a comma as the decimal separator
        {{"Dphi", "1300"}, {"sCh1", "1234.56"}},  // whole units beyond 999.9
        {{"Dphi", "1300"}, {"sCh1", "999.95"}},
        {{"Dplo", "-20"}, {"sCh2", "-30"}},
    };
    for (const bool layout32 : {false, true}) {
        for (const auto& typed : cases) {
            SCOPED_TRACE(std::string(layout32 ? "layout32 " : "layout16 ") + typed.back().first + " " +
                         typed.back().second);
            ParamsWindow byHand, byFile;
            ReadConfigured(byHand, layout32);
            ReadConfigured(byFile, layout32);
            Values values;
            for (const auto& [field, text] : typed) {
                byHand.Type(field, text);
                values[field] = Number(text);
            }
            ASSERT_EQ(ApplySettings(byFile.instrument, values), std::nullopt);
            byFile.refresh.ShowAll(false);
            // Typing writes a range word's whole slot; from a file the 16-bit layout takes the low
            // half, which is all that layout interprets, and the file's image keeps the other.
            Image expected = byHand.instrument.ED;
            if (!layout32) {
                for (const ParamIndex slot : {DploSlot, DphiSlot, IoloSlot, IohiSlot}) {
                    for (const int half : {2, 3})
                        expected[static_cast<std::size_t>(slot) + half] =
                            byFile.instrument.ED[static_cast<std::size_t>(slot) + half];
                }
            }
            EXPECT_EQ(byFile.instrument.ED, expected);
            for (const auto& [field, text] : typed)
                EXPECT_EQ(byFile.Text(field), byHand.Text(field)) << field;
        }
    }
}

// Each number the limits changed is named with what it became; one they kept is not.
TEST(ShownSettings, LimitedNumbersAreNamed) {
    struct Case {
        const char* field;
        const char* text;
        const char* note;  // nullptr: none
    };
    const Case cases[] = {
        {"sCh1", "2500", "«sCh1»: 2500 ограничено до 800.0"},
        {"Icod", "-1", "«Icod»: -1 ограничено до 0.00"},
        {"sCh1", "300", nullptr},
        {"sCh1", "300.04", nullptr},  // tenths are all a set point has
        {"Dplo", "-100", "«Dplo»: -100 ограничено до -50.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.text);
        ParamsWindow w;
        ReadConfigured(w, true);
        std::vector<std::string> limited;
        ASSERT_EQ(ApplySettings(w.instrument, {{c.field, Number(c.text)}}, &limited), std::nullopt);
        if (c.note == nullptr) {
            EXPECT_TRUE(limited.empty()) << limited.front();
        } else {
            EXPECT_EQ(limited, std::vector<std::string>{c.note});
        }
    }
}

// A refused value names its control; the caller's copy is what it left half done.
TEST(ShownSettings, ValuesThatCannotBeUsedAreRefused) {
    struct Case {
        const char* control;
        SettingValue value;
        const char* message;
    };
    const Case cases[] = {
        {"sCh1", Number("abc"), "«sCh1»: «abc» не число"},
        {"sCh1", Number("1,2,3"), "«sCh1»: «1,2,3» не число"},
        {"Dphi", Number(""), "«Dphi»: «» не число"},
        {"Icod", Number("12 mA"), "«Icod»: «12 mA» не число"},
        {"SelMd", Index(23), "«SelMd»: в списке нет пункта 23 (пункты 0..22)"},
        {"r1Ch1", Index(3), "«r1Ch1»: в списке нет пункта 3 (пункты 0..2)"},
        {"Medt", Index(30), "«Medt»: в списке нет пункта 30 (пункты 0..29)"},
        {"Medt", Index(-1), "«Medt»: в списке нет пункта -1 (пункты 0..29)"},
        {"sCh4", Number("1.0"), "«sCh4»: такого параметра в окне нет"},
        {"DevAdr", Index(2), "«DevAdr»: такого параметра в окне нет"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ParamsWindow w;
        ReadConfigured(w, false);
        EXPECT_EQ(ApplySettings(w.instrument, {{c.control, c.value}}), std::optional<std::string>(c.message));
    }
}

// Values that say what the image already holds leave its bytes, also the halves of the range
// words the 16-bit layout does not interpret.
TEST(ShownSettings, UntouchedValuesKeepTheImagesBytes) {
    for (const bool layout32 : {false, true}) {
        SCOPED_TRACE(layout32 ? "layout32" : "layout16");
        ParamsWindow w;
        ReadConfigured(w, layout32);
        Image image = w.instrument.ED;
        if (!layout32) image[34] = image[35] = 0xFF;  // the upper half of Dplo's slot
        w.instrument.ED = image;
        Values values;
        for (const ShownSetting& s : ShownSettings())
            values[std::string(s.control)] = ReadSetting(w.instrument, s);
        ASSERT_EQ(ApplySettings(w.instrument, values), std::nullopt);
        EXPECT_EQ(w.instrument.ED, image);
    }
}

// A value of the file replaces the bytes behind it whatever they held, so that the image then says
// what the values say: a list byte without an item is refused even when the file repeats it, and
// a range word whose text looks right but whose whole slot is another number takes the text's.
TEST(ShownSettings, ValuesReplaceTheBytesBehindThem) {
    ParamsWindow w;
    ReadConfigured(w, true);
    w.instrument.ED[13] = 0x77;  // Ind: no such item
    EXPECT_EQ(ApplySettings(w.instrument, {{"Ind", Index(0x77)}}),
              std::optional<std::string>("«Ind»: в списке нет пункта 119 (пункты 0..5)"));

    ReadConfigured(w, true);
    w.instrument.WriteS32(DploSlot, 0x10000);  // shown 0.0, limited as 6553.6
    ASSERT_EQ(ReadSetting(w.instrument, *FindShownSetting("Dplo")).text, "0.0");
    ASSERT_EQ(ApplySettings(w.instrument, {{"Dplo", Number("0.0")}}), std::nullopt);
    EXPECT_EQ(w.instrument.ReadRangeWord(DploSlot), 0);
}

struct ImageCase {
    const char* name;
    bool layout32;
    std::function<void(TInstrument&)> damage;  // of the image, with values that leave it out
    const char* problem;                       // nullptr: accepted
};

// The settings a file's values leave out are the image's: each must lie where the window could
// have put it, or the file is refused with the setting named.
TEST(ShownSettings, SettingsTakenFromTheImageAreChecked) {
    const std::vector<ImageCase> cases{
        {"as configured", true, [](TInstrument&) {}, nullptr},
        {"as configured, 16-bit", false, [](TInstrument&) {}, nullptr},
        {"input type without an item", true, [](TInstrument& in) { in.ED[0] = 200; },
         "«SelMd»: байт 0 = 200 из «image»: такого пункта в списке нет (пункты 0..22)"},
        {"averaging 0", true, [](TInstrument& in) { in.ED[8] = 0; },
         "«Medt»: байт 8 = 0 из «image»: такого пункта в списке нет (пункты 0..29)"},
        {"relay 3", false, [](TInstrument& in) { in.ED[144] = 3; },
         "«r1Ch1»: байт 144 = 3 из «image»: такого пункта в списке нет (пункты 0..2)"},
        {"check box 2", true, [](TInstrument& in) { in.ED[1] = 2; },
         "«CoolJunk»: байт 1 = 2 из «image», а бывает 0 или 1"},
        {"set point above the range", true, [](TInstrument& in) { in.WriteSetPoint(10, 999990); },
         "«sCh1»: значение 99999.0 из «image» вне пределов (окно допускает не больше 800.0)"},
        {"set point below the range", true, [](TInstrument& in) { in.WriteSetPoint(10, -50000); },
         "«sCh1»: значение -5000.0 из «image» вне пределов (окно допускает не меньше 0.0)"},
        {"set point off the grid", true,
         [](TInstrument& in) {
             in.WriteS32(DphiSlot, 13000);
             in.WriteSetPoint(10, 12345);
         },
         "«sCh1»: значение 1234.5 из «image» вне пределов (окно допускает не больше 1234.0)"},
        {"range above the type's", true, [](TInstrument& in) { in.WriteS32(DphiSlot, 300000); },
         "«Dphi»: значение 30000.0 из «image» вне пределов (окно допускает не больше 1300.0)"},
        {"range word whose upper half is another number", true,
         [](TInstrument& in) { in.WriteS32(DploSlot, 0x10000); },
         "«Dplo»: значение 6553.6 из «image» вне пределов (окно допускает не больше 799.9)"},
        {"16-bit upper halves are not interpreted", false,
         [](TInstrument& in) { in.ED[38] = in.ED[39] = 0x12; }, nullptr},
        {"hysteresis above the span", false, [](TInstrument& in) { in.WriteSetPoint(15, 9000); },
         "«gCh1»: значение 900.0 из «image» вне пределов (окно допускает не больше 800.0)"},
        {"negative current", true, [](TInstrument& in) { in.WriteU16(IcodOffset, 0xFFFF); },
         "«Icod»: значение -0.01 из «image» вне пределов (окно допускает не меньше 0.00)"},
        {"resistance above 100", true, [](TInstrument& in) { in.WriteU16(InRlinOffset, 60000); },
         "«InRlin»: значение 600.00 из «image» вне пределов (окно допускает не больше 100.00)"},
        {"conditional scale", true, [](TInstrument& in) { in.WriteS32(IoloSlot, -200000); },
         "«Iolo»: значение -20000.0 из «image» вне пределов (окно допускает не меньше -999.9)"},
        {"not shown: threshold device 4", true, [](TInstrument& in) { in.WriteSetPoint(13, 999990); },
         nullptr},
    };
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.name);
        ParamsWindow w;
        ReadConfigured(w, c.layout32);
        c.damage(w.instrument);
        const Values none;
        ASSERT_EQ(ApplySettings(w.instrument, none), std::nullopt);
        const std::optional<std::string> problem = CheckShownSettings(w.instrument, none);
        if (c.problem == nullptr) {
            EXPECT_EQ(problem, std::nullopt);
        } else {
            EXPECT_EQ(problem, std::optional<std::string>(c.problem));
        }
    }
}

// A value the file gives is limited, and then passes the check; the message does not say "image".
TEST(ShownSettings, AValueTheFileGivesIsLimitedNotRefused) {
    ParamsWindow w;
    ReadConfigured(w, true);
    w.instrument.WriteSetPoint(10, 999990);
    const Values values{{"sCh1", Number("99999.0")}};
    ASSERT_EQ(ApplySettings(w.instrument, values), std::nullopt);
    EXPECT_EQ(CheckShownSettings(w.instrument, values), std::nullopt);
    EXPECT_EQ(w.instrument.ReadSetPoint(10), 8000);
}

// Both ends of the range moved above its old top, in a file, go in whole; typed in the order
// low end first, the low end would have met the old top.
TEST(ShownSettings, ARangeMovedPastItsOtherEndGoesInWhole) {
    ParamsWindow w;
    ReadConfigured(w, true);  // 0.0..800.0
    ASSERT_EQ(ApplySettings(w.instrument, {{"Dplo", Number("900")}, {"Dphi", Number("1000")}}), std::nullopt);
    EXPECT_EQ(w.instrument.ReadRangeWord(DploSlot), 9000);
    EXPECT_EQ(w.instrument.ReadRangeWord(DphiSlot), 10000);
}

// With the range not set by hand it follows the input type, as the window's refresh makes it,
// and the set points are limited by that range.
TEST(ShownSettings, TheRangeFollowsANewInputType) {
    ParamsWindow w;
    ReadConfigured(w, true);
    ASSERT_EQ(ApplySettings(
                  w.instrument,
                  {{"SelMd", Index(22)}, {"sRng", Index(0)}, {"sCh1", Number("500")}, {"Dplo", Number("5")}}),
              std::nullopt);
    EXPECT_EQ(w.instrument.ReadRangeWord(DploSlot), 0);
    EXPECT_EQ(w.instrument.ReadRangeWord(DphiSlot), 3200);
    EXPECT_EQ(ReadSetting(w.instrument, *FindShownSetting("sCh1")).text, "320.0");
}

struct CompareCase {
    const char* name;
    std::function<void(TInstrument&)> edit;  // what the window changes
    std::vector<Difference> expected;
};

TEST(ShownSettings, ComparisonNamesEveryDifference) {
    const std::vector<CompareCase> cases{
        {"none", [](TInstrument&) {}, {}},
        {"one",
         [](TInstrument& in) { in.WriteSetPoint(10, 3000); },
         {{"ПУ 1: уставка (sCh1)", "250,0", "300,0"}}},
        {"many",
         [](TInstrument& in) {
             in.ED[0] = 22;
             in.ED[1] = 0;
             in.ED[150] = 2;
             in.WriteU16(IcodOffset, 1500);
             in.ED[50] = 0xFF;  // nothing shows it
             in.ED[9] = 7;
             in.ED[20] = 0x12;
             in.ED[21] = 0x34;
             in.ED[200] = 0x99;
         },
         {{"Тип датчика (SelMd)", "Термопара ХА (K) (HA)", "Сопротивление 0...320 Ом (R)"},
          {"Канал 2: ПУ 1 (r2Ch1)", "Выключен", "Инверсная"},
          {"Компенсация температуры холодного спая (CoolJunk)", "да", "нет"},
          {"Токовый выход: значение (Icod)", "12,00", "15,00"},
          {"Адрес", "1", "7"},
          {"Байты 20..21", "FF FF", "12 34"},
          {"Байт 50", "00", "FF"},
          {"Байт 200", "06", "99"}}},
        {"outside the written ranges", [](TInstrument& in) { in.ED[100] ^= 0xFF; }, {}},
    };
    for (const CompareCase& c : cases) {
        SCOPED_TRACE(c.name);
        ParamsWindow w;
        ReadConfigured(w, true);
        TInstrument window = w.instrument;
        c.edit(window);
        std::vector<Difference> found = CompareImages(w.instrument, w.instrument.ED, window.ED, ',');
        std::string all;
        for (const Difference& d : found) all += d.name + " | " + d.instrument + " | " + d.window + "\n";
        ASSERT_EQ(found.size(), c.expected.size()) << all;
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].name, c.expected[i].name) << i;
            EXPECT_EQ(found[i].instrument, c.expected[i].instrument) << i;
            EXPECT_EQ(found[i].window, c.expected[i].window) << i;
        }
    }
}

// The 16-bit layout reads only the low half of a range word; the other half is no difference.
TEST(ShownSettings, UninterpretedHalvesAreNoDifference) {
    ParamsWindow w;
    ReadConfigured(w, false);
    Image window = w.instrument.ED;
    window[34] ^= 0xFF;
    window[47] ^= 0xFF;
    EXPECT_TRUE(CompareImages(w.instrument, w.instrument.ED, window, '.').empty());
    ParamsWindow wide;
    ReadConfigured(wide, true);
    window = wide.instrument.ED;
    window[34] ^= 0xFF;  // in layout32 it is part of Dplo's value, though not of its text
    const std::vector<Difference> found = CompareImages(wide.instrument, wide.instrument.ED, window, '.');
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, "Байт 34");
}

// The lists, the numeric fields and the shown settings are views of one table of the settings
// controls: each control once, with its place in the image, and a caption only where it is shown.
TEST(SettingTable, ListsFieldsAndShownSettingsAreViewsOfOneTable) {
    const auto controls = SettingControls();
    ASSERT_EQ(controls.size(), 40u + 1u + 16u);
    std::set<std::string_view> names;
    std::vector<std::string_view> lists, fields, shown;
    for (const SettingControl& c : controls) {
        EXPECT_TRUE(names.insert(c.name).second) << c.name;
        if (c.kind == SettingKind::List) lists.push_back(c.name);
        if (c.kind == SettingKind::Number) fields.push_back(c.name);
        if (!c.caption.empty()) shown.push_back(c.name);
        EXPECT_TRUE((c.index >= 0) != (c.setPointEntry >= 0)) << c.name;  // one place in the image
    }
    std::vector<std::string_view> bound, entered, settings;
    for (const ListBindingEntry& b : ListBindings()) bound.push_back(b.name);
    for (const NumericField& f : NumericFields()) entered.push_back(f.name);
    for (const ShownSetting& s : ShownSettings()) settings.push_back(s.control);
    EXPECT_EQ(bound, lists);
    EXPECT_EQ(entered, fields);
    EXPECT_EQ(settings, shown);
    EXPECT_EQ(shown.size(), 35u);

    const SettingControl& mark = *std::find_if(controls.begin(), controls.end(), [](const SettingControl& c) {
        return c.kind == SettingKind::Check;
    });
    EXPECT_EQ(mark.name, "CoolJunk");
    EXPECT_EQ(mark.index, 1);
    EXPECT_EQ(mark.caption, CoolJunkCaption);

    // Each number's limits, whatever the layout puts its set point at.
    const std::pair<std::string_view, EntryKind> limits[] = {
        {"Dplo", EntryKind::Dplo},       {"Dphi", EntryKind::Dphi},     {"Iolo", EntryKind::Iolo},
        {"Iohi", EntryKind::Iohi},       {"InRlin", EntryKind::InRlin}, {"Icod", EntryKind::Icod},
        {"sCh1", EntryKind::SetPoint},   {"sCh5", EntryKind::SetPoint}, {"gCh1", EntryKind::Hysteresis},
        {"gCh5", EntryKind::Hysteresis},
    };
    for (const int32_t version : {Layout32Version - 1, Layout32Version}) {
        TInstrument layout;
        layout.SelectLayout(version);
        for (const auto& [name, kind] : limits) {
            const NumericField& f = *FindNumericField(name);
            const ParamIndex at = f.setPointEntry >= 0
                                      ? layout.SetPointOffset[static_cast<std::size_t>(f.setPointEntry)]
                                      : f.index;
            EXPECT_EQ(EntryKindOf(layout, at), kind) << name;
        }
    }
    for (const SettingControl& c : controls) {
        if (c.kind != SettingKind::Number) {
            EXPECT_EQ(c.limits, EntryKind::Other) << c.name;
        }
    }
    EXPECT_EQ(EntryKindOf(TInstrument{}, -1), EntryKind::Other);  // no place: no limits

    // What has no caption is what the window hides for good, and the rest is shown.
    test::FakeControls window;
    uint8_t address = 0;
    TInstrument instrument;
    FormRefresh refresh(instrument, window, address);
    refresh.HideUnusedChannels();
    for (const SettingControl& c : controls) EXPECT_EQ(window.visible(c.name), !c.caption.empty()) << c.name;
}

}  // namespace
}  // namespace vok
