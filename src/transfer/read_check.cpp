// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "transfer/read_check.h"

#include "link/com_port.h"
#include "view/report_line.h"

namespace vok {
namespace {

// The eight blocks cover offsets 0 to 1023; a check names a byte as the start of a block plus its
// place in it.
constexpr std::size_t BlockBytes = 128;
constexpr std::size_t Blocks = 8;

// Lowest byte first: 52 00 50 01 gives 0x01500052. Each byte is widened to uint32_t before its
// shift, since a byte of 0x80 or more shifted by 24 would overflow an int.
int32_t VersionAt(const Image& image, std::size_t at) {
    return static_cast<int32_t>(static_cast<uint32_t>(image[at]) | static_cast<uint32_t>(image[at + 1]) << 8 |
                                static_cast<uint32_t>(image[at + 2]) << 16 |
                                static_cast<uint32_t>(image[at + 3]) << 24);
}

std::string VersionText(int32_t version) {
    const auto v = static_cast<uint32_t>(version);
    return FormatLine("v.%02u.%02u.%04u", v >> 24, (v >> 16) & 0xFF, v & 0xFFFF);
}

// The index can be a byte of a misplaced block, so one beyond the table is named by its number and
// never looked up.
std::string SpeedText(uint8_t index) {
    if (index < SpeedTable.size()) return FormatLine("%u бит/с", SpeedTable[index]);
    return FormatLine("скорость №%u", unsigned{index});
}

// The block other than `own` whose bytes at the same place in the block satisfy `fits`, or -1:
// where the answer meant for `own` went when the answers are shifted.
template <class Fits>
int FoundIn(std::size_t own, Fits fits) {
    // fits is given the offset at which a block starts, not its number. The lowest block that fits
    // wins.
    for (std::size_t block = 0; block < Blocks; ++block) {
        if (block != own && fits(block * BlockBytes)) return static_cast<int>(block);
    }
    return -1;
}

// With no block found the message simply goes without the bracket.
std::string WentTo(const char* what, int block) {
    return block < 0 ? std::string() : FormatLine(" (%s прибора пришли в блоке %d)", what, block);
}

}  // namespace

std::string CheckReadImage(const Image& image, const LineFacts& line) {
    // Address and speed have to match as a pair, the line's or the written one: with the line at 1
    // and 3 and 9 and 5 written, 9 and 3 is refused. Without a speed index the address alone
    // decides.
    const auto addressFits = [&](std::size_t base) {
        if (line.written && image[base + AddressByte] == line.written->address &&
            (!line.speedIndex || image[base + SpeedByte] == line.written->speedIndex))
            return true;
        return image[base + AddressByte] == line.address &&
               (!line.speedIndex || image[base + SpeedByte] == *line.speedIndex);
    };
    if (!addressFits(0)) {
        const std::string expected =
            line.speedIndex ? FormatLine("адрес %d, %s", line.address, SpeedText(*line.speedIndex).c_str())
                            : FormatLine("адрес %d", line.address);
        const std::string found = line.speedIndex ? FormatLine("адрес %d, %s", image[AddressByte],
                                                               SpeedText(image[SpeedByte]).c_str())
                                                  : FormatLine("адрес %d", image[AddressByte]);
        return "блок 0 не похож на память прибора: в нём " + found + ", а связь идёт на " + expected +
               ", ответы сдвинуты" + WentTo("адрес и скорость", FoundIn(0, addressFits));
    }
    // The version's offset is split into block and place, so that the same test can be put to the
    // other blocks.
    const std::size_t versionBlock = VersionBytes / BlockBytes;
    const std::size_t inBlock = VersionBytes % BlockBytes;
    const auto versionFits = [&](std::size_t base) {
        return VersionAt(image, base + inBlock) == line.version;
    };
    if (!versionFits(versionBlock * BlockBytes)) {
        return "блок " + std::to_string(versionBlock) + " не похож на память прибора: в нём версия " +
               VersionText(VersionAt(image, VersionBytes)) + ", а прибор сообщил " +
               VersionText(line.version) + ", ответы сдвинуты" +
               WentTo("байты версии", FoundIn(versionBlock, versionFits));
    }
    return {};
}

}  // namespace vok
