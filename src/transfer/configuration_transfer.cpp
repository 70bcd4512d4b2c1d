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

}  // namespace

ConfigurationTransfer::ConfigurationTransfer(ModbusMaster& master, TInstrument& instrument,
                                             Controls& controls, FormRefresh& refresh)
    : master_(master), instrument_(instrument), controls_(controls), refresh_(refresh) {}

Outcome ConfigurationTransfer::ReadConfiguration() {
    ReportLine(controls_, "Чтение конфигурации в компьютер!!!");
    controls_.setPosition("ReadM", 0);
    instrument_.SetState(stConfigRead);
    readProblem_.clear();
    const Image before = instrument_.EE;
    for (int i = 0; i < BlockCount; ++i) {
        const uint16_t quantity = BlockQuantity(i);
        if (master_.ReadRegisters(master_.DeviceAddress, RegConfigWindow, quantity, BlockOptions) != E_noer) {
            // EE keeps the blocks read so far; ED and the window stay as they were, and no write
            // may send them until a read has come whole.
            return ReadFailed(OutcomeOf(Result::NotConnected));
        }
        instrument_.TakeReadBlock(master_.ReceiveBuffer().data() + 3, quantity);
        controls_.setPosition("ReadM", Percent(i + 1));
    }
    LineFacts line;
    line.address = master_.DeviceAddress;
    line.speedIndex = master_.LineSpeedIndex();
    line.version = instrument_.Version;
    readProblem_ = CheckReadImage(instrument_.EE, line);
    if (!readProblem_.empty()) {
        // Some answer was another block's: none of them is taken.
        instrument_.EE = before;
        Outcome refused = OutcomeOf(Result::ReadRefused);
        refused.failure = readProblem_;
        return ReadFailed(refused);
    }
    instrument_.AcceptRead();
    refresh_.ShowAll(false);
    controls_.setDown("ConnectCom", true);
    // Named, not refused: the operator sees what the window's entry would not let through, and
    // the completion stays the last line.
    for (const std::string& outside : SettingsOutsideLimits(instrument_, controls_.decimalSeparator()))
        controls_.appendLog(outside);
    ReportLine(controls_, "Чтение конфигурации завершено");
    if (Settled) Settled();
    return {};
}

Outcome ConfigurationTransfer::ReadFailed(const Outcome& why) {
    ReportLine(controls_, OutcomeText(why));
    instrument_.ClearState(stConfigRead);
    instrument_.EdFrom = EditedFrom::None;
    return why;
}

bool ConfigurationTransfer::EditedWritable() {
    if (instrument_.EdFrom != EditedFrom::None) return true;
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
    return master_.WriteRegisters(master_.DeviceAddress, RegConfigWindow, quantity, words.data(),
                                  BlockOptions);
}

Outcome ConfigurationTransfer::WriteConfiguration(int source) {
    if (source == SourceEdited && !EditedWritable()) return OutcomeOf(Result::NotRead);
    Prepare(source);
    // A range the instrument did not take must not be committed, nor reported as written.
    if (SendBuffer(FirstRange.quantity, FirstRange.firstByte) != E_noer) return ReportWriteFailed();
    controls_.setPosition("ReadM", 50);
    if (SendBuffer(SecondRange.quantity, SecondRange.firstByte) != E_noer) return ReportWriteFailed();
    if (master_.WriteRegister(master_.DeviceAddress, RegCommit, 1, LogRequest | LogReply) != E_noer) {
        return ReportWriteFailed();
    }
    controls_.setPosition("ReadM", 100);
    ReportLine(controls_, "Запись завершена!");
    instrument_.AcceptWrite();
    if (Settled) Settled();
    return {};
}

Outcome ConfigurationTransfer::WriteFullImage(int source) {
    if (source == SourceEdited && !EditedWritable()) return OutcomeOf(Result::NotRead);
    if (!Prepare(source)) {
        // Nothing has filled the buffer: its zeros would wipe the instrument's whole memory.
        const Outcome empty = OutcomeOf(Result::BufferEmpty);
        ReportLine(controls_, OutcomeText(empty));
        return empty;
    }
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
    master_.WriteRegister(master_.DeviceAddress, RegReset, 1, LogRequest | LogReply);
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
