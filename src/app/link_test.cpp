// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "app/link_test.h"

namespace vok {

LinkTest::LinkTest(ComPort& port, ModbusMaster& master, TInstrument& instrument, Controls& controls,
                   Connection& connection, const FormRefresh& refresh)
    : port_(port),
      master_(master),
      instrument_(instrument),
      controls_(controls),
      connection_(connection),
      refresh_(refresh) {}

void LinkTest::ToggleLinkTest(const LinePort& port) {
    if (connection_.Target().HasState(stLinkTest)) {
        controls_.stopTimer("TimerTestConnect");
        port_.ShortTimeouts = false;
        controls_.setEnabled("ConnectCom", true);
        connection_.Disconnect();
        controls_.setStatus(3, "");
        connection_.ReportLine("Останов теста");
        return;
    }
    // Only the test's own opening takes the short time-outs; the port keeps them until closed.
    port_.ShortTimeouts = true;
    TestSent = 0;
    TestOk = 0;
    if (OpenTestPort(port)) {
        controls_.setEnabled("ConnectCom", false);
        connection_.Target().SetState(stLinkTest);
        // TstCom stays enabled: its next click stops the test.
        for (const char* control : {"SetCom", "DevSpd", "DevAdr", "ScanDevices"})
            controls_.setEnabled(control, false);
        controls_.setText("StaticTextDevSpd", refresh_.SpeedText());
        controls_.setText("DevNum", FormatLine("%d", connection_.Address()));
        controls_.startTimer("TimerTestConnect", 100);
        connection_.ReportLine("Старт теста");
    }
    port_.ShortTimeouts = false;
}

bool LinkTest::OpenTestPort(const LinePort& port) {
    if (port.number == 0) return false;
    if (connection_.Holds(port)) return true;
    if (instrument_.GetPort() != 0) port_.CloseCom();
    instrument_.ClearPort();
    port_.Choose(port);
    if (port_.PrepareCom(connection_.LineSpeed())) {
        instrument_.SetPort(port.number);
    } else {
        // The test runs all the same and counts every exchange as failed.
        connection_.ReportOpenFailure(port);
    }
    return true;
}

void LinkTest::LinkTestStep() {
    const bool answered =
        master_.ReadRegisters(connection_.Address(), RegLinkCheck, 2, LogRequest | LogReply) == E_noer;
    // A step the operator gave up counts neither way: the test ends with it.
    if (!answered && port_.Cancelled()) return;
    if (answered) ++TestOk;
    ++TestSent;
    controls_.setStatus(3, FormatLine("%06d  %06d", TestSent, TestOk));
}

}  // namespace vok
