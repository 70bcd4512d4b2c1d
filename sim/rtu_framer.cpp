// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "rtu_framer.h"

#include "calibration.h"
#include "link/com_port.h"

namespace vok::sim {

namespace {

enum class Verdict { Frame, NeedMore, Drop };

struct Cut {
    Verdict verdict;
    std::size_t size = 0;
};

bool CrcIntact(const uint8_t* p, std::size_t n) {
    const uint16_t crc = Crc16(p, static_cast<int16_t>(n - 2));
    return p[n - 2] == static_cast<uint8_t>(crc) && p[n - 1] == static_cast<uint8_t>(crc >> 8);
}

uint16_t CrcStep(uint16_t crc, uint8_t byte) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) {
        const bool carry = (crc & 1) != 0;
        crc = static_cast<uint16_t>(crc >> 1);
        if (carry) crc ^= 0xA001;
    }
    return crc;
}

bool IsAlnum(uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A frame of known length: complete and intact, waiting for more, or not a frame here.
Cut Fixed(const uint8_t* p, std::size_t n, std::size_t size, bool silence) {
    if (n < size) return {silence ? Verdict::Drop : Verdict::NeedMore};
    return CrcIntact(p, size) ? Cut{Verdict::Frame, size} : Cut{Verdict::Drop};
}

// What the bytes at the head of the buffer are.
Cut Look(const uint8_t* p, std::size_t n, bool silence) {
    const Verdict more = silence ? Verdict::Drop : Verdict::NeedMore;
    if (n < 2) return {more};

    // Calibration frames first: CA 35 is no request of ours, and 01 followed by a letter or digit
    // is the start frame rather than an unknown function at address 1.
    const bool command = p[0] == 0xCA && p[1] == 0x35;
    const bool start = p[0] == 0x01 && IsAlnum(p[1]);
    if (command || start) {
        if (n >= ServiceFrameSize && ClassifyServiceFrame(p, ServiceFrameSize) != ServiceFrame::None) {
            return {Verdict::Frame, ServiceFrameSize};
        }
        if (n < ServiceFrameSize && !silence) return {Verdict::NeedMore};
    }

    switch (p[1]) {
        case 3:
        case 6:
            return Fixed(p, n, 8, silence);
        case 16:
            if (n < 7) return {more};
            return Fixed(p, n, 9u + p[6], silence);
        default:
            break;
    }
    // Another function: its length is unknown, so only silence ends it. The shortest run with a
    // correct CRC is the frame.
    if (!silence) return {Verdict::NeedMore};
    uint16_t crc = CrcStep(CrcStep(0xFFFF, p[0]), p[1]);
    const std::size_t longest = n < MaxFrameSize ? n : MaxFrameSize;
    for (std::size_t size = 4; size <= longest; ++size) {
        if (p[size - 2] == static_cast<uint8_t>(crc) && p[size - 1] == static_cast<uint8_t>(crc >> 8)) {
            return {Verdict::Frame, size};
        }
        crc = CrcStep(crc, p[size - 2]);
    }
    return {Verdict::Drop};
}

}  // namespace

void RtuFramer::Push(const uint8_t* bytes, std::size_t size, Frames& out) {
    if (bytes == nullptr || size == 0) return;
    buffer_.insert(buffer_.end(), bytes, bytes + size);
    Scan(false, out);
    if (Pending() > MaxPending) {
        const std::size_t excess = Pending() - MaxPending;
        head_ += excess;
        dropped_ += excess;
        Scan(false, out);
    }
    if (head_ > 0 && head_ == buffer_.size()) {
        buffer_.clear();
        head_ = 0;
    } else if (head_ > MaxPending) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }
}

void RtuFramer::Flush(Frames& out) {
    Scan(true, out);
    buffer_.clear();
    head_ = 0;
}

void RtuFramer::Scan(bool silence, Frames& out) {
    while (head_ < buffer_.size()) {
        const uint8_t* p = buffer_.data() + head_;
        const std::size_t n = buffer_.size() - head_;
        const Cut cut = Look(p, n, silence);
        if (cut.verdict == Verdict::NeedMore) return;
        if (cut.verdict == Verdict::Frame) {
            out.emplace_back(p, p + cut.size);
            head_ += cut.size;
        } else {
            ++head_;
            ++dropped_;
        }
    }
}

}  // namespace vok::sim
