// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "app/instrument_line.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <optional>

#include "app/batch_runner.h"
#include "app/configuration_file.h"
#include "app/measurement.h"
#include "app/measurement_record.h"
#include "app/session.h"
#include "link/com_port.h"
#include "link/forwarding_device.h"
#include "link/tcp_device.h"
#include "params/form_refresh.h"
#include "store/file_store.h"
#include "store/local_time.h"
#include "view/report_line.h"
#include "view/silent_view.h"

namespace vok {

namespace {

// The line's device, counting every request sent for the progress of the instrument's step.
class CountedDevice final : public ForwardingDevice {
public:
    // Its waits are counted on the device's own clock.
    CountedDevice(std::unique_ptr<SerialDevice> device, std::atomic<uint32_t>& sent)
        : ForwardingDevice(std::move(device)), sent_(sent) {
        clock_ = &inner().clock();
    }
    uint32_t write(const uint8_t* bytes, uint32_t count) override {
        // A write that sent nothing is not counted. Relaxed order is enough, because the number
        // feeds a progress display and no other data is published through it.
        const uint32_t written = ForwardingDevice::write(bytes, count);
        if (written > 0) sent_.fetch_add(1, std::memory_order_relaxed);
        return written;
    }

private:
    // Refers to the counter of the InstrumentLine that owns this device, so StepPercent sees each
    // request as it goes out.
    std::atomic<uint32_t>& sent_;
};

// Strips spaces alone, not tabs or line ends; a text of nothing but spaces becomes empty. For "
// mA " first is 2 and last is 3, so two characters are kept.
std::string Trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

// Quotes a field only when it holds a comma, a quote or a line end, and doubles the quotes inside:
// a"b becomes "a""b". Other fields go out unchanged.
std::string CsvField(std::string_view field) {
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(field);
    std::string quoted = "\"";
    for (const char c : field) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

constexpr const char* CancelledText = "Отменено оператором";

// The requests of an instrument's step, for its progress: the version read and the eight blocks
// of a read; a write's two ranges and commit before its read-back.
constexpr uint32_t ReadRequests = 1 + 8;
constexpr uint32_t WriteRequests = 1 + 3 + 8;

// After a cancel the answer to the request abandoned may still come, late: the line is left only
// once it has been quiet this long, so that the answer never reaches the next instrument's
// request. A silent line costs the operator the wait once.
constexpr std::chrono::milliseconds QuietAfterCancel{1000};
constexpr std::chrono::milliseconds QuietAfterCancelShort{400};  // the test time-outs

}  // namespace

std::string StateText(InstrumentState state) {
    switch (state) {
        case InstrumentState::None:
            return {};
        case InstrumentState::Running:
            return "выполняется";
        case InstrumentState::Done:
            return "готово";
        case InstrumentState::Different:
            return "отличается";
        case InstrumentState::Failed:
            return "сбой";
        case InstrumentState::Cancelled:
            return "отменено";
        case InstrumentState::Skipped:
            return "не выполнено";
    }
    return {};
}

// The session for the new address and for measuring, on the line's own line and a view that
// shows nothing.
struct InstrumentLine::OwnSession {
    OwnSession(const std::string& port, bool shortTimeouts, Line& line)
        : listed(port), session(instrument, view, line) {
        session.port.ShortTimeouts = shortTimeouts;
        instrument.InitDefaults();
        session.refresh.ShowAll(true);
        session.portListing.ListPorts({{port, ""}});
    }
    // Connected to the instrument at address and speed; false when it did not answer.
    Outcome ConnectTo(uint8_t address, int speedIndex) {
        // Already connected there: nothing is sent, and the default Outcome stands for success. A
        // caller that needs proof that the instrument answers must therefore disconnect first, as
        // GiveAddress does.
        if (session.Connected() && session.Address() == address && session.SpeedIndex() == speedIndex)
            return {};
        // Connect takes no arguments and works with the choices made here, so both must come
        // before it.
        session.ChooseSpeed(speedIndex);
        session.ChooseAddress(address);
        return session.Connect();
    }
    // The port its list holds: the line's port table is every session's, this is its own.
    std::string listed;
    // The session is constructed from the view and the instrument, so both are declared before it:
    // they are built first and destroyed after it.
    SilentView view;
    TInstrument instrument;
    Session session;
};

// A null device selects the platform's serial device; a device handed in is used in its place.
// Either one is wrapped so that its requests are counted in requestsSent_.
InstrumentLine::InstrumentLine(std::unique_ptr<SerialDevice> device)
    : line_(std::make_unique<CountedDevice>(
                device ? std::move(device) : MakeLineDevice(MakePlatformSerialDevice()), requestsSent_),
            lineLog_, NoTrafficLog) {}

InstrumentLine::~InstrumentLine() {
    // The session lets the port go before the line does.
    own_.reset();
}

// Builds the rows anew, so states, results and firmware texts of the former rows are gone. Rows
// are referred to by index in measured_, so the plan is to be set while nothing is being measured.
void InstrumentLine::SetPlan(const LinePlan& plan) {
    port = plan.port;
    instruments.clear();
    for (const PlannedInstrument& planned : plan.instruments) {
        LineInstrument in;
        in.plan = planned;
        instruments.push_back(std::move(in));
    }
}

// Adds a row for each address not yet in the list. The rows added in this same loop count as known
// too, so one address found at two speeds gives a single row, with the speed of the first find.
InstrumentLine::TakenFinds InstrumentLine::AddFound(const std::vector<DeviceScan::Found>& found) {
    TakenFinds taken;
    for (const DeviceScan::Found& f : found) {
        const Instrument where = f.Where();
        // Counted before the test for known rows, so that several fresh instruments sharing
        // address 1 are noticed: three such finds give seenAtOne 3 but at most one new row.
        // GiveAddress refuses a count above 1.
        if (where.address == 1 && where.speedIndex == FactorySpeedIndex) ++taken.seenAtOne;
        const bool known = std::any_of(instruments.begin(), instruments.end(), [&](const LineInstrument& in) {
            return in.plan.address == where.address;
        });
        if (known) continue;
        LineInstrument in;
        in.plan.address = where.address;
        in.plan.speedIndex = where.speedIndex;
        in.firmware = VersionText(f.Version());
        instruments.push_back(std::move(in));
        ++taken.added;
    }
    return taken;
}

LinePlan InstrumentLine::Plan() const {
    LinePlan plan;
    plan.port = port;
    for (const LineInstrument& in : instruments) plan.instruments.push_back(in.plan);
    return plan;
}

int InstrumentLine::StepPercent() const {
    const uint32_t expected = stepRequests_.load(std::memory_order_relaxed);
    // Zero means that no step is under way, and it also keeps the division below from dividing by
    // zero.
    if (expected == 0) return 0;
    const uint32_t sent = requestsSent_.load(std::memory_order_relaxed);
    // After 6 of a write's 12 requests this is 50. The cap at 99 holds when all expected requests
    // are out but the step has not ended, and when repeats push the count past the expected
    // number.
    return static_cast<int>(std::min<uint32_t>(sent * 100 / expected, 99));
}

InstrumentLine::OwnSession& InstrumentLine::Own() {
    // One session for one port: a port changed since is a new session.
    if (!own_ || own_->listed != port) own_ = std::make_unique<OwnSession>(port, shortTimeouts, line_);
    // Taken on every call, not just for a new session: the port table belongs to the line, and
    // Settle, for one, fills it with its own entry in between.
    own_->session.TakeLine();
    return *own_;
}

// Runs a job that waits on the line, through the runner when one is set and otherwise in place.
// The jobs capture locals by reference and their results are read right after this call, so Run
// must not return before the job has ended.
void InstrumentLine::Blocking(const std::function<void()>& job) {
    (runner_ != nullptr ? runner_ : &inPlace_)->Run(job);
}

// Opens the port at the given speed and throws away whatever arrives until the line has been
// silent long enough, then closes it. The speed should be that of the request broken off, or its
// late answer would not be received properly.
void InstrumentLine::Settle(int speedIndex) {
    Blocking([&] {
        ComPort& quiet = line_.port;
        // The port may still be open from the step broken off; it is closed so that it can be
        // opened again with this table and speed.
        if (quiet.IsOpen()) quiet.CloseCom();
        // Port numbers start at 1 and table slots at 0: the name in slot 0 is the port chosen and
        // opened below as number 1.
        std::array<std::string, 256> table{};
        table[0] = port;
        quiet.SetPortTable(table);
        quiet.Choose({1, port});
        // The setting belongs to the port, which the line's sessions share, so the former value is
        // put back as soon as the opening is done.
        const bool shortBefore = quiet.ShortTimeouts;
        quiet.ShortTimeouts = shortTimeouts;
        const bool opened = quiet.OpenCom(1, SpeedOfIndex(speedIndex));
        quiet.ShortTimeouts = shortBefore;
        if (!opened) return;
        const auto silence = shortTimeouts ? QuietAfterCancelShort : QuietAfterCancel;
        const auto last = quiet.Now() + 10 * silence;  // a line that never goes quiet is left
        std::array<uint8_t, ReceiveBufferSize> heard{};
        auto deadline = quiet.Now() + silence;
        // Each chunk heard starts the silence anew. With the normal times that is 1 s after the
        // last byte, and no new wait begins once 10 s have passed, so the whole takes at most
        // about 11 s.
        while (quiet.Listen(heard.data(), static_cast<uint32_t>(heard.size()), deadline) > 0 &&
               quiet.Now() < last)
            deadline = quiet.Now() + silence;
        quiet.CloseCom();
    });
}

void InstrumentLine::Changed(std::size_t index) {
    if (changed) changed(index);
}

std::filesystem::path InstrumentLine::ReferenceOf(const LineInstrument& in,
                                                  const std::filesystem::path& given) const {
    // A file given for the whole run goes before the row's own reference. The result may be empty
    // when neither is set, which the callers have to check.
    if (!given.empty()) return given;
    return ReferencePath(file, in.plan.reference);
}

// Runs each(instrument, result) for the selected rows in turn; each fills the result of one
// instrument and says whether it failed. After a cancel or (when asked) a failure the rest are
// skipped.
template <class Each>
int InstrumentLine::RunOn(const std::vector<std::size_t>& selected, OnFailure onFailure, uint32_t requests,
                          Each&& each) {
    // A second run can be asked for while the first one waits in Blocking, because the window goes
    // on working meanwhile. It is turned away without touching a row.
    if (running_) return exit_status::Usage;
    running_ = true;
    // Ends the run on every way out, an exception included. Resume also takes back the cancel that
    // the loop sets again below, so that the next run does not start out cancelled.
    struct End {
        InstrumentLine& line;
        ~End() {
            line.running_ = false;
            line.line_.Resume();
        }
    } end{*this};
    int worst = exit_status::Ok;
    bool stopped = false;
    std::string stoppedBy;
    for (const std::size_t index : selected) {
        // An index without a row is passed over silently and does not affect the status returned.
        if (index >= instruments.size()) continue;
        LineInstrument& in = instruments[index];
        // Asked before each instrument, so a cancel that comes between two of them sends nothing
        // more. The loop still goes on, to give every remaining selected row its reason.
        if (stopped || line_.Cancelled()) {
            in.state = InstrumentState::Skipped;
            in.details.clear();
            in.result = line_.Cancelled() ? std::string("не выполнено: ") + CancelledText
                                          : "не выполнено: работа остановлена после сбоя у " + stoppedBy;
            Changed(index);
            continue;
        }
        in.state = InstrumentState::Running;
        in.details.clear();
        in.result.clear();
        // The count is cleared before the new total is set. In the other order StepPercent could
        // briefly measure the last step's requests against this step's total.
        requestsSent_ = 0;
        stepRequests_ = requests;
        Changed(index);
        BatchResult result = each(in);
        stepRequests_ = 0;
        in.status = result.status;
        in.details = std::move(result.output);
        // Looked at before the result's own status: a request broken off by the cancel also comes
        // back as a failure, which must not be shown as the instrument's.
        if (line_.Cancelled()) {
            // The cancel is lifted so that Settle can use the line, and set again afterwards so
            // that the test at the top of the loop skips the remaining rows.
            line_.Resume();
            Settle(in.plan.speedIndex);
            line_.Cancel();  // the rest of the run is not started
            // What broke off is the operator's doing, whatever the line said of it.
            in.state = InstrumentState::Cancelled;
            in.status = exit_status::LineFailed;
            in.result = CancelledText;
        } else if (result.status == exit_status::Ok) {
            in.state = InstrumentState::Done;
            // The last line of the output is the summary shown in the row and the lines before it
            // remain as details: "a", "b", "c" give the result "c" with details "a" and "b".
            if (!in.details.empty()) {
                in.result = in.details.back();
                in.details.pop_back();
            }
        } else if (result.status == exit_status::Different) {
            in.state = InstrumentState::Different;
            // The output of a comparison holds one line per difference, so its size is the number
            // shown; the lines themselves stay in details.
            in.result = FormatLine("различий с образцом: %d", static_cast<int>(in.details.size()));
        } else {
            in.state = InstrumentState::Failed;
            in.result = result.error;
        }
        // The greatest status of the instruments is returned, so the order of the exit_status
        // values decides which outcome wins. Skipped rows do not take part.
        worst = std::max(worst, in.status);
        // A difference from the reference is a finding, not a failure, and does not stop the run.
        // A cancel stops it by the other route, through the line.
        if (in.state == InstrumentState::Failed && onFailure == OnFailure::Stop) {
            stopped = true;
            stoppedBy = InstrumentName(in.plan);
        }
        Changed(index);
    }
    return worst;
}

int InstrumentLine::Save(const std::vector<std::size_t>& selected, const std::filesystem::path& folder,
                         OnFailure onFailure) {
    // The folder is made before anything is sent: a save that cannot be kept is not begun.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const bool folderUsable = std::filesystem::is_directory(folder, error);
    // Taken once for the run, so that the files of all its instruments carry the same time however
    // long the reading takes.
    const std::tm when = LocalCalendarNow();
    return RunOn(selected, onFailure, ReadRequests, [&](LineInstrument& in) {
        // The refusal is returned from inside the run rather than before it, so that it appears in
        // a row like any other failure; nothing is sent.
        if (!folderUsable) {
            BatchResult refused;
            refused.status = exit_status::CannotSave;
            refused.error = "папка " + PathText(folder) + " не создана: сохранять некуда";
            return refused;
        }
        const std::filesystem::path target = folder / PathFromText(SavedFileName(in.plan, when));
        BatchLink link{port, in.plan.address, in.plan.speedIndex, shortTimeouts};
        BatchResult result;
        Blocking([&] { result = BatchRunner(link, line_).Save(target); });
        if (result.status == exit_status::Ok) {
            in.saved = target;
            // The firmware the file names: the file just written, read back, is what was saved.
            std::string text, problem;
            // If the file cannot be read back, the row keeps its former firmware text and the save
            // still counts as done.
            if (ReadWholeFile(target, text, problem)) in.firmware = ParseConfigurationText(text).firmware;
        }
        return result;
    });
}

int InstrumentLine::Compare(const std::vector<std::size_t>& selected, const std::filesystem::path& reference,
                            OnFailure onFailure) {
    return RunOn(selected, onFailure, ReadRequests, [&](LineInstrument& in) {
        const std::filesystem::path given = ReferenceOf(in, reference);
        BatchResult result;
        // Without a reference the instrument fails before anything is sent to it; whether the
        // others still follow is up to onFailure.
        if (given.empty()) {
            result.status = exit_status::NoFile;
            result.error = "у прибора " + InstrumentName(in.plan) + " не задан образцовый файл конфигурации";
            return result;
        }
        BatchLink link{port, in.plan.address, in.plan.speedIndex, shortTimeouts};
        Blocking([&] { result = BatchRunner(link, line_).Compare(given); });
        return result;
    });
}

int InstrumentLine::Write(const std::vector<std::size_t>& selected, const std::filesystem::path& reference,
                          OnFailure onFailure) {
    // Every reference is read and checked before the first write: a run that is to stop at a
    // failure must not stop halfway at a file it could have refused at the start.
    std::vector<std::pair<std::size_t, BatchResult>> unusable;
    // This pass only gathers the refusals and sends nothing. They are reported later from inside
    // RunOn, so that each appears in its own row.
    for (const std::size_t index : selected) {
        if (index >= instruments.size()) continue;
        const std::filesystem::path given = ReferenceOf(instruments[index], reference);
        BatchResult refused;
        std::string text, problem;
        if (given.empty()) {
            refused.status = exit_status::NoFile;
            refused.error = "у прибора " + InstrumentName(instruments[index].plan) +
                            " не задан образцовый файл конфигурации";
        } else if (!ReadWholeFile(given, text, problem)) {
            refused.status = exit_status::NoFile;
            refused.error = "файл " + PathText(given) + " не открыт: " + problem;
        } else if (std::string bad = CheckConfiguration(ParseConfigurationText(text)); !bad.empty()) {
            refused.status = exit_status::BadFile;
            refused.error = "файл " + PathText(given) + " не годится: " + bad;
        } else {
            continue;
        }
        unusable.emplace_back(index, std::move(refused));
    }
    // With OnFailure::Stop one unusable file holds back every write. With GoOn only its own
    // instrument is refused and the others are written.
    const bool refuseAll = !unusable.empty() && onFailure == OnFailure::Stop;
    return RunOn(selected, onFailure, WriteRequests, [&](LineInstrument& in) {
        // RunOn hands over a reference to an element of instruments, so its distance from the
        // first element is the row's index. This needs the vector to stay unresized during the
        // run.
        const std::size_t index = static_cast<std::size_t>(&in - instruments.data());
        for (const auto& [at, refused] : unusable) {
            if (at == index) return refused;
        }
        // Reached by a row whose own file is good. If rows 0, 1 and 2 are selected and the file of
        // row 1 is bad, row 0 is refused here with the reason of row 1, and RunOn then skips rows
        // 1 and 2.
        if (refuseAll) {
            BatchResult refused;
            refused.status = exit_status::BadFile;
            refused.error = "запись не начата: образцовый файл другого прибора не годится (" +
                            unusable.front().second.error + ")";
            return refused;
        }
        BatchLink link{port, in.plan.address, in.plan.speedIndex, shortTimeouts};
        BatchResult result;
        Blocking([&] { result = BatchRunner(link, line_).Write(ReferenceOf(in, reference)); });
        return result;
    });
}

// Moves the instrument at address 1 and the factory speed to a new address and speed: connect,
// read its configuration, change two bytes, write it back, then connect at the new place as proof.
// All checks come before the first request, and the rows change only when the proof succeeded.
InstrumentLine::NewAddress InstrumentLine::GiveAddress(uint8_t address, int speedIndex,
                                                       const std::string& tag, int seenAtOne) {
    NewAddress out;
    const auto refuse = [&out](int status, std::string line) {
        out.status = status;
        out.result = std::move(line);
        return out;
    };
    if (running_) return refuse(exit_status::Usage, "на линии уже идёт работа");
    if (seenAtOne > 1) {
        return refuse(
            exit_status::Usage,
            FormatLine("поиск слышал на адресе 1 приборов: %d. Два прибора на одном адресе портят "
                       "ответы друг друга: оставьте на линии один новый прибор (остальные отключите) "
                       "и повторите",
                       seenAtOne));
    }
    // The upper limit of 255 needs no test, since uint8_t cannot hold more.
    if (address < 2)
        return refuse(exit_status::Usage, "новый адрес должен быть от 2 до 255: адрес 1 — заводской");
    // The negative case is tested first, because the cast would turn it into a huge index.
    if (speedIndex < 0 || static_cast<std::size_t>(speedIndex) >= SpeedTable.size())
        return refuse(exit_status::Usage, "скорость не из ряда прибора");
    for (const LineInstrument& in : instruments) {
        if (in.plan.address == address)
            return refuse(exit_status::Usage, FormatLine("адрес %d уже занят прибором %s", address,
                                                         InstrumentName(in.plan).c_str()));
    }
    // A row at address 1 (the scan's find of the fresh instrument) is the instrument that moves:
    // it keeps its tag and reference unless a tag is given.
    const auto atOne = std::find_if(instruments.begin(), instruments.end(),
                                    [](const LineInstrument& in) { return in.plan.address == 1; });
    // An index rather than an optional: GCC's optimiser (MinGW, -Os) takes the optional's value
    // for unset further down and warns.
    const bool moving = atOne != instruments.end();
    // Equals instruments.size() when no row is at address 1, so it may be used as an index only
    // when moving is true.
    const auto moved = static_cast<std::size_t>(atOne - instruments.begin());
    PlannedInstrument planned{tag, address, speedIndex, {}};
    if (moving) {
        if (tag.empty()) planned.tag = instruments[moved].plan.tag;
        planned.reference = instruments[moved].plan.reference;
    }
    // The new entry is checked on its own as a plan of one instrument; a clash of addresses with
    // the other rows has been ruled out by the loop above.
    if (std::string bad = CheckInstruments({planned}); !bad.empty()) return refuse(exit_status::Usage, bad);
    // Set by hand, as this work does not go through RunOn; until it is cleared, runs and measuring
    // rounds asked for meanwhile are turned away.
    running_ = true;
    OwnSession& own = Own();
    const std::string factory = WhereText(port, 1, SpeedOfIndex(FactorySpeedIndex));
    const std::string there = WhereText(port, address, SpeedOfIndex(speedIndex));
    int32_t version = 0;
    Blocking([&] {
        const Outcome connected = own.ConnectTo(1, FactorySpeedIndex);
        if (!connected) {
            out = {connected.result == Result::OldFirmware ? exit_status::OldFirmware : exit_status::NoAnswer,
                   OutcomeText(connected, Wording::CommandLine, factory)};
            return;
        }
        // The write below sends the configuration held in own.instrument, so it must first be
        // filled from this very instrument; otherwise the settings of another one or the defaults
        // would go out.
        if (!own.session.ReadConfiguration()) {
            out = {exit_status::LineFailed,
                   "чтение конфигурации с прибора " + factory +
                       " не удалось: адрес не записан (не ответил ли второй прибор на адресе 1?)"};
            // From here on each failure disconnects before returning, so that the port is not left
            // held by a session nobody uses.
            own.session.connection.Disconnect();
            return;
        }
        // Only the address and the speed change; the rest is what the instrument itself holds.
        own.instrument.ED[9] = address;
        // This byte takes the index into SpeedTable, not the speed itself.
        own.instrument.ED[10] = static_cast<uint8_t>(speedIndex);
        if (!own.session.WriteConfiguration(SourceEdited)) {
            out = {exit_status::LineFailed, "запись адреса в прибор " + factory + " не выполнена"};
            own.session.connection.Disconnect();
            return;
        }
        // Without this, ConnectTo could find the session connected and return at once, and the new
        // address would count as proved without a request.
        own.session.connection.Disconnect();
        if (!own.ConnectTo(address, speedIndex)) {
            out = {exit_status::NotTaken,
                   "адрес записан в прибор " + factory + ", но " + there + " он не отвечает"};
            return;
        }
        // Read while the connection is fresh: this is the version the instrument gave from its new
        // address, shown in the row below.
        version = own.instrument.Version;
        own.session.connection.Disconnect();
        out = {exit_status::Ok, "Прибору " + factory + " дан адрес: теперь он " + there};
    });
    running_ = false;
    if (line_.Cancelled()) {
        // Lifted in both cases, as no RunOn guard does it here and the next run would otherwise
        // begin cancelled.
        line_.Resume();
        // Done before the cancel came, it is added; otherwise the line is left quiet.
        if (out.status != exit_status::Ok) {
            Settle(FactorySpeedIndex);
            return refuse(exit_status::LineFailed,
                          out.result.empty() ? std::string(CancelledText)
                                             : std::string(CancelledText) + " (" + out.result + ")");
        }
    }
    if (out.status == exit_status::Ok) {
        LineInstrument added;
        added.plan = planned;
        added.firmware = VersionText(version);
        added.state = InstrumentState::Done;
        added.result = out.result;
        // The whole row is replaced, so measured values and poll counts from the old address go;
        // the tag and the reference survive through planned.
        if (moving) {
            instruments[moved] = std::move(added);
            Changed(moved);
        } else {
            instruments.push_back(std::move(added));
            Changed(instruments.size() - 1);
        }
    }
    return out;
}

bool InstrumentLine::StartMeasuring(const std::vector<std::size_t>& selected) {
    // Ends an earlier measuring first, which also closes its recording and empties measured_; the
    // rows gathered below are then those of this start alone.
    StopMeasuring();
    rounds_ = failedPolls_ = 0;
    OwnSession& own = Own();
    // An instrument that does not answer is left out of the measuring and its row shows why; the
    // rest are still tried.
    const int status = RunOn(selected, OnFailure::GoOn, ReadRequests, [&](LineInstrument& in) {
        BatchResult result;
        const std::string where = WhereText(port, in.plan.address, SpeedOfIndex(in.plan.speedIndex));
        Blocking([&] {
            const Outcome connected = own.ConnectTo(in.plan.address, in.plan.speedIndex);
            if (!connected) {
                result.status = connected.result == Result::OldFirmware ? exit_status::OldFirmware
                                                                        : exit_status::NoAnswer;
                result.error = OutcomeText(connected, Wording::CommandLine, where);
            } else if (!own.session.ReadConfiguration()) {
                result.status = exit_status::LineFailed;
                result.error = "чтение конфигурации с прибора " + where + " прервалось: измерение без него";
            }
        });
        if (result.status == exit_status::Ok) {
            in.firmware = VersionText(own.instrument.Version);
            in.unit = Trim(MeasuredUnit(own.instrument));
            in.value.clear();
            in.polls = in.failedPolls = 0;
            // The next instrument's configuration is read into the same own.instrument, so what
            // the rounds need to format this one's values is put beside its row index now.
            measured_.push_back({static_cast<std::size_t>(&in - instruments.data()), own.instrument});
            // RunOn takes the last output line as the row's result, so this is the text the row
            // shows.
            result.output.emplace_back("измеряется");
        }
        return result;
    });
    (void)status;
    // One instrument that can be measured is enough for success, even when others failed or the
    // run was cancelled after it.
    return !measured_.empty();
}

void InstrumentLine::MeasureRound() {
    // A timer may ask for a round while other work holds the line; the round is then left out, not
    // queued.
    if (measured_.empty() || running_) return;
    running_ = true;
    OwnSession& own = Own();
    std::vector<std::string> shown;
    int lastSpeed = FactorySpeedIndex;
    for (Measured& m : measured_) {
        LineInstrument& in = instruments[m.index];
        lastSpeed = in.plan.speedIndex;
        PollOutcome outcome;
        Blocking([&] {
            // Instruments at another speed need the port opened anew; at the same speed only the
            // address of the request changes.
            if (!own.session.Connected() || own.session.SpeedIndex() != in.plan.speedIndex) {
                if (!own.ConnectTo(in.plan.address, in.plan.speedIndex)) return;
            }
            std::array<uint16_t, 2> registers{};
            // The address goes straight into the request, so instruments at one speed are polled
            // in turn over a single connection without connecting to each.
            outcome.status = own.session.master.ReadRegisters(in.plan.address, RegMeasured, 2,
                                                              LogRequest | LogReply, registers);
            if (outcome.status == E_noer) outcome.value = MeasuredValueOf(registers);
        });
        std::string display;
        if (outcome.status == E_noer) {
            // The number of places and the like differ between instruments, so the value is
            // formatted with the record read from this one at the start.
            display = FormatMeasured(outcome.value, m.record).display;
            outcome.display = display;
        }
        // The sample's time is not used here, since the whole round gets one time in the CSV line;
        // an empty one is passed.
        const PollSample sample = SampleOf(outcome, LocalTime{}, in.unit);
        ++in.polls;
        if (outcome.status != E_noer) {
            ++failedPolls_;
            ++in.failedPolls;
        }
        in.value = sample.value ? sample.shown : sample.state;
        in.state = outcome.status == E_noer ? InstrumentState::Done : InstrumentState::Failed;
        // A failed poll adds an empty text, so that the values after it stay under their own
        // headings.
        shown.push_back(sample.value ? sample.shown : std::string());
        Changed(m.index);
        // Stops between two instruments, after the current row has been brought up to date; shown
        // is then shorter than measured_.
        if (line_.Cancelled() || stopAfterRound_) break;
    }
    // Must be cleared before the calls of StopMeasuring below, which would otherwise only ask for
    // a stop after the round and leave the measuring on.
    running_ = false;
    ++rounds_;
    if (csv_.IsOpen()) {
        std::string line = CsvField(IsoTime(LocalTimeOf(now ? now() : std::chrono::system_clock::now())));
        // Goes by measured_, not by shown, so that a round broken off still fills all columns:
        // with three instruments and one polled, the line is the time, one value and two empty
        // fields.
        for (std::size_t i = 0; i < measured_.size(); ++i)
            line += ',' + CsvField(i < shown.size() ? shown[i] : std::string());
        if (!csv_.WriteLine(line)) {
            // The error is kept for whoever asks later and the recording ends, but the measuring
            // itself goes on.
            csvError_ = csv_.Error().empty() ? std::string("файл не записывается") : csv_.Error();
            csv_.Close();
        }
    }
    if (line_.Cancelled()) {
        line_.Resume();
        // The instrument polled last may still answer late, so the line is listened to at that
        // instrument's speed.
        Settle(lastSpeed);
        StopMeasuring();
    } else if (stopAfterRound_) {
        StopMeasuring();
    }
}

// Needs a measuring under way, because the columns are its instruments. They follow the order of
// measured_, the same order in which MeasureRound writes the values.
bool InstrumentLine::StartRecording(const std::string& csvPath, std::string& problem) {
    if (measured_.empty()) {
        problem = "ни один прибор не измеряется";
        return false;
    }
    csvError_.clear();
    if (!csv_.Open(csvPath, CsvLineEnd)) {
        problem = csv_.Error();
        return false;
    }
    std::string header = "Время";
    for (const Measured& m : measured_) {
        const LineInstrument& in = instruments[m.index];
        // The name and the unit form one field, quoted as a whole if a tag holds a comma; a unit
        // "mA" adds " (mA)", and an empty unit adds nothing.
        header += ',' + CsvField(InstrumentName(in.plan) + (in.unit.empty() ? "" : " (" + in.unit + ")"));
    }
    if (!csv_.WriteLine(header)) {
        problem = csv_.Error();
        csv_.Close();
        return false;
    }
    return true;
}

void InstrumentLine::StopMeasuring() {
    if (running_) {
        // Asked while a poll of the round is on the line (the window turns meanwhile): the round
        // still walks its instruments, so they stay until it has ended.
        stopAfterRound_ = true;
        return;
    }
    stopAfterRound_ = false;
    csv_.Close();
    // Only the list of what is polled goes; the rows keep their last values and poll counts.
    measured_.clear();
    if (own_ && own_->session.Connected()) {
        Blocking([this] { own_->session.connection.Disconnect(); });
    }
}

}  // namespace vok
