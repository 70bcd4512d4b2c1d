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
    return !running_ && instrument_.GetPort() == 0 && !instrument_.HasState(stConnected | stLinkTest);
}

bool DeviceScan::Open() {
    if (!PortFree()) return false;
    ports_.Refresh();
    controls_.setItems("ScanPort", ports_.List().items);
    controls_.setIndex("ScanPort", ports_.Selected());
    controls_.setText("ScanState", "");
    controls_.setPosition("ScanProgress", 0);
    found_.reset();
    SetRunningLook(false);
    return true;
}

void DeviceScan::Start(const ScanPlan& plan) {
    if (!PortFree()) return;
    found_.reset();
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

    portItem_ = item;
    portNumber_ = list.numbers[static_cast<std::size_t>(item)];
    speedAt_ = 0;
    address_ = from_;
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
    SetRunningLook(true);
    controls_.setText("ScanState", FormatLine("Адрес %d, %u бит/с", address_, SpeedOf(speeds_.front())));
    controls_.startTimer(ScanTimer, 0);
}

void DeviceScan::Stop() {
    if (!running_) return;
    connection_.ReportLine("Поиск остановлен");
    Finish(done_ == 0
               ? std::string("Поиск остановлен")
               : FormatLine("Поиск остановлен: адрес %d, %u бит/с", lastAddress_, SpeedOf(lastSpeed_)));
}

void DeviceScan::Close() { Stop(); }

void DeviceScan::Step() {
    if (!running_) {
        controls_.stopTimer(ScanTimer);
        return;
    }
    TryNext();
}

// One address at one speed: the only blocking part, bounded by the short time-outs.
void DeviceScan::TryNext() {
    const int speed = speeds_[speedAt_];
    if (speed != openSpeed_) {
        if (const Outcome opened = OpenAt(speed); !opened) {
            Finish(OutcomeText(opened));
            return;
        }
    }
    const auto address = static_cast<uint8_t>(address_);
    lastAddress_ = address_;
    lastSpeed_ = speed;
    controls_.setText("ScanState", FormatLine("Адрес %d, %u бит/с", address_, SpeedOf(speed)));
    const uint8_t status = master_.ReadRegisters(address, RegVersion, 2, LogRequest | LogReply);
    const auto& reply = master_.ReceiveBuffer();
    ++done_;
    controls_.setPosition("ScanProgress", static_cast<int>(done_ * 100 / total_));
    if (!port_.IsOpen()) {
        // The device went away (adapter pulled, connection ended): reported, and its port closed.
        openSpeed_ = -1;
        Finish(OutcomeText(Result::DeviceGone));
        return;
    }

    // A late answer of the address before must not pass for this one.
    if (status == E_noer && reply[0] == address && reply[1] == 0x03 && reply[2] == 4) {
        const unsigned d0 = reply[3], d1 = reply[4], d2 = reply[5], d3 = reply[6];
        const auto version = static_cast<int32_t>(d2 << 24 | d3 << 16 | d0 << 8 | d1);
        if (version >= MinVersion) {
            Accept(address, speed);
            return;
        }
        connection_.ReportLine(FormatLine("Адрес %d, %u бит/с: версия прибора v.%02d.%02d.%02d%02d устарела",
                                          address_, SpeedOf(speed), d0, d1, d2, d3));
    }

    if (address_ < to_) {
        ++address_;
        return;
    }
    address_ = from_;
    if (++speedAt_ < speeds_.size()) return;
    const std::string none = FormatLine("Прибор на Com%d не найден", portNumber_);
    connection_.ReportLine(none);
    Finish(none);
}

void DeviceScan::Accept(uint8_t address, int speedIndex) {
    const std::string text = FormatLine("Прибор найден: адрес %d, скорость %u", address, SpeedOf(speedIndex));
    connection_.ReportLine(text);
    Finish(text);
    found_ = Found{address, speedIndex, portNumber_};
    // As the operator's own picks of port, address and speed would.
    ports_.Select(portItem_);
    controls_.setIndex("DevAdr", address - 1);
    devices_.SelectDeviceAddress(address);
    refresh_.ShowSpeed(speedIndex);
    connection_.Disconnect();
    controls_.setEnabled("ScanConnect", true);
}

Outcome DeviceScan::OpenAt(int speedIndex) {
    if (openSpeed_ >= 0) port_.CloseCom();
    openSpeed_ = -1;
    port_.CurrentPort = portNumber_;
    port_.ShortTimeouts = true;
    port_.SpeedOverride = SpeedOf(speedIndex);
    const bool opened = port_.PrepareCom();
    // Only the scan's own openings: the port keeps these settings until it is closed.
    port_.ShortTimeouts = false;
    port_.SpeedOverride = 0;
    if (!opened) return connection_.ReportOpenFailure(portNumber_);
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
    controls_.setEnabled("ScanConnect", !running && found_.has_value());
}

}  // namespace vok
