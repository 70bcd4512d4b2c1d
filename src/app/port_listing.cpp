// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "app/port_listing.h"

#include <utility>

#include "app/connection.h"
#include "view/report_line.h"

namespace vok {

namespace {

// The port number of a Windows device name "COM1".."COM255", else 0.
unsigned WindowsPortNumber(const std::string& device) {
    // Four to six characters means one to three digits after "COM", so value cannot pass 999 and
    // the unsigned sum cannot overflow.
    if (device.size() < 4 || device.size() > 6 || device.compare(0, 3, "COM") != 0) return 0;
    unsigned value = 0;
    for (std::size_t i = 3; i < device.size(); ++i) {
        if (device[i] < '0' || device[i] > '9') return 0;
        value = value * 10 + static_cast<unsigned>(device[i] - '0');
    }
    // "COM0" and "COM256" give 0 and are then listed like any other device. A non-zero result fits
    // the uint8_t it is later cast to.
    return value >= 1 && value <= 255 ? value : 0;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

PortList BuildPortList(const std::vector<PortEntry>& ports) {
    PortList list;
    // The stop at 255 keeps i + 1 inside uint8_t. Number 0 is never given to an item, because
    // Choose reads 0 as no port.
    for (std::size_t i = 0; i < ports.size() && i < 255; ++i) {
        const PortEntry& entry = ports[i];
        // Windows names its ports itself: keep "COM12" as port 12. Any other device is numbered
        // by its place in the list and shown beside the number so the operator knows which it is.
        if (unsigned number = WindowsPortNumber(entry.device); number != 0 && entry.label.empty()) {
            list.items.push_back(FormatLine("COM%u", number));
            list.numbers.push_back(static_cast<uint8_t>(number));
            continue;
        }
        // The third entry "/dev/ttyUSB0" without a label becomes "COM3 (/dev/ttyUSB0)" with number
        // 3.
        const std::string& label = entry.label.empty() ? entry.device : entry.label;
        list.items.push_back(FormatLine("COM%u (%s)", static_cast<unsigned>(i + 1), label.c_str()));
        list.numbers.push_back(static_cast<uint8_t>(i + 1));
    }
    return list;
}

PortListing::PortListing(Connection& connection, Controls& controls)
    : connection_(connection), controls_(controls) {}

void PortListing::ListPorts(const std::vector<PortEntry>& ports) {
    given_ = ports;
    Show(given_, {});
}

void PortListing::Refresh() {
    // Taken before Show, which replaces shown_, the list that selected_ indexes.
    const std::string keep = SelectedDevice();
    if (source_) given_ = source_();
    Show(given_, keep);
}

void PortListing::Enter(std::string_view typed) {
    const std::string_view text = Trimmed(typed);
    if (text.empty()) return;
    for (std::size_t i = 0; i < list_.items.size(); ++i) {
        if (list_.items[i] == text) {
            // A copy, not a view: Show overwrites shown_ before it looks the device up, so a view
            // into the old entry would dangle.
            const std::string device = shown_[i].device;
            Show(given_, device);
            return;
        }
    }
    // The check keeps a listed device from being added twice. The label stays empty, so a typed
    // "COM7" becomes item "COM7" with port 7, while a path is shown beside its place number.
    if (IndexOfDevice(text) < 0) typed_.push_back({std::string(text), {}});
    Show(given_, text);
}

int PortListing::IndexOfDevice(std::string_view device) const {
    for (std::size_t i = 0; i < shown_.size() && i < list_.items.size(); ++i) {
        if (shown_[i].device == device) return static_cast<int>(i);
    }
    return -1;
}

// ports is a copy, so the typed entries appended here never get into given_. They are merged again
// on each call, and one whose device the source now lists is left out. shown_ and list_ are
// rebuilt together because an index into one is used on the other.
void PortListing::Show(std::vector<PortEntry> ports, std::string_view keepDevice) {
    for (const PortEntry& typed : typed_) {
        bool listed = false;
        for (const PortEntry& entry : ports) listed = listed || entry.device == typed.device;
        if (!listed) ports.push_back(typed);
    }
    shown_ = std::move(ports);
    list_ = BuildPortList(shown_);
    controls_.setItems("SetCom", list_.items);
    const int kept = keepDevice.empty() ? -1 : IndexOfDevice(keepDevice);
    Select(kept >= 0 ? kept : 0);
}

void PortListing::Select(int entry) {
    controls_.setIndex("SetCom", entry);
    Choose(entry);
}

// An empty list selects nothing: port 0.
void PortListing::Choose(int entry) {
    const LinePort port = PortOf(entry);
    selected_ = port.number != 0 ? entry : -1;
    connection_.SelectedPort = port.number;
    connection_.SelectedDevice = port.device;
}

LinePort PortListing::PortOf(int entry) const {
    // The bound is list_.numbers, not shown_, which may be longer since BuildPortList stops at 255
    // entries.
    if (entry < 0 || static_cast<std::size_t>(entry) >= list_.numbers.size()) return {};
    const auto at = static_cast<std::size_t>(entry);
    return {list_.numbers[at], shown_[at].device};
}

std::string PortListing::SelectedDevice() const {
    if (selected_ < 0 || static_cast<std::size_t>(selected_) >= shown_.size()) return {};
    return shown_[static_cast<std::size_t>(selected_)].device;
}

}  // namespace vok
