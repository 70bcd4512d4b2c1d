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
#include <optional>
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
    // target: the instrument the requests go to.
    ConfigurationTransfer(ModbusMaster& master, TInstrument& instrument, Controls& controls,
                          FormRefresh& refresh, Instrument& target);

    const Instrument& Target() const { return target_; }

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
    // or the commit was answered otherwise than with status 0 (an echo of another write, named
    // first, an exception) or never went out; the failure is reported and EE is kept.
    //
    // A request that went out and got no answer that counts leaves the outcome not known:
    // RangeUnknown (nothing more is sent) or CommitUnknown, reported as such, and the write stays
    // pending until a complete read shows what the instrument holds (CheckWrite, or any read).
    // A write stopped by the cancel after a range was taken and before the next went out is
    // WriteCut: part of the new values may be in the instrument, not committed.
    Outcome WriteConfiguration(int source);

    // A write whose outcome is not known, until a complete read tells what the instrument holds.
    struct PendingWrite {
        Image before{};   // EE when the write began: what the instrument held
        Image written{};  // the image the write sent; its two ranges count
        int source = SourceEdited;
        bool commitSent = false;
        uint8_t address = 1;  // where the write went
        bool moves = false;   // the commit moves the instrument to the written address and speed
    };
    const std::optional<PendingWrite>& Pending() const { return pending_; }
    // The last WriteConfiguration left its outcome not known (refused ones count as calls).
    bool LastWriteUnknown() const { return lastWriteUnknown_; }
    // The read after a pending write, into EE only (ED and the window stay): the verdict is
    // reported and returned (HoldsNew, HoldsNewUncommitted, HoldsOld, HoldsNeither), or
    // ReadBackFailed when the read did not come whole (the write stays pending). Done when
    // nothing is pending.
    Outcome CheckWrite();
    // Run once a read has shown that the instrument holds a pending write's image.
    std::function<void()> WriteConfirmed;
    // The same for the eight blocks; with SourceBuffer before any configuration or factory write
    // it sends nothing (the zeros would wipe the instrument) and reports why (BufferEmpty).
    Outcome WriteFullImage(int source);
    // True, as the restart has always given; a restart that went out unanswered is reported as
    // not known (RestartUnknown).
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
    // A range (1, 2) or the commit (3) of `write` was not taken; what is known of it.
    Outcome WriteStepFailed(PendingWrite write, int step);
    // The eight blocks into EE, checked against the line; Done or why not (not reported).
    Outcome ReadImage();
    // What the image just read says of the pending write; clears it unless the read is at
    // another instrument's address.
    Outcome Verdict(const Image& read);
    void ReportRefusal();

    ModbusMaster& master_;
    Instrument& target_;
    TInstrument& instrument_;
    Controls& controls_;
    FormRefresh& refresh_;
    std::array<uint8_t, 1024> buffer_{};
    bool bufferFilled_ = false;
    std::string readProblem_;
    std::optional<PendingWrite> pending_;
    bool lastWriteUnknown_ = false;
};

}  // namespace vok
