// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The program's QApplication: the one place where an error raised by any event handler is caught.
//
// Handlers raise vok::HandlerError (a text that is no number, ...) or any std::exception; the
// error is shown in the standard error box with its message, the handler ends there and the
// window goes on. Nothing done before the error is undone.
#pragma once

#include <QApplication>
#include <QString>
#include <exception>

namespace vok {

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The standard error box: modal, one OK button, the message as given (an empty one for an
    // error that carries none).
    static void ShowError(const QString& message);
    // The standard error box for an error caught in flight (std::exception or anything else).
    static void ShowError(const std::exception_ptr& error);
};

// Runs one of the window's handlers; an error it raises is shown in the standard error box and
// ends the handler there. Caught here, where Qt calls our code, the error never unwinds through
// Qt's own frames, which are not built for it: the event copies and guards they hold would leak.
// Returns false when the handler ended at an error.
template <class Handler>
bool Guarded(Handler&& handler) {
    try {
        handler();
        return true;
    } catch (...) {
        Application::ShowError(std::current_exception());
        return false;
    }
}

}  // namespace vok
