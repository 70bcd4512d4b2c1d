// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The window's widget of a given name and class, for the window tests: a missing one ends the
// test program at once with its name, since every check after it would only crash.
#pragma once

#include <QObject>
#include <QString>
#include <QWidget>

namespace vok::test {

template <class T = QWidget>
T* FindNamed(const QObject& root, const QString& name) {
    auto* found = root.findChild<T*>(name);
    if (!found) qFatal("no %s named %s", T::staticMetaObject.className(), qPrintable(name));
    return found;
}

}  // namespace vok::test
