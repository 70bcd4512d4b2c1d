// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Hexadecimal dumps of the parameter images for the service panel.
#include "params/dumps.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "params/instrument.h"
#include "support/fake_controls.h"

namespace vok {
namespace {

// The image has 1024 bytes at 16 to a line, which gives 64 lines, and the dump closes with one
// empty line, hence 65 entries.
TEST(DumpsTest, FactoryImageOfLayout16) {
    test::FakeControls log;
    DumpImage(FactoryImage16, log);
    ASSERT_EQ(log.log.size(), 65u);
    EXPECT_EQ(log.log.front(), "0000  16 00 03 00 01 00 00 00 08 01 03 00 03 04 ff ff ");
    EXPECT_EQ(log.log[63].substr(0, 6), "03f0  ");
    EXPECT_EQ(log.log[64], "");
    for (std::size_t i = 0; i < 64; ++i) {
        // Six characters of offset and sixteen groups of three, each with its trailing space, make
        // 6 + 16 * 3 = 54.
        EXPECT_EQ(log.log[i].size(), 54u) << i;
        char offset[8];
        std::snprintf(offset, sizeof offset, "%04zx  ", 16 * i);
        EXPECT_EQ(log.log[i].substr(0, 6), offset) << i;
    }
}

TEST(DumpsTest, EveryByteInPlaceLowerCase) {
    Image image{};
    // The step of 7 makes neighbouring bytes differ, so a swapped or shifted byte shows. The cast
    // wraps modulo 256.
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + 3);
    test::FakeControls log;
    DumpImage(image, log);
    for (std::size_t i = 0; i < image.size(); ++i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, "%02x ", image[i]);
        EXPECT_EQ(log.log[i / 16].substr(6 + 3 * (i % 16), 3), byte) << i;
    }
    EXPECT_EQ(log.log[0], "0000  03 0a 11 18 1f 26 2d 34 3b 42 49 50 57 5e 65 6c ");
}

TEST(DumpsTest, TwoDumpsAppendTwice) {
    test::FakeControls log;
    log.appendLine("earlier line");
    DumpImage(FactoryImage16, log);
    DumpImage(FactoryImage16, log);
    ASSERT_EQ(log.log.size(), 1u + 2 * 65u);
    EXPECT_EQ(log.log[0], "earlier line");
    // Entry 0 is the earlier line, 1 to 65 the first dump and 66 to 130 the second, so equal lines
    // lie 65 apart.
    for (std::size_t i = 0; i < 65; ++i) EXPECT_EQ(log.log[1 + i], log.log[66 + i]) << i;
    EXPECT_EQ(log.log[65], "");
    EXPECT_EQ(log.log[130], "");
}

}  // namespace
}  // namespace vok
