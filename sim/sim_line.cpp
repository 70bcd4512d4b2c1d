// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "sim_line.h"

#include <thread>
#include <utility>

namespace vok::sim {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

// One device name is answered by the simulator inside the calling thread; other names go to
// otherwise, which may be null. On the simulated side, write feeds the framer, complete frames go
// to Respond, and the answers queue in answers_ until a read takes them.
SimLine::SimLine(Simulator& simulator, std::string name, std::unique_ptr<SerialDevice> otherwise)
    : simulator_(simulator), name_(std::move(name)), otherwise_(std::move(otherwise)) {}

// Closing comes first because active_ may change below, and close acts on whichever side is
// current.
bool SimLine::open(const std::string& device, uint32_t baud, const CommTimeouts& timeouts) {
    close();
    if (device != name_) {
        if (!otherwise_) {
            failure_ = OpenFailure::Missing;
            return false;
        }
        // Set before the attempt, so that after a failed open lastFailure and lastFailureText
        // report the other device's reason.
        active_ = otherwise_.get();
        return active_->open(device, baud, timeouts);
    }
    active_ = nullptr;
    // Any speed is heard, as on the pseudo-terminal the simulator serves: it carries no speed.
    timeouts_ = timeouts;
    // A fresh framer keeps the head of a request cut off in an earlier session from joining the
    // first new one.
    framer_ = RtuFramer{};
    answers_.clear();
    failure_ = OpenFailure::None;
    open_ = true;
    return true;
}

bool SimLine::isOpen() const { return own() ? open_ : active_->isOpen(); }

void SimLine::close() {
    if (!own()) {
        active_->close();
        return;
    }
    open_ = false;
    answers_.clear();
    framer_ = RtuFramer{};
}

// On the simulated side only queued answers go; a partly written request stays in the framer and
// can still be completed.
void SimLine::purgeInput() {
    if (!own()) return active_->purgeInput();
    answers_.clear();
}

// The counterpart of purgeInput: the unfinished request is forgotten, while answers already queued
// stay readable.
void SimLine::purgeOutput() {
    if (!own()) return active_->purgeOutput();
    framer_ = RtuFramer{};
}

void SimLine::setDtr(bool raised) {
    if (!own()) active_->setDtr(raised);
}

void SimLine::setRts(bool raised) {
    if (!own()) active_->setRts(raised);
}

// Requests whose length is known are answered before this returns. Bytes that do not yet form a
// frame wait for further writes or for Silence, and still count as written.
uint32_t SimLine::write(const uint8_t* bytes, uint32_t count) {
    if (!own()) return active_->write(bytes, count);
    if (!open_) return 0;
    RtuFramer::Frames frames;
    framer_.Push(bytes, count, frames);
    Answer(frames);
    return count;
}

void SimLine::Answer(RtuFramer::Frames& frames) {
    for (const auto& frame : frames) {
        const std::vector<uint8_t> answer = simulator_.Respond(frame.data(), frame.size());
        answers_.insert(answers_.end(), answer.begin(), answer.end());
    }
    frames.clear();
}

// Turning from writing to reading stands for the pause that ends a frame. Without it a request
// with an unlisted function code, which the framer closes only on silence, would get no answer.
void SimLine::Silence() {
    if (framer_.Pending() == 0) return;
    RtuFramer::Frames frames;
    framer_.Flush(frames);
    Answer(frames);
}

uint32_t SimLine::Take(uint8_t* buffer, uint32_t count) {
    uint32_t taken = 0;
    while (taken < count && !answers_.empty()) {
        buffer[taken++] = answers_.front();
        answers_.pop_front();
    }
    return taken;
}

// Either fills the buffer at once or returns what there is after the wait the timeouts call for,
// as a serial port would.
uint32_t SimLine::read(uint8_t* buffer, uint32_t count) {
    if (!own()) return active_->read(buffer, count);
    if (!open_ || count == 0) return 0;
    // Taken before the simulator works, so the time it spends answering counts towards the
    // timeout.
    const Clock::time_point start = clock().Now();
    Silence();
    const uint32_t got = Take(buffer, count);
    if (got == count) return got;
    // With a multiplier of 2, a constant of 50 and 10 bytes asked for, the total is 70 ms.
    // Widening first keeps the product from overflowing 32 bits.
    const uint64_t totalMs = uint64_t{timeouts_.readTotalMultiplier} * count + timeouts_.readTotalConstant;
    uint64_t waitMs = totalMs;
    // The interval limit applies only once a byte has arrived: in that example an interval of 20
    // ends a partial read after 20 ms, while an empty one waits the full 70.
    if (got > 0 && timeouts_.readInterval != 0 && (totalMs == 0 || timeouts_.readInterval < totalMs))
        waitMs = timeouts_.readInterval;
    // With no bound at all a line waits for ever; nothing can come here, so it does not.
    if (waitMs != 0) SleepUntil(start + std::chrono::milliseconds(waitMs));
    return got;
}

uint32_t SimLine::discardPending() {
    if (!own()) return active_->discardPending();
    if (!open_) return 0;
    // Ends a pending request first, so that its answer is discarded and counted too instead of
    // turning up in a later read.
    Silence();
    const auto discarded = static_cast<uint32_t>(answers_.size());
    answers_.clear();
    return discarded;
}

uint32_t SimLine::readUntil(uint8_t* buffer, uint32_t count, Clock::time_point deadline) {
    if (!own()) return active_->readUntil(buffer, count, deadline);
    if (!open_ || count == 0) return 0;
    Silence();
    // Unlike read, a partial result returns at once; the wait until the deadline happens only when
    // nothing is queued.
    if (const uint32_t got = Take(buffer, count); got > 0) return got;
    SleepUntil(deadline);
    return 0;
}

OpenFailure SimLine::lastFailure() const { return own() ? failure_ : active_->lastFailure(); }

std::string SimLine::lastFailureText() const {
    if (!own()) return active_->lastFailureText();
    return failure_ == OpenFailure::None ? std::string() : "устройство не найдено";
}

bool SimLine::gone() const { return own() ? false : active_->gone(); }

std::string SimLine::lineFault() const { return own() ? std::string() : active_->lineFault(); }

// The demo's own waits and those of the device behind it both end at the operator's cancel.
void SimLine::setCancel(const LineCancel* cancel) {
    SerialDevice::setCancel(cancel);
    if (otherwise_) otherwise_->setCancel(cancel);
}

void SimLine::setClock(LineClock& clock) {
    SerialDevice::setClock(clock);
    // Passed on even while the other device is not in use, so that a later open of it already runs
    // on the same clock.
    if (otherwise_) otherwise_->setClock(clock);
}

}  // namespace vok::sim
