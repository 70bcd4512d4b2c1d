// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "remembered_connection.h"

#include <QComboBox>
#include <QFileInfo>
#include <QSettings>

#include "main_window.h"
#include "port_list.h"

namespace vok {

namespace {

// Records the device, address and speed in the user's settings when the core reports a connection,
// and feeds them back into the core and the window's two lists at start. Keep and Restore share
// these three keys and UserSettings, so a change to a key or to the form of a stored value has to
// suit both. Restore settles the port first, because the address and speed apply only if the core
// then has the kept device selected.
const QString DeviceKey = QStringLiteral("connection/device");
const QString AddressKey = QStringLiteral("connection/address");
const QString SpeedKey = QStringLiteral("connection/speed");

QSettings UserSettings() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("vok8150"),
                     QStringLiteral("vok8150-config"));
}

}  // namespace

RememberedConnection::RememberedConnection(TMs& window, const QString& passingDevice)
    : QObject(&window), window_(window), passing_(passingDevice) {
    window.core().OnConnected([this] { Keep(); });
}

void RememberedConnection::Keep() {
    Configurator& core = window_.core();
    // The device connected, whichever way it was chosen (the list, the search).
    const QString device = QString::fromStdString(core.HeldPort().device);
    // Returning before anything is written leaves the earlier record whole, so a demo run does not
    // displace the last real line.
    if (device.isEmpty() || device == passing_) return;
    QSettings settings = UserSettings();
    settings.setValue(DeviceKey, device);
    settings.setValue(AddressKey, static_cast<int>(core.Address()));
    // Stored as the rate's text, not its index, because Restore looks it up with findText; the
    // entry is still found if the list is reordered.
    settings.setValue(SpeedKey, QString::number(SpeedOfIndex(core.SpeedIndex())));
}

void RememberedConnection::Restore(const QStringList& givenPorts) {
    // --demo alone: the demo instrument, first in the list, at its own address and speed.
    if (givenPorts.isEmpty() && !passing_.isEmpty()) return;
    Configurator& core = window_.core();
    const QSettings settings = UserSettings();
    const QString device = settings.value(DeviceKey).toString();
    const bool there = !device.isEmpty() && device != passing_ &&
                       (core.IndexOfDevice(device.toStdString()) >= 0 ||
                        device.startsWith(QLatin1String("tcp://")) || QFileInfo::exists(device));
    if (!givenPorts.isEmpty()) {
        core.EnterPort(ListedDevice(givenPorts.first()).toStdString());
    } else if (there) {
        core.EnterPort(device.toStdString());
    }
    // The address and speed were the kept port's: another line starts as always.
    if (!there || core.SelectedDevice() != device.toStdString()) return;
    bool ok = false;
    const int address = settings.value(AddressKey).toInt(&ok);
    // A missing or non-numeric value clears ok. The range keeps the cast to uint8_t exact and the
    // list index within 0 to 254: address 1 is entry 0.
    if (ok && address >= 1 && address <= 255) {
        window_.controls().setIndex("DevAdr", address - 1);
        // setIndex raises no signal the handlers listen to, so the core has to be told separately.
        core.ChooseAddress(static_cast<uint8_t>(address));
    }
    const int speed = window_.findChild<QComboBox*>(QStringLiteral("DevSpd"))
                          ->findText(settings.value(SpeedKey).toString());
    // findText gives -1 for a rate the list lacks, and the speed then stays as it was.
    if (speed >= 0) {
        window_.controls().setIndex("DevSpd", speed);
        core.ChooseSpeed(speed);
    }
}

}  // namespace vok
