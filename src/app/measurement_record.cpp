// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "app/measurement_record.h"

#include <cmath>

#include "params/form_refresh.h"
#include "transfer/outcome.h"
#include "view/report_line.h"

namespace vok {

namespace {

// Turns each poll outcome into one sample and hands it to the statistics, the trend series and,
// while a recording is open, the CSV file. A sample without a value is how a gap travels through
// all three. A measurement and a recording start separately: starting the first empties series and
// statistics, starting the second touches only the file. The labels are refreshed last, and then
// changed tells the listener.
constexpr int32_t NoNumberFrom = 9999;  // whole units from which the display shows 0.000
constexpr char Dash[] = "—";

// Strips blanks only, and text of nothing but blanks becomes empty. FormatMeasured pads to four
// characters, so 999000 arrives as " 999" and leaves as "999".
std::string Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

std::string CsvField(std::string_view field) {
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(field);
    std::string quoted = "\"";
    for (const char c : field) {
        // A quote inside the field is doubled: a"b is written as "a""b".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string ValueText(int32_t v, const TInstrument& instrument, std::string_view unit) {
    std::string text = Trimmed(FormatMeasured(v, instrument).display);
    if (!unit.empty()) text += ' ' + std::string(unit);
    return text;
}

}  // namespace

PollSample SampleOf(const PollOutcome& outcome, const LocalTime& time, std::string_view unit) {
    PollSample sample;
    sample.time = time;
    sample.unit = Trimmed(unit);
    if (outcome.status == E_nrpl) {
        sample.state = "прибор не ответил";
    } else if (outcome.status != E_noer) {
        sample.state = FormatLine("прибор ответил ошибкой %d", outcome.status);
    } else {
        // The division drops the fraction: 9998999 gives 9998 and is still a value, 9999000 gives
        // 9999 and becomes a gap. The poll itself was answered, so it does not count as failed.
        if (outcome.value / 1000 >= NoNumberFrom) {
            // The display shows 0.000 then; a value column must not read as a zero.
            sample.state = "не число";
        } else {
            sample.shown = Trimmed(outcome.display);
            sample.value = outcome.value;
            sample.state = "OK";
        }
    }
    return sample;
}

// failed comes separately because a missing value does not prove a failed poll: an over-range
// reading has none either. Such a poll raises polls_ alone.
void MeasurementStatistics::Add(const PollSample& sample, bool failed) {
    ++polls_;
    if (failed) ++failed_;
    if (!sample.value) return;
    const int32_t v = *sample.value;
    // values_ tells whether min_ and max_ hold anything yet. Without that test the initial 0 would
    // stay the minimum of readings such as 5000 and 7000.
    if (values_ == 0 || v < min_) min_ = v;
    if (values_ == 0 || v > max_) max_ = v;
    // The sum needs its 64 bits: some 215 readings near 9998999 would already overflow 32.
    sum_ += v;
    ++values_;
    lastGood_ = sample.time;
}

std::optional<int32_t> MeasurementStatistics::Min() const {
    return values_ != 0 ? std::optional<int32_t>(min_) : std::nullopt;
}

std::optional<int32_t> MeasurementStatistics::Max() const {
    return values_ != 0 ? std::optional<int32_t>(max_) : std::nullopt;
}

std::optional<double> MeasurementStatistics::Mean() const {
    if (values_ == 0) return std::nullopt;
    return static_cast<double>(sum_) / static_cast<double>(values_);
}

StatisticsLines LinesOf(const MeasurementStatistics& statistics, const TInstrument& instrument,
                        std::string_view unit) {
    const auto value = [&](std::optional<int32_t> v) { return v ? ValueText(*v, instrument, unit) : Dash; };
    std::optional<int32_t> mean;
    // Rounded to whole thousandths, halves away from zero: 1000 and 1001 average 1000.5, which
    // becomes 1001 and shows as 1.001.
    if (const auto exact = statistics.Mean()) mean = static_cast<int32_t>(std::lround(*exact));
    return {{
        {"StatMin", "Минимум:", value(statistics.Min())},
        {"StatMax", "Максимум:", value(statistics.Max())},
        {"StatMean", "Среднее:", value(mean)},
        {"StatPolls", "Опросов:", std::to_string(statistics.Polls())},
        {"StatFailed", "Неудачных опросов:", std::to_string(statistics.Failed())},
        {"StatLast", "Последнее измерение:",
         statistics.LastGood() ? ClockTime(*statistics.LastGood()) : std::string(Dash)},
    }};
}

std::string CsvLine(const PollSample& sample) {
    return CsvField(IsoTime(sample.time)) + ',' + CsvField(sample.shown) + ',' + CsvField(sample.unit) + ',' +
           CsvField(sample.state);
}

MeasurementRecord::MeasurementRecord(Controls& controls, const TInstrument& instrument, Clock clock)
    : controls_(controls),
      instrument_(instrument),
      clock_(clock ? std::move(clock) : Clock([] { return std::chrono::system_clock::now(); })) {}

// An open CSV is left alone, so a recording may begin before the measurement does, as in
// RunMeasure.
void MeasurementRecord::MeasurementStarted() {
    running_ = true;
    series_.Clear();
    statistics_.Clear();
    ShowStatistics(Unit());
    if (changed) changed(true);
}

void MeasurementRecord::MeasurementPolled(const PollOutcome& outcome) {
    unitLine_ = MeasuredUnit(instrument_);
    const PollSample sample = SampleOf(outcome, LocalTimeOf(clock_()), unitLine_);
    statistics_.Add(sample, outcome.status != E_noer);
    // A clock set back must not put a point before the ones already drawn.
    int64_t ms = LocalMilliseconds(sample.time);
    // Only the point in the series is held back. With the newest point at 5000 ms, a poll stamped
    // 4200 is added at 5000, while its CSV line keeps the clock's own time.
    if (!series_.Empty() && ms < series_.Newest().ms) ms = series_.Newest().ms;
    series_.Add(ms, sample.value ? std::optional<double>(*sample.value * 0.001) : std::nullopt);
    // A failed write ends the recording but not the measurement: trend and statistics go on.
    // Recording() turns false, which ends RunMeasure's loop, and failure_ keeps the reason for
    // RecordingFailure.
    if (csv_.IsOpen() && !csv_.WriteLine(CsvLine(sample))) {
        const std::string path = csv_.Path();
        failure_ = csv_.Error();
        csv_.Close();
        controls_.setDown("RecordCsv", false);
        ReportLine(controls_, OutcomeText(FileOutcome(Result::RecordingBrokeOff, path, failure_)));
    }
    ShowStatistics(sample.unit);
    if (changed) changed(false);
}

void MeasurementRecord::MeasurementStopped() {
    // Only the first stop after a start acts; repeated ones return here.
    if (!running_) return;
    running_ = false;
    StopRecording();
}

bool MeasurementRecord::StartRecording(const std::string& path) {
    StopRecording();
    failure_.clear();
    // The header belongs to opening the file: if it cannot be written, the recording has not
    // started. StopRecording relies on it when it takes one line off the count.
    if (!csv_.Open(path, CsvLineEnd) || !csv_.WriteLine(CsvHeader)) {
        failure_ = csv_.Error();
        csv_.Close();
        controls_.setDown("RecordCsv", false);
        controls_.messageBox(OutcomeText(FileOutcome(Result::FileNotCreated, path, failure_)));
        return false;
    }
    controls_.setDown("RecordCsv", true);
    if (path != "-") ReportLine(controls_, "Запись измерений в файл " + path);
    return true;
}

void MeasurementRecord::StopRecording() {
    if (!csv_.IsOpen()) return;
    const std::string path = csv_.Path();
    const long long lines = csv_.LinesWritten() - 1;  // the header is no measurement
    csv_.Close();
    controls_.setDown("RecordCsv", false);
    if (path != "-") ReportLine(controls_, FormatLine("Запись в файл завершена, строк: %lld", lines));
}

std::pair<double, double> MeasurementRecord::RangeLimits() const {
    if ((instrument_.ED[RangeModeByte] & ConditionalUnits) != 0)
        return {instrument_.ReadRangeWord(IoloSlot) * 0.1, instrument_.ReadRangeWord(IohiSlot) * 0.1};
    // The words hold tenths of the unit: 200 means 20.0. BarPosition uses the same scale when it
    // takes 100 * low from a value in thousandths, 20000 for that word.
    return {instrument_.ReadLow16(DploSlot) * 0.1, instrument_.ReadLow16(DphiSlot) * 0.1};
}

std::string MeasurementRecord::Unit() const { return Trimmed(MeasuredUnit(instrument_)); }

void MeasurementRecord::ShowStatistics(std::string_view unit) {
    StatisticsLines lines = LinesOf(statistics_, instrument_, unit);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Nothing has been shown before the first call, so every label is written then. Later
        // calls compare by index, which works because LinesOf returns the labels in a fixed order.
        if (!shown_ || (*shown_)[i].value != lines[i].value)
            controls_.setText(lines[i].control, lines[i].value);
    }
    shown_ = std::move(lines);
}

}  // namespace vok
