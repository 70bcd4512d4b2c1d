// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The whole configurator over fake controls, talking through the real POSIX serial code to the
// project's simulated instrument on a pseudo-terminal (support/sim_rig.h). A recording device
// sits between the COM port and the real device so tests can see every opening and every frame
// sent.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/sim_rig.h"

namespace vok::test {

class SimFixture : public ::testing::Test, protected SimRig {
protected:
    explicit SimFixture(uint8_t address = 1, int32_t version = sim::DefaultVersion)
        : SimRig(address, version) {}

    void SetUp() override { Open(); }
    void TearDown() override { Close(); }

    std::size_t FramesSent() const { return record->frames.size(); }
    const std::vector<uint8_t>& Frame(std::size_t i) const { return record->frames.at(i); }
};

// The bytes of a frame as the traffic log and the tests write them: "01 03 00 5e".
inline std::string Hex(const std::vector<uint8_t>& bytes, std::size_t from = 0,
                       std::size_t count = SIZE_MAX) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = from; i < bytes.size() && i - from < count; ++i) {
        if (!text.empty()) text += ' ';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

}  // namespace vok::test
