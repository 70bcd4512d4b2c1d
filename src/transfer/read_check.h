// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// What a configuration read is checked against before any of it is taken. Modbus RTU answers
// carry no sequence number: an answer repeated after its time, late or out of order passes every
// check of its own and puts one block's data in another's place. The image carries checks of its
// own, though: its address and speed bytes (block 0) are the ones the line talks at, and its
// version bytes (block 5) the version the instrument has just reported.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "params/instrument.h"

namespace vok {

struct LineFacts {
    uint8_t address = 1;
    // The speed index the line runs at; none over tcp://, where the speed is the server's own.
    std::optional<uint8_t> speedIndex;
    int32_t version = 0;
    // The address and speed index a write whose outcome is not known may have left in block 0
    // without committing them (a factory write): those bytes fit as well as the line's.
    struct Place {
        uint8_t address = 1;
        uint8_t speedIndex = 3;
    };
    std::optional<Place> written;
};

// Empty when the image read fits the line; else which block looks shifted and why, in Russian,
// for "Чтение конфигурации отклонено: ..." ("блок 5 не похож на память прибора: ...").
std::string CheckReadImage(const Image& image, const LineFacts& line);

}  // namespace vok
