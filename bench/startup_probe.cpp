// The start-up probe of vok8150-bench: starts as vok8150-config does (the instrument record, the
// application, the port list, the main window), shows the window and, once the event loop has
// run after the show, prints "shown <VmRSS in kB> <ms of the port enumeration>" and ends. With --bare it
// shows an empty QMainWindow instead, the yardstick of what Qt itself costs.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <chrono>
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

double listingMs = 0;  // of the start-up, the serial port enumeration

void ReportShown() {
    std::printf("shown %ld %.3f\n", ResidentKb(), listingMs);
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
    const auto start = std::chrono::steady_clock::now();
    const std::vector<vok::PortEntry> ports = vok::ListSerialDevices({});
    listingMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    vok::TMs window(instrument, ports);
    window.show();
    QTimer::singleShot(0, &ReportShown);
    return application.exec();
}
