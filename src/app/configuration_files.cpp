// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "app/configuration_files.h"

#include "app/configuration_file.h"
#include "store/file_store.h"
#include "store/local_time.h"
#include "transfer/outcome.h"
#include "view/questions.h"
#include "view/report_line.h"
#include "view/silent_view.h"

namespace vok {
namespace {

// The read for a comparison moves the window's progress bar and nothing else of it.
class ProgressOnly : public SilentView {
public:
    // Keeps a reference, so the window's controls must outlive this view. CompareWithInstrument
    // has it as a local for one read.
    explicit ProgressOnly(Controls& window) : window_(window) {}
    void setPosition(std::string_view control, int position) override {
        window_.setPosition(control, position);
    }

private:
    Controls& window_;
};

}  // namespace

ConfigurationFiles::ConfigurationFiles(TInstrument& instrument, Controls& controls, ModbusMaster& master,
                                       FormRefresh& refresh, ConfigurationTransfer& transfer)
    : instrument_(instrument), controls_(controls), master_(master), refresh_(refresh), transfer_(transfer) {}

// Compares contents and does not track changes: a value altered and then put back counts as no
// edit.
bool ConfigurationFiles::HasUnwrittenEdits() const {
    for (std::size_t at = 0; at < instrument_.ED.size(); ++at) {
        // The line's own settings, which the window's lists "Адрес" and "Скорость" set.
        if (at == AddressByte || at == SpeedByte) continue;
        if (instrument_.ED[at] != settled_[at]) return true;
    }
    return false;
}

// The operator is asked only when there are edits to lose; otherwise this is true at once.
bool ConfigurationFiles::MayReplaceEdits(std::string_view action) {
    return !HasUnwrittenEdits() || AskReplaceEdits(controls_, action);
}

// ED and the window are touched only after the file has been both read and applied. On either
// failure a message box tells why, and the edits stay as they were.
bool ConfigurationFiles::Open(const std::filesystem::path& file) {
    const std::string name = PathText(file);
    std::string text, problem;
    if (!ReadWholeFile(file, text, problem)) {
        controls_.messageBox(OutcomeText(FileOutcome(Result::FileNotOpened, name, problem)));
        return false;
    }
    // The address and speed stay those the program talks at, so a write never moves the
    // instrument away from them.
    const int speed = refresh_.SpeedIndex();
    // A negative index means that there is no speed to take from the window, and ED's own speed
    // byte is then kept. The cast must not see it: -1 would become 255.
    const OpenedConfiguration opened =
        OpenConfigurationText(text, instrument_, transfer_.Target().address,
                              speed >= 0 ? static_cast<uint8_t>(speed) : instrument_.ED[SpeedByte]);
    if (!opened.ok) {
        controls_.messageBox(OutcomeText(FileOutcome(Result::FileNotOpened, name, opened.problem)));
        return false;
    }
    instrument_.ED = opened.ED;
    instrument_.EdFrom = EditedFrom::File;
    refresh_.ShowAll(false);
    Settle();
    // Once opened, the file needs no more offering by RecoveryToOffer. It stays on disk, as its
    // edits are still not in the instrument.
    if (file == unwritten_) unwritten_.clear();
    std::error_code error;
    // Compares the folders themselves and not their spelling, so a relative path or a link is
    // recognised too. With the error argument a folder that does not exist gives false instead of
    // an exception. openedRecovery_ is what WriteEdited deletes after a successful write, so only
    // a file in the recovery folder may get there.
    if (std::filesystem::equivalent(file.parent_path(), RecoveryFolder(), error) &&
        RecoveryFolderProblem().empty())
        openedRecovery_ = file;
    ReportLine(controls_, "Конфигурация открыта из файла " + name);
    for (const std::string& line : opened.limited) ReportLine(controls_, line);
    return true;
}

bool ConfigurationFiles::Save(const std::filesystem::path& file) {
    std::string problem;
    if (!WriteWholeFile(file, ConfigurationText(instrument_), problem)) {
        controls_.messageBox(OutcomeText(FileOutcome(Result::FileNotSaved, PathText(file), problem)));
        return false;
    }
    ReportLine(controls_, "Конфигурация сохранена в файл " + PathText(file));
    return true;
}

// An empty list of differences means a match only when read is true. Each early return leaves read
// false.
ConfigurationFiles::Comparison ConfigurationFiles::CompareWithInstrument() {
    Comparison result;
    if (!transfer_.Target().HasState(stConnected)) {
        ReportLine(controls_, OutcomeText(Result::NotConnected));
        return result;
    }
    if (!transfer_.EditedWritable()) return result;
    ReportLine(controls_, "Чтение конфигурации прибора для сравнения");
    // The read goes into a copy through a transfer and refresh of its own, so the operator's edits
    // and the window's fields are not replaced by what the instrument sends. Only the master, and
    // with it the line, is shared. These locals refer to one another and must all live until the
    // read ends.
    TInstrument read = instrument_;
    ProgressOnly silent(controls_);
    Instrument target = transfer_.Target();
    FormRefresh refresh(read, silent, target.address);
    ConfigurationTransfer transfer(master_, read, silent, refresh, target);
    if (const Outcome answered = transfer.ReadConfiguration(); !answered) {
        ReportLine(controls_, "Сравнение не выполнено: " + OutcomeText(answered));
        return result;
    }
    result.read = true;
    // The EE just read is set against the edited ED, and not the EE that the window held before,
    // which may be out of date.
    result.differences = CompareImages(instrument_, read.EE, instrument_.ED, controls_.decimalSeparator());
    ReportLine(controls_,
               result.differences.empty()
                   ? std::string("Конфигурации совпадают")
                   : FormatLine("Различий с прибором: %d", static_cast<int>(result.differences.size())));
    return result;
}

// For a write that ended as not known, once a read has shown that the instrument holds its edits.
// Members naming a deleted file are cleared, so that it is not offered again. A removal that fails
// is passed over, and with nothing pending this does nothing.
void ConfigurationFiles::ConfirmWritten() {
    std::error_code error;
    for (const std::filesystem::path& file : {pendingRecovery_, pendingOpened_}) {
        if (file.empty()) continue;
        std::filesystem::remove(file, error);
        if (file == unwritten_) unwritten_.clear();
        if (file == openedRecovery_) openedRecovery_.clear();
    }
    pendingRecovery_.clear();
    pendingOpened_.clear();
}

// The file of the last failed write goes before those found waiting in the folder. An empty path
// means that there is nothing to offer.
std::filesystem::path ConfigurationFiles::RecoveryToOffer() const {
    if (!unwritten_.empty()) return unwritten_;
    const std::vector<std::filesystem::path> waiting = WaitingRecoveryFiles();
    return waiting.empty() ? std::filesystem::path() : waiting.front();
}

// With a refused folder its files are not listed at all. With three files waiting, the line names
// the first and adds that 2 more are there.
void ConfigurationFiles::ReportWaitingRecovery() {
    if (const std::string refused = RecoveryFolderProblem(); !refused.empty()) {
        controls_.appendLog(
            OutcomeText(FileOutcome(Result::RecoveryRefused, PathText(RecoveryFolder()), refused)));
        return;
    }
    const std::vector<std::filesystem::path> waiting = WaitingRecoveryFiles();
    if (waiting.empty()) return;
    const std::string more =
        waiting.size() == 1 ? std::string()
                            : FormatLine(" (и ещё %d в той же папке)", static_cast<int>(waiting.size() - 1));
    // The log pane only: the status bar is too narrow for a path.
    controls_.appendLog("Есть изменения, не записанные в прибор: файл " + PathText(waiting.front()) + more +
                        ". Чтобы записать их, откройте его через «Файл» → «Открыть…»");
}

// The edits go into a recovery file before anything is sent, so a transfer that breaks off cannot
// lose them. Failing to make that file does not stop the write; it is reported only if the write
// fails as well.
bool ConfigurationFiles::WriteEdited() {
    // Nothing to keep: what ED holds is no configuration the operator could mean to write.
    if (!transfer_.EditedWritable()) return false;
    std::string problem;
    const std::filesystem::path recovery = NewRecoveryFile(LocalCalendarNow(), problem);
    const bool kept =
        !recovery.empty() && WriteWholeFile(recovery, ConfigurationText(instrument_), problem, true);
    const std::filesystem::path opened = openedRecovery_;
    // Left from an earlier write, these would let a later ConfirmWritten delete files that have
    // nothing to do with this one.
    pendingRecovery_.clear();
    pendingOpened_.clear();
    if (transfer_.WriteConfiguration(SourceEdited)) {
        // The instrument holds these edits now: nothing is left to recover.
        std::error_code error;
        if (!recovery.empty()) std::filesystem::remove(recovery, error);
        if (!opened.empty()) std::filesystem::remove(opened, error);
        unwritten_.clear();
        return true;
    }
    // Not known: the files stay until a read shows the instrument holds these edits.
    if (transfer_.Pending()) {
        // Without a kept file the path may name only an empty claimed file, which is removed
        // below, so it is not remembered.
        pendingRecovery_ = kept ? recovery : std::filesystem::path();
        pendingOpened_ = opened;
    }
    // unwritten_ changes only when the new file really holds the edits; otherwise it goes on
    // naming the earlier one, if any.
    if (kept) {
        unwritten_ = recovery;
        ReportLine(controls_, "Изменения сохранены в файле " + PathText(recovery) +
                                  ": чтобы записать их позже, откройте его через «Файл» → «Открыть…»");
    } else {
        std::error_code error;
        if (!recovery.empty()) std::filesystem::remove(recovery, error);  // the empty claimed name
        ReportLine(controls_,
                   OutcomeText(FileOutcome(Result::RecoveryNotKept, PathText(RecoveryFolder()), problem)));
    }
    return false;
}

}  // namespace vok
