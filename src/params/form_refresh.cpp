// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "params/form_refresh.h"

#include <array>
#include <cstdio>
#include <string>

#include "params/input_types.h"
#include "params/number_text.h"
#include "params/setting_codec.h"

namespace vok {
namespace {

constexpr ParamIndex LastIndex = 1023;

// Shown once at start-up and never again: devices 4 and 5 and relay channels 4 and 5, that is
// their group boxes and the controls of the settings table that have no caption.
constexpr std::array<std::string_view, 4> UnusedChannelGroups{"Chanel4", "Reley4", "Chanel5", "Reley5"};

// printf-style "%4d %5d": the range captions print whole units, truncated toward zero.
std::string TwoNumbers(int64_t first, int64_t second) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%4lld %5lld", static_cast<long long>(first),
                  static_cast<long long>(second));
    return buffer;
}

}  // namespace

FormRefresh::FormRefresh(TInstrument& instrument, Controls& controls, uint8_t& deviceAddress)
    : FormRefresh(instrument, controls, deviceAddress, ownSpeedIndex_) {}

FormRefresh::FormRefresh(TInstrument& instrument, Controls& controls, uint8_t& deviceAddress, int& speedIndex)
    : instrument_(instrument), controls_(controls), deviceAddress_(deviceAddress), speedIndex_(speedIndex) {}

namespace {

// The item a list shows for a stored value: -1 for a value with no item.
int ItemOf(std::string_view list, int value) {
    const auto size = static_cast<int>(ListItems(list).size());
    return value >= 0 && value < size ? value : -1;
}

// A list shows the item of a stored value; a value with no item selects nothing.
void SelectItem(Controls& controls, std::string_view list, int value) {
    controls.setIndex(list, ItemOf(list, value));
}

// Both range limits of a known type's full range, whole slots. An unknown type has no range of
// its own, so the range in the image is left as it is.
void SetFullRange(TInstrument& instrument, int type) {
    if (!IsKnownInputType(type)) return;
    instrument.WriteS32(DploSlot, RangeLow(type) * 10);
    instrument.WriteS32(DphiSlot, RangeHigh(type) * 10);
}

// The plain rows one refresh shows, as the table declares them: a list selects its item, a
// number shows its raw value with its decimals.
void ShowRows(const TInstrument& in, Controls& controls, ShownOn page) {
    const char sep = controls.decimalSeparator();
    for (const SettingControl& c : SettingControls()) {
        if (c.page != page) continue;
        if (c.kind == SettingKind::List) {
            SelectItem(controls, c.name, ItemIndex(in, c));
        } else if (c.kind == SettingKind::Number) {
            controls.setText(c.name, FormatRaw(ReadRaw(in, c, RawView::Shown), c.decimals, sep));
        }
    }
}

}  // namespace

void FormRefresh::ShowAll(bool reset) {
    TInstrument& in = instrument_;
    in.RangeType = in.ED[0];
    if (reset) {
        in.ReloadFactory();
    } else {
        // After a configuration read the range that came with it is the instrument's own: the
        // type shown counts as the one the range was set for, so only a real change of type
        // (or of the check box's mark below) resets it.
        in.RangeSetFor = in.ED[0];
    }
    ShowInput(reset);
    ShowRangeAndOutput();
    ShowSetPoints();
    char version[40];
    std::snprintf(version, sizeof version, "v.%02d.%02d.%04d", in.ED[VersionMajorByte],
                  in.ED[VersionMinorByte], in.ReadU16(VersionBytes));
    controls_.setStatus(1, version);
}

void FormRefresh::ShowInput(bool resetRange) {
    TInstrument& in = instrument_;
    const int t = in.ED[InputTypeByte];

    ShowRows(in, controls_, ShownOn::Input);  // SelMd, SelSh, InRlin
    in.ShownType = in.ED[InputTypeByte];
    if (GroupOf(t) == InputGroup::Resistance) {
        controls_.setVisible("PanelRlin", in.ED[2] == 1);
        controls_.setVisible("ParRin", true);
    } else {
        controls_.setVisible("ParRin", false);
    }
    controls_.setVisible("PanelTc", GroupOf(t) == InputGroup::Thermocouple);

    // A change of the mark made here counts as a click of the box: its commit runs now, nested,
    // before the rest of this refresh.
    const bool wanted = in.ED[1] != 0;
    if (coolJunkMark_ != wanted) {
        controls_.setChecked("CoolJunk", wanted);
        CoolJunkClick("CoolJunk", wanted);
    }

    controls_.setText("UnitMin", UnitText(t));
    controls_.setText("UnitMax", UnitText(t));
    controls_.setText("mUnit", MeasuredUnit(in));
    if (resetRange && t != in.RangeSetFor && IsKnownInputType(t)) {
        SetFullRange(in, t);
        in.RangeSetFor = static_cast<uint8_t>(t);
    }
}

void FormRefresh::ShowRangeAndOutput() {
    TInstrument& in = instrument_;
    const bool u = InConditionalUnits(in);
    const uint8_t mode = in.ED[RangeModeByte];

    if ((mode & RangeSetByHand) == 0) SetFullRange(in, in.RangeType);
    // Dplo, Dphi, Iolo, Iohi, Icod and the lists of the page.
    ShowRows(in, controls_, ShownOn::Output);
    const int16_t dplo = in.ReadLow16(DploSlot);
    const int16_t dphi = in.ReadLow16(DphiSlot);
    const std::string_view unit = UnitText(in.ED[InputTypeByte]);
    controls_.setText("UnitMin", unit);
    controls_.setText("UnitMax", unit);
    const int32_t iolo = in.ReadRangeWord(IoloSlot);
    const int32_t iohi = in.ReadRangeWord(IohiSlot);

    controls_.setVisible("RngUE", u);
    controls_.setInPlaceOf("RngOut", u ? "" : "RngUE");
    const uint8_t output = in.ED[4];
    controls_.setText("IoutMin", output == 1 ? " 4 мА" : " 0 мА");
    controls_.setText("IoutMax", output == 2 ? " 5 мА" : "20 мА");
    controls_.setVisible("RngOut", output != 3);
    controls_.setText("Units", u ? "Уставки в условных единицах" : "Уставки во входных единицах");

    // "%4d %5d %2s": the unit takes at least two characters (all of them have exactly two).
    std::string all = TwoNumbers(dplo / 10, dphi / 10);
    if (!u) {
        all += ' ';
        all += unit.empty() ? std::string_view("  ") : unit;
    }
    controls_.setText("NameModeAll", all);
    controls_.setText("NameModeLim", u ? TwoNumbers(iolo / 10, iohi / 10) : all);

    controls_.setEnabled("Icod", in.ED[7] != 0);
}

void FormRefresh::ShowSetPoints() {
    // sCh1..sCh5 and gCh1..gCh5 of the units in force, IndB and the relay lists of channels 1..3;
    // channels 4 and 5 are hidden for good and not refreshed.
    ShowRows(instrument_, controls_, ShownOn::SetPoints);
}

void FormRefresh::ShowInterface() {
    const TInstrument& in = instrument_;
    ShowSpeed(in.ED[SpeedByte]);
    SelectItem(controls_, "DevAdr", in.ED[AddressByte] - 1);
    deviceAddress_ = in.ED[AddressByte];
}

void FormRefresh::ShowSpeed(int speedIndex) {
    speedIndex_ = ItemOf("DevSpd", speedIndex);
    controls_.setIndex("DevSpd", speedIndex_);
}

std::string FormRefresh::SpeedText() const {
    if (speedIndex_ < 0) return {};
    return std::string(ListItems("DevSpd")[static_cast<std::size_t>(speedIndex_)]);
}

void FormRefresh::HideUnusedChannels() {
    for (std::string_view group : UnusedChannelGroups) controls_.setVisible(group, false);
    for (const SettingControl& control : SettingControls()) {
        if (control.caption.empty()) controls_.setVisible(control.name, false);
    }
}

void FormRefresh::ResetSetPoints() {
    for (int entry = 0; entry < 20; ++entry) instrument_.WriteSetPoint(entry, entry % 10 < 5 ? 0 : 1);
}

void FormRefresh::CommitChoice(ParamIndex pos, uint8_t value) {
    TInstrument& in = instrument_;
    if (pos < 0 || pos > LastIndex) return;
    if (const SettingControl* list = ListAt(pos))
        value = static_cast<uint8_t>(value + list->codec.itemOffset);
    if (pos == 0 && value != in.ShownType) ResetSetPoints();
    in.ED[static_cast<std::size_t>(pos)] = value;
    in.RangeType = in.ED[0];
    ShowInput(true);
    ShowRangeAndOutput();
    ShowSetPoints();
}

void FormRefresh::CommitCheck(ParamIndex pos, bool checked) {
    if (pos < 0 || pos > LastIndex) return;
    instrument_.ED[static_cast<std::size_t>(pos)] = checked ? 1 : 0;
    ShowInput(true);
}

void FormRefresh::SelMdChange(std::string_view sender, int index) {
    const std::optional<ParamIndex> pos = ListBinding(sender);
    if (!pos) return;
    // No selected item (a typed text that matches none) commits nothing, so the byte keeps a
    // value the list can show.
    if (index < 0 || index >= static_cast<int>(ListItems(sender).size())) return;
    CommitChoice(*pos, static_cast<uint8_t>(index));
}

void FormRefresh::ShowList(std::string_view list) {
    const SettingControl* c = FindSettingControl(list);
    if (c == nullptr || c->kind != SettingKind::List) return;
    SelectItem(controls_, list, ItemIndex(instrument_, *c));
}

void FormRefresh::CoolJunkClick(std::string_view sender, bool checked) {
    if (sender != "CoolJunk") return;
    coolJunkMark_ = checked;
    CommitCheck(1, checked);
}

std::string_view MeasuredUnit(const TInstrument& in) {
    return InConditionalUnits(in) ? std::string_view("  ") : UnitText(in.ED[0]);
}

}  // namespace vok
