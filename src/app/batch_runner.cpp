// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "app/batch_runner.h"

#include "app/configuration_file.h"
#include "app/session.h"
#include "store/file_store.h"
#include "view/report_line.h"
#include "view/silent_view.h"

namespace vok {

// Both connection failures and success messages take their place text from here, so one instrument
// reads the same in each. The %s, %d and %u must keep matching the argument types, which is why
// the device name goes in as c_str().
std::string WhereText(const std::string& device, int address, uint32_t speed) {
    return FormatLine("на %s (адрес %d, %u бит/с)", device.c_str(), address, speed);
}

// Builds the OldFirmware outcome by hand, so a caller that has only a version and a place gets the
// text from the same OutcomeText call that Connect uses, with no Run needed.
std::string FirmwareRefused(const std::string& where, int32_t version) {
    Outcome refused = OutcomeOf(Result::OldFirmware);
    refused.version = version;
    return OutcomeText(refused, Wording::CommandLine, where);
}

// One connection to the instrument: a session on a view that shows nothing, on a line of its own
// or on the one it is given.
struct BatchRunner::Run {
    // A non-null line selects the session on the borrowed line, and device is then left unmoved
    // and ends with the constructor. With a null line the session takes over device.
    Run(const BatchLink& given, std::unique_ptr<SerialDevice> device, Line* line)
        : link(given),
          own(line != nullptr ? std::make_unique<Session>(instrument, view, *line)
                              : std::make_unique<Session>(instrument, view, view, std::move(device))),
          session(*own) {
        // The settings from here down must be in place before Connect, which takes no arguments
        // and works from what the session already holds.
        session.port.ShortTimeouts = link.shortTimeouts;
        // As the window starts, without a window.
        instrument.InitDefaults();
        session.refresh.ShowAll(true);
        session.refresh.ShowInterface();
        // The list gets a single entry, the device named in the link, in place of a search for
        // ports.
        session.portListing.ListPorts({{link.device, ""}});
        session.ChooseSpeed(link.speedIndex);
        session.ChooseAddress(link.address);
    }

    // "на /dev/ttyUSB0 (адрес 1, 19200 бит/с)"
    std::string Where() const { return WhereText(link.device, link.address, SpeedOfIndex(link.speedIndex)); }

    // Touches neither the session nor the line; it only fills in status and error. The output
    // stays empty, so Write and NotKnown add their difference lines to the result afterwards.
    BatchResult Fail(int status, const std::string& line) const {
        BatchResult result;
        result.status = status;
        result.error = line;
        return result;
    }

    // Connects as the window's "Подключить" does, without the read after it.
    BatchResult Connect() {
        // A default BatchResult has the status Ok, which is what the callers test for; error text
        // is made only for the other outcomes.
        const Outcome connected = session.Connect();
        switch (connected.result) {
            case Result::Done:
                return {};
            case Result::OldFirmware:
                return Fail(exit_status::OldFirmware, OutcomeText(connected, Wording::CommandLine, Where()));
            case Result::NoInstrument:
                return Fail(exit_status::NoAnswer, OutcomeText(connected, Wording::CommandLine, Where()));
            default:
                // Any other outcome, including a Result added later, ends up here as a line
                // failure.
                return Fail(exit_status::LineFailed, OutcomeText(connected, Wording::CommandLine, Where()));
        }
    }

    // The caller's why opens the sentence and the place follows it, for example "чтение
    // конфигурации с прибора на COM3 (адрес 1, 19200 бит/с) прервалось: прибор перестал отвечать".
    BatchResult Read(const char* why) {
        const Outcome read = session.ReadConfiguration();
        if (read) return {};
        // A refused read carries its own reason in failure, so Trouble is asked only about the
        // other failures.
        if (read.result == Result::ReadRefused)
            return Fail(exit_status::LineFailed,
                        std::string(why) + " " + Where() + " отклонено: " + read.failure);
        return Fail(exit_status::LineFailed,
                    std::string(why) + " " + Where() + " прервалось: " + Trouble("прибор перестал отвечать"));
    }

    // Why an exchange failed: the line lost, in the window's words, or an echo of another write;
    // otherwise what the caller says.
    std::string Trouble(const char* otherwise) const {
        // The order of the tests decides the message: a lost connection hides a refusal or an echo
        // mismatch that the master still holds, and a refusal hides a mismatch.
        if (!session.Connected()) return OutcomeText(OutcomeOf(Result::DeviceGone), Wording::CommandLine);
        if (!session.master.Refusal().empty()) {
            Outcome refused = OutcomeOf(Result::AnswerRefused);
            refused.failure = session.master.Refusal();
            return OutcomeText(refused, Wording::CommandLine);
        }
        if (!session.master.EchoMismatch().empty()) {
            Outcome echo = OutcomeOf(Result::EchoMismatch);
            echo.failure = session.master.EchoMismatch();
            return OutcomeText(echo, Wording::CommandLine);
        }
        return otherwise;
    }

    BatchLink link;
    SilentView view;
    TInstrument instrument;
    // Members are built in the order declared here, not in that of the initialiser list. The
    // session is given view and instrument, so both must stand above it; they are also destroyed
    // after it.
    std::unique_ptr<Session> own;
    // Bound once to *own, so own must not be reset or replaced while a Run lives.
    Session& session;
};

namespace {

// The file read and checked as far as it can be without the instrument.
BatchResult LoadFile(const std::filesystem::path& file, ParsedConfiguration& parsed) {
    BatchResult result;
    std::string text, problem;
    if (!ReadWholeFile(file, text, problem)) {
        result.status = exit_status::NoFile;
        result.error = "файл " + PathText(file) + " не открыт: " + problem;
        return result;
    }
    // parsed is filled even when the check below refuses it, so callers must look at the status
    // before using it.
    parsed = ParseConfigurationText(text);
    if (std::string refused = CheckConfiguration(parsed); !refused.empty()) {
        result.status = exit_status::BadFile;
        result.error = "файл " + PathText(file) + " не годится: " + refused;
    }
    return result;
}

// A number the limits changed shows the file's own text, and beside it what it was limited to.
std::vector<std::string> DifferenceLines(const std::vector<Difference>& differences, const char* other,
                                         const std::map<std::string, std::string>& limitedFrom = {}) {
    std::vector<std::string> lines;
    for (const Difference& d : differences) {
        // The key is the control, not the displayed name. If the file says 150, the limit is 100
        // and the instrument holds 90, the line ends "в приборе 90, в файле 150 (ограничено до
        // 100)".
        const auto given = limitedFrom.find(d.control);
        const std::string value =
            given == limitedFrom.end() ? d.window : given->second + " (ограничено до " + d.window + ")";
        lines.push_back(d.name + ": в приборе " + d.instrument + ", " + other + " " + value);
    }
    return lines;
}

}  // namespace

BatchRunner::BatchRunner(BatchLink link, std::unique_ptr<SerialDevice> device)
    : link_(std::move(link)), device_(std::move(device)) {}

// The line is borrowed: only its address is kept, so it must outlive the runner's calls.
BatchRunner::BatchRunner(BatchLink link, Line& line) : link_(std::move(link)), line_(&line) {}

BatchRunner::~BatchRunner() = default;

BatchResult BatchRunner::Save(const std::filesystem::path& file) {
    // The device moves into this Run and closes the runner's hold on it, so a runner built on a
    // device serves one operation. One built on a Line keeps its pointer.
    Run run(link_, std::move(device_), line_);
    if (BatchResult r = run.Connect(); r.status != exit_status::Ok) return r;
    if (BatchResult r = run.Read("чтение конфигурации с прибора"); r.status != exit_status::Ok) return r;
    std::string problem;
    // The file is written only after a complete read, so a failed connection or read leaves an
    // existing file as it was.
    if (!WriteWholeFile(file, ConfigurationText(run.instrument), problem)) {
        return run.Fail(exit_status::CannotSave, "файл " + PathText(file) + " не сохранён: " + problem);
    }
    BatchResult result;
    result.output.push_back("Конфигурация прибора " + run.Where() + ", прошивка " +
                            VersionText(run.instrument.Version) + ", сохранена в файл " + PathText(file));
    return result;
}

BatchResult BatchRunner::Write(const std::filesystem::path& file) {
    ParsedConfiguration parsed;
    // Loading comes before the Run is made, so an unreadable or unfit file is reported without any
    // exchange with the instrument.
    if (BatchResult r = LoadFile(file, parsed); r.status != exit_status::Ok) return r;
    Run run(link_, std::move(device_), line_);
    if (BatchResult r = run.Connect(); r.status != exit_status::Ok) return r;
    const auto apply = [&] {
        return ApplyConfiguration(parsed, run.instrument, run.session.Address(),
                                  static_cast<uint8_t>(link_.speedIndex));
    };
    // A file for the other layout is refused before anything more is sent. The bytes a file does
    // not give stay the instrument's own: they are read first, as the window has before "Запись".
    OpenedConfiguration opened = apply();
    if (opened.ok) {
        if (BatchResult r = run.Read("чтение конфигурации с прибора"); r.status != exit_status::Ok) return r;
        // Applied again because the first result was built over the defaults; this one is built
        // over the bytes just read.
        opened = apply();
    }
    if (!opened.ok)
        return run.Fail(exit_status::BadFile, "файл " + PathText(file) + " не годится: " + opened.problem);
    run.instrument.ED = opened.ED;
    run.instrument.EdFrom = EditedFrom::File;
    const Outcome written = run.session.WriteConfiguration(SourceEdited);
    // Must come before the plain failure test: an unknown outcome may have changed the instrument,
    // so it must not be reported as a write that was not done.
    if (written.Unknown()) return NotKnown(run, written, opened);
    if (!written) {
        return run.Fail(exit_status::LineFailed, "запись в прибор " + run.Where() +
                                                     " не выполнена: " + run.Trouble("прибор не принял её"));
    }
    if (BatchResult r = run.Read("чтение после записи с прибора"); r.status != exit_status::Ok) return r;
    // The read after the write refreshes EE, which is compared with the image that was sent. An
    // accepted write alone does not count as success.
    const std::vector<Difference> differences =
        CompareImages(run.instrument, run.instrument.EE, opened.ED, '.');
    BatchResult result;
    for (const std::string& line : opened.limited) result.output.push_back(line);
    if (!differences.empty()) {
        // This assignment replaces the whole result, dropping the limit notes gathered above;
        // DifferenceLines shows the limited values instead.
        result = run.Fail(exit_status::NotTaken,
                          FormatLine("запись в прибор %s не подтвердилась: после неё в приборе "
                                     "иное (различий: %d)",
                                     run.Where().c_str(), static_cast<int>(differences.size())));
        result.output = DifferenceLines(differences, "записано", opened.limitedFrom);
        return result;
    }
    result.output.push_back("Конфигурация из файла " + PathText(file) + " записана в прибор " + run.Where() +
                            " и проверена чтением");
    return result;
}

// The status stays NotKnown whatever the read afterwards finds; that read only adds to the text
// and, when values differ, to the output.
BatchResult BatchRunner::NotKnown(Run& run, const Outcome& written, const OpenedConfiguration& opened) {
    std::string line = "запись в прибор " + run.Where() + ": " + OutcomeText(written, Wording::CommandLine);
    if (!run.session.master.Refusal().empty())
        line += " (ответ не принят: " + run.session.master.Refusal() + ")";
    BatchResult result = run.Fail(exit_status::NotKnown, line);
    if (run.session.Connected()) {
        // Waits before reading, since a late answer to the write could otherwise be taken for an
        // answer to the read.
        run.session.master.AwaitLateAnswer(LateAnswerQuiet);
        if (run.session.ReadConfiguration()) {
            const std::vector<Difference> differences =
                CompareImages(run.instrument, run.instrument.EE, opened.ED, '.');
            if (differences.empty()) {
                result.error += written.result == Result::CommitUnknown
                                    ? "; чтение после неё: в приборе конфигурация из файла"
                                    : "; чтение после неё: в приборе значения из файла, но запись не "
                                      "подтверждена";
            } else {
                result.error += FormatLine("; чтение после неё: в приборе иное (различий: %d)",
                                           static_cast<int>(differences.size()));
                result.output = DifferenceLines(differences, "записано", opened.limitedFrom);
            }
            result.error += "; выполните запись снова";
            return result;
        }
    }
    // Reached both when the connection is lost and when the read fails.
    result.error += "; чтение после неё не удалось: что в приборе, неизвестно";
    return result;
}

BatchResult BatchRunner::Compare(const std::filesystem::path& file) {
    ParsedConfiguration parsed;
    if (BatchResult r = LoadFile(file, parsed); r.status != exit_status::Ok) return r;
    Run run(link_, std::move(device_), line_);
    if (BatchResult r = run.Connect(); r.status != exit_status::Ok) return r;
    if (BatchResult r = run.Read("чтение конфигурации с прибора"); r.status != exit_status::Ok) return r;
    // Applied after the read, so bytes the file does not give come from the instrument and do not
    // show up as differences.
    const OpenedConfiguration opened = ApplyConfiguration(parsed, run.instrument, run.session.Address(),
                                                          static_cast<uint8_t>(link_.speedIndex));
    if (!opened.ok)
        return run.Fail(exit_status::BadFile, "файл " + PathText(file) + " не годится: " + opened.problem);
    const std::vector<Difference> differences =
        CompareImages(run.instrument, run.instrument.EE, opened.ED, '.');
    BatchResult result;
    if (differences.empty()) {
        // The instrument holds what the file would write; where that is not what the file says,
        // the lines say so.
        result.output = opened.limited;
        result.output.emplace_back("Конфигурации совпадают");
    } else {
        // A difference is a finding, not a failure: it has its own status and its lines go to
        // output, while error stays empty.
        result.status = exit_status::Different;
        result.output = DifferenceLines(differences, "в файле", opened.limitedFrom);
    }
    return result;
}

}  // namespace vok
