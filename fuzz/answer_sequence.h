// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The sequence of exchanges the answers fuzz target drives, shared with the program that records
// its seeds from the simulator, so that a recorded script lines up with the requests it answers.
//
// It runs every caller of a received answer once or a few times and checks the rule the line
// must never break: nothing it sends changes ED except a complete, successful configuration read.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "app/configurator.h"
#include "app/measurement.h"
#include "support/inside.h"

namespace vok::fuzz {

inline void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

// Opens the port again after a step that closed it, so that every stage sees the line.
inline void Reopen(Configurator& app) {
    if (!test::Inside(app).port.IsOpen()) {
        test::Inside(app).port.CurrentPort = 1;
        test::Inside(app).port.PrepareCom(test::Inside(app).connection.LineSpeed());
    }
}

constexpr int MeasurementPolls = 4;

// more() tells whether the line has anything left to say; the polls stop early when not.
inline void PlayAnswerSequence(Configurator& app, const std::function<bool()>& more) {
    TInstrument& instrument = test::Inside(app).instrument;
    // Service mode open: every frame also goes through the traffic log's formatting.
    app.HotKey(13);
    app.HotKey(12);

    // Version read and check.
    Reopen(app);
    test::Inside(app).connection.Identify();

    // Configuration read: ED changes only when all eight blocks came in, and then equals EE.
    Reopen(app);
    const Image editedBefore = instrument.ED;
    if (test::Inside(app).transfer.ReadConfiguration()) {
        Require(instrument.ED == instrument.EE, "a complete read leaves ED equal to EE");
    } else {
        Require(instrument.ED == editedBefore, "a failed read leaves ED alone");
    }

    // Measured values: a poll never touches ED.
    const Image edited = instrument.ED;
    for (int poll = 0; poll < MeasurementPolls && more(); ++poll) {
        Reopen(app);
        test::Inside(app).measurement.StartMeasurement();
        test::Inside(app).measurement.PollMeasurement(true);
        Require(instrument.ED == edited, "a measurement poll leaves ED alone");
    }

    // Writes: the answers decide only whether EE follows ED.
    Reopen(app);
    const Image storedBefore = instrument.EE;
    if (!test::Inside(app).transfer.WriteConfiguration(SourceEdited)) {
        Require(instrument.EE == storedBefore, "a failed write leaves EE alone");
    }
    Require(instrument.ED == edited, "a write leaves ED alone");

    // The link test's read, a calibration command and the raw answer "RdCom" shows.
    Reopen(app);
    test::Inside(app).linkTest.LinkTestStep();
    app.SendCalibration("cu0");
    app.ReadServiceReply();
    Require(instrument.ED == edited, "the service exchanges leave ED alone");

    test::Inside(app).connection.Disconnect();
}

}  // namespace vok::fuzz
