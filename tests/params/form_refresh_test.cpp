// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The settings pages as views of ED: what a refresh shows, what an operator's pick or click
// stores, and the nested commit of the check box inside a refresh.
#include "params/form_refresh.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "params/input_types.h"
#include "support/params_fixture.h"

namespace vok {
namespace {

using test::ParamsWindow;

// Input type codes as ED[0] stores them. 14 and 13 belong to the thermocouple group and 22 to the
// resistance group, and their full ranges differ: 0 to 2500.0, 300.0 to 1800.0 and 0 to 320.0. A
// move between 22 and either of the others therefore changes the visible panel, the unit and the
// limits at once.
constexpr int TypeA1 = 14;
constexpr int TypePr = 13;
constexpr int TypeResistance = 22;

// No event is raised here: the expectations describe what constructing the window alone leaves in
// the controls and in the instrument. Many later tests start from this state, above all from type
// 22, the full-range mode in sRng and a clear CoolJunk.
TEST(FormRefresh, StartUpShowsTheFactoryImage) {
    ParamsWindow w;
    const auto& c = w.controls;
    EXPECT_EQ(c.index("SelMd"), 22);
    EXPECT_EQ(c.index("SelSh"), 3);
    EXPECT_TRUE(c.visible("ParRin"));
    EXPECT_FALSE(c.visible("PanelRlin"));
    EXPECT_FALSE(c.visible("PanelTc"));
    EXPECT_FALSE(c.checked("CoolJunk"));
    EXPECT_EQ(w.Text("InRlin"), "0.00");
    EXPECT_EQ(w.Text("UnitMin"), "Ом");
    EXPECT_EQ(w.Text("UnitMax"), "Ом");
    EXPECT_EQ(w.Text("mUnit"), "Ом");
    EXPECT_EQ(w.Text("Dplo"), "0.0");
    EXPECT_EQ(w.Text("Dphi"), "320.0");
    EXPECT_EQ(w.Text("Iolo"), "0.0");
    EXPECT_EQ(w.Text("Iohi"), "100.0");
    EXPECT_FALSE(c.visible("RngUE"));
    EXPECT_TRUE(c.visible("RngOut"));
    EXPECT_EQ(w.Text("IoutMin"), " 4 мА");
    EXPECT_EQ(w.Text("IoutMax"), "20 мА");
    EXPECT_EQ(w.Text("Units"), "Уставки во входных единицах");
    EXPECT_EQ(w.Text("NameModeAll"), "   0   320 Ом");
    EXPECT_EQ(w.Text("NameModeLim"), "   0   320 Ом");
    // Byte 8 holds the averaging count itself while the list counts from zero, so a count of 8 is
    // item 7.
    EXPECT_EQ(c.index("Medt"), 7);
    EXPECT_EQ(w.Text("Medt"), "8");
    EXPECT_EQ(c.index("sRng"), 0);
    EXPECT_EQ(c.index("Uf"), 3);
    EXPECT_EQ(c.index("Ind"), 4);
    EXPECT_EQ(c.index("OutLm"), 1);
    EXPECT_EQ(c.index("MSqrt"), 0);
    EXPECT_EQ(c.index("AnMd"), 0);
    // Icod can be edited only while AnMd selects the fixed output, and here AnMd is at item 0.
    EXPECT_FALSE(c.enabled("Icod"));
    EXPECT_EQ(w.Text("Icod"), "0.00");
    EXPECT_EQ(w.Text("sCh1"), "0.0");
    EXPECT_EQ(w.Text("gCh3"), "1.0");
    EXPECT_EQ(c.index("IndB"), 0);
    EXPECT_EQ(c.index("r2ChA"), 0);
    EXPECT_EQ(c.status(1), "v.01.90.0003");
    EXPECT_EQ(c.index("DevSpd"), 3);
    EXPECT_EQ(w.Text("DevSpd"), "19200");
    EXPECT_EQ(c.index("DevAdr"), 0);
    EXPECT_EQ(w.deviceAddress, 1);
    EXPECT_EQ(w.instrument.RangeSetFor, 22);
    EXPECT_EQ(w.instrument.ShownType, 22);
    // The full-range rule writes Dplo and Dphi as whole 32-bit slots: in layout16 their unused
    // high halves (0xFFFF in the factory image) become the sign extension. Nothing else moves.
    Image expected = FactoryImage16;
    // Dplo fills bytes 32 to 35 and Dphi 36 to 39, low byte first. Both 0 and 3200 are
    // non-negative and fit the low half, so the sign extension is zero.
    expected[34] = expected[35] = expected[38] = expected[39] = 0;
    EXPECT_EQ(w.instrument.ED, expected);
}

TEST(FormRefresh, Layout32FactoryImageShowsItsOwnDefaults) {
    ParamsWindow w;
    w.ConnectLayout32();
    EXPECT_TRUE(w.controls.checked("CoolJunk"));
    EXPECT_EQ(w.controls.index("IndB"), 1);
    EXPECT_EQ(w.Text("gCh1"), "0.1");
    EXPECT_EQ(w.Text("NameModeAll"), "   0   320 Ом");
    EXPECT_EQ(w.Text("NameModeLim"), w.Text("NameModeAll"));
    // Showing the 32-bit image leaves each byte as it was, whereas the layout16 image has the high
    // halves of its range slots rewritten.
    EXPECT_EQ(w.instrument.ED, FactoryImage32);
}

TEST(FormRefresh, HideUnusedChannelsHidesDevicesAndChannelsFourAndFive) {
    ParamsWindow w;
    int hidden = 0;
    for (const auto& [name, shown] : w.controls.visibility) {
        if (shown) continue;
        ++hidden;
        // A 4 or 5 anywhere in the name counts, so this matches relay rows (r4Ch1) as well as
        // relay columns (r1Ch4).
        const bool unused = name.find('4') != std::string::npos || name.find('5') != std::string::npos;
        EXPECT_TRUE(unused || name == "PanelRlin" || name == "PanelTc" || name == "RngUE") << name;
    }
    // The 26 break down as sCh, gCh, Chanel and Reley for 4 and 5 (8), two relay rows of six
    // columns (12), and columns 4 and 5 of rows 1 to 3 (6). The other 3 are PanelRlin, PanelTc and
    // RngUE, hidden because of the factory settings.
    EXPECT_EQ(hidden, 26 + 3);
    for (std::string_view name :
         {"sCh4", "gCh5", "Chanel4", "Reley5", "r4Ch1", "r4ChA", "r5ChA", "r1Ch4", "r3Ch5", "r2Ch5"}) {
        EXPECT_FALSE(w.controls.visible(name)) << name;
    }
    for (std::string_view name : {"sCh3", "gCh1", "Chanel3", "Reley3", "r3Ch3", "r1ChA", "r3ChA"}) {
        EXPECT_TRUE(w.controls.visible(name)) << name;
    }
}

TEST(FormRefresh, ChoosingTypePrFromAResistanceTypeResetsRangeAndSetPoints) {
    for (const bool layout32 : {false, true}) {
        SCOPED_TRACE(layout32 ? "layout32" : "layout16");
        ParamsWindow w;
        layout32 ? w.ConnectLayout32() : w.ConnectLayout16();
        // With a range of the operator's own in force, the new limits below can come only from the
        // change of type and not from the full-range mode.
        w.Pick("sRng", "Входной заданный");
        w.Type("sCh1", "150");
        w.Type("gCh2", "3");
        // Input units use entries 10 to 19: sCh1 is entry 10 and gCh2 entry 16. Values are stored
        // in tenths, so 150 becomes 1500 and 3 becomes 30.
        ASSERT_EQ(w.instrument.ReadSetPoint(10), 1500);
        ASSERT_EQ(w.instrument.ReadSetPoint(16), 30);

        w.Pick("SelMd", TypePr);
        EXPECT_EQ(w.instrument.ED[0], TypePr);
        EXPECT_TRUE(w.controls.visible("PanelTc"));
        EXPECT_FALSE(w.controls.visible("ParRin"));
        EXPECT_EQ(w.Word(32), 3000);
        EXPECT_EQ(w.Word(36), 18000);
        EXPECT_EQ(w.Text("Dplo"), "300.0");
        EXPECT_EQ(w.Text("Dphi"), "1800.0");
        EXPECT_EQ(w.Text("UnitMin"), "°C");
        EXPECT_EQ(w.Text("NameModeAll"), " 300  1800 °C");
        for (int entry = 0; entry < 20; ++entry) {
            // Both banks are reset, also the conditional one that is not on show. In each bank of
            // ten the first five entries, the set points, become 0 and the last five, the
            // hystereses, become 1, shown as 0.1.
            EXPECT_EQ(w.instrument.ReadSetPoint(entry), entry % 10 < 5 ? 0 : 1) << entry;
        }
        EXPECT_EQ(w.Text("sCh1"), "0.0");
        EXPECT_EQ(w.Text("gCh2"), "0.1");
        EXPECT_EQ(w.instrument.RangeSetFor, TypePr);
        EXPECT_EQ(w.instrument.RangeType, TypePr);
    }
}

TEST(FormRefresh, ResetSetPointsTouchesOnlyTheEntriesOfTheLayout) {
    for (const bool layout32 : {false, true}) {
        ParamsWindow w;
        layout32 ? w.ConnectLayout32() : w.ConnectLayout16();
        // The filler differs from the values a reset writes, so a write outside the table shows up
        // as a changed byte.
        w.instrument.ED.fill(0x5A);
        w.refresh.ResetSetPoints();
        // The table starts at byte 176 and has 20 entries: 2 bytes each in layout16 end it at 176
        // + 40 = 216, and 4 bytes each in layout32 at 176 + 80 = 256.
        const std::size_t end = layout32 ? 256 : 216;
        for (std::size_t i = 0; i < 1024; ++i) {
            if (i < 176 || i >= end) {
                ASSERT_EQ(w.instrument.ED[i], 0x5A) << i;
            }
        }
        for (int entry = 0; entry < 20; ++entry) {
            EXPECT_EQ(w.instrument.ReadSetPoint(entry), entry % 10 < 5 ? 0 : 1) << entry;
        }
    }
}

TEST(FormRefresh, GroupsOfEveryInputType) {
    ParamsWindow w;
    for (int code = 0; code < InputTypeCount; ++code) {
        SCOPED_TRACE(code);
        w.Pick("SelMd", code);
        // Codes 0 to 8 and 22 show ParRin, 9 to 14 show PanelTc, and the remaining codes show
        // neither.
        const bool resistance = code <= 8 || code == 22;
        const bool thermocouple = code >= 9 && code <= 14;
        EXPECT_EQ(w.controls.visible("ParRin"), resistance);
        EXPECT_EQ(w.controls.visible("PanelTc"), thermocouple);
        EXPECT_EQ(w.Text("UnitMin"), UnitText(code));
        EXPECT_EQ(w.Text("mUnit"), UnitText(code));
        // The window stays in the full-range mode, so each pick brings in the limits of the new
        // type. The table holds whole units and the image tenths, hence the factor of 10.
        EXPECT_EQ(w.Word(32), RangeLow(code) * 10);
        EXPECT_EQ(w.Word(36), RangeHigh(code) * 10);
        EXPECT_EQ(w.controls.index("SelMd"), code);
    }
}

TEST(FormRefresh, SchemeDecidesTheCompensatingResistancePanel) {
    struct Case {
        int scheme;
        bool panel;
    };
    // Only scheme 1 shows PanelRlin. A fresh window for each case keeps the panel state of one
    // scheme from carrying over to the next.
    for (const Case c : {Case{1, true}, Case{3, false}, Case{0, false}, Case{2, false}}) {
        ParamsWindow w;
        w.Pick("SelSh", c.scheme);
        EXPECT_EQ(w.instrument.ED[2], c.scheme);
        EXPECT_TRUE(w.controls.visible("ParRin"));
        EXPECT_EQ(w.controls.visible("PanelRlin"), c.panel) << c.scheme;
    }
    // A thermocouple type hides the group and leaves the panel as it was inside it.
    ParamsWindow w;
    w.Pick("SelSh", 1);
    w.Pick("SelMd", 9);
    EXPECT_FALSE(w.controls.visible("ParRin"));
    EXPECT_TRUE(w.controls.visible("PanelRlin"));
}

TEST(FormRefresh, SelShWithNoSelectedItemCommitsNothing) {
    ParamsWindow w;
    w.Pick("SelSh", 1);
    // Writing to the map directly raises no event, so this text stays until a refresh replaces it
    // with the stored number.
    w.controls.texts["InRlin"] = "untouched";
    w.Pick("SelSh", -1);  // a typed text that matches no item
    EXPECT_EQ(w.instrument.ED[2], 1);
    EXPECT_EQ(w.Text("InRlin"), "untouched");  // no refresh ran
    // The list has items 0 to 3. An index past them must be refused like -1, or ED[2] would hold a
    // scheme that no item can show.
    w.Pick("SelSh", 4);                        // past the last item
    EXPECT_EQ(w.instrument.ED[2], 1);
}

// After a text that names no item, a list shows its byte's item again, Medt one below its byte.
TEST(FormRefresh, ShowListShowsTheItemTheImageHolds) {
    ParamsWindow w;
    w.Pick("SelSh", 3);
    w.controls.setText("SelSh", "zzz");
    // Text and index are set behind the form's back to imitate an edit that matches nothing.
    // ShowList must restore both from ED[2] without storing anything.
    w.controls.indices["SelSh"] = -1;
    w.refresh.ShowList("SelSh");
    EXPECT_EQ(w.controls.index("SelSh"), 3);
    EXPECT_EQ(w.Text("SelSh"), ListItems("SelSh")[3]);
    EXPECT_EQ(w.instrument.ED[2], 3);
    w.Pick("Medt", 7);  // "8"
    w.controls.indices["Medt"] = -1;
    w.refresh.ShowList("Medt");
    EXPECT_EQ(w.controls.index("Medt"), 7);
    w.controls.indices["DevSpd"] = -1;
    w.refresh.ShowList("DevSpd");  // not bound to ED here: left alone
    EXPECT_EQ(w.controls.index("DevSpd"), -1);
}

TEST(FormRefresh, ConditionalUnitsShowTheScaleAndItsSetPoints) {
    for (const bool layout32 : {false, true}) {
        SCOPED_TRACE(layout32 ? "layout32" : "layout16");
        ParamsWindow w;
        layout32 ? w.ConnectLayout32() : w.ConnectLayout16();
        // Each entry holds a value of its own, so the text on show tells which entry was read:
        // entry 0 gives 10.0, entry 5 gives 10.5 and entry 10 gives 11.0.
        for (int entry = 0; entry < 20; ++entry) w.instrument.WriteSetPoint(entry, 100 + entry);
        w.Pick("sRng", "Входной заданный");
        w.Type("Dplo", "10");
        w.Type("Dphi", "200");
        w.refresh.ShowRangeAndOutput();
        // RngOut moves into the place of RngUE while RngUE is hidden, and leaves it when
        // conditional units bring RngUE back.
        EXPECT_EQ(w.controls.placeOf("RngOut"), "RngUE");
        EXPECT_EQ(w.Text("sCh1"), "11.0");  // entry 10
        EXPECT_EQ(w.Text("mUnit"), "Ом");

        // Conditional units switch the set points from entries 10 to 19 to entries 0 to 9 and
        // blank mUnit. UnitMin and UnitMax keep the input unit, because Dplo and Dphi are still
        // input limits.
        w.Pick("sRng", "Условный заданный");
        EXPECT_EQ(w.instrument.ED[6], 3);
        EXPECT_EQ(w.Text("mUnit"), "  ");
        EXPECT_EQ(w.Text("UnitMin"), "Ом");
        EXPECT_EQ(w.Text("UnitMax"), "Ом");
        EXPECT_TRUE(w.controls.visible("RngUE"));
        EXPECT_EQ(w.controls.placeOf("RngOut"), "");
        EXPECT_EQ(w.Text("Units"), "Уставки в условных единицах");
        EXPECT_EQ(w.Text("sCh1"), "10.0");  // entry 0
        EXPECT_EQ(w.Text("sCh3"), "10.2");
        EXPECT_EQ(w.Text("gCh1"), "10.5");  // entry 5
        EXPECT_EQ(w.Word(32), 100);         // the range stays as entered
        EXPECT_EQ(w.Word(36), 2000);
        EXPECT_EQ(w.Text("NameModeAll"), "  10   200");
        // NameModeAll follows Dplo and Dphi, while NameModeLim now follows the scale from Iolo to
        // Iohi, here the factory 0 to 100.
        EXPECT_EQ(w.Text("NameModeLim"), "   0   100");

        w.Pick("sRng", "Условный полный");
        EXPECT_EQ(w.Text("mUnit"), "  ");
        EXPECT_EQ(w.Word(32), 0);
        EXPECT_EQ(w.Word(36), 3200);

        w.Pick("sRng", "Входной заданный");
        // Narrowing Dphi first makes the next step meaningful: the return to 3200 must come from
        // the full-range mode, not from a value left over from before.
        w.Type("Dphi", "150");
        w.Pick("sRng", "Входной полный");
        EXPECT_EQ(w.Word(32), 0);
        EXPECT_EQ(w.Word(36), 3200);
        EXPECT_FALSE(w.controls.visible("RngUE"));
        EXPECT_EQ(w.controls.placeOf("RngOut"), "RngUE");
        EXPECT_EQ(w.Text("Units"), "Уставки во входных единицах");
        // Entry 10 still holds 110 after the trip through conditional units, since changing the
        // mode selects a bank and rewrites neither.
        EXPECT_EQ(w.Text("sCh1"), "11.0");
    }
}

TEST(FormRefresh, NameModeCaptionsTruncateTowardZero) {
    ParamsWindow w;
    w.Pick("SelMd", 0);
    EXPECT_EQ(w.Text("NameModeAll"), " -50   200 °C");
    w.Pick("sRng", "Условный заданный");
    // Stored as -499, this must read -49 in the caption; rounding down would give -50. Likewise
    // Iolo -0.9 is stored as -9 and reads 0, and Iohi 1234.56 is stored as 12345 and reads 1234.
    w.Type("Dplo", "-49.9");
    w.Type("Iolo", "-0.9");
    w.Type("Iohi", "1234.56");
    EXPECT_EQ(w.Text("NameModeAll"), " -49   200");
    EXPECT_EQ(w.Text("NameModeLim"), "   0  1234");
}

TEST(FormRefresh, OutputRangeFollowsOutLm) {
    struct Case {
        std::string_view item;
        std::string_view min, max;
        bool shown;
    };
    const Case cases[] = {
        {"0...20 мА", " 0 мА", "20 мА", true},
        {"4...20 мА", " 4 мА", "20 мА", true},
        {"0...5 мА", " 0 мА", " 5 мА", true},
        {"Выключено", " 0 мА", "20 мА", false},
    };
    ParamsWindow w;
    for (const Case& c : cases) {
        // All cases share one window, so each pick must replace the captions left by the item
        // before it. The switched-off output hides RngOut but still fills both captions, with 0
        // and 20.
        w.Pick("OutLm", c.item);
        EXPECT_EQ(w.Text("IoutMin"), c.min) << c.item;
        EXPECT_EQ(w.Text("IoutMax"), c.max) << c.item;
        EXPECT_EQ(w.controls.visible("RngOut"), c.shown) << c.item;
    }
}

TEST(FormRefresh, FixedOutputModeEnablesIcodAndKeepsItsValue) {
    ParamsWindow w;
    w.Pick("AnMd", "Фиксированный");
    EXPECT_EQ(w.instrument.ED[7], 1);
    EXPECT_TRUE(w.controls.enabled("Icod"));
    w.Type("Icod", "12.5");
    EXPECT_EQ(w.Text("Icod"), "12.50");
    w.Pick("AnMd", "Измермтельный");
    EXPECT_EQ(w.instrument.ED[7], 0);
    EXPECT_FALSE(w.controls.enabled("Icod"));
    // Icod is kept in hundredths, so 12.5 is 1250 at byte 48. Leaving the fixed mode disables the
    // field but must not clear the value.
    EXPECT_EQ(w.instrument.ReadLow16(48), 1250);
    EXPECT_EQ(w.Text("Icod"), "12.50");
}

TEST(FormRefresh, AveragingStoresIndexPlusOne) {
    ParamsWindow w;
    w.Pick("Medt", "8");
    EXPECT_EQ(w.instrument.ED[8], 8);
    EXPECT_EQ(w.controls.index("Medt"), 7);
    // This text is item 29, and the commit adds one to get the byte 30.
    w.Pick("Medt", "30");
    EXPECT_EQ(w.instrument.ED[8], 30);
    w.Pick("Medt", "1");
    EXPECT_EQ(w.instrument.ED[8], 1);
    EXPECT_EQ(w.controls.index("Medt"), 0);
}

TEST(FormRefresh, EveryBoundListCommitsItsOwnByte) {
    for (const ListBindingEntry& list : ListBindings()) {
        // These two do not fit the plain rule below: SelMd also resets the range and set points,
        // and Medt stores its index plus one.
        if (list.name == "SelMd" || list.name == "Medt") continue;  // own tests above
        ParamsWindow w;
        const Image before = w.instrument.ED;
        // The last item is picked in each list. For sRng that is item 3, a mode with a range of
        // its own.
        const int index = static_cast<int>(ListItems(list.name).size()) - 1;
        w.Pick(list.name, index);
        EXPECT_EQ(w.instrument.ED[static_cast<std::size_t>(list.index)], index) << list.name;
        for (std::size_t i = 0; i < 1024; ++i) {
            if (static_cast<ParamIndex>(i) == list.index) continue;
            // sRng "Условный заданный" keeps the range, so nothing else moves for any list.
            ASSERT_EQ(w.instrument.ED[i], before[i]) << list.name << " changed byte " << i;
        }
    }
}

TEST(FormRefresh, RelayListsOfRowsOneToThreeFollowTheImage) {
    ParamsWindow w;
    // The relay table is five rows of six bytes, 144 to 173. The pattern 0, 1, 2 makes adjacent
    // bytes differ, so a list bound to its neighbour's byte fails.
    for (std::size_t i = 144; i < 174; ++i) w.instrument.ED[i] = static_cast<uint8_t>(i % 3);
    // These two would become 0 (byte 162) and 2 (byte 173) if their rows were refreshed, so -1
    // proves that they were left alone.
    w.controls.setIndex("r4Ch1", -1);
    w.controls.setIndex("r5ChA", -1);
    w.refresh.ShowSetPoints();
    const std::string columns = "12345A";
    for (int channel = 1; channel <= 3; ++channel) {
        for (int source = 1; source <= 6; ++source) {
            const std::string name =
                "r" + std::to_string(channel) + "Ch" + columns[static_cast<std::size_t>(source - 1)];
            // For r3ChA the byte is 144 + 6 * 2 + 5 = 161, and 161 % 3 = 2.
            EXPECT_EQ(w.controls.index(name), (144 + 6 * (channel - 1) + source - 1) % 3) << name;
        }
    }
    EXPECT_EQ(w.controls.index("r4Ch1"), -1);  // rows 4 and 5 are not refreshed
    EXPECT_EQ(w.controls.index("r5ChA"), -1);
}

TEST(FormRefresh, CheckingCoolJunkRefreshesOnlyTheInputPage) {
    ParamsWindow w;
    w.Pick("SelMd", 9);
    // The three markers tell the pages apart: UnitMin is on the input page and must be rewritten,
    // while Dphi and sCh1 must keep the marker.
    w.controls.texts["Dphi"] = "stale";
    w.controls.texts["sCh1"] = "stale";
    w.controls.texts["UnitMin"] = "stale";
    w.ClickCoolJunk();
    EXPECT_EQ(w.instrument.ED[1], 1);
    EXPECT_TRUE(w.controls.checked("CoolJunk"));
    EXPECT_EQ(w.Text("UnitMin"), "°C");
    EXPECT_EQ(w.Text("Dphi"), "stale");
    EXPECT_EQ(w.Text("sCh1"), "stale");
    w.ClickCoolJunk();
    EXPECT_EQ(w.instrument.ED[1], 0);
    w.refresh.CoolJunkClick("SelMd", w.controls.checked("SelMd"));  // another sender commits nothing
    EXPECT_EQ(w.instrument.ED[1], 0);
}

TEST(FormRefresh, SelectingTheShownTypeAgainKeepsSetPoints) {
    ParamsWindow w;
    w.Pick("sRng", "Входной заданный");
    w.Type("sCh2", "100");
    w.Type("Dphi", "250");
    // The factory type is already 22, so this pick is not a change of type. Treating it as one
    // would wipe the set point and put Dphi back to 3200.
    w.Pick("SelMd", TypeResistance);
    EXPECT_EQ(w.instrument.ReadSetPoint(11), 1000);
    EXPECT_EQ(w.Word(36), 2500);
}

// A configuration as an instrument might hold it: thermocouple A-1 with cold-junction
// compensation, a range of its own ("Входной заданный") and set points of its own.
Image ReadImage(TInstrument& in, uint8_t coolJunk) {
    Image image = FactoryImage16;
    image[0] = TypeA1;
    image[1] = coolJunk;
    image[6] = 1;
    // The instrument's own write methods place the words as its layout needs. Working on a copy
    // builds the image without touching the window's instrument.
    TInstrument scratch = in;
    scratch.ED = image;
    scratch.WriteS32(32, 1000);
    scratch.WriteS32(36, 8000);
    scratch.WriteSetPoint(10, 4000);
    // These four bytes are the version, low part first: 2, then 0x5B = 91, then 1, shown as
    // v.01.91.0002.
    scratch.ED[676] = 0x02;
    scratch.ED[677] = 0x00;
    scratch.ED[678] = 0x5B;
    scratch.ED[679] = 0x01;
    return scratch.ED;
}

TEST(FormRefresh, ReadingAConfigurationShowsItWithoutChangingIt) {
    ParamsWindow w;
    // A zero byte matches the clear box of a new window, so the read raises no nested commit and
    // the image can be compared whole.
    const Image read = ReadImage(w.instrument, 0);
    w.ReadConfiguration(read);
    EXPECT_EQ(w.instrument.ED, read);
    EXPECT_EQ(w.controls.status(1), "v.01.91.0002");
    EXPECT_EQ(w.Text("Dplo"), "100.0");
    EXPECT_EQ(w.Text("Dphi"), "800.0");
    EXPECT_EQ(w.Text("sCh1"), "400.0");
    EXPECT_EQ(w.instrument.RangeSetFor, TypeA1);
    // Back to the factory image: its version again.
    w.refresh.ShowAll(true);
    EXPECT_EQ(w.controls.status(1), "v.01.90.0003");
}

TEST(FormRefresh, NestedCoolJunkCommitAfterAReadRunsAndKeepsTheSetRange) {
    ParamsWindow w;  // last reset was for type 22; the box is clear
    ASSERT_FALSE(w.controls.checked("CoolJunk"));
    Image read = ReadImage(w.instrument, 1);
    // Marking the box during the refresh raises its click, and the click commits in the middle of
    // the read. The value 5 makes that commit visible, since it turns into 1.
    read[1] = 5;  // any non-zero byte marks the box; the box's commit then stores 1
    w.ReadConfiguration(read);
    EXPECT_TRUE(w.controls.checked("CoolJunk"));
    EXPECT_EQ(w.instrument.ED[1], 1);  // the nested commit ran
    EXPECT_EQ(w.Word(32), 1000);       // and left the instrument's range alone
    EXPECT_EQ(w.Word(36), 8000);
    EXPECT_EQ(w.Text("Dphi"), "800.0");
    EXPECT_EQ(w.instrument.ReadSetPoint(10), 4000);
    // The type has moved from 22 to 14, but a read is not an operator's change. If the nested
    // commit took it for one, it would replace 1000 to 8000 with the full range 0 to 25000 and
    // clear entry 10.
    EXPECT_EQ(w.instrument.RangeSetFor, TypeA1);

    // A later commit of an unrelated control leaves the range alone too.
    w.Pick("Medt", "4");
    EXPECT_EQ(w.instrument.ED[8], 4);
    EXPECT_EQ(w.Word(32), 1000);
    EXPECT_EQ(w.Word(36), 8000);
    w.Type("sCh1", "500");
    EXPECT_EQ(w.instrument.ReadSetPoint(10), 5000);
    EXPECT_EQ(w.Word(36), 8000);

    // A real change of type still resets it.
    w.Pick("SelMd", 9);
    EXPECT_EQ(w.Word(32), -500);
    EXPECT_EQ(w.Word(36), 11000);
}

TEST(FormRefresh, NoNestedCommitWhenTheMarkDoesNotChange) {
    ParamsWindow w;
    w.Pick("SelMd", 9);
    // The box is ticked before the read, so the non-zero byte leaves the mark as it is, no click
    // is raised and the 5 survives.
    w.ClickCoolJunk();
    ASSERT_TRUE(w.controls.checked("CoolJunk"));
    Image read = ReadImage(w.instrument, 1);
    read[1] = 5;
    w.ReadConfiguration(read);
    EXPECT_EQ(w.instrument.ED[1], 5);  // no commit normalised it
    EXPECT_EQ(w.instrument.ED, read);
}

TEST(FormRefresh, ReadWithFullRangeModeShowsTheTypesFullRange) {
    ParamsWindow w;
    Image read = ReadImage(w.instrument, 0);
    read[6] = 0;  // "Входной полный": the stored range is not the one in force
    w.ReadConfiguration(read);
    EXPECT_EQ(w.Word(32), 0);
    // 25000 is the upper limit of type 14 in tenths; it replaces the 8000 that the image carried.
    EXPECT_EQ(w.Word(36), 25000);
    EXPECT_EQ(w.Text("Dphi"), "2500.0");
}

TEST(FormRefresh, UnknownInputTypeFromAnImageShowsNoTypeAndKeepsTheRange) {
    ParamsWindow w;
    Image read = ReadImage(w.instrument, 0);
    read[0] = 0xFF;  // an erased memory
    w.ReadConfiguration(read);
    EXPECT_EQ(w.controls.index("SelMd"), -1);
    EXPECT_FALSE(w.controls.visible("ParRin"));
    EXPECT_FALSE(w.controls.visible("PanelTc"));
    EXPECT_EQ(w.Text("UnitMin"), "");
    // The numbers still come from the stored 1000 and 8000; only the unit is blank, because the
    // type is unknown.
    EXPECT_EQ(w.Text("NameModeAll"), " 100   800   ");
    EXPECT_EQ(w.Word(36), 8000);
    w.Pick("Medt", "2");
    EXPECT_EQ(w.Word(32), 1000);
    EXPECT_EQ(w.Word(36), 8000);
    w.Pick("sRng", "Входной полный");  // no full range to go back to
    EXPECT_EQ(w.Word(36), 8000);
    // A known type ends the special case: the full-range mode chosen above now has limits to
    // apply, and type 0 ends at 200.0.
    w.Pick("SelMd", 0);
    EXPECT_EQ(w.Word(36), 2000);
}

TEST(FormRefresh, CommitsIgnoreIndicesOutsideTheImage) {
    ParamsWindow w;
    const Image before = w.instrument.ED;
    // The image has indices 0 to 1023, so 1024 is the first one past its end.
    w.refresh.CommitChoice(1024, 1);
    w.refresh.CommitChoice(-1, 1);
    w.refresh.CommitCheck(5000, true);
    EXPECT_EQ(w.instrument.ED, before);
    // CommitChoice stores the number as given, without the plus one that Medt needs, so the caller
    // passes the address and not a list index.
    w.refresh.CommitChoice(9, 17);  // the network address, as the address service stores it
    EXPECT_EQ(w.instrument.ED[9], 17);
    // A sender that is bound to no byte must store nothing, whatever index it reports.
    w.refresh.SelMdChange("NoSuchList", w.controls.index("NoSuchList"));
    EXPECT_EQ(w.instrument.ED[9], 17);
}

TEST(FormRefresh, ShowInterfaceTakesAddressAndSpeedFromTheImage) {
    ParamsWindow w;
    // Addresses start at 1 and list items at 0, so address 37 is item 36. deviceAddress takes the
    // address itself.
    w.instrument.ED[9] = 37;
    w.instrument.ED[10] = 6;
    w.refresh.ShowInterface();
    EXPECT_EQ(w.controls.index("DevAdr"), 36);
    EXPECT_EQ(w.Text("DevAdr"), "37");
    EXPECT_EQ(w.Text("DevSpd"), "115200");
    EXPECT_EQ(w.deviceAddress, 37);
}

TEST(FormRefresh, NumbersUseTheSystemSeparator) {
    // The separator changes only the text on show. Scales and decimals stay as with a point: one
    // digit for tenths, two for InRlin and Icod.
    ParamsWindow w(',');
    EXPECT_EQ(w.Text("Dphi"), "320,0");
    EXPECT_EQ(w.Text("InRlin"), "0,00");
    EXPECT_EQ(w.Text("gCh1"), "1,0");
    EXPECT_EQ(w.Text("Icod"), "0,00");
    EXPECT_EQ(w.Text("Iohi"), "100,0");
}

}  // namespace
}  // namespace vok
