// The one COM port of the program: opening by port number with the instrument's line settings,
// the blocking send and receive with their time-outs, and the CRC check of every reply.
//
// Which device a port number stands for is the port table's business (port_table.h on POSIX;
// "Com%d" / "\\.\Com%d" on Windows). The speed comes from the selected index of DevSpd.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "link/serial_device.h"

namespace vok {

inline constexpr std::array<uint32_t, 7> SpeedTable{2400, 4800, 9600, 19200, 38400, 57600, 115200};

// The line speed of a selected index of DevSpd; 19200 when the list has no selection (-1) or the
// index lies outside the table.
uint32_t SpeedOfIndex(int index);

// CRC-16/MODBUS of the first count bytes; 0xFFFF for a count of 0 or less.
uint16_t Crc16(const uint8_t* bytes, int16_t count);

// The Windows device name of a port number: "Com1" .. "Com9", "\\.\Com10" .. "\\.\Com255";
// empty for port 0 (no port), which then fails to open like a missing device.
std::string WindowsDeviceName(uint8_t port);

// The largest receive: ReadCom never asks for more, whatever count it is given.
inline constexpr uint32_t ReceiveBufferSize = 512;

class ComPort {
public:
    // speedIndex gives the selected index of DevSpd at opening time; beep is the platform beep.
    ComPort(std::unique_ptr<SerialDevice> device, std::function<int()> speedIndex,
            std::function<void()> beep);

    uint8_t CurrentPort = 1;
    bool ShortTimeouts = false;

    bool PrepareCom();
    bool OpenCom(uint8_t port);
    uint32_t WriteCom(uint32_t count, const uint8_t* bytes);
    // Clears all 512 bytes of buffer, receives up to count bytes (at most 512); returns the count
    // received when the last two bytes are the CRC of the ones before, else 0. The buffer keeps
    // what arrived.
    uint32_t ReadCom(uint32_t count, uint8_t* buffer);
    void CloseCom();
    bool IsOpen() const;
    uint32_t DiscardPending();  // late bytes of an earlier exchange

    // Device name of a port number: the port table's entry (POSIX) or "Com%d" / "\\.\Com%d".
    std::string DeviceName(uint8_t port) const;
    // POSIX: the device paths of ports 1, 2, ... (index 0 is port 1). Filled by ListPorts. An
    // empty entry fails to open like a missing device.
    void SetPortTable(std::array<std::string, 256> table);

    OpenFailure LastFailure() const;
    std::string LastFailureText() const;
    SerialDevice& Device();

private:
    std::unique_ptr<SerialDevice> device_;
    std::function<int()> speedIndex_;
    std::function<void()> beep_;
    std::array<std::string, 256> portTable_{};
};

}  // namespace vok
