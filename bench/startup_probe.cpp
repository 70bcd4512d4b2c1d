// The start-up probe of vok8150-bench: starts as vok8150-config does (the instrument record, the
// font warm-up, the application, then the program's own start-up: port list, main window, shown)
// and reports twice:
//   "shown" once the main window's first frame has been painted and sent to the display;
//   "ready <VmRSS in kB>" once what the start-up leaves for after that frame is built too.
// Then it ends. With --bare it shows a bare QMainWindow with a label and a status bar instead, the
// yardstick of what Qt itself costs on this machine.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "application.h"
#include "font_warm_up.h"
#include "main_window.h"
#include "params/instrument.h"
#include "start_up.h"

namespace {

long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

// Sees the first expose of a window, the main window's, the only one shown: Qt paints and flushes
// the frame while handling it, so a zero timer set here runs once the frame is out. Then waits
// for ready() and reports the memory.
class FirstFrame : public QObject {
public:
    explicit FirstFrame(std::function<bool()> ready) : ready_(std::move(ready)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = qobject_cast<QWindow*>(watched);
        if (!seen_ && event->type() == QEvent::Expose && window && window->isExposed()) {
            seen_ = true;
            QTimer::singleShot(0, this, [this] {
                std::printf("shown\n");
                std::fflush(stdout);
                WaitReady();
            });
        }
        return false;
    }

private:
    void WaitReady() {
        if (!ready_()) {
            QTimer::singleShot(1, this, [this] { WaitReady(); });
            return;
        }
        std::printf("ready %ld\n", ResidentKb());
        std::fflush(stdout);
        QCoreApplication::quit();
    }

    std::function<bool()> ready_;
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
        FirstFrame frame([] { return true; });
        application.installEventFilter(&frame);
        window.show();
        return application.exec();
    }
    vok::TInstrument& instrument = vok::CreateInstrument();
    vok::FontWarmUp fonts;
    vok::Application application(argc, argv);
    vok::StartedProgram program;
    FirstFrame frame([&program] { return program.window && program.window->startUpFinished(); });
    application.installEventFilter(&frame);
    program = vok::StartProgram(instrument, fonts, false, {});
    return application.exec();
}
