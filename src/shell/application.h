// The program's QApplication: the one place where an error raised by any event handler is caught.
//
// Handlers raise vok::HandlerError (a text that is no number, ...) or any std::exception; the
// error is shown in the standard error box with its message, the handler ends there and the
// window goes on. Nothing done before the error is undone.
#pragma once

#include <QApplication>
#include <QString>

namespace vok {

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The standard error box: modal, one OK button, the message as given (an empty one for an
    // error that carries none).
    static void ShowError(const QString& message);
};

}  // namespace vok
