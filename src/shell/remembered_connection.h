// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// What the window starts with on the line: the port, the address and the speed of the last
// connection made, as an operator works with the same adapter and instrument all day.
//
// Every connection made is kept in the user's settings (QSettings, organisation "vok8150",
// application "vok8150-config": ~/.config/vok8150/vok8150-config.conf on Linux, the registry under
// HKEY_CURRENT_USER\Software\vok8150 on Windows): the device, the address and the speed, nothing
// else. At start they are taken again when that device is still there: listed by the system, or a
// device path that exists, or a tcp:// address, which is listed again as if typed. The first
// device given with --port is selected whatever was kept, and the kept address and speed go with
// the kept port only: --port naming another line starts at address 1, 19200 bit/s. A user with
// nothing kept starts as always: the first port, address 1, 19200 bit/s. The demo instrument, a
// pseudo-terminal of this run only, is never kept, and --demo without --port starts on it as always, whatever
// was kept.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace vok {

class TMs;

class RememberedConnection : public QObject {
    Q_OBJECT
public:
    // Keeps every connection the window makes from now on; passingDevice is never kept.
    RememberedConnection(TMs& window, const QString& passingDevice = {});

    // The start-up's last step: the port given first with --port (givenPorts, as on the command
    // line) is selected; the kept port when none was given, and the kept address and speed when
    // the port selected is the kept one, are taken when the kept device is still there.
    void Restore(const QStringList& givenPorts);

private:
    void Keep();

    TMs& window_;
    QString passing_;
};

}  // namespace vok
