// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The start-up probe of vok8150-bench: starts as vok8150-config does (the instrument record, the
// font warm-up, the application, then the program's own start-up: port list, main window, shown)
// and, once the main window's first frame has been painted and sent to the display, prints
// "shown <VmRSS> <RssShmem>" (kB; the shared memory is mostly the window's pixels, which the X
// server shows from there) and ends. With --bare it shows a bare QMainWindow with a label and a status bar
// instead, the yardstick of what Qt itself costs on this machine.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "application.h"
#include "font_warm_up.h"
#include "main_window.h"
#include "params/instrument.h"
#include "start_up.h"

namespace {

// A "Name:   123 kB" line of /proc/self/status.
long StatusKb(const char* name) {
    std::ifstream status("/proc/self/status");
    const std::string prefix = std::string(name) + ":";
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
    }
    return -1;
}

// Sees the first expose of a window, the main window's, the only one shown: Qt paints and flushes
// the frame while handling it, so a zero timer set here runs once the frame is out.
class FirstFrame : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = qobject_cast<QWindow*>(watched);
        if (!seen_ && event->type() == QEvent::Expose && window && window->isExposed()) {
            seen_ = true;
            QTimer::singleShot(0, this, [] {
                std::printf("shown %ld %ld\n", StatusKb("VmRSS"), StatusKb("RssShmem"));
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    bool seen_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    const bool bare = argc > 1 && std::strcmp(argv[1], "--bare") == 0;
    if (bare) {
        QApplication application(argc, argv);
        QMainWindow window;
        window.setWindowTitle(QStringLiteral("Конфигуратор ВОК-8150"));
        window.setCentralWidget(new QLabel(QStringLiteral("Конфигуратор ВОК-8150"), &window));
        window.statusBar()->showMessage(QStringLiteral("Прибор не подключен"));
        FirstFrame frame;
        application.installEventFilter(&frame);
        window.show();
        return application.exec();
    }
    vok::TInstrument& instrument = vok::CreateInstrument();
    vok::FontWarmUp fonts;
    vok::Application application(argc, argv);
    FirstFrame frame;
    application.installEventFilter(&frame);
    const vok::StartedProgram program = vok::StartProgram(instrument, fonts, false, {});
    return application.exec();
}
