// The instrument's address (chosen in DevAdr) and writing its password.
#pragma once

#include <string_view>

#include "link/connection.h"
#include "modbus/master.h"
#include "params/form_refresh.h"
#include "view/controls.h"

namespace vok {

class DeviceServices {
public:
    DeviceServices(ModbusMaster& master, Controls& controls, FormRefresh& refresh, Connection& connection);

    bool SelectDeviceAddress();
    void ResetDeviceAddress();
    // Sends the number in PswValue to RegPassword; raises HandlerError when it is not a number.
    bool WritePassword();

private:
    ModbusMaster& master_;
    Controls& controls_;
    FormRefresh& refresh_;
    Connection& connection_;
};

}  // namespace vok
