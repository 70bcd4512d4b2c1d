// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "simulator.h"

#include <algorithm>

#include "link/com_port.h"
#include "measured_signal.h"

namespace vok::sim {

namespace {

constexpr uint8_t FnRead = 3;
constexpr uint8_t FnWriteSingle = 6;
constexpr uint8_t FnWriteMultiple = 16;

// Standard limits of the register quantity per request.
constexpr uint32_t MaxReadRegisters = 125;
constexpr uint32_t MaxWriteRegisters = 123;
// Window units per request: 2 registers each, inside the same limits.
constexpr uint32_t MaxReadUnits = 62;
constexpr uint32_t MaxWriteUnits = 61;
// A unit is 4 bytes, so the window spans bytes 0 to 1023 of the memory.
constexpr uint32_t Units = 256;

enum class Source { LinkCheck, Measured, Version };

// Readable registers: which 32-bit value each one shows, and which half of it.
struct ReadRow {
    uint16_t reg;
    Source source;
    bool highHalf;
};
// The version shows its low half first, unlike the other two values: 0x015B0003 is read as 0x0003
// and then 0x015B.
constexpr ReadRow ReadMap[] = {
    {SimRegLinkCheck, Source::LinkCheck, true}, {SimRegLinkCheck + 1, Source::LinkCheck, false},
    {SimRegMeasured, Source::Measured, true},   {SimRegMeasured + 1, Source::Measured, false},
    {SimRegVersion, Source::Version, false},    {SimRegVersion + 1, Source::Version, true},
};

enum class Action { Password, Reset, Commit };

// Registers written with function 6.
struct WriteRow {
    uint16_t reg;
    Action action;
    bool onlyOne;  // the value must be 1
};
constexpr WriteRow WriteMap[] = {
    {SimRegPassword, Action::Password, false},
    {SimRegReset, Action::Reset, true},
    {SimRegCommit, Action::Commit, true},
};

uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

void PushBe16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(static_cast<uint8_t>(x >> 8));
    v.push_back(static_cast<uint8_t>(x));
}

// n must be at least 2, which AnswerLocked makes sure of. The CRC travels low byte first, unlike
// the register values.
bool CrcIntact(const uint8_t* f, std::size_t n) {
    const uint16_t crc = Crc16(f, static_cast<int16_t>(n - 2));
    return f[n - 2] == static_cast<uint8_t>(crc) && f[n - 1] == static_cast<uint8_t>(crc >> 8);
}

}  // namespace

std::vector<uint8_t> WithCrc(std::vector<uint8_t> frame) {
    const uint16_t crc = Crc16(frame.data(), static_cast<int16_t>(frame.size()));
    frame.push_back(static_cast<uint8_t>(crc));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    return frame;
}

// memory_ is built from the parameters and not from the members, so it does not depend on the
// order in which the members are initialised.
Simulator::Simulator(uint8_t address, int32_t version, uint8_t speedIndex)
    : address_(address),
      version_(version),
      speedIndex_(speedIndex),
      memory_(ConfiguredImage(version, address, speedIndex)),
      start_(std::chrono::steady_clock::now()) {}

// Gives the answer without the byte faults that Respond adds; injected exceptions still show,
// since the request handlers make them.
std::vector<uint8_t> Simulator::Answer(const uint8_t* frame, std::size_t size) {
    std::lock_guard lock(mutex_);
    return AnswerLocked(frame, size);
}

// The lock is held from the request to the finished bytes. That is why this calls AnswerLocked and
// not Answer, which would lock again.
std::vector<uint8_t> Simulator::Respond(const uint8_t* frame, std::size_t size) {
    std::lock_guard lock(mutex_);
    std::vector<uint8_t> a = AnswerLocked(frame, size);
    if (a.empty()) return a;
    // Requests that get no answer are not counted. With dropEvery at 3 the answers 3, 6 and 9 are
    // left out. The request behind a dropped answer has still been carried out, so a write has
    // changed the memory.
    ++answersCounted_;
    if (faults_.noAnswer || (faults_.dropEvery != 0 && answersCounted_ % faults_.dropEvery == 0)) {
        ++stats_.answersDropped;
        return {};
    }
    // Two bytes are too few for the next step, so function, shortTo and longBy have no effect
    // together with this fault.
    if (faults_.crcOfNothing) a = {0xFF, 0xFF};
    if (a.size() > 2 && (faults_.function || faults_.shortTo != 0 || faults_.longBy != 0)) {
        // The old CRC comes off first so that the new one covers the altered bytes. An answer of 9
        // bytes leaves 7; shortTo 3 cuts it to 3, longBy 4 makes it 7, and the CRC brings it to 9
        // again.
        a.resize(a.size() - 2);
        if (faults_.function && a.size() > 1) a[1] = *faults_.function;
        if (faults_.shortTo != 0 && faults_.shortTo < a.size()) a.resize(faults_.shortTo);
        a.insert(a.end(), faults_.longBy, 0x00);
        a = WithCrc(std::move(a));
    }
    a.insert(a.end(), faults_.trailing, 0x00);
    if (faults_.badCrc) a.back() = static_cast<uint8_t>(~a.back());
    if (faults_.truncate) a.resize(std::max<std::size_t>(1, a.size() / 2));
    if (faults_.garbage != 0) {
        std::vector<uint8_t> noise(faults_.garbage);
        for (uint8_t& b : noise) {
            // A xorshift step; the state is kept between answers, so the noise goes on instead of
            // starting over.
            noiseSeed_ ^= noiseSeed_ << 13;
            noiseSeed_ ^= noiseSeed_ >> 17;
            noiseSeed_ ^= noiseSeed_ << 5;
            b = static_cast<uint8_t>(noiseSeed_);
        }
        a.insert(a.begin(), noise.begin(), noise.end());
    }
    ++stats_.answersSent;
    return a;
}

// The caller holds mutex_. An empty result means that nothing is sent.
std::vector<uint8_t> Simulator::AnswerLocked(const uint8_t* f, std::size_t n) {
    if (f == nullptr || n == 0 || n > MaxFrameSize) return {};
    // Service frames carry no address, so they are recognised before the CRC and address tests,
    // which could turn them away.
    const ServiceFrame service = ClassifyServiceFrame(f, n);
    if (service != ServiceFrame::None) {
        ++stats_.serviceFrames;
        const auto a = calibration_.Answer(f, service);
        return {a.begin(), a.end()};
    }
    // Four bytes are the least a request can have: address, function and CRC. The length is tested
    // first because CrcIntact reads the last two bytes.
    if (n < 4 || !CrcIntact(f, n)) {
        ++stats_.damaged;
        return {};
    }
    // Broadcast (address 0) is no request of this instrument's either: nothing is answered or
    // carried out.
    if (f[0] != address_) {
        ++stats_.ignored;
        return {};
    }
    ++stats_.requests;
    std::vector<uint8_t> a;
    switch (f[1]) {
        case FnRead:
            a = ReadHolding(f, n);
            break;
        case FnWriteSingle:
            a = WriteSingle(f, n);
            break;
        case FnWriteMultiple:
            a = WriteMultiple(f, n);
            break;
        default:
            a = Exception(f[1], ExIllegalFunction);
            break;
    }
    if (a.size() > 1 && (a[1] & 0x80) != 0) ++stats_.exceptions;
    return a;
}

std::vector<uint8_t> Simulator::Exception(uint8_t function, uint8_t code) {
    return WithCrc({address_, static_cast<uint8_t>(function | 0x80), code});
}

std::optional<uint8_t> Simulator::InjectedException(uint16_t start, uint32_t count) const {
    for (const auto& [reg, code] : faults_.exceptions) {
        // The first test keeps the unsigned difference from wrapping. Start 0x0030 with count 2
        // covers register 0x0031, as 1 < 2, but not 0x0032.
        if (reg >= start && reg - uint32_t{start} < count) return code;
    }
    return std::nullopt;
}

// measured comes from the caller, so that both halves in one answer belong to the same value.
std::optional<uint16_t> Simulator::ReadableRegister(uint16_t reg, int32_t measured) {
    for (const ReadRow& row : ReadMap) {
        if (row.reg != reg) continue;
        uint32_t value = 0;
        switch (row.source) {
            case Source::LinkCheck:
                value = linkChecks_;
                break;
            case Source::Measured:
                value = static_cast<uint32_t>(measured);
                break;
            case Source::Version:
                value = static_cast<uint32_t>(version_);
                break;
        }
        return static_cast<uint16_t>(row.highHalf ? value >> 16 : value);
    }
    return std::nullopt;
}

std::vector<uint8_t> Simulator::ReadHolding(const uint8_t* f, std::size_t n) {
    if (n != 8) return Exception(FnRead, ExIllegalValue);
    const uint16_t start = Be16(f + 2);
    const uint16_t quantity = Be16(f + 4);

    if (start == SimRegConfigWindow) {
        if (auto code = InjectedException(start, 1)) return Exception(FnRead, *code);
        // In the window the quantity field holds the first unit in its high byte and the number of
        // units in its low byte: 0x1002 asks for units 16 and 17, which are bytes 64 to 71.
        const uint32_t first = quantity >> 8;
        const uint32_t count = quantity & 0xFFu;
        if (count == 0 || count > MaxReadUnits || first + count > Units) {
            return Exception(FnRead, ExIllegalValue);
        }
        std::vector<uint8_t> a{address_, FnRead, static_cast<uint8_t>(4 * count)};
        for (uint32_t u = first; u < first + count; ++u) {
            // The memory holds a unit low byte first and the line carries it high byte first: 78
            // 56 34 12 goes out as 12 34 56 78.
            for (uint32_t b = 4; b-- > 0;) a.push_back(memory_[4 * u + b]);
        }
        ++stats_.configReads;
        return WithCrc(std::move(a));
    }

    if (auto code = InjectedException(start, quantity)) return Exception(FnRead, *code);
    if (quantity == 0 || quantity > MaxReadRegisters) return Exception(FnRead, ExIllegalValue);
    // The sum is made in 32 bits: start 0xFFFF with quantity 1 gives 0x10000 and passes, with
    // quantity 2 it is refused.
    if (start + uint32_t{quantity} > 0x10000) return Exception(FnRead, ExIllegalAddress);
    const bool linkCheck = start <= SimRegLinkCheck + 1 && start + uint32_t{quantity} > SimRegLinkCheck;
    // Counted before the answer is built, so that the master reads a number that includes this
    // request. It is taken back below when a register in the range does not exist.
    if (linkCheck) ++linkChecks_;
    const int32_t measured = MeasuredLocked();
    std::vector<uint8_t> a{address_, FnRead, static_cast<uint8_t>(2 * quantity)};
    for (uint32_t r = start; r < start + uint32_t{quantity}; ++r) {
        const auto value = ReadableRegister(static_cast<uint16_t>(r), measured);
        if (!value) {
            if (linkCheck) --linkChecks_;
            return Exception(FnRead, ExIllegalAddress);
        }
        PushBe16(a, *value);
    }
    return WithCrc(std::move(a));
}

std::vector<uint8_t> Simulator::WriteSingle(const uint8_t* f, std::size_t n) {
    if (n != 8) return Exception(FnWriteSingle, ExIllegalValue);
    const uint16_t reg = Be16(f + 2);
    const uint16_t value = Be16(f + 4);
    if (auto code = InjectedException(reg, 1)) return Exception(FnWriteSingle, *code);
    const WriteRow* row = nullptr;
    for (const WriteRow& r : WriteMap) {
        if (r.reg == reg) row = &r;
    }
    if (row == nullptr) return Exception(FnWriteSingle, ExIllegalAddress);
    if (row->onlyOne && value != 1) return Exception(FnWriteSingle, ExIllegalValue);
    switch (row->action) {
        case Action::Password:
            ++stats_.passwordWrites;
            stats_.lastPassword = value;
            break;
        case Action::Reset:
            ++stats_.resets;
            // A restart begins the calibration state anew, while memory_, the address and the
            // speed stay as they are.
            calibration_ = Calibration{};
            break;
        case Action::Commit:
            ++stats_.commits;
            // Address and speed written through the window take effect here; until then they are
            // just bytes in memory_. A stored address of 0, the broadcast address, or a speed
            // index above 6 is not taken, and the old one stays in force.
            if (memory_[AddressOffset] != 0) address_ = memory_[AddressOffset];
            if (memory_[SpeedOffset] <= 6) speedIndex_ = memory_[SpeedOffset];
            break;
    }
    // The answer of function 6 echoes the request; after a commit it comes from the address the
    // request was sent to.
    return {f, f + 8};
}

std::vector<uint8_t> Simulator::WriteMultiple(const uint8_t* f, std::size_t n) {
    // The length is tested before f[6] is read. The 9 bytes are address, function, start,
    // quantity, byte count and CRC, so a write of one unit has 13.
    if (n < 9 || n != 9u + f[6]) return Exception(FnWriteMultiple, ExIllegalValue);
    const uint16_t start = Be16(f + 2);
    const uint16_t quantity = Be16(f + 4);
    const uint32_t byteCount = f[6];

    if (start == SimRegConfigWindow) {
        if (auto code = InjectedException(start, 1)) return Exception(FnWriteMultiple, *code);
        const uint32_t first = quantity >> 8;
        const uint32_t count = quantity & 0xFFu;
        if (count == 0 || count > MaxWriteUnits || first + count > Units || byteCount != 4 * count) {
            return Exception(FnWriteMultiple, ExIllegalValue);
        }
        const uint8_t* data = f + 7;
        for (uint32_t j = 0; j < count; ++j) {
            // The reverse of the order in ReadHolding: with first at 16, data bytes 0 to 3 go to
            // memory bytes 67, 66, 65 and 64.
            for (uint32_t b = 0; b < 4; ++b) memory_[4 * (first + j) + 3 - b] = data[4 * j + b];
        }
        ++stats_.configWrites;
    } else {
        if (auto code = InjectedException(start, quantity)) return Exception(FnWriteMultiple, *code);
        if (quantity == 0 || quantity > MaxWriteRegisters || byteCount != 2u * quantity) {
            return Exception(FnWriteMultiple, ExIllegalValue);
        }
        // Outside the window no register takes function 16, so the tests above just choose which
        // exception is given.
        return Exception(FnWriteMultiple, ExIllegalAddress);
    }
    return WithCrc({f[0], FnWriteMultiple, f[2], f[3], f[4], f[5]});
}

uint8_t Simulator::Address() const {
    std::lock_guard lock(mutex_);
    return address_;
}

// Set in both places, or the next commit would bring the old address back from memory_.
void Simulator::SetAddress(uint8_t address) {
    std::lock_guard lock(mutex_);
    address_ = address;
    memory_[AddressOffset] = address;
}

int32_t Simulator::Version() const {
    std::lock_guard lock(mutex_);
    return version_;
}

void Simulator::SetVersion(int32_t version) {
    std::lock_guard lock(mutex_);
    version_ = version;
    StoreFirmwareVersion(memory_, version);
}

uint8_t Simulator::SpeedIndex() const {
    std::lock_guard lock(mutex_);
    return speedIndex_;
}

void Simulator::SetSpeedIndex(uint8_t index) {
    std::lock_guard lock(mutex_);
    speedIndex_ = index;
    memory_[SpeedOffset] = index;
}

Memory Simulator::GetMemory() const {
    std::lock_guard lock(mutex_);
    return memory_;
}

// address_ and speedIndex_ keep their values; those in the new memory are looked at by the next
// commit.
void Simulator::SetMemory(const Memory& memory) {
    std::lock_guard lock(mutex_);
    memory_ = memory;
}

// Built from the address and speed in force, so settings written but not committed are lost.
void Simulator::ResetMemory() {
    std::lock_guard lock(mutex_);
    memory_ = ConfiguredImage(version_, address_, speedIndex_);
}

// The caller holds mutex_. A fixed value goes before the live signal, which is given the memory as
// it stands and the seconds since construction.
int32_t Simulator::MeasuredLocked() const {
    if (fixedValue_) return *fixedValue_;
    const std::chrono::duration<double> t = std::chrono::steady_clock::now() - start_;
    return LiveValue(memory_, IsLayout32(version_), t.count());
}

int32_t Simulator::MeasuredValue() const {
    std::lock_guard lock(mutex_);
    return MeasuredLocked();
}

// An empty value returns to the live signal, whose time has run on meanwhile.
void Simulator::SetMeasuredValue(std::optional<int32_t> fixed) {
    std::lock_guard lock(mutex_);
    fixedValue_ = fixed;
}

Faults Simulator::GetFaults() const {
    std::lock_guard lock(mutex_);
    return faults_;
}

void Simulator::SetFaults(const Faults& faults) {
    std::lock_guard lock(mutex_);
    faults_ = faults;
    answersCounted_ = 0;  // every Nth answer from now on
}

SimulatorStats Simulator::Stats() const {
    std::lock_guard lock(mutex_);
    return stats_;
}

bool Simulator::CalibrationOpen() const {
    std::lock_guard lock(mutex_);
    return calibration_.IsOpen();
}

}  // namespace vok::sim
