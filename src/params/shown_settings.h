// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The settings the window shows, each under its control's name, as a person reads them: a list's
// selected item, the check box's mark, a number's text. A configuration file keeps them beside
// the image so that it can be read and diffed; opening one puts them back into ED through the
// same limits as the operator's picks and typing; the comparison of two images names its
// differences by them.
//
// The table is in the order opening applies the values: the lists and the check box first, as
// they decide the limits, then the measuring range and the conditional scale (each end twice, so
// that a range moved past its old other end still gets through), then the numbers they limit.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "params/input_types.h"
#include "params/instrument.h"

namespace vok {

struct ShownSetting {
    std::string_view control;  // "SelMd", "CoolJunk", "sCh1", ...
    SettingKind kind;
    std::string_view caption;  // the name the comparison shows
};

// Every shown setting once, in the order of application: the controls of SettingControls()
// (params/input_types.h) that have a caption.
std::span<const ShownSetting> ShownSettings();
const ShownSetting* FindShownSetting(std::string_view control);

// A value as a configuration file holds it; only the member of the setting's kind counts.
struct SettingValue {
    int index = -1;        // List: the selected item's index
    bool checked = false;  // Check
    std::string text;      // Number: as the window shows it, with a point
};

SettingValue ReadSetting(const TInstrument& in, const ShownSetting& setting);

// The value as the window shows it: the list's item, "да"/"нет", the number with separator.
std::string SettingText(const TInstrument& in, const ShownSetting& setting, char separator);

// Puts values into ED as the operator's picks and typing would, limits included: a number beyond
// its limits is limited, a text that is no number, a list index without an item or a control that
// is not a shown setting is refused. Every value replaces its bytes in ED, so that ED then holds
// what values say, value for value (in the 16-bit layout a range word is its low half). After the lists, and
// again after the measuring range, the range follows the input type when it is not set by hand, as the
// window's refresh makes it. limited receives a line for every number that did not go in as given ("«sCh1»:
// 2500.0 ограничено до 800.0"). On a refusal the message names the control and in is left half done: callers
// work on a copy. limitedFrom, when given, receives the text the values gave for each of those numbers, under
// its control's name.
std::optional<std::string> ApplySettings(TInstrument& in, const std::map<std::string, SettingValue>& values,
                                         std::vector<std::string>* limited = nullptr,
                                         std::map<std::string, std::string>* limitedFrom = nullptr);

// Whether every shown setting of ED lies inside what the window can hold: a list's item, the
// check box's 0 or 1, a number inside the limits typing puts it in; the relay lists the window
// hides are held to their items as the shown ones are. The first that does not is named, with "из «image»"
// when values (the settings a file gave) does not hold it. A file's image must pass this after ApplySettings,
// so that nothing the window would not let through reaches the instrument.
std::optional<std::string> CheckShownSettings(TInstrument in,
                                              const std::map<std::string, SettingValue>& values);

// The bytes of an image a file gives, in in's layout and units: those of every row of the settings
// table but the set points of devices 4 and 5, a set point's entry in the units in force only, a
// range word's whole slot. Every other byte of what a write sends (the set points the window
// hides, those of the units not in force, the bytes no setting holds) stays the instrument's own.
std::array<bool, 1024> FileGivenBytes(const TInstrument& in);

// One difference between an instrument's image and the window's, as the comparison shows it.
struct Difference {
    std::string name;        // "ПУ 1: уставка (sCh1)", "Адрес", "Байты 14..17"
    std::string instrument;  // the value in the instrument
    std::string window;      // the value in the window (or in a file)
    std::string control{};   // "sCh1" for a shown setting, else empty
};

// The differences that a configuration write of window over instrument would make, both images of
// in's layout: every shown setting whose text differs, the address and the speed, then every
// other byte of the two written ranges (0..63, 144..251) in runs of differing bytes, shown in hex.
// The halves of the range words that the 16-bit layout does not interpret are left out.
std::vector<Difference> CompareImages(const TInstrument& in, const Image& instrument, const Image& window,
                                      char separator);

}  // namespace vok
