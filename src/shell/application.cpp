// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "application.h"

#include <QMessageBox>
#include <QWidget>
#include <exception>

#include "qt_translation.h"

namespace vok {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    // The application's title. Set as its name, not its display name: Qt appends a display name
    // to every window caption on X11 and Windows ("Конфигуратор ВОК-8150 — Lak"), and
    // applicationDisplayName() falls back to the name, which the message boxes take as title.
    setApplicationName(QStringLiteral("Lak"));
    // Lets desktops pair the window with its menu entry and icon.
    setDesktopFileName(QStringLiteral("vok8150-config"));
    LoadQtTranslation(*this);
}

// The last resort: the window's own handlers catch their errors themselves (Guarded).
bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowError(std::current_exception());
    }
    return false;
}

void Application::ShowError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowError(QString());
    }
}

void Application::ShowError(const QString& message) {
    QMessageBox box(QMessageBox::Critical, applicationDisplayName(), message, QMessageBox::Ok,
                    activeWindow());
    box.setObjectName(QStringLiteral("ErrorBox"));
    box.exec();
}

}  // namespace vok
