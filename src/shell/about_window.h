// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The About window: the program's name and version over the product and maker logos.
//
// Created hidden once, after the main window, and reused by every opening; modal over the main
// window, whose timers go on while it is open. Each activation sets the version label again.
#pragma once

#include <QDialog>

class QLabel;

namespace vok {

class TPAbout : public QDialog {
    Q_OBJECT
public:
    explicit TPAbout(QWidget* parent = nullptr);

    void FormActivate();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QLabel* version_;
};

}  // namespace vok
