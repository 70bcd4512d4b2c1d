// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The dialog of "Найти прибор…" (ScanDialog): the port, the speeds to try, the address range, the
// progress and the current step, and the buttons that start, stop and connect. It owns no port:
// the core runs the scan one step per tick of the dialog's timer ScanTimer and writes the
// dialog's controls by name.
#pragma once

#include <QDialog>

namespace vok {

class Configurator;
struct ScanPlan;

class ScanDialog : public QDialog {
    Q_OBJECT
public:
    ScanDialog(Configurator& core, QWidget* parent);

    // ScanDevices: opens the dialog, window-modal, when the core allows a scan now.
    void OpenForScan();

    // Every way of closing (Esc, the window's close button, "Закрыть", "Подключить") stops a
    // running scan first.
    void done(int result) override;

private:
    ScanPlan Plan() const;
    // Through the window's exchange gate.
    template <class Handler>
    bool Exclusive(Handler&& handler);

    Configurator& core_;
};

}  // namespace vok
