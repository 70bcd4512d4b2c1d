// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The instrument's address (chosen in DevAdr) and writing its password.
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
    DeviceServices(ModbusMaster& master, Controls& controls, FormRefresh& refresh, Connection& connection);

    bool SelectDeviceAddress();
    void ResetDeviceAddress();
    // Sends the number in PswValue to RegPassword and reports whether the instrument took it
    // (true then); raises HandlerError, sending nothing, when the text is not a number 0..9999.
    bool WritePassword();

private:
    ModbusMaster& master_;
    Controls& controls_;
    FormRefresh& refresh_;
    Connection& connection_;
};

}  // namespace vok
