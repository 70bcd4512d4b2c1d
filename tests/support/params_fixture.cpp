// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "support/params_fixture.h"

#include <stdexcept>

namespace vok::test {

// Turns pairs of hex digits, in either case, into bytes and skips spaces between pairs, so "16 00
// 03" gives 0x16, 0x00, 0x03 and empty text gives no bytes.
std::vector<uint8_t> HexBytes(std::string_view text) {
    std::vector<uint8_t> bytes;
    std::size_t i = 0;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        throw std::invalid_argument("not a hex digit");
    };
    while (i < text.size()) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        // A lone last digit throws here; a space inside a pair, as in "1 6", throws in nibble.
        if (i + 1 >= text.size()) throw std::invalid_argument("odd hex text");
        bytes.push_back(static_cast<uint8_t>(nibble(text[i]) << 4 | nibble(text[i + 1])));
        i += 2;
    }
    return bytes;
}

}  // namespace vok::test
