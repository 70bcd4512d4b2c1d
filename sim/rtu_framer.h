// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Cuts the byte stream of a serial line into frames as an instrument sees them: Modbus RTU
// requests by function code and length (8 bytes for functions 3 and 6, 9 + byte count for 16),
// the two kinds of 12-byte calibration frames, and frames of any other function code ended by
// line silence.
//
// A candidate whose CRC (or check byte) is wrong costs one byte: the framer slides on by one and
// looks again, so a request that follows noise in the same burst is still found. Silence on the
// line (Flush) ends everything pending: what is complete is taken, what is not is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vok::sim {

// The longest frame either side sends: function 16 with a 255-byte count.
inline constexpr std::size_t MaxFrameSize = 9 + 255;

class RtuFramer {
public:
    using Frames = std::vector<std::vector<uint8_t>>;

    // Bytes as they arrived; complete frames are appended to out.
    void Push(const uint8_t* bytes, std::size_t size, Frames& out);
    // The line has been silent for longer than a frame may pause.
    void Flush(Frames& out);

    std::size_t Pending() const { return buffer_.size() - head_; }
    uint64_t DroppedBytes() const { return dropped_; }

    // More than this waiting without a frame in it is noise; the oldest bytes go.
    static constexpr std::size_t MaxPending = 512;

private:
    void Scan(bool silence, Frames& out);

    std::vector<uint8_t> buffer_;
    std::size_t head_ = 0;
    uint64_t dropped_ = 0;
};

}  // namespace vok::sim
