// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Arbitrary bytes as a configuration file: read, checked and applied to an instrument of the
// file's layout, as "Открыть…" and the batch actions do. Besides sanitizer reports it checks that
// a refusal always says why, that what is accepted keeps every shown setting inside the limits the
// window keeps, and that saving the result and opening it again gives the same image with nothing
// limited: a file that gets in is one the program itself could have written.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/configuration_file.h"
#include "params/instrument.h"
#include "params/shown_settings.h"

namespace {

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace vok;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ParsedConfiguration parsed = ParseConfigurationText(text);
    if (!parsed.ok) {
        Require(!parsed.problem.empty(), "a refused text says why");
        return 0;
    }
    Require(parsed.layout == 16 || parsed.layout == 32, "the layout is one of the two");
    TInstrument in;
    in.SelectLayout(parsed.layout == 32 ? Layout32Version : InitialVersion);
    const OpenedConfiguration opened = ApplyConfiguration(parsed, in, 1, 3);
    if (!opened.ok) {
        Require(!opened.problem.empty(), "a refused file says why");
        Require(CheckConfiguration(parsed) == opened.problem, "the check before connecting refuses alike");
        return 0;
    }
    Require(CheckConfiguration(parsed).empty(), "the check before connecting accepts alike");
    TInstrument after = in;
    after.ED = opened.ED;
    after.RangeType = after.ED[0];
    Require(!CheckShownSettings(after, {}), "every shown setting inside its limits");
    Require(opened.ED[9] == 1 && opened.ED[10] == 3, "the address and speed stay the link's");
    for (std::size_t i = 0; i < opened.ED.size(); ++i) {
        if (!InWrittenRanges(i)) Require(opened.ED[i] == in.ED[i], "bytes a write never sends stay");
    }
    const OpenedConfiguration again = OpenConfigurationText(ConfigurationText(after), in, 1, 3);
    Require(again.ok, "saved again, it opens");
    Require(again.ED == opened.ED, "saved and opened again, the same image");
    Require(again.limited.empty(), "saved and opened again, nothing is limited");
    return 0;
}
