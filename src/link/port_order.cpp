// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "link/port_order.h"

#include <algorithm>

namespace vok {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The result is a view into path, so it is valid only as long as the caller's text.
std::string_view BaseName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool NaturalLess(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            // Compare the two numbers by value: leading zeros off, then the longer is larger.
            while (i < a.size() && a[i] == '0') ++i;
            while (j < b.size() && b[j] == '0') ++j;
            std::size_t endA = i;
            std::size_t endB = j;
            while (endA < a.size() && IsDigit(a[endA])) ++endA;
            while (endB < b.size() && IsDigit(b[endB])) ++endB;
            // A number made only of zeros is empty here, so "0" equals "00" and comes before "1".
            const std::string_view numberA = a.substr(i, endA - i);
            const std::string_view numberB = b.substr(j, endB - j);
            // Without leading zeros, digit count and then text order give the numeric order;
            // nothing is converted, so a run of any length cannot overflow.
            if (numberA.size() != numberB.size()) return numberA.size() < numberB.size();
            if (numberA != numberB) return numberA < numberB;
            i = endA;
            j = endB;
            continue;
        }
        // Compared unsigned, so bytes above 0x7F follow ASCII whether or not plain char is signed.
        if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    // At least one text is used up here; the one with nothing left goes first, as "ttyS" before
    // "ttyS1".
    if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j;
    return a < b;  // equal by value ("ttyS02", "ttyS2"): any fixed order
}

bool IsUsbAdapter(std::string_view device) {
    const std::string_view name = BaseName(device);
    // Searching back from position 0 can match only at the start, which makes this a prefix test.
    return name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0;
}

void SortSystemPorts(std::vector<PortEntry>& ports) {
    // Stable, so entries with equal base names in different directories keep their incoming order.
    std::stable_sort(ports.begin(), ports.end(), [](const PortEntry& a, const PortEntry& b) {
        const bool usbA = IsUsbAdapter(a.device);
        const bool usbB = IsUsbAdapter(b.device);
        if (usbA != usbB) return usbA;
        return NaturalLess(BaseName(a.device), BaseName(b.device));
    });
}

}  // namespace vok
