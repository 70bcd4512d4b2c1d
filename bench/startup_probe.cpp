// The start-up probe of vok8150-bench: starts as vok8150-config does (the instrument record, the
// application, the port list, the main window), shows the window and, once the event loop has
// run after the show, prints "shown <VmRSS in kB>" and ends. With --bare it shows an empty
// QMainWindow instead, the yardstick of what Qt itself costs.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "application.h"
#include "main_window.h"
#include "params/instrument.h"
#include "port_list.h"

namespace {

long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

void ReportShown() {
    std::printf("shown %ld\n", ResidentKb());
    std::fflush(stdout);
    QCoreApplication::quit();
}

}  // namespace

int main(int argc, char** argv) {
    const bool bare = argc > 1 && std::strcmp(argv[1], "--bare") == 0;
    if (bare) {
        QApplication application(argc, argv);
        QMainWindow window;
        window.show();
        QTimer::singleShot(0, &ReportShown);
        return application.exec();
    }
    vok::TInstrument& instrument = vok::CreateInstrument();
    vok::Application application(argc, argv);
    vok::TMs window(instrument, vok::ListSerialDevices({}));
    window.show();
    QTimer::singleShot(0, &ReportShown);
    return application.exec();
}
