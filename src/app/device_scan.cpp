// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "app/device_scan.h"

#include <algorithm>

#include "view/report_line.h"

namespace vok {

namespace {

constexpr const char* ScanTimer = "ScanTimer";

// What the operator may change only while no scan runs.
constexpr std::array<const char*, 4> PlanControls{"ScanPort", "ScanFrom", "ScanTo", "ScanStart"};

uint32_t SpeedOf(int index) { return SpeedTable[static_cast<std::size_t>(index)]; }

using Clock = std::chrono::steady_clock;

}  // namespace

std::string ScanSpeedBox(int speedIndex) { return FormatLine("ScanSpeed%u", SpeedOfIndex(speedIndex)); }

DeviceScan::DeviceScan(ComPort& port, ModbusMaster& master, TInstrument& instrument, Controls& controls,
                       Connection& connection, PortListing& ports, DeviceServices& devices,
                       FormRefresh& refresh)
    : port_(port),
      master_(master),
      instrument_(instrument),
      controls_(controls),
      connection_(connection),
      ports_(ports),
      devices_(devices),
      refresh_(refresh) {}

// The scan needs the port to itself: nothing connected, no link test, no scan already running.
bool DeviceScan::PortFree() const {
    return !running_ && instrument_.GetPort() == 0 &&
           !connection_.Target().HasState(stConnected | stLinkTest);
}

bool DeviceScan::Open() {
    if (!PortFree()) return false;
    ports_.Refresh();
    controls_.setItems("ScanPort", ports_.List().items);
    controls_.setIndex("ScanPort", ports_.Selected());
    controls_.setText("ScanState", "");
    controls_.setPosition("ScanProgress", 0);
    found_.clear();
    resumable_ = false;
    ShowFound();
    SetRunningLook(false);
    return true;
}

void DeviceScan::Start(const ScanPlan& plan) {
    if (!PortFree()) return;
    if (!resumable_ || !(plan == plan_)) {
        Restart(plan);
        return;
    }
    // On from the step that was next when it stopped, with what it has found.
    AskAgainWhatWasDue();
    controls_.setEnabled("ScanConnect", false);
    connection_.ReportLine(FormatLine("Поиск прибора на Com%d продолжен", portNumber_));
    if (const Outcome opened = OpenAt(speeds_[speedAt_]); !opened) {
        controls_.setText("ScanState", OutcomeText(opened));
        return;
    }
    running_ = true;
    SetRunningLook(true);
    controls_.setText("ScanState", Place());
    controls_.startTimer(ScanTimer, 0);
}

void DeviceScan::Restart(const ScanPlan& plan) {
    if (!PortFree()) return;
    resumable_ = false;
    found_.clear();
    ShowFound();
    controls_.setEnabled("ScanConnect", false);
    const int item = plan.portEntry;
    const PortList& list = ports_.List();
    if (item < 0 || static_cast<std::size_t>(item) >= list.numbers.size()) {
        controls_.setText("ScanState", "Нет порта для поиска");
        return;
    }
    speeds_.clear();
    for (int index : ScanSpeedOrder) {
        if (std::find(plan.speeds.begin(), plan.speeds.end(), index) != plan.speeds.end())
            speeds_.push_back(index);
    }
    if (speeds_.empty()) {
        controls_.setText("ScanState", "Отметьте хотя бы одну скорость");
        return;
    }
    from_ = std::clamp(plan.from, ScanFirstAddress, ScanLastAddress);
    to_ = std::clamp(plan.to, ScanFirstAddress, ScanLastAddress);
    if (from_ > to_) std::swap(from_, to_);

    plan_ = plan;
    portItem_ = item;
    portNumber_ = list.numbers[static_cast<std::size_t>(item)];
    portDevice_ = ports_.PortOf(item).device;
    speedAt_ = 0;
    address_ = from_;
    settling_ = false;
    heard_.clear();
    heardAt_.clear();
    askedAt_.fill(std::nullopt);
    done_ = 0;
    total_ = speeds_.size() * static_cast<std::size_t>(to_ - from_ + 1);
    controls_.setPosition("ScanProgress", 0);
    connection_.ReportLine(FormatLine("Поиск прибора на Com%d", portNumber_));
    if (const Outcome opened = OpenAt(speeds_.front()); !opened) {
        // The report line has said why; the dialog says the same.
        controls_.setText("ScanState", OutcomeText(opened));
        return;
    }
    running_ = true;
    resumable_ = true;
    SetRunningLook(true);
    controls_.setText("ScanState", Place());
    controls_.startTimer(ScanTimer, 0);
}

void DeviceScan::Stop() {
    if (!running_) return;
    stoppedAt_ = port_.Now();
    connection_.ReportLine("Поиск остановлен");
    Finish(done_ == 0
               ? std::string("Поиск остановлен")
               : FormatLine("Поиск остановлен: адрес %d, %u бит/с", lastAddress_, SpeedOf(lastSpeed_)));
}

void DeviceScan::Close() { Stop(); }

// An answer may come until ScanQuiet after its request; one still due when "Стоп" closed the port
// was lost with it. From the first such address on, not found yet, the addresses are asked again.
void DeviceScan::AskAgainWhatWasDue() {
    const int speed = speeds_[speedAt_];
    int first = 0;
    for (int a = from_; a <= to_ && first == 0; ++a) {
        const auto& asked = askedAt_[static_cast<std::size_t>(a)];
        const bool found = std::any_of(found_.begin(), found_.end(), [&](const Found& f) {
            return f.address == a && f.speedIndex == speed;
        });
        if (asked && stoppedAt_ - *asked < ScanQuiet && !found) first = a;
    }
    if (first == 0) return;
    // The ones found stay asked: they are passed over.
    for (int a = first; a <= to_; ++a) {
        auto& asked = askedAt_[static_cast<std::size_t>(a)];
        const bool found = std::any_of(found_.begin(), found_.end(), [&](const Found& f) {
            return f.address == a && f.speedIndex == speed;
        });
        if (!asked || found) continue;
        if (done_ > 0) --done_;
        asked.reset();
    }
    address_ = first;
    settling_ = false;
    heard_.clear();
    heardAt_.clear();
}

void DeviceScan::Step() {
    if (!running_) {
        controls_.stopTimer(ScanTimer);
        return;
    }
    TryNext();
}

std::string DeviceScan::Place() const {
    const unsigned speed = SpeedOf(speeds_[speedAt_]);
    if (settling_) return FormatLine("Ожидание запоздалых ответов, %u бит/с", speed);
    return FormatLine("Адрес %d, %u бит/с", address_, speed);
}

// One step, the only blocking part, bounded by the short time-outs: one address asked, or a
// slice of listening once the last address at this speed is asked.
void DeviceScan::TryNext() {
    const int speed = speeds_[speedAt_];
    if (speed != openSpeed_) {
        if (const Outcome opened = OpenAt(speed); !opened) {
            Finish(OutcomeText(opened));
            return;
        }
    }
    controls_.setText("ScanState", Place());
    const std::size_t before = heard_.size();
    const bool asking = !settling_;
    // Asked again after "Пуск": an address already answered at this speed is passed over.
    if (asking && askedAt_[static_cast<std::size_t>(address_)]) {
        if (address_ < to_)
            ++address_;
        else
            settling_ = true;
        return;
    }
    const auto address = static_cast<uint8_t>(address_);
    std::array<uint8_t, 8> request{address, 0x03, RegVersion >> 8, RegVersion & 0xFF, 0x00, 0x02, 0, 0};
    const uint16_t crc = Crc16(request.data(), 6);
    request[6] = static_cast<uint8_t>(crc & 0xFF);
    request[7] = static_cast<uint8_t>(crc >> 8);
    std::optional<Clock::time_point> sentAt;
    if (asking && master_.TrafficLog())
        master_.LogFrame(request.data(), static_cast<int>(request.size()), false);

    port_.RunBlocking([&] {
        std::array<uint8_t, ReceiveBufferSize> bytes{};
        const auto keep = [&](uint32_t n) {
            const auto now = port_.Now();
            heard_.insert(heard_.end(), bytes.begin(), bytes.begin() + n);
            heardAt_.insert(heardAt_.end(), n, now);
        };
        Clock::time_point deadline;
        if (asking) {
            // What came before the request is kept: it may be a late answer.
            keep(port_.AwaitSilence(bytes.data(), static_cast<uint32_t>(bytes.size())));
            if (port_.Cancelled()) return;
            sentAt = port_.Now();
            port_.WriteCom(static_cast<uint32_t>(request.size()), request.data());
            deadline = port_.Now() + ScanShortWait;
        } else {
            deadline = std::min(port_.Now() + ScanShortWait, QuietAt());
        }
        while (!port_.Cancelled() && port_.Now() < deadline) {
            const uint32_t n = port_.Listen(bytes.data(), static_cast<uint32_t>(bytes.size()), deadline);
            if (n == 0) break;
            keep(n);
            // Its own answer ends the wait, once the frame gap after it has passed.
            if (asking && AnswerOf(address)) {
                keep(port_.AwaitSilence(bytes.data(), static_cast<uint32_t>(bytes.size())));
                break;
            }
        }
        if (port_.Cancelled()) port_.SettleAfterCancel();
    });
    if (heard_.size() > before) {
        lastHeard_ = std::max(lastHeard_, heardAt_.back());
        if (master_.TrafficLog())
            master_.LogFrame(heard_.data() + before, static_cast<int>(heard_.size() - before), true);
    }
    if (port_.IsOpen() && port_.DeviceGone()) {
        // The device went away (adapter pulled, line ended): reported, and its port closed.
        Finish(OutcomeText(Result::DeviceGone));
        connection_.ReportLine(OutcomeText(Result::DeviceGone));
        return;
    }
    if (sentAt) {
        // The quiet is counted from the end of the request on the wire, a cancelled one's too.
        lastAsked_ = *sentAt + WireTime(static_cast<uint32_t>(request.size()), port_.Baud());
        lastHeard_ = std::max(lastHeard_, lastAsked_);
    }
    // A cancelled step is not made: it is the next one again after "Пуск".
    if (port_.Cancelled()) return;
    if (sentAt) {
        askedAt_[address] = *sentAt;
        lastAddress_ = address_;
        lastSpeed_ = speed;
        ++done_;
        controls_.setPosition("ScanProgress", static_cast<int>(done_ * 100 / total_));
    }
    TakeAnswers();

    if (asking) {
        if (address_ < to_)
            ++address_;
        else
            settling_ = true;
        return;
    }
    if (port_.Now() >= QuietAt()) NextSpeed();
}

// Quiet for ScanQuiet since the last request and the last byte; a line that never goes quiet (a
// noisy one) is left twice that long after the last request, when no answer to it can come.
std::chrono::steady_clock::time_point DeviceScan::QuietAt() const {
    return std::min(lastHeard_ + ScanQuiet, lastAsked_ + 2 * ScanQuiet);
}

// The line has been quiet since the last address at this speed: the next speed, or the end.
void DeviceScan::NextSpeed() {
    settling_ = false;
    heard_.clear();
    heardAt_.clear();
    askedAt_.fill(std::nullopt);
    address_ = from_;
    if (++speedAt_ < speeds_.size()) return;
    speedAt_ = 0;
    resumable_ = false;
    const std::string end = found_.empty() ? FormatLine("Прибор на Com%d не найден", portNumber_)
                                           : FormatLine("Поиск окончен: найдено приборов: %u",
                                                        static_cast<unsigned>(found_.size()));
    connection_.ReportLine(end);
    Finish(end);
}

// An answer to the version read: address, 3, 4, four bytes, the CRC.
bool DeviceScan::AnswerAt(std::size_t at) const {
    if (heard_.size() < at + 9) return false;
    const uint8_t* frame = heard_.data() + at;
    if (frame[0] == 0 || frame[1] != 0x03 || frame[2] != 4) return false;
    const uint16_t crc = Crc16(frame, 7);
    return frame[7] == (crc & 0xFF) && frame[8] == (crc >> 8);
}

bool DeviceScan::AnswerOf(uint8_t address) const {
    for (std::size_t at = 0; at + 9 <= heard_.size(); ++at)
        if (heard_[at] == address && AnswerAt(at)) return true;
    return false;
}

void DeviceScan::TakeAnswers() {
    std::size_t at = 0;
    while (at + 9 <= heard_.size()) {
        if (!AnswerAt(at)) {
            ++at;
            continue;
        }
        const uint8_t address = heard_[at];
        const auto& asked = askedAt_[address];
        const bool known = std::any_of(found_.begin(), found_.end(), [&](const Found& f) {
            return f.address == address && f.speedIndex == openSpeed_;
        });
        // An answer names its own address: one to a request not made at this speed is noise.
        if (asked && !known) {
            const auto delay =
                std::chrono::duration_cast<std::chrono::milliseconds>(heardAt_[at + 8] - *asked);
            Heard(address, {heard_[at + 3], heard_[at + 4], heard_[at + 5], heard_[at + 6]},
                  static_cast<int>(std::max<int64_t>(0, delay.count())));
        }
        at += 9;
    }
    // The bytes of an answer still coming stay; what is before them is no answer.
    const std::size_t keep = std::min<std::size_t>(heard_.size() - std::min(heard_.size(), at), 8);
    const std::size_t drop = heard_.size() - keep;
    heard_.erase(heard_.begin(), heard_.begin() + static_cast<std::ptrdiff_t>(drop));
    heardAt_.erase(heardAt_.begin(), heardAt_.begin() + static_cast<std::ptrdiff_t>(drop));
}

void DeviceScan::Heard(uint8_t address, const std::array<uint8_t, 4>& v, int delayMs) {
    const unsigned d0 = v[0], d1 = v[1], d2 = v[2], d3 = v[3];
    const int32_t version = VersionOfRegisters(v.data());
    const unsigned speed = SpeedOf(openSpeed_);
    if (version < MinVersion) {
        connection_.ReportLine(FormatLine("Адрес %d, %u бит/с: версия прибора v.%02d.%02d.%02d%02d устарела",
                                          address, speed, d0, d1, d2, d3));
        return;
    }
    const bool slow = delayMs > ScanShortWait.count();
    found_.push_back(Found{address, openSpeed_, portNumber_, v, delayMs, slow, portDevice_});
    connection_.ReportLine(
        slow ? FormatLine("Прибор найден: адрес %d, скорость %u, ответ через %d мс", address, speed, delayMs)
             : FormatLine("Прибор найден: адрес %d, скорость %u", address, speed));
    ShowFound();
}

namespace {

std::string FoundRow(const DeviceScan::Found& f) {
    const unsigned d0 = f.version[0], d1 = f.version[1], d2 = f.version[2], d3 = f.version[3];
    std::string row = FormatLine("Адрес %d, %u бит/с, v.%02d.%02d.%02d%02d", f.address, SpeedOf(f.speedIndex),
                                 d0, d1, d2, d3);
    if (f.slow) row += FormatLine(", отвечает медленно: %d мс", f.delayMs);
    return row;
}

}  // namespace

void DeviceScan::ShowFound() {
    std::vector<std::string> rows;
    for (const Found& f : found_) rows.push_back(FoundRow(f));
    controls_.setItems("ScanFound", rows);
    if (!rows.empty()) controls_.setIndex("ScanFound", 0);
}

bool DeviceScan::Pick(int row) {
    if (running_ || row < 0 || static_cast<std::size_t>(row) >= found_.size()) return false;
    const Found f = found_[static_cast<std::size_t>(row)];
    // A late answer to the scan's last requests must be over before the connection asks.
    const auto quiet = QuietAt();
    port_.RunBlocking([&] { port_.SleepUntil(quiet); });
    if (port_.Cancelled()) return false;
    // As the operator's own picks of port, address and speed would.
    const int entry = ports_.IndexOfDevice(portDevice_);
    ports_.Select(entry >= 0 ? entry : portItem_);
    controls_.setIndex("DevAdr", f.address - 1);
    devices_.SelectDeviceAddress(f.address);
    refresh_.ShowSpeed(f.speedIndex);
    connection_.Disconnect();
    return true;
}

Outcome DeviceScan::OpenAt(int speedIndex) {
    if (openSpeed_ >= 0) port_.CloseCom();
    openSpeed_ = -1;
    port_.Choose({portNumber_, portDevice_});
    port_.ShortTimeouts = true;
    const bool opened = port_.PrepareCom(SpeedOf(speedIndex));
    // Only the scan's own openings: the port keeps these settings until it is closed.
    port_.ShortTimeouts = false;
    if (!opened) return connection_.ReportOpenFailure({portNumber_, portDevice_});
    openSpeed_ = speedIndex;
    return {};
}

void DeviceScan::Finish(const std::string& state) {
    controls_.stopTimer(ScanTimer);
    if (openSpeed_ >= 0) port_.CloseCom();
    openSpeed_ = -1;
    running_ = false;
    SetRunningLook(false);
    controls_.setText("ScanState", state);
}

void DeviceScan::SetRunningLook(bool running) {
    for (const char* control : PlanControls) controls_.setEnabled(control, !running);
    for (int index : ScanSpeedOrder) controls_.setEnabled(ScanSpeedBox(index), !running);
    controls_.setEnabled("ScanStop", running);
    controls_.setEnabled("ScanRestart", !running);
    controls_.setEnabled("ScanConnect", !running && !found_.empty());
}

}  // namespace vok
