// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The window's menu "Файл" without the window, and what keeps edits from being lost: opening and
// saving configuration files (configuration_file.h), comparing the window with the instrument, the
// recovery file of every "Запись", and knowing whether the window holds edits the instrument has
// not taken.
//
// Opening fills ED and refreshes the window as a read does; nothing is sent to the instrument
// until "Запись". The comparison reads the instrument into an image of its own: EE and ED stay.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "modbus/master.h"
#include "params/form_refresh.h"
#include "params/instrument.h"
#include "params/shown_settings.h"
#include "transfer/configuration_transfer.h"
#include "view/controls.h"

namespace vok {

class ConfigurationFiles {
public:
    ConfigurationFiles(TInstrument& instrument, Controls& controls, ModbusMaster& master,
                       FormRefresh& refresh, ConfigurationTransfer& transfer);

    // A file that cannot be read or used is named in a message box with its problem, and nothing
    // changes.
    bool Open(const std::filesystem::path& file);
    bool Save(const std::filesystem::path& file);

    struct Comparison {
        bool read = false;  // false: not connected, or the instrument's read failed (reported)
        std::vector<Difference> differences;
    };
    Comparison CompareWithInstrument();

    // "Запись": ED is first kept in a recovery file, which goes again once the instrument has
    // taken the write, as does a recovery file opened since the last read. After a failure the
    // report line names the file and how to open it.
    bool WriteEdited();
    // A read has shown that the instrument holds the write whose outcome was not known: its
    // recovery file goes, as after a write answered in full.
    void ConfirmWritten();
    // The recovery file of the last write that failed; empty after a good write or once opened.
    const std::filesystem::path& UnwrittenFile() const { return unwritten_; }
    // The file "Открыть…" offers first: the last write's that failed, else the newest of the
    // recovery files waiting (of earlier runs, a crash among them); empty when there is none.
    std::filesystem::path RecoveryToOffer() const;
    // At start: when recovery files are waiting, a line of the log pane names the newest and how
    // to open it.
    void ReportWaitingRecovery();

    // ED differs from what the last read, opening or write left in it. The address and the speed
    // are the line's, not the configuration's: picking them is no edit.
    bool HasUnwrittenEdits() const;
    // Before ED is replaced (a read, an opened file): true when there is nothing unwritten to lose,
    // or the operator answers "Да" to the question "… <action> и заменить изменения?".
    bool MayReplaceEdits(std::string_view action);
    void Settle() {
        settled_ = instrument_.ED;
        openedRecovery_.clear();
    }

private:
    TInstrument& instrument_;
    Controls& controls_;
    ModbusMaster& master_;
    FormRefresh& refresh_;
    ConfigurationTransfer& transfer_;
    Image settled_{};
    std::filesystem::path unwritten_;
    std::filesystem::path openedRecovery_;  // a recovery file whose edits ED holds
    // The recovery files of a write whose outcome is not known: its own and the one it came from.
    std::filesystem::path pendingRecovery_;
    std::filesystem::path pendingOpened_;
};

}  // namespace vok
