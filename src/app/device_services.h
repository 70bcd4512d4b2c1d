// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The instrument's address (chosen in DevAdr) and writing its password (typed into PswValue).
#pragma once

#include <cstdint>
#include <string_view>

#include "app/connection.h"
#include "modbus/master.h"
#include "params/form_refresh.h"
#include "view/controls.h"

namespace vok {

// The password of a PswValue text: decimal digits only, 0..9999; else HandlerError.
uint16_t PasswordValue(std::string_view text);

class DeviceServices {
public:
    // target: the instrument whose address DevAdr chooses.
    DeviceServices(ModbusMaster& master, Controls& controls, FormRefresh& refresh, Connection& connection,
                   Instrument& target);

    // The operator's pick of DevAdr (item i is address i + 1): taken into ED, and the connection ends.
    bool SelectDeviceAddress(uint8_t address);
    void ResetDeviceAddress();
    // Sends the number typed to RegPassword and reports whether the instrument took it (true
    // then), or that this is not known (sent, no answer); raises HandlerError, sending nothing,
    // when the text is not a number 0..9999.
    bool WritePassword(std::string_view typed);

private:
    ModbusMaster& master_;
    Controls& controls_;
    FormRefresh& refresh_;
    Connection& connection_;
    Instrument& target_;
};

}  // namespace vok
