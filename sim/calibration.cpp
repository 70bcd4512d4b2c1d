// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "calibration.h"

#include <cstring>

#include "build_settings.h"
#include "link/com_port.h"

namespace vok::sim {

namespace {

// Recognises the two kinds of 12-byte service frame and builds the 12-byte answer to each, keeping
// an open flag and a point count from one frame to the next. A caller classifies the bytes first
// and passes the frame with its kind to Answer, which does not check it again. A start frame with
// the right code opens the calibration and zeroes the count; later commands are looked up in a
// table and take effect only while it is open.
bool IsAlnum(uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

uint8_t Sum(const uint8_t* bytes, std::size_t size) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < size; ++i) sum += bytes[i];
    return static_cast<uint8_t>(sum);
}

struct OperationRow {
    uint8_t op;
    bool point;  // a calibration point: counted, needs an open calibration
};
constexpr OperationRow Operations[] = {
    {OpVoltage, true}, {OpCurrent, true},   {OpResistance, true},
    {OpOutput, true},  {OpNotReady, false}, {OpStop, false},
};

}  // namespace

ServiceFrame ClassifyServiceFrame(const uint8_t* bytes, std::size_t size) {
    if (bytes == nullptr || size != ServiceFrameSize) return ServiceFrame::None;
    if (bytes[0] == 0xCA && bytes[1] == 0x35 && Sum(bytes, size) == 0) return ServiceFrame::Command;
    if (bytes[0] != 0x01) return ServiceFrame::None;
    for (std::size_t i = 1; i <= 9; ++i) {
        if (!IsAlnum(bytes[i])) return ServiceFrame::None;
    }
    const uint16_t crc = Crc16(bytes, 10);
    if (bytes[10] != static_cast<uint8_t>(crc) || bytes[11] != static_cast<uint8_t>(crc >> 8)) {
        return ServiceFrame::None;
    }
    return ServiceFrame::Start;
}

std::array<uint8_t, ServiceFrameSize> Calibration::Answer(const uint8_t* frame, ServiceFrame kind) {
    std::array<uint8_t, ServiceFrameSize> a{};
    a[0] = 0x35;
    a[1] = 0xCA;
    if (kind == ServiceFrame::Start) {
        static_assert(sizeof settings::CalibrationStartCode == 10, "nine characters");
        // A wrong code changes only the status byte: a calibration already open stays open and
        // keeps its count.
        const bool right = std::memcmp(frame + 1, settings::CalibrationStartCode, 9) == 0;
        if (right) {
            open_ = true;
            points_ = 0;
        }
        a[2] = 0x00;
        a[3] = right ? CalDone : CalWrongCode;
    } else {
        const uint8_t op = frame[10];
        const OperationRow* row = nullptr;
        for (const OperationRow& r : Operations) {
            if (r.op == op) row = &r;
        }
        a[2] = op;
        std::memcpy(&a[4], frame + 4, 4);
        // The unknown operation is tested before the open flag, so it gets its own status even
        // when calibration is closed.
        if (row == nullptr) {
            a[3] = CalUnknownOperation;
        } else if (!open_) {
            a[3] = CalNotOpen;
        } else {
            a[3] = CalDone;
            // The count stops at 255 instead of wrapping to 0, which would look like a fresh
            // start.
            if (row->point && points_ < 0xFF) ++points_;
            // Stop clears the flag before byte 8 is filled, so its own answer already reports
            // closed; the count survives until the next accepted Start.
            if (op == OpStop) open_ = false;
        }
    }
    a[8] = open_ ? 1 : 0;
    a[9] = points_;
    // For an accepted Start, 35 + CA + 01 is 0x100, so Sum gives 0 and the cast turns 0x100 into a
    // check byte of 00.
    a[11] = static_cast<uint8_t>(0x100 - Sum(a.data(), 11));
    return a;
}

}  // namespace vok::sim
