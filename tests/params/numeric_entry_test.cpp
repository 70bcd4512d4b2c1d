// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The sixteen numeric fields through their handlers: what entering a field shows, what a typed
// text becomes in ED under both decimal separators and both layouts, every limit, and texts that
// are not numbers at all.
#include "params/numeric_entry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "support/params_fixture.h"

namespace vok {
namespace {

using test::ParamsWindow;

constexpr std::string_view BadNumber = "Неверный формат числа";

// Runs a handler that must refuse the text; returns how many refusals it raised (0 or 1).
int Refusals(const std::function<void()>& handler) {
    // Only HandlerError is caught; another kind of exception leaves the function and fails the
    // test.
    try {
        handler();
    } catch (const HandlerError& error) {
        EXPECT_EQ(std::string_view(error.what()), BadNumber);
        return 1;
    }
    return 0;
}

void UseLayout(ParamsWindow& w, bool layout32) { layout32 ? w.ConnectLayout32() : w.ConnectLayout16(); }

TEST(NumericEntry, EnteringAFieldShowsItsValueWithItsDecimals) {
    for (const bool layout32 : {false, true}) {
        ParamsWindow w(',');
        UseLayout(w, layout32);
        // Raw set points count tenths, so -123 is -12.3. sCh2 shows entry 11, which starts at 176
        // + 11 * 4 = 220 or 176 + 11 * 2 = 198. EditFormat keeps its '.' under either separator;
        // only the text in the field follows the window.
        w.instrument.WriteSetPoint(11, -123);
        w.entry.InRlinEnter("sCh2");
        EXPECT_EQ(w.entry.EditParam, layout32 ? 220 : 198);
        EXPECT_EQ(w.entry.EditFormat, "0.0");
        EXPECT_FLOAT_EQ(w.entry.EditValue, -12.3f);
        EXPECT_EQ(w.Text("sCh2"), "-12,3");

        w.instrument.WriteU16(52, 1234);
        w.entry.InRlinEnter("InRlin");
        EXPECT_EQ(w.entry.EditParam, 52);
        EXPECT_EQ(w.entry.EditFormat, "0.00");
        EXPECT_EQ(w.Text("InRlin"), "12,34");

        w.entry.InRlinEnter("gCh5");
        EXPECT_EQ(w.entry.EditParam, layout32 ? 252 : 214);
        w.entry.InRlinEnter("Icod");
        EXPECT_EQ(w.entry.EditFormat, "0.00");
        w.entry.InRlinEnter("Iohi");
        EXPECT_EQ(w.entry.EditParam, 44);
        EXPECT_EQ(w.entry.EditFormat, "0.0");
        EXPECT_EQ(w.Text("Iohi"), "100,0");
        // A name not in the table keeps the parameter of the last field.
        w.entry.InRlinEnter("PswValue");
        EXPECT_EQ(w.entry.EditParam, 44);
    }
}

TEST(NumericEntry, SeparatorIsNormalisedIntoTheField) {
    {
        ParamsWindow w(',');
        // The full range mode would overwrite a typed Dphi, so a mode with an editable range is
        // picked first.
        w.Pick("sRng", "Входной заданный");
        w.Type("Dphi", "25.5");
        EXPECT_EQ(w.Word(36), 255);
        EXPECT_EQ(w.Text("Dphi"), "25,5");
        EXPECT_FLOAT_EQ(w.entry.EditValue, 25.5f);
    }
    {
        ParamsWindow w('.');
        w.Pick("sRng", "Входной заданный");
        w.Type("Dphi", "25,5");
        EXPECT_EQ(w.Word(36), 255);
        EXPECT_EQ(w.Text("Dphi"), "25.5");
    }
    for (const char separator : {'.', ','}) {
        ParamsWindow w(separator);
        const Image before = w.instrument.ED;
        w.entry.InRlinEnter("Dphi");
        // The separators are exchanged before the number is read, so a refused text stays in the
        // field already changed: 1,2,3 becomes 1.2.3. Only ED is left as it was.
        w.controls.setText("Dphi", separator == '.' ? "1,2,3" : "1.2.3");
        EXPECT_EQ(Refusals([&] { w.entry.InRlinExit("Dphi", w.controls.text("Dphi")); }), 1);
        EXPECT_EQ(w.Text("Dphi"), separator == '.' ? "1.2.3" : "1,2,3");  // the field keeps the text
        EXPECT_EQ(w.instrument.ED, before);
    }
}

TEST(NumericEntry, RefusedOncePerCommitAttempt) {
    ParamsWindow w;
    const Image before = w.instrument.ED;
    w.entry.InRlinEnter("Icod");
    w.controls.setText("Icod", "abc");
    // A refusal on Enter does not settle the matter: leaving the field tries the commit again and
    // refuses again, which makes two.
    int refusals = Refusals([&] { w.entry.InRlinKeyDown("Icod", KeyEnter, w.controls.text("Icod")); });
    refusals += Refusals([&] { w.entry.InRlinExit("Icod", w.controls.text("Icod")); });
    EXPECT_EQ(refusals, 2);
    EXPECT_EQ(w.instrument.ED, before);
    // Any other key is left to the field.
    EXPECT_EQ(Refusals([&] { w.entry.InRlinKeyDown("Icod", 'a', w.controls.text("Icod")); }), 0);
    EXPECT_EQ(w.instrument.ED, before);
}

// One typed text and its outcome. The type is the SelMd item to pick, stored is the raw number in
// the image, in tenths or hundredths, and both texts are written with '.'.
struct LimitCase {
    std::string_view what;
    int type;
    int range;  // sRng item index
    std::string_view field;
    std::string_view text;
    int32_t stored;
    std::string_view shown;
};

int32_t Stored(const ParamsWindow& w, std::string_view field) {
    // The field has to be a name from the table, since the pointer is used right away.
    const NumericField* f = FindNumericField(field);
    if (f->setPointEntry >= 0) {
        // Set point fields name an entry of the input-unit group, 10 to 19. Bit 0x02 of ED[6]
        // marks conditional units, whose values lie ten entries lower: 11 becomes 1.
        const bool conditional = (w.instrument.ED[6] & 0x02) != 0;
        return w.instrument.ReadSetPoint(f->setPointEntry - (conditional ? 10 : 0));
    }
    if (f->index == 48 || f->index == 52) return w.instrument.ReadU16(f->index);
    return w.Word(f->index);
}

TEST(NumericEntry, EveryLimitInBothLayouts) {
    // A range keeps at least one tenth between its ends: Dplo typed as 500 under a Dphi of 320.0
    // stops at 3199. Surplus decimals are cut, not rounded: 999.95 gives 9999 and 12.345 gives
    // 1234, yet 0.29 has to give 29 although the nearest float is slightly smaller. With type 14,
    // values from 1000 up also lose their tenths: 1234.56 gives 12340.
    const LimitCase cases[] = {
        {"Dplo above Dphi", 22, 1, "Dplo", "500", 3199, "319.9"},
        {"Dplo below the type", 0, 1, "Dplo", "-100", -500, "-50.0"},
        {"Dplo inside", 0, 1, "Dplo", "-12.34", -123, "-12.3"},
        {"Dphi above the type", 0, 1, "Dphi", "300", 2000, "200.0"},
        {"Dphi below Dplo (0.0)", 22, 1, "Dphi", "-5", 1, "0.1"},
        {"Iolo -5000.0", 22, 3, "Iolo", "-5000", -9999, "-999.9"},
        {"Iolo above Iohi", 22, 3, "Iolo", "200", 999, "99.9"},
        {"Iohi below Iolo", 22, 3, "Iohi", "-3", 1, "0.1"},
        {"Icod 25", 22, 0, "Icod", "25", 2000, "20.00"},
        {"Icod -1", 22, 0, "Icod", "-1", 0, "0.00"},
        {"Icod 0.29", 22, 0, "Icod", "0.29", 29, "0.29"},
        {"InRlin 150", 22, 0, "InRlin", "150", 10000, "100.00"},
        {"InRlin -3", 22, 0, "InRlin", "-3", 0, "0.00"},
        {"InRlin 12.345", 22, 0, "InRlin", "12.345", 1234, "12.34"},
        {"A-1 set point 1234.56", 14, 0, "sCh1", "1234.56", 12340, "1234.0"},
        {"A-1 set point 999.95", 14, 0, "sCh1", "999.95", 9999, "999.9"},
        {"A-1 set point 2000.07", 14, 0, "sCh3", "2000.07", 20000, "2000.0"},
        {"set point 0.7", 22, 0, "sCh2", "0.7", 7, "0.7"},
        {"set point above Dphi", 22, 0, "sCh1", "400", 3200, "320.0"},
        {"set point below Dplo", 9, 0, "sCh1", "-60", -500, "-50.0"},
        {"set point -12.34", 0, 0, "sCh3", "-12.34", -123, "-12.3"},
        {"hysteresis above the span", 22, 0, "gCh1", "500", 3200, "320.0"},
        {"hysteresis negative", 22, 0, "gCh2", "-1", 0, "0.0"},
        {"hysteresis of A-1 above 999.9", 14, 0, "gCh3", "1500.55", 15000, "1500.0"},
        {"conditional set point above Iohi", 22, 3, "sCh1", "150", 1000, "100.0"},
        {"conditional set point below Iolo", 22, 3, "sCh2", "-1", 0, "0.0"},
        {"conditional hysteresis above Iohi - Iolo", 22, 3, "gCh1", "101", 1000, "100.0"},
    };
    for (const bool layout32 : {false, true}) {
        for (const char separator : {'.', ','}) {
            for (const LimitCase& c : cases) {
                SCOPED_TRACE(std::string(c.what) + (layout32 ? ", layout32" : ", layout16") + ", '" +
                             separator + "'");
                // A new window for each case keeps the limits and values of one case out of the
                // next.
                ParamsWindow w(separator);
                UseLayout(w, layout32);
                w.Pick("SelMd", c.type);
                w.Pick("sRng", c.range);
                std::string typed(c.text);
                std::string shown(c.shown);
                // Only the expected text is converted. The typed one keeps its '.', so the ','
                // runs also exercise the handler's own replacement.
                for (char& ch : shown) {
                    if (ch == '.') ch = separator;
                }
                w.Type(c.field, typed);
                EXPECT_EQ(Stored(w, c.field), c.stored);
                EXPECT_EQ(w.Text(c.field), shown);
            }
        }
    }
}

TEST(NumericEntry, IohiUpperLimitPerLayout) {
    // 99999 where the slot is read with 32 bits; layout16 reads only the low 16 bits, so the
    // value stops at the largest they hold instead of wrapping to a negative one.
    for (const bool layout32 : {false, true}) {
        ParamsWindow w;
        UseLayout(w, layout32);
        w.Pick("sRng", "Условный заданный");
        // 20000 is 200000 in tenths, above the limit of either layout, and the field must show the
        // limited value instead of the typed one.
        w.Type("Iohi", "20000");
        EXPECT_EQ(w.instrument.ReadRangeWord(44), layout32 ? 99999 : 32767);
        EXPECT_EQ(w.Text("Iohi"), layout32 ? "9999.9" : "3276.7");
    }
}

TEST(NumericEntry, RangeEntryUnderFullRangeModeIsReplacedByTheFullRange) {
    ParamsWindow w;
    w.Type("Dphi", "25.5");  // "Входной полный": the refresh puts the type's full range back
    EXPECT_EQ(w.Word(36), 3200);
    EXPECT_EQ(w.Text("Dphi"), "320.0");
}

TEST(NumericEntry, SetPointsFollowTheUnitSystem) {
    for (const bool layout32 : {false, true}) {
        SCOPED_TRACE(layout32 ? "layout32" : "layout16");
        ParamsWindow w;
        UseLayout(w, layout32);
        w.Pick("sRng", "Входной заданный");
        w.Type("Dplo", "10");
        w.Type("Dphi", "50");
        w.Type("sCh1", "300");  // input units: limited by Dphi
        // Each unit system has its own limits and its own entries: 300 stops at a Dphi of 50.0 and
        // goes to entry 10 as 500, while entry 0 stays untouched.
        EXPECT_EQ(w.instrument.ReadSetPoint(10), 500);
        EXPECT_EQ(w.instrument.ReadSetPoint(0), 0);

        w.Pick("sRng", "Условный заданный");
        w.Type("Iohi", "250");
        w.Type("sCh1", "300");  // conditional units: limited by Iohi, stored in entry 0
        EXPECT_EQ(w.instrument.ReadSetPoint(0), 2500);
        EXPECT_EQ(w.instrument.ReadSetPoint(10), 500);
        // Entering the field again must read the entry the commit wrote, entry 0 with 250.0, and
        // not entry 10 with its 50.0.
        w.entry.InRlinEnter("sCh1");
        EXPECT_FLOAT_EQ(w.entry.EditValue, 250.0f);
        EXPECT_EQ(w.entry.MapSetPoint(w.entry.EditParam), w.instrument.SetPointOffset[0]);
        w.Type("gCh3", "-1");
        EXPECT_EQ(w.instrument.ReadSetPoint(7), 0);
        // Entry 17 still holds its factory hysteresis, which differs between the layouts; only its
        // conditional twin, entry 7, was written.
        EXPECT_EQ(w.instrument.ReadSetPoint(17), layout32 ? 1 : 10);
    }
}

TEST(NumericEntry, MapSetPointOnlyRedirectsInputUnitEntries) {
    ParamsWindow w;
    w.ConnectLayout32();
    const auto& offset = w.instrument.SetPointOffset;
    EXPECT_EQ(w.entry.MapSetPoint(offset[12]), offset[12]);
    w.Pick("sRng", "Условный полный");
    // In layout32 entry 10 at 216 maps to entry 0 at 176, and entry 19 at 252 to entry 9 at 212.
    // Offsets already in the lower group and offsets of other parameters pass through unchanged.
    for (int k = 0; k < 10; ++k) EXPECT_EQ(w.entry.MapSetPoint(offset[10 + k]), offset[k]) << k;
    EXPECT_EQ(w.entry.MapSetPoint(offset[3]), offset[3]);
    EXPECT_EQ(w.entry.MapSetPoint(36), 36);
    // 178 is the start of entry 1 in layout16, but in layout32 it falls inside entry 0, which
    // takes 176 to 179. Only the exact start of an entry counts.
    EXPECT_EQ(w.entry.MapSetPoint(178), 178);  // not an entry in layout32
}

TEST(NumericEntry, SixteenBitSetPointWriteTouchesOnlyItsTwoBytes) {
    ParamsWindow w;
    w.ConnectLayout16();
    const Image before = w.instrument.ED;
    w.Type("sCh2", "-0.5");
    w.Type("sCh2", "123.4");
    EXPECT_EQ(w.instrument.ReadSetPoint(11), 1234);
    for (std::size_t i = 0; i < 1024; ++i) {
        // Bytes 198 and 199 are entry 11, the one behind sCh2. 1234 is 0x04D2, stored low byte
        // first as D2 04.
        if (i == 198 || i == 199) continue;
        ASSERT_EQ(w.instrument.ED[i], before[i]) << "byte " << i;
    }
    EXPECT_EQ(w.instrument.ED[198], 0xD2);
    EXPECT_EQ(w.instrument.ED[199], 0x04);
}

TEST(NumericEntry, LeavingWithoutTypingStoresTheShownValueAgain) {
    for (const bool layout32 : {false, true}) {
        ParamsWindow w;
        UseLayout(w, layout32);
        w.Pick("SelMd", 0);
        w.Pick("sRng", "Входной заданный");
        w.Type("Dplo", "-12.3");
        w.Type("sCh1", "-7.7");
        w.Type("gCh1", "0.3");
        w.Pick("AnMd", "Фиксированный");
        w.Type("Icod", "4.04");
        const std::string_view fields[] = {"InRlin", "sCh1", "sCh2", "gCh1", "Dplo",
                                           "Dphi",   "Iolo", "Iohi", "Icod"};
        // The values are taken once after the setup and each pass compares with them, so a unit
        // lost on the way from number to text and back would show. Values such as 4.04 and -7.7
        // have no exact binary form, which makes them the ones to watch.
        std::vector<int32_t> values;
        for (std::string_view field : fields) values.push_back(Stored(w, field));
        // The first pass may only widen layout16 range slots to their sign extension; the second
        // then changes no byte at all.
        for (int pass = 0; pass < 2; ++pass) {
            const Image settled = w.instrument.ED;
            for (std::size_t i = 0; i < std::size(fields); ++i) {
                const std::string_view field = fields[i];
                w.entry.InRlinEnter(field);
                w.entry.InRlinKeyDown(field, KeyEnter,
                                      w.controls.text(field));  // Enter commits, leaving commits again
                w.entry.InRlinExit(field, w.controls.text(field));
                EXPECT_EQ(Stored(w, field), values[i]) << field;
            }
            // In layout16 the first pass is exempt from the byte comparison, since a range slot
            // holding 80 0C FF FF may become 80 0C 00 00. The values themselves must match even
            // then.
            if (pass == 1 || layout32) {
                EXPECT_EQ(w.instrument.ED, settled);
            }
        }
    }
}

// A field's commit stores only into the parameter it was entered for: Enter or leaving in a field
// that was never entered (its focus-in went astray) leaves every byte as it was, the text too.
TEST(NumericEntry, CommitFromAFieldNotEnteredStoresNothing) {
    for (const bool layout32 : {false, true}) {
        ParamsWindow w;
        UseLayout(w, layout32);
        w.Pick("sRng", "Входной заданный");
        // Entering sCh1 sets the parameter that commits go to. The loop then types into four other
        // fields without entering them: a commit that went by EditParam alone would store their 5
        // in the entry of sCh1.
        w.entry.InRlinEnter("sCh1");
        const Image before = w.instrument.ED;
        for (const std::string_view other : {"gCh1", "Dplo", "Dphi", "InRlin"}) {
            w.controls.setText(other, "5");
            w.entry.InRlinKeyDown(other, KeyEnter, w.controls.text(other));
            w.entry.InRlinExit(other, w.controls.text(other));
            EXPECT_EQ(w.instrument.ED, before) << other;
            EXPECT_EQ(w.Text(other), "5") << other;
        }
        w.controls.setText("gCh1", "abc");  // no format error either: nothing of gCh1's is committed
        EXPECT_EQ(Refusals([&] { w.entry.InRlinExit("gCh1", w.controls.text("gCh1")); }), 0);
        // The entered field itself still commits.
        w.controls.setText("sCh1", "5");
        w.entry.InRlinKeyDown("sCh1", KeyEnter, w.controls.text("sCh1"));
        // 5 is stored as 50 tenths. The field still counts as entered after Enter, so leaving it
        // can commit once more.
        EXPECT_EQ(Stored(w, "sCh1"), 50);
        EXPECT_TRUE(w.entry.Entered("sCh1"));
        EXPECT_FALSE(w.entry.Entered("gCh1"));
    }
}

TEST(NumericEntry, AValueReadOutsideItsLimitsIsLimitedWhenTheFieldIsLeft) {
    ParamsWindow w;
    Image read = w.instrument.ED;
    // The value outside the limits is written into a copy, so the window meets it only through
    // ReadConfiguration. The copy brings its offset table along, which puts entry 10 at the right
    // place for the current layout.
    TInstrument scratch = w.instrument;
    scratch.WriteSetPoint(10, 30000);  // 3000.0 on a 0..320 range
    read = scratch.ED;
    w.ReadConfiguration(read);
    // A read shows the value as it is; the limit applies only when the field commits, and turns
    // 3000.0 into 320.0.
    EXPECT_EQ(w.Text("sCh1"), "3000.0");
    w.entry.InRlinEnter("sCh1");
    w.entry.InRlinExit("sCh1", w.controls.text("sCh1"));
    EXPECT_EQ(w.instrument.ReadSetPoint(10), 3200);
    EXPECT_EQ(w.Text("sCh1"), "320.0");
}

struct HostileCase {
    std::string text;
    bool refused;
};

TEST(NumericEntry, HostileTextsAreRefusedOrLimited) {
    // Here false only says that nothing is thrown: the text is a finite number and ends up limited
    // or stored. 1e30 still fits a float while 1e39 does not, and a thousand zeros are simply 0.
    const HostileCase cases[] = {
        {"", true},
        {"   ", true},
        {"1e30", false},
        {"-1e30", false},
        {"1e39", true},
        {"inf", true},
        {"-inf", true},
        {"nan", true},
        {"NAN", true},
        {std::string(1000, '9'), true},
        {std::string(1000, '0'), false},
        {"0." + std::string(998, '1'), false},
        {"абв", true},
        {"1е5", true},  // Cyrillic е
        {"12,5,", true},
        {"0x1F", true},
        {"--5", true},
    };
    const std::string_view fields[] = {"InRlin", "sCh1", "gCh2", "Dplo", "Dphi", "Iolo", "Iohi", "Icod"};
    for (const bool layout32 : {false, true}) {
        for (std::string_view field : fields) {
            for (const HostileCase& c : cases) {
                SCOPED_TRACE(std::string(field) + " \"" + c.text.substr(0, 20) + "\"" +
                             (layout32 ? " layout32" : ""));
                ParamsWindow w(',');
                UseLayout(w, layout32);
                w.Pick("sRng", "Условный заданный");
                const Image before = w.instrument.ED;
                w.entry.InRlinEnter(field);
                w.controls.setText(field, c.text);
                EXPECT_EQ(Refusals([&] { w.entry.InRlinExit(field, w.controls.text(field)); }),
                          c.refused ? 1 : 0);
                // The image is compared only for refused texts; an accepted one may change it.
                if (c.refused) {
                    EXPECT_EQ(w.instrument.ED, before);
                }
            }
        }
    }
}

TEST(NumericEntry, HugeFiniteNumbersAreLimitedLikeAnyOther) {
    struct Case {
        std::string_view field;
        std::string_view text;
        int32_t stored;
    };
    // 1e30 in tenths is far beyond int32_t, and converting such a float to an integer is
    // undefined, so the limit must act before the conversion. Iohi gets 99999 because the window
    // is connected with layout32; layout16 would stop at 32767.
    const Case cases[] = {
        {"Dphi", "1e30", 3200},    {"Dplo", "-1e30", 0},     {"Icod", "1e30", 2000},   {"Icod", "-1e30", 0},
        {"InRlin", "1e30", 10000}, {"Iolo", "-1e30", -9999}, {"Iohi", "1e30", 99999},  {"sCh1", "1e30", 3200},
        {"gCh1", "1e30", 3200},    {"gCh1", "-1e30", 0},     {"Dphi", "3.4e38", 3200},
    };
    for (const Case& c : cases) {
        ParamsWindow w;
        w.ConnectLayout32();
        w.Pick("sRng", "Входной заданный");
        w.Type(c.field, c.text);
        EXPECT_EQ(Stored(w, c.field), c.stored) << c.field << " " << c.text;
    }
}

TEST(NumericEntry, CommitValueStoresNothingForANonFiniteValue) {
    ParamsWindow w;
    const Image before = w.instrument.ED;
    // Every ordered comparison with NaN is false, so a limit built from comparisons can let it
    // through. NaN and infinity have to be turned away before anything is stored.
    w.entry.CommitValue(36, std::numeric_limits<float>::quiet_NaN());
    w.entry.CommitValue(48, std::numeric_limits<float>::infinity());
    EXPECT_EQ(w.instrument.ED, before);
    w.entry.CommitValue(48, 7.5f);
    EXPECT_EQ(w.instrument.ReadU16(48), 750);
    w.entry.CommitValue(0, 5.0f);  // not a numeric parameter
    EXPECT_EQ(w.instrument.ED[0], 22);
}

TEST(NumericEntry, ReadParamUsesTheWidthOfEachParameter) {
    ParamsWindow w;
    w.ConnectLayout32();
    // 100000 does not fit in 16 bits: its low half alone would read as -31072. Offset 32 is the
    // opposite case, where only the low half counts: 0x00010005 gives 5, shown as 0.5.
    w.instrument.WriteS32(40, 100000);
    w.instrument.WriteS32(32, 0x00010005);  // shown and read by its low 16 bits
    w.instrument.WriteSetPoint(10, 70000);
    // ReadParam takes these 16 bits as signed, so 0xFFFF is -1 hundredth, although ReadU16 gives
    // 65535 for the same bytes.
    w.instrument.WriteU16(52, 0xFFFF);
    EXPECT_FLOAT_EQ(w.entry.ReadParam(40), 10000.0f);
    EXPECT_FLOAT_EQ(w.entry.ReadParam(32), 0.5f);
    EXPECT_FLOAT_EQ(w.entry.ReadParam(w.instrument.SetPointOffset[10]), 7000.0f);
    EXPECT_FLOAT_EQ(w.entry.ReadParam(52), -0.01f);
}

}  // namespace
}  // namespace vok
