// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "link/com_port.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "link/dos_device_names.h"

namespace vok {

uint32_t SpeedOfIndex(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= SpeedTable.size()) return 19200;
    return SpeedTable[static_cast<std::size_t>(index)];
}

std::string WindowsDeviceName(uint8_t port) {
    if (port == 0) return {};
    // "\\.\Com255" is the longest name: 10 characters.
    char name[16];
    std::snprintf(name, sizeof name, port <= 9 ? "Com%d" : "\\\\.\\Com%d", int{port});
    return name;
}

std::string OpeningName(const std::string& device) {
#ifdef _WIN32
    // Only the system's own spelling; a name typed otherwise ("com7", "\\.\COM12") opens as typed.
    if (device.compare(0, 3, "COM") == 0) {
        if (const unsigned number = PortNumberOfDeviceName(device); number != 0)
            return WindowsDeviceName(static_cast<uint8_t>(number));
    }
#endif
    return device;
}

std::chrono::nanoseconds FrameGap(uint32_t baud) {
    using std::chrono::nanoseconds;
    constexpr nanoseconds Fastest{1'750'000};
    if (baud > 19200 || baud == 0) return Fastest;
    // 3.5 characters of 11 bits: 38.5 bit times, rounded up to the nanosecond.
    return nanoseconds((uint64_t{385} * 100'000'000 + baud - 1) / baud);
}

std::chrono::nanoseconds WireTime(uint32_t count, uint32_t baud) {
    if (baud == 0) return {};
    return std::chrono::nanoseconds(uint64_t{count} * 11 * 1'000'000'000 / baud);
}

ComPort::ComPort(std::unique_ptr<SerialDevice> device, std::function<void()> beep)
    : device_(std::move(device)), beep_(std::move(beep)) {
    device_->setCancel(&cancel_);
}

// The beep sounds where the caller runs: it reaches the window.
bool ComPort::PrepareCom(uint32_t baud) {
    const uint8_t port = CurrentPort;
    bool opened = false;
    runner_->Run([&] {
        opened = Open(port, baud);
        if (!opened) return;
        device_->purgeInput();
        device_->purgeOutput();
        device_->setDtr(false);
        device_->setRts(true);
    });
    if (!opened && beep_) beep_();
    return opened;
}

bool ComPort::OpenCom(uint8_t port, uint32_t baud) {
    if (Open(port, baud)) return true;
    if (beep_) beep_();
    return false;
}

bool ComPort::Open(uint8_t port, uint32_t baud) {
    const CommTimeouts& timeouts = ShortTimeouts ? TestTimeouts : NormalTimeouts;
    const std::string name = port == CurrentPort ? CurrentName() : DeviceName(port);
    // The settling owed belongs to the wire it was owed on.
    if (name != device_name_) settle_ = {};
    if (!device_->open(name, baud, timeouts)) return false;
    device_name_ = name;
    timeouts_ = timeouts;
    baud_ = baud;
    quietFrom_ = {};
    requestOut_ = false;
    return true;
}

void ComPort::SettleAfterCancel() {
    // A request still on its way out is cut off where it still waits in the driver (the
    // instrument drops a cut frame by its CRC). Whether any of it had gone no one can tell, nor
    // whether an adapter sent the rest: it is settled as one that went out whole.
    if (device_->isOpen() && quietFrom_ > Now()) {
        device_->purgeOutput();
        quietFrom_ = Now();
    }
    if (!requestOut_) return;
    requestOut_ = false;
    if (!settle_.owed) settle_ = {true, 0, answerLength_, replyDue_};
    settle_.heard += answerHeard_;
    settle_.until = std::max(settle_.until, replyDue_);
}

void ComPort::FinishSettling(bool wait) {
    if (!settle_.owed || !device_->isOpen()) return;
    const std::chrono::nanoseconds gap = FrameGap(baud_);
    std::array<uint8_t, 64> chunk{};
    for (;;) {
        // A whole answer ends at the frame gap after it; a part of one only after the pause that
        // ends a receive (a slow adapter delivers in bursts), as the request's own receive would.
        const bool whole = settle_.length > 0 && settle_.heard >= settle_.length;
        const auto deadline = whole ? quietFrom_ + gap
                              : settle_.heard > 0
                                  ? quietFrom_ + std::max<std::chrono::nanoseconds>(
                                                     gap, std::chrono::milliseconds(timeouts_.readInterval))
                                  : std::max(settle_.until, quietFrom_) + gap;
        uint32_t n = device_->readUntil(chunk.data(), static_cast<uint32_t>(chunk.size()),
                                        wait ? deadline : std::min(deadline, Now()));
        // A back-end that cannot wait for input has only slept: what came meanwhile waits now.
        if (n == 0) n = device_->discardPending();
        if (n > 0) {
            settle_.heard += n;
            quietFrom_ = Now();
            const std::size_t room =
                ReceiveBufferSize - std::min<std::size_t>(late_.size(), ReceiveBufferSize);
            late_.insert(late_.end(), chunk.begin(), chunk.begin() + std::min<std::size_t>(n, room));
            // A line that never goes quiet is given up on as AwaitSilence gives it up.
            if (late_.size() >= ReceiveBufferSize) break;
        }
        if (device_->gone()) break;
        if (n == 0 && Now() >= deadline) break;
        if (n == 0 && (!wait || Cancelled())) return;
    }
    settle_ = {};
}

void ComPort::RunBlocking(const std::function<void()>& blocking) {
    runner_->Run(blocking);
    if (late_.empty()) return;
    std::vector<uint8_t> late;
    late.swap(late_);
    if (LateAnswer) LateAnswer(late);
}

uint32_t ComPort::WriteCom(uint32_t count, const uint8_t* bytes) {
    if (!device_->isOpen() || settle_.owed) return 0;
    const uint32_t written = device_->write(bytes, count);
    // The call returns once the bytes are queued; they leave the wire only after their time.
    quietFrom_ = Now() + WireTime(written, baud_);
    requestOut_ = written > 0 && written == count;
    answerHeard_ = 0;
    answerLength_ = 0;
    replyDue_ = quietFrom_ + std::chrono::milliseconds(timeouts_.readTotalConstant);
    return written;
}

uint32_t ComPort::ReadCom(uint32_t count, uint8_t* buffer) {
    for (uint32_t i = 0; i < ReceiveBufferSize; ++i) buffer[i] = 0;
    if (count > ReceiveBufferSize) count = ReceiveBufferSize;
    if (requestOut_)
        replyDue_ = TotalDeadline(Now(), timeouts_.readTotalMultiplier, timeouts_.readTotalConstant, count);
    const uint32_t k = device_->isOpen() ? device_->read(buffer, count) : 0;
    // Ended by itself, the receive has had the request's answer or waited for it to the end.
    answerHeard_ += k;
    answerLength_ = count;
    if (!Cancelled()) requestOut_ = false;
    // The receive returns with its last byte (or a time-out after it, which only makes the
    // silence counted from here longer than it is). A reply ends after the request it answers.
    if (k > 0) quietFrom_ = Now();
    if (k < 2) return 0;
    const uint16_t crc = Crc16(buffer, static_cast<int16_t>(k - 2));
    const uint16_t carried = static_cast<uint16_t>(buffer[k - 2] | buffer[k - 1] << 8);
    return crc == carried ? k : 0;
}

void ComPort::CloseCom() {
    device_->setDtr(false);
    device_->close();
}

bool ComPort::IsOpen() const { return device_->isOpen(); }

uint32_t ComPort::DiscardPending() {
    const uint32_t discarded = device_->discardPending();
    if (discarded > 0) quietFrom_ = Now();
    return discarded;
}

uint32_t ComPort::AwaitSilence(uint8_t* keep, uint32_t room) {
    if (!device_->isOpen()) return 0;
    FinishSettling(true);
    // Cancelled while the settling was waited out: nothing may be sent on a line that owes it.
    if (settle_.owed) return 0;
    const std::chrono::nanoseconds gap = FrameGap(baud_);
    std::array<uint8_t, 64> dropped{};
    uint32_t came = 0;
    for (;;) {
        const bool keeping = keep != nullptr && came < room;
        uint8_t* into = keeping ? keep + came : dropped.data();
        const uint32_t size = keeping ? room - came : static_cast<uint32_t>(dropped.size());
        uint32_t n = device_->readUntil(into, size, quietFrom_ + gap);
        // A back-end that cannot wait for input has only slept: what came meanwhile waits now.
        if (n == 0) n = device_->discardPending();
        if (n == 0 || device_->gone()) return came;
        came += n;
        quietFrom_ = Now();
        // More than any frame without a pause is no reply but a line that does not stop: the
        // exchange ends here rather than waiting on it for ever.
        if (came >= ReceiveBufferSize) return came;
    }
}

uint32_t ComPort::Listen(uint8_t* buffer, uint32_t room, std::chrono::steady_clock::time_point deadline) {
    if (!device_->isOpen() || room == 0) return 0;
    uint32_t n = device_->readUntil(buffer, room, deadline);
    if (n > 0) quietFrom_ = Now();
    return n;
}

void ComPort::SleepUntil(std::chrono::steady_clock::time_point deadline) {
    device_->clock().SleepUntil(deadline, &cancel_);
}

bool ComPort::DeviceGone() const { return device_->gone(); }

std::string ComPort::DeviceName(uint8_t port) const {
    if (port == 0) return {};
#ifdef _WIN32
    // A device of the list that is no COM name of the system (a name given with --port) is opened
    // by that name; every other number by its COM name.
    if (!portTable_[port - 1u].empty()) return portTable_[port - 1u];
    return WindowsDeviceName(port);
#else
    return portTable_[port - 1u];
#endif
}

std::string ComPort::CurrentName() const {
    return CurrentDevice.empty() ? DeviceName(CurrentPort) : OpeningName(CurrentDevice);
}

void ComPort::SetPortTable(std::array<std::string, 256> table) { portTable_ = std::move(table); }

OpenFailure ComPort::LastFailure() const { return device_->lastFailure(); }

std::string ComPort::LastFailureText() const { return device_->lastFailureText(); }

SerialDevice& ComPort::Device() { return *device_; }

}  // namespace vok
