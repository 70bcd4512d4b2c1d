// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "transfer/configuration_transfer.h"

#include <vector>

#include "params/setting_limits.h"
#include "transfer/read_check.h"

namespace vok {

namespace {

constexpr int BlockCount = 8;
constexpr uint8_t BlockOptions = LongCount | LogRequest | LogReply;

// Block i of a full transfer: first unit 32i in the high byte, 32 units in the low byte.
constexpr uint16_t BlockQuantity(int i) { return static_cast<uint16_t>(0x2000 * i + 0x0020); }
constexpr int Percent(int blocksDone) { return 100 * blocksDone / BlockCount; }

// The two parts of the memory a configuration write sends: units 0..15 and 36..62.
struct ConfigRange {
    uint16_t quantity;
    std::size_t firstByte;
};
constexpr ConfigRange FirstRange{0x0010, 0};
constexpr ConfigRange SecondRange{0x241B, 144};

// The image a transfer buffer holds: each unit's bytes 2, 3, 0, 1 put back in their places.
Image Unpacked(const std::array<uint8_t, 1024>& buffer) {
    Image image{};
    for (std::size_t unit = 0; unit < image.size() / 4; ++unit) {
        const std::size_t at = 4 * unit;
        image[at] = buffer[at + 2];
        image[at + 1] = buffer[at + 3];
        image[at + 2] = buffer[at];
        image[at + 3] = buffer[at + 1];
    }
    return image;
}

}  // namespace

ConfigurationTransfer::ConfigurationTransfer(ModbusMaster& master, TInstrument& instrument,
                                             Controls& controls, FormRefresh& refresh, Instrument& target)
    : master_(master), target_(target), instrument_(instrument), controls_(controls), refresh_(refresh) {}

Outcome ConfigurationTransfer::ReadImage() {
    controls_.setPosition("ReadM", 0);
    readProblem_.clear();
    const Image before = instrument_.EE;
    for (int i = 0; i < BlockCount; ++i) {
        const uint16_t quantity = BlockQuantity(i);
        std::array<uint16_t, 2 * 0xFF> registers{};  // two per word of the block
        const std::size_t read = 2 * static_cast<std::size_t>(quantity & 0xFF);
        if (master_.ReadRegisters(target_.address, RegConfigWindow, quantity, BlockOptions,
                                  std::span(registers).first(read)) != E_noer) {
            ReportRefusal();
            return OutcomeOf(Result::NotConnected);
        }
        instrument_.TakeReadBlock(std::span<const uint16_t>(registers).first(read), quantity);
        controls_.setPosition("ReadM", Percent(i + 1));
    }
    LineFacts line;
    line.address = target_.address;
    line.speedIndex = master_.LineSpeedIndex();
    line.version = instrument_.Version;
    // A write not known to be committed may have left its own address and speed in block 0.
    if (pending_ && pending_->moves)
        line.written = LineFacts::Place{pending_->written[AddressByte], pending_->written[SpeedByte]};
    readProblem_ = CheckReadImage(instrument_.EE, line);
    if (!readProblem_.empty()) {
        // Some answer was another block's: none of them is taken.
        instrument_.EE = before;
        Outcome refused = OutcomeOf(Result::ReadRefused);
        refused.failure = readProblem_;
        return refused;
    }
    return {};
}

Outcome ConfigurationTransfer::ReadConfiguration() {
    ReportLine(controls_, "Чтение конфигурации в компьютер!!!");
    target_.SetState(stConfigRead);
    // EE keeps the blocks read before a failed one; ED and the window stay as they were, and no
    // write may send them until a read has come whole.
    if (const Outcome read = ReadImage(); !read) return ReadFailed(read);
    instrument_.AcceptRead();
    refresh_.ShowAll(false);
    controls_.setDown("ConnectCom", true);
    // Named, not refused: the operator sees what the window's entry would not let through, and
    // the completion stays the last line but for what the read says of a write not known.
    for (const std::string& outside : SettingsOutsideLimits(instrument_, controls_.decimalSeparator()))
        controls_.appendLog(outside);
    ReportLine(controls_, "Чтение конфигурации завершено");
    if (Settled) Settled();
    if (pending_) Verdict(instrument_.EE);
    return {};
}

Outcome ConfigurationTransfer::CheckWrite() {
    if (!pending_) return {};
    ReportLine(controls_, "Проверка записи: чтение конфигурации из прибора");
    const Image held = instrument_.EE;
    if (const Outcome read = ReadImage(); !read) {
        instrument_.EE = held;
        if (read.result == Result::ReadRefused) ReportLine(controls_, OutcomeText(read));
        const Outcome failed = OutcomeOf(Result::ReadBackFailed);
        ReportLine(controls_, OutcomeText(failed));
        return failed;
    }
    const int source = pending_->source;
    const Outcome verdict = Verdict(instrument_.EE);
    if (verdict.result == Result::HoldsNew && source == SourceEdited) {
        // As after a write answered in full: what the window shows is what the instrument holds.
        instrument_.AcceptWrite();
        if (Settled) Settled();
    }
    return verdict;
}

Outcome ConfigurationTransfer::Verdict(const Image& read) {
    const PendingWrite& write = *pending_;
    // A read of another instrument says nothing of this write.
    if (target_.address != write.address && target_.address != write.written[AddressByte])
        return OutcomeOf(Result::ReadBackFailed);
    int fromNew = 0, fromOld = 0;
    for (const ConfigRange range : {FirstRange, SecondRange}) {
        const std::size_t end = range.firstByte + 4 * static_cast<std::size_t>(range.quantity & 0xFF);
        for (std::size_t at = range.firstByte; at < end; ++at) {
            fromNew += read[at] != write.written[at] ? 1 : 0;
            fromOld += read[at] != write.before[at] ? 1 : 0;
        }
    }
    Outcome verdict;
    if (fromNew == 0) {
        // Still where it was although the commit would have moved it: the commit was not taken.
        const bool committed = write.commitSent && (!write.moves || target_.address != write.address);
        verdict = OutcomeOf(committed ? Result::HoldsNew : Result::HoldsNewUncommitted);
    } else if (fromOld == 0) {
        verdict = OutcomeOf(Result::HoldsOld);
    } else {
        verdict = OutcomeOf(Result::HoldsNeither);
        verdict.count = fromNew;
    }
    pending_.reset();
    ReportLine(controls_, OutcomeText(verdict));
    if (verdict.result == Result::HoldsNew && WriteConfirmed) WriteConfirmed();
    return verdict;
}

Outcome ConfigurationTransfer::ReadFailed(const Outcome& why) {
    ReportLine(controls_, OutcomeText(why));
    target_.ClearState(stConfigRead);
    instrument_.EdFrom = EditedFrom::None;
    return why;
}

bool ConfigurationTransfer::EditedWritable() {
    if (instrument_.EdFrom != EditedFrom::None) return true;
    lastWriteUnknown_ = false;  // a write refused so sent nothing
    ReportLine(controls_, OutcomeText(Result::NotRead));
    return false;
}

bool ConfigurationTransfer::Prepare(int source) {
    controls_.setPosition("ReadM", 0);
    if (source == SourceEdited) {
        instrument_.PackEdited(buffer_.data(), buffer_.size());
        bufferFilled_ = true;
        ReportLine(controls_, "Запись конфигурации в прибор!!!");
    } else if (source == SourceFactory) {
        instrument_.PackFactory(buffer_.data(), buffer_.size());
        bufferFilled_ = true;
        ReportLine(controls_, "Запись фабричной настройки!!!");
    }
    return bufferFilled_;
}

uint8_t ConfigurationTransfer::SendBuffer(uint16_t quantity, std::size_t firstByte) {
    // The buffer holds each unit's high word, then its low word, each word low byte first.
    const std::size_t units = quantity & 0xFF;
    std::vector<uint16_t> words(2 * units);
    for (std::size_t k = 0; k < words.size(); ++k) {
        const std::size_t at = firstByte + 2 * k;
        words[k] = static_cast<uint16_t>(buffer_[at] | buffer_[at + 1] << 8);
    }
    return master_.WriteRegisters(target_.address, RegConfigWindow, quantity, words.data(), BlockOptions);
}

Outcome ConfigurationTransfer::WriteConfiguration(int source) {
    lastWriteUnknown_ = false;
    if (source == SourceEdited && !EditedWritable()) return OutcomeOf(Result::NotRead);
    Prepare(source);
    PendingWrite write;
    write.before = instrument_.EE;
    write.written = Unpacked(buffer_);
    write.source = source;
    write.address = target_.address;
    const std::optional<uint8_t> speed = master_.LineSpeedIndex();
    write.moves =
        (write.written[AddressByte] != 0 && write.written[AddressByte] != write.address) ||
        (speed && write.written[SpeedByte] < SpeedTable.size() && write.written[SpeedByte] != *speed);
    // This write decides what the instrument holds now, whatever an earlier one left open.
    pending_.reset();
    // A range the instrument did not take must not be committed, nor reported as written.
    if (SendBuffer(FirstRange.quantity, FirstRange.firstByte) != E_noer) return WriteStepFailed(write, 1);
    controls_.setPosition("ReadM", 50);
    if (SendBuffer(SecondRange.quantity, SecondRange.firstByte) != E_noer) return WriteStepFailed(write, 2);
    // The commit of a write that moves the instrument may be answered from its new address.
    const uint8_t movedTo = write.moves ? write.written[AddressByte] : 0;
    if (master_.WriteRegister(target_.address, RegCommit, 1, LogRequest | LogReply, movedTo) != E_noer) {
        return WriteStepFailed(write, 3);
    }
    controls_.setPosition("ReadM", 100);
    ReportLine(controls_, "Запись завершена!");
    instrument_.AcceptWrite();
    if (Settled) Settled();
    return {};
}

Outcome ConfigurationTransfer::WriteStepFailed(PendingWrite write, int step) {
    switch (master_.LastDelivery()) {
        case Delivery::Unanswered: {
            // It went out: the instrument may have carried it out, and what it holds is found
            // out by reading.
            ReportRefusal();
            write.commitSent = step == 3;
            pending_ = write;
            lastWriteUnknown_ = true;
            Outcome unknown = OutcomeOf(step == 3 ? Result::CommitUnknown : Result::RangeUnknown);
            unknown.count = step;
            ReportLine(controls_, OutcomeText(unknown));
            return unknown;
        }
        case Delivery::NotSent:
            if (step > 1) {
                // The ranges before it were taken and stay in the instrument, uncommitted.
                Outcome cut = OutcomeOf(Result::WriteCut);
                cut.count = step - 1;
                ReportLine(controls_, OutcomeText(cut));
                return cut;
            }
            break;
        case Delivery::Answered:
            break;
    }
    return ReportWriteFailed();
}

void ConfigurationTransfer::ReportRefusal() {
    if (master_.Refusal().empty()) return;
    Outcome refused = OutcomeOf(Result::AnswerRefused);
    refused.failure = master_.Refusal();
    ReportLine(controls_, OutcomeText(refused));
}

Outcome ConfigurationTransfer::WriteFullImage(int source) {
    if (source == SourceEdited && !EditedWritable()) return OutcomeOf(Result::NotRead);
    if (!Prepare(source)) {
        // Nothing has filled the buffer: its zeros would wipe the instrument's whole memory.
        const Outcome empty = OutcomeOf(Result::BufferEmpty);
        ReportLine(controls_, OutcomeText(empty));
        return empty;
    }
    // The whole memory is written over: an earlier write's image is no longer what to look for.
    pending_.reset();
    for (int i = 0; i < BlockCount; ++i) {
        if (SendBuffer(BlockQuantity(i), 128 * static_cast<std::size_t>(i)) != E_noer)
            return ReportWriteFailed();
        controls_.setPosition("ReadM", Percent(i + 1));
    }
    ReportLine(controls_, "Запись завершена!");
    instrument_.AcceptWrite();
    if (Settled) Settled();
    return {};
}

bool ConfigurationTransfer::ResetDevice() {
    // Taken or refused, nothing is said, as always; only an answer that never came leaves it open.
    if (master_.WriteRegister(target_.address, RegReset, 1, LogRequest | LogReply) != E_noer &&
        master_.LastDelivery() == Delivery::Unanswered) {
        ReportRefusal();
        ReportLine(controls_, OutcomeText(Result::RestartUnknown));
    }
    return true;
}

Outcome ConfigurationTransfer::ReportWriteFailed() {
    // An echo of some other write: the request did not reach the instrument as sent.
    Outcome failed = OutcomeOf(Result::WriteFailed);
    if (!master_.EchoMismatch().empty()) {
        Outcome echo = OutcomeOf(Result::EchoMismatch);
        echo.failure = master_.EchoMismatch();
        ReportLine(controls_, OutcomeText(echo));
        failed.failure = echo.failure;
    }
    ReportLine(controls_, OutcomeText(failed));
    return failed;
}

}  // namespace vok
