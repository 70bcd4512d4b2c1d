// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The check of a configuration read against what the line knows, without a line: the image of an
// instrument at address 7, 9600 bit/s, firmware 1.91.0003, and the ways one block's answer ends
// up in another's place.
#include "transfer/read_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "configured_image.h"

namespace vok {
namespace {

constexpr int32_t Version = 0x015B0003;
constexpr std::size_t Block = 128;

Image Instruments() { return sim::ConfiguredImage(Version, 7, 2); }

// Block `to` of the image holds what block `from` of the instrument holds.
Image Moved(Image image, std::size_t from, std::size_t to) {
    const Image original = image;
    for (std::size_t i = 0; i < Block; ++i) image[to * Block + i] = original[from * Block + i];
    return image;
}

// Blocks a and b the other way round.
Image Swapped(std::size_t a, std::size_t b) {
    const Image original = Instruments();
    Image image = original;
    for (std::size_t i = 0; i < Block; ++i) {
        image[a * Block + i] = original[b * Block + i];
        image[b * Block + i] = original[a * Block + i];
    }
    return image;
}

LineFacts Line(std::optional<uint8_t> speed = 2) {
    LineFacts line;
    line.address = 7;
    line.speedIndex = speed;
    line.version = Version;
    return line;
}

struct CheckCase {
    const char* name;
    std::function<Image()> image;
    LineFacts line;
    std::string problem;  // empty: the read stands
};
void PrintTo(const CheckCase& c, std::ostream* out) { *out << c.name; }

class ReadCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(ReadCheck, NamesTheBlockThatLooksShifted) {
    const CheckCase& c = GetParam();
    EXPECT_EQ(CheckReadImage(c.image(), c.line), c.problem);
}

INSTANTIATE_TEST_SUITE_P(
    Images, ReadCheck,
    ::testing::Values(
        CheckCase{"theInstrumentsOwn", Instruments, Line(), ""},
        // Blocks that carry none of the checked bytes pass: only the limits may show them.
        CheckCase{"block2InBlock3", [] { return Moved(Instruments(), 2, 3); }, Line(), ""},
        CheckCase{"block1InBlock0", [] { return Moved(Instruments(), 1, 0); }, Line(),
                  "блок 0 не похож на память прибора: в нём адрес 255, скорость №255, а связь идёт на "
                  "адрес 7, 9600 бит/с, ответы сдвинуты"},
        CheckCase{"blocks0And1Swapped", [] { return Swapped(0, 1); }, Line(),
                  "блок 0 не похож на память прибора: в нём адрес 255, скорость №255, а связь идёт на "
                  "адрес 7, 9600 бит/с, ответы сдвинуты (адрес и скорость прибора пришли в блоке 1)"},
        CheckCase{"anotherInstrumentsAddress",
                  [] {
                      Image i = Instruments();
                      i[9] = 8;
                      return i;
                  },
                  Line(),
                  "блок 0 не похож на память прибора: в нём адрес 8, 9600 бит/с, а связь идёт на адрес 7, "
                  "9600 бит/с, ответы сдвинуты"},
        CheckCase{"anotherSpeed", [] { return sim::ConfiguredImage(Version, 7, 3); }, Line(),
                  "блок 0 не похож на память прибора: в нём адрес 7, 19200 бит/с, а связь идёт на адрес 7, "
                  "9600 бит/с, ответы сдвинуты"},
        // Over tcp:// the speed is the serial device server's: only the address is checked.
        CheckCase{"anotherSpeedOverTcp", [] { return sim::ConfiguredImage(Version, 7, 3); },
                  Line(std::nullopt), ""},
        CheckCase{"block4InBlock5", [] { return Moved(Instruments(), 4, 5); }, Line(),
                  "блок 5 не похож на память прибора: в нём версия v.255.255.65535, а прибор сообщил "
                  "v.01.91.0003, ответы сдвинуты"},
        CheckCase{"everyBlockOneLateFrom5",
                  [] { return Moved(Moved(Moved(Instruments(), 6, 7), 5, 6), 4, 5); }, Line(),
                  "блок 5 не похож на память прибора: в нём версия v.255.255.65535, а прибор сообщил "
                  "v.01.91.0003, ответы сдвинуты (байты версии прибора пришли в блоке 6)"},
        CheckCase{"anotherFirmware", [] { return sim::ConfiguredImage(0x015B0002, 7, 2); }, Line(),
                  "блок 5 не похож на память прибора: в нём версия v.01.91.0002, а прибор сообщил "
                  "v.01.91.0003, ответы сдвинуты"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace vok
