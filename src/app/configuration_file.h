// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The configuration file: an instrument's edited image and its shown settings as UTF-8 JSON, for
// backing a configuration up, putting it into other instruments and diffing it by eye.
//
//   {"format": "vok8150-config", "version": 1, "firmware": "v.01.91.0003", "layout": 32,
//    "values": {"SelMd": 11, "CoolJunk": true, "sCh1": "250.0", ...},
//    "image": "<2048 hex digits: the 1024 bytes of ED>"}
//
// Opening checks "format" and "version" before anything else, then the layout, the image and the
// values, and only then changes anything: the image's two configuration ranges (the bytes a write
// sends) go over the current ED, apart from the address and speed the program talks at; then the
// values go in through the limits of the operator's picks and typing (shown_settings.h). The
// other bytes of ED stay the instrument's own, so that its calibration and firmware bytes never
// come from another instrument. The text is made and read here; files are file_store.h's.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "params/instrument.h"
#include "params/shown_settings.h"
#include "transfer/outcome.h"  // VersionText

namespace vok {

inline constexpr std::string_view ConfigFormat = "vok8150-config";
inline constexpr int ConfigFormatVersion = 1;
inline constexpr std::string_view ConfigFileSuffix = ".vokcfg.json";

// The file's text for in's ED, with in's firmware version and layout.
std::string ConfigurationText(const TInstrument& in);

// A file's text as read, before it meets an instrument.
struct ParsedConfiguration {
    bool ok = false;
    std::string problem;  // when not ok: what is wrong, in Russian, without the file's name
    int layout = 0;       // 16 or 32
    std::string firmware;
    Image image{};
    std::map<std::string, SettingValue> values;
};

// Checks "format" and "version" first, then that every key is there with a value of its type.
ParsedConfiguration ParseConfigurationText(std::string_view text);

struct OpenedConfiguration {
    bool ok = false;
    std::string problem;  // as in ParsedConfiguration
    Image ED{};           // when ok: ED with the file applied
    // Numbers that the limits changed: "«sCh1»: 2500.0 ограничено до 800.0".
    std::vector<std::string> limited;
    // The file's own text of each of them, by control: {"sCh1", "2500.0"}.
    std::map<std::string, std::string> limitedFrom;
};

// Applies a parsed file to a copy of in, keeping ED bytes 9 and 10 at address and speedIndex (the
// link in use); refused when the file is for the other layout or a value cannot be used. in itself
// is not changed.
OpenedConfiguration ApplyConfiguration(const ParsedConfiguration& file, const TInstrument& in,
                                       uint8_t address, uint8_t speedIndex);

// Both steps in one.
OpenedConfiguration OpenConfigurationText(std::string_view text, const TInstrument& in, uint8_t address,
                                          uint8_t speedIndex);

// Whether a parsed file can be applied to an instrument of its own layout at all: everything but
// the instrument's layout checked. The problem when not.
std::string CheckConfiguration(const ParsedConfiguration& file);

// The part of an image a configuration write sends: bytes 0..63 and 144..251.
bool InWrittenRanges(std::size_t byte);

}  // namespace vok
