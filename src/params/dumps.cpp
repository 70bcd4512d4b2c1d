// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "params/dumps.h"

#include <cstdio>

namespace vok {

// Formats the image sixteen bytes at a time into one stack buffer and hands each finished row to
// the log, then closes with an empty line.
void DumpImage(const Image& image, LogSink& log) {
    constexpr std::size_t BytesPerLine = 16;
    for (std::size_t line = 0; line < image.size() / BytesPerLine; ++line) {
        // A row needs 6 + 16 * 3 = 54 characters plus the terminator.
        char text[64];
        int length = std::snprintf(text, sizeof text, "%04x  ", static_cast<unsigned>(line * BytesPerLine));
        for (std::size_t i = 0; i < BytesPerLine; ++i) {
            length += std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), "%02x ",
                                    image[line * BytesPerLine + i]);
        }
        log.appendLine(text);
    }
    log.appendLine("");
}

}  // namespace vok
