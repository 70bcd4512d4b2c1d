// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Cutting the line's byte stream into frames.
#include "rtu_framer.h"

#include <gtest/gtest.h>

#include <random>

#include "calibration.h"
#include "line_client.h"

namespace vok::sim {
namespace {

using test::Bytes;
using test::CrcIntact;
using test::Framed;

const Bytes Read = Framed({0x01, 0x03, 0x00, 0x5E, 0x00, 0x02});
const Bytes Write6 = Framed({0x01, 0x06, 0x00, 0x34, 0x00, 0x01});
const Bytes Write16 = Framed({0x01, 0x10, 0x00, 0x48, 0x00, 0x01, 0x04, 0xDE, 0xAD, 0xBE, 0xEF});
const Bytes Unknown = Framed({0x01, 0x2B, 0x0E, 0x01, 0x00});
const Bytes Command{0xCA, 0x35, 0x00, 0x00, 0x18, 0x73, 0x01, 0x00, 0x06, 0x09, 0x10, 0x56};
const Bytes Start = Framed({0x01, 'A', 'B', 'C', '1', '2', '3', 'x', 'y', 'z'});

RtuFramer::Frames Cut(const std::vector<Bytes>& chunks, bool flush) {
    RtuFramer framer;
    RtuFramer::Frames out;
    for (const Bytes& c : chunks) framer.Push(c.data(), c.size(), out);
    if (flush) framer.Flush(out);
    return out;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(RtuFramer, KnownFramesNeedNoSilence) {
    for (const Bytes& frame : {Read, Write6, Write16, Command, Start}) {
        EXPECT_EQ(Cut({frame}, false), RtuFramer::Frames{frame});
        // Byte by byte, as a slow line delivers them.
        std::vector<Bytes> single;
        for (uint8_t b : frame) single.push_back({b});
        EXPECT_EQ(Cut(single, false), RtuFramer::Frames{frame});
    }
}

TEST(RtuFramer, BackToBackFramesInOneBurst) {
    const RtuFramer::Frames expected{Read, Command, Write16, Start, Write6};
    EXPECT_EQ(Cut({Join({Read, Command, Write16, Start, Write6})}, false), expected);
}

TEST(RtuFramer, AnotherFunctionEndsOnlyWithSilence) {
    EXPECT_TRUE(Cut({Unknown}, false).empty());
    EXPECT_EQ(Cut({Unknown}, true), RtuFramer::Frames{Unknown});
    // The shortest run with a correct CRC is the frame; what follows is looked at anew.
    EXPECT_EQ(Cut({Join({Unknown, Read})}, true), (RtuFramer::Frames{Unknown, Read}));
}

// Noise in the same burst as a request: the line's silence after it ends the noise, and the
// request inside is found by sliding on byte by byte.
TEST(RtuFramer, NoiseBeforeAFrameIsSkippedAtSilence) {
    struct Case {
        const char* what;
        Bytes noise;
    };
    const Case cases[] = {
        {"stray bytes", {0xFF, 0x00, 0x13}},
        {"a cut-off read", {0x01, 0x03, 0x00, 0x5E}},
        {"a damaged read", {0x01, 0x03, 0x00, 0x5E, 0x00, 0x02, 0xA5, 0xD8}},
        {"a write header asking for 128 bytes", {0x01, 0x10, 0x00, 0x48, 0x00, 0x20, 0x80}},
        {"an unknown function without CRC", {0x01, 0x44, 0x45}},
        {"a cut-off command frame", {0xCA, 0x35, 0x00, 0x00}},
        {"a cut-off start frame", {0x01, 'A', 'B'}},
    };
    for (const Case& c : cases) {
        const Bytes burst = Join({c.noise, Read});
        // Before the silence nothing false comes out.
        const RtuFramer::Frames quiet = Cut({burst}, false);
        EXPECT_TRUE(quiet.empty() || quiet == RtuFramer::Frames{Read}) << c.what;
        EXPECT_EQ(Cut({burst}, true), RtuFramer::Frames{Read}) << c.what;
    }
}

TEST(RtuFramer, SilenceDropsAnIncompleteFrame) {
    RtuFramer framer;
    RtuFramer::Frames out;
    framer.Push(Read.data(), 5, out);
    EXPECT_EQ(framer.Pending(), 5u);
    framer.Flush(out);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(framer.Pending(), 0u);
    // The rest of the cut-off frame arrives late, glued to the next request: noise now, which
    // the next silence clears, and the request is found.
    const Bytes rest = Join({Bytes(Read.begin() + 5, Read.end()), Write6});
    framer.Push(rest.data(), rest.size(), out);
    EXPECT_TRUE(out.empty());
    framer.Flush(out);
    EXPECT_EQ(out, RtuFramer::Frames{Write6});
}

// Nothing the framer gives out is longer than the longest request, however long the run that
// happens to end in a matching CRC.
TEST(RtuFramer, FramesOfUnknownLengthStayWithinTheLongestRequest) {
    Bytes longRun(300, 0x00);
    longRun[0] = 0x01;
    longRun[1] = 0x2B;
    longRun = Framed(longRun);  // 302 bytes, its only CRC match at the very end
    const RtuFramer::Frames out = Cut({longRun}, true);
    for (const Bytes& f : out) EXPECT_LE(f.size(), MaxFrameSize);
    const Bytes shortest = Framed(Bytes(longRun.begin(), longRun.begin() + 262));
    EXPECT_EQ(Cut({shortest}, true), RtuFramer::Frames{shortest}) << "264 bytes still pass";
}

TEST(RtuFramer, EndlessNoiseStaysBounded) {
    RtuFramer framer;
    RtuFramer::Frames out;
    const Bytes noise(5000, 0x41);  // function 0x41 from address 0x41, never a CRC
    framer.Push(noise.data(), noise.size(), out);
    EXPECT_LE(framer.Pending(), RtuFramer::MaxPending);
    for (int i = 0; i < 100; ++i) framer.Push(noise.data(), 100, out);
    EXPECT_LE(framer.Pending(), RtuFramer::MaxPending);
    framer.Flush(out);
    EXPECT_TRUE(out.empty());
    framer.Push(Read.data(), Read.size(), out);
    EXPECT_EQ(out, RtuFramer::Frames{Read});
}

// Random bytes in random chunks: whatever comes out is an intact Modbus or service frame, the
// buffer stays bounded, and a request sent after silence is still found.
TEST(RtuFramer, RandomStreamsGiveOnlyIntactFrames) {
    std::mt19937 random(8150);
    for (int round = 0; round < 200; ++round) {
        RtuFramer framer;
        RtuFramer::Frames out;
        const int chunks = 1 + static_cast<int>(random() % 20);
        for (int c = 0; c < chunks; ++c) {
            Bytes chunk(random() % 300);
            for (uint8_t& b : chunk) b = static_cast<uint8_t>(random() % 4 == 0 ? 0x01 : random());
            framer.Push(chunk.data(), chunk.size(), out);
            ASSERT_LE(framer.Pending(), RtuFramer::MaxPending);
            if (random() % 3 == 0) framer.Flush(out);
        }
        framer.Flush(out);
        for (const Bytes& f : out) {
            const bool service = ClassifyServiceFrame(f.data(), f.size()) != ServiceFrame::None;
            ASSERT_TRUE(service || (f.size() >= 4 && CrcIntact(f)));
        }
        out.clear();
        framer.Push(Read.data(), Read.size(), out);
        ASSERT_EQ(out, RtuFramer::Frames{Read});
    }
}

}  // namespace
}  // namespace vok::sim
