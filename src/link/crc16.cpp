// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "link/com_port.h"

namespace vok {

// Works bit by bit without a table, lowest bit first, and never reads bytes when count is 0 or
// less.
uint16_t Crc16(const uint8_t* bytes, int16_t count) {
    uint16_t crc = 0xFFFF;
    for (int16_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) {
            // Saved before the shift drops it, since it decides the XOR below.
            const bool carry = (crc & 1) != 0;
            crc = static_cast<uint16_t>(crc >> 1);
            // 0xA001 is the polynomial 0x8005 bit-reversed, to match the right shift.
            if (carry) crc ^= 0xA001;
        }
    }
    return crc;
}

}  // namespace vok
