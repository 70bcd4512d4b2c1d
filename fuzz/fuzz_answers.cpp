// Arbitrary bytes as the instrument's answers, through the real request path: the COM port's
// receive and CRC check, the Modbus status, and what each caller makes of the data (the version
// check, the configuration blocks and their refresh, the measured value, the writes).
//
// Besides "no crash, no sanitizer report" it checks the one rule the line must never break:
// nothing it sends changes ED except a complete, successful configuration read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <memory>

#include "app/configurator.h"
#include "app/measurement.h"
#include "scripted_serial_device.h"
#include "support/fake_controls.h"

namespace {

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

// Opens the port again after a step that closed it, so that every stage sees the script.
void Reopen(vok::Configurator& app) {
    if (!app.port.IsOpen()) {
        app.port.CurrentPort = 1;
        app.port.PrepareCom();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace vok;
    TInstrument instrument;
    instrument.InitDefaults();
    test::FakeControls controls;
    auto owned = std::make_unique<fuzz::ScriptedSerialDevice>(data, size);
    fuzz::ScriptedSerialDevice& device = *owned;
    Configurator app(instrument, controls, controls, std::move(owned));
    app.FormCreate({{"/dev/fuzz", "fuzz"}});
    // Service mode open: every frame also goes through the traffic log's formatting.
    app.HotKey(13);
    app.HotKey(12);

    // Version read and check.
    Reopen(app);
    app.connection.Identify();

    // Configuration read: ED changes only when all eight blocks came in, and then equals EE.
    Reopen(app);
    const Image editedBefore = instrument.ED;
    if (app.transfer.ReadConfiguration()) {
        Require(instrument.ED == instrument.EE, "a complete read leaves ED equal to EE");
    } else {
        Require(instrument.ED == editedBefore, "a failed read leaves ED alone");
    }

    // Measured values: a poll never touches ED, the bar stays on its scale whatever range the read
    // left in ED (an empty or inverted range included).
    const Image edited = instrument.ED;
    if (size >= 4) {
        const auto v = static_cast<int32_t>(static_cast<uint32_t>(data[0]) << 24 | data[1] << 16 |
                                            data[2] << 8 | data[3]);
        const MeasuredView view = FormatMeasured(v, instrument);
        Require(view.bar >= 0 && view.bar <= 100, "the bar stays within 0..100");
        Require(!view.display.empty() && view.display.size() < 32, "the value prints in a few characters");
    }
    for (int poll = 0; poll < 4 && !device.exhausted(); ++poll) {
        Reopen(app);
        app.measurement.StartMeasurement();
        app.measurement.PollMeasurement(true);
        Require(instrument.ED == edited, "a measurement poll leaves ED alone");
    }

    // Writes: the answers decide only whether EE follows ED.
    Reopen(app);
    const Image storedBefore = instrument.EE;
    if (!app.transfer.WriteConfiguration(SourceEdited)) {
        Require(instrument.EE == storedBefore, "a failed write leaves EE alone");
    }
    Require(instrument.ED == edited, "a write leaves ED alone");

    // The link test's read and the raw service answer.
    Reopen(app);
    app.linkTest.LinkTestStep();
    app.ReadPortClick();
    Require(instrument.ED == edited, "the service exchanges leave ED alone");

    app.connection.Disconnect();
    return 0;
}
