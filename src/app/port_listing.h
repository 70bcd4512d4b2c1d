// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The port list SetCom while the program runs: taken again from the system each time the operator
// opens it, so that an adapter plugged in after start needs no restart, with the device paths the
// operator typed into it kept for the rest of the run.
//
// The shell gives the source of the list (the system's ports in their order, with the demo
// instrument and the --port entries); the core keeps the selection on the same device when the
// list changes under it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "link/port_entry.h"
#include "view/controls.h"

namespace vok {

class Connection;

// The items of SetCom for a list of devices and the number each item shows. A device is numbered
// by its place in the list and shown with its label (the device itself when it has none); a
// Windows port name "COMn" without a label keeps its own number: item "COMn", port n. Numbers may
// repeat ("COM1 (демо-прибор)" beside the system's "COM1"): an item opens its own device, never
// one found by its number. At most 255 devices are listed.
struct PortList {
    std::vector<std::string> items;
    std::vector<uint8_t> numbers;
};
PortList BuildPortList(const std::vector<PortEntry>& ports);

using PortSource = std::function<std::vector<PortEntry>()>;

class PortListing {
public:
    PortListing(Connection& connection, Controls& controls);

    // Without a source the list stays as Start gave it, apart from the typed entries.
    void SetSource(PortSource source) { source_ = std::move(source); }

    // Start-up: the ports given, the first selected.
    void ListPorts(const std::vector<PortEntry>& ports);
    // The operator opens SetCom: the list is taken again, the selected device stays selected while
    // it is there (else the first entry is).
    void Refresh();
    // Enter in the list's edit line: an item's text or a listed device selects it; any other text
    // is added as a device of its own (a path, tcp://HOST:PORT) and selected.
    void Enter(std::string_view text);

    // The operator picked an entry of SetCom: its port becomes the one chosen. Select also shows
    // the entry as selected.
    void Choose(int entry);
    void Select(int entry);
    // The entry chosen, -1 for none.
    int Selected() const { return selected_; }
    // The port of an entry: its number and device; number 0 and no device for none.
    LinePort PortOf(int entry) const;

    const std::vector<PortEntry>& Entries() const { return shown_; }
    const PortList& List() const { return list_; }
    // The entry of the device, -1 when it is not listed.
    int IndexOfDevice(std::string_view device) const;

private:
    void Show(std::vector<PortEntry> ports, std::string_view keepDevice);
    std::string SelectedDevice() const;

    Connection& connection_;
    Controls& controls_;
    PortSource source_;
    std::vector<PortEntry> given_;  // the last list of the source (or of Start)
    std::vector<PortEntry> typed_;
    std::vector<PortEntry> shown_;
    PortList list_;
    int selected_ = -1;
};

}  // namespace vok
