// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Arbitrary bytes as the instrument's answers, through the real request path: the COM port's
// receive and CRC check, the Modbus status, and what each caller makes of the data (the version
// check, the configuration blocks and their refresh, the measured value, the writes, the link
// test and the raw service answer), with the traffic log formatting every frame.
//
// The input is a script of received chunks (scripted_serial_device.h); the exchanges and the
// rule they check are in answer_sequence.h.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "answer_sequence.h"
#include "app/measurement.h"
#include "scripted_serial_device.h"
#include "support/fake_controls.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace vok;
    TInstrument instrument;
    instrument.InitDefaults();
    test::FakeControls controls;
    auto owned = std::make_unique<fuzz::ScriptedSerialDevice>(data, size);
    fuzz::ScriptedSerialDevice& device = *owned;
    Configurator app(instrument, controls, controls, std::move(owned));
    app.Start({{"/dev/fuzz", "fuzz"}});

    // The page's formatting of a value, straight, for whatever range the defaults hold.
    if (size >= 4) {
        const auto v = static_cast<int32_t>(uint32_t{data[0]} << 24 | uint32_t{data[1]} << 16 |
                                            uint32_t{data[2]} << 8 | uint32_t{data[3]});
        const MeasuredView view = FormatMeasured(v, instrument);
        fuzz::Require(view.bar >= 0 && view.bar <= 100, "the bar stays within 0..100");
        fuzz::Require(!view.display.empty() && view.display.size() < 32,
                      "the value prints in a few characters");
    }

    fuzz::PlayAnswerSequence(app, [&device] { return !device.exhausted(); });

    // And once more for the range the read left in ED, an empty or inverted one included.
    if (size >= 8) {
        const auto v = static_cast<int32_t>(uint32_t{data[4]} << 24 | uint32_t{data[5]} << 16 |
                                            uint32_t{data[6]} << 8 | uint32_t{data[7]});
        const MeasuredView view = FormatMeasured(v, instrument);
        fuzz::Require(view.bar >= 0 && view.bar <= 100, "the bar stays within 0..100");
        fuzz::Require(!view.display.empty() && view.display.size() < 32,
                      "the value prints in a few characters");
    }
    return 0;
}
