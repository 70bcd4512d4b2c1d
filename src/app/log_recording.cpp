// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "app/log_recording.h"

#include "store/local_time.h"
#include "transfer/outcome.h"
#include "view/report_line.h"

namespace vok {

// Passes the pane's lines on to a file, each behind a stamp taken from the clock, which is the
// system clock unless the caller supplies another. Start ends a running recording before it opens
// the next file. A failed write ends the recording from within LineAppended.
LogRecording::LogRecording(Controls& controls, Clock clock)
    : controls_(controls),
      clock_(clock ? std::move(clock) : Clock([] { return std::chrono::system_clock::now(); })) {}

bool LogRecording::Start(const std::string& path) {
    Stop();
    if (!file_.Open(path)) {
        controls_.setDown("RecordTraffic", false);
        controls_.messageBox(OutcomeText(FileOutcome(Result::FileNotCreated, path, file_.Error())));
        return false;
    }
    controls_.setDown("RecordTraffic", true);
    // Through the pane, so that the file starts with it too.
    ReportLine(controls_, "Журнал записывается в файл " + path);
    return true;
}

void LogRecording::Stop() {
    if (!file_.IsOpen()) return;
    const std::string path = file_.Path();
    // Reported while the file is still open, so that the line can come back through LineAppended
    // and become the last one in the file.
    ReportLine(controls_, "Запись журнала в файл " + path + " завершена");
    file_.Close();
    controls_.setDown("RecordTraffic", false);
}

void LogRecording::LineAppended(std::string_view line) {
    if (!file_.IsOpen()) return;
    stamped_ = LogStamp(LocalTimeOf(clock_()));
    stamped_ += "  ";
    stamped_ += line;
    if (!file_.WriteLine(stamped_)) {
        const std::string path = file_.Path();
        const std::string error = file_.Error();
        // Closed before the report: the report is a pane line too, and with the file still open it
        // would lead to another write here.
        file_.Close();
        controls_.setDown("RecordTraffic", false);
        ReportLine(controls_, OutcomeText(FileOutcome(Result::LogBrokeOff, path, error)));
    }
}

}  // namespace vok
