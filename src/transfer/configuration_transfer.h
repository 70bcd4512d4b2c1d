// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Moving the configuration between the instrument and the images: the read in eight blocks, the
// write of the two configuration ranges and the commit, the full-image write of the service panel
// and the restart. Every step is reported through the report line and shown on ReadM.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "modbus/master.h"
#include "params/form_refresh.h"
#include "params/instrument.h"
#include "transfer/outcome.h"
#include "view/controls.h"
#include "view/report_line.h"

namespace vok {

// TransferSource: 1 = ED, 0 = the factory image in force, any other value = the buffer unchanged.
inline constexpr int SourceEdited = 1;
inline constexpr int SourceFactory = 0;
inline constexpr int SourceBuffer = 4;

class ConfigurationTransfer {
public:
    ConfigurationTransfer(ModbusMaster& master, TInstrument& instrument, Controls& controls,
                          FormRefresh& refresh);

    // After the eight blocks the image is checked against what the line knows (read_check.h):
    // one that fails is refused whole (ReadRefused), EE put back as it was and ED left alone. A
    // read that stops at a block not answered is NotConnected. A failed read leaves ED not
    // writable (EditedFrom::None) and stConfigRead clear. After a complete read, every shown
    // setting outside its limits is named in the log pane; the read stands.
    Outcome ReadConfiguration();
    // Why the last read was refused after all its blocks came (which block looks shifted);
    // empty when it was complete or stopped at a block.
    const std::string& ReadProblem() const { return readProblem_; }

    // With SourceEdited, refused (NotRead reported, nothing sent) unless ED came whole from a read
    // or from a file. WriteFailed, without the commit and without AcceptWrite, when a range request
    // or the commit was not answered with status 0 (an echo of another write counts as none, and
    // is named first); the failure is reported and EE is kept.
    Outcome WriteConfiguration(int source);
    // The same for the eight blocks; with SourceBuffer before any configuration or factory write
    // it sends nothing (the zeros would wipe the instrument) and reports why (BufferEmpty).
    Outcome WriteFullImage(int source);
    bool ResetDevice();

    // Run after a complete read and after a write has made EE and ED equal: what the window
    // shows is then what the instrument holds.
    std::function<void()> Settled;

    // True once a configuration or factory write has filled the transfer buffer.
    bool BufferFilled() const { return bufferFilled_; }

    // True when ED may be written back or compared; else reports NotRead.
    bool EditedWritable();

private:
    bool Prepare(int source);  // true when the buffer holds something to send
    uint8_t SendBuffer(uint16_t quantity, std::size_t firstByte);
    Outcome ReportWriteFailed();
    Outcome ReadFailed(const Outcome& why);

    ModbusMaster& master_;
    TInstrument& instrument_;
    Controls& controls_;
    FormRefresh& refresh_;
    std::array<uint8_t, 1024> buffer_{};
    bool bufferFilled_ = false;
    std::string readProblem_;
};

}  // namespace vok
