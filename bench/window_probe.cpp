// The window probe of vok8150-bench: the real main window, offscreen, doing one of three things and
// printing one line of figures for the benchmark to read.
//
//   --log-append   thread CPU per log line appended (and painted), with the pane nearly empty and
//                  with it full: "append <empty us> <full us>" per round
//   --log-memory   VmRSS after start and after 57,600 traffic-log lines in service mode:
//                  "memory <start kB> <after kB> <lines kept>"; --uncapped without the pane's trimming
//   --poll-cpu     thread CPU of a measurement poll of the simulated instrument with the trend,
//                  the statistics and the CSV recording, and without them: "poll <with us> <without us>"
//                  per round
#include <malloc.h>
#include <time.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "application.h"
#include "build_settings.h"
#include "main_window.h"
#include "params/instrument.h"
#include "simulator.h"
#include "simulator_server.h"

namespace {

long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

double ThreadCpuUs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// One poll's traffic log as the master writes it: the request, the answer at its expected and at
// its received length.
constexpr std::array<const char*, 3> PollLines{
    "PC > 08   01 03 00 31 00 02 95 c4 ",
    "PC < 09   01 03 04 00 02 71 00 e2 3c ",
    "PC < 09   01 03 04 00 02 71 00 e2 3c ",
};

int LogAppend(int rounds) {
    vok::TInstrument first, second;
    vok::TMs nearlyEmpty(first, {});
    vok::TMs full(second, {});
    nearlyEmpty.show();
    full.show();
    Settle();
    for (int i = 0; i < vok::settings::LogPaneLines; ++i) full.controls().appendLog(PollLines[i % 3]);
    Settle();
    constexpr int Polls = 200;
    const auto measure = [](vok::TMs& window) {
        const double start = ThreadCpuUs();
        for (int poll = 0; poll < Polls; ++poll) {
            for (const char* line : PollLines) window.controls().appendLog(line);
            QApplication::processEvents();  // the repaint the event loop makes after each poll
        }
        return (ThreadCpuUs() - start) / (Polls * PollLines.size());
    };
    for (int round = 0; round < rounds; ++round) {
        nearlyEmpty.controls().clearLog();
        Settle();
        double empty = 0, filled = 0;
        if (round % 2 == 0) {
            empty = measure(nearlyEmpty);
            filled = measure(full);
        } else {
            filled = measure(full);
            empty = measure(nearlyEmpty);
        }
        std::printf("append %.3f %.3f\n", empty, filled);
    }
    return 0;
}

int LogMemory(bool uncapped) {
    vok::TMs window(vok::CreateInstrument(), {});
    if (uncapped) window.controls().lineAppended = {};  // nothing trims the pane
    window.show();
    Settle();
    window.core().HotKey(13);
    window.core().HotKey(12);  // the service mode: the traffic log is on
    Settle();
    const long start = ResidentKb();
    const uint8_t request[8] = {0x01, 0x03, 0x00, 0x31, 0x00, 0x02, 0x95, 0xc4};
    const uint8_t answer[9] = {0x01, 0x03, 0x04, 0x00, 0x02, 0x71, 0x00, 0xe2, 0x3c};
    constexpr int Lines = 57'600;  // two lines a second for eight hours
    for (int i = 0; i < Lines; ++i) {
        if (i % 3 == 0) {
            window.core().master.LogFrame(request, 8, false);
        } else {
            window.core().master.LogFrame(answer, 9, true);
        }
        if (i % 3 == 2) QApplication::processEvents();
    }
    Settle();
    const int kept = window.findChild<QPlainTextEdit*>(QStringLiteral("InforF"))->blockCount();
    std::printf("memory %ld %ld %d\n", start, ResidentKb(), kept);
    return 0;
}

int PollCpu(int rounds) {
    vok::sim::Simulator simulator;
    simulator.SetMemory(vok::FactoryImage32);
    vok::sim::SimulatorServer server(simulator);
    if (!server.Start({})) {
        std::fprintf(stderr, "the simulator did not start: %s\n", server.Error().c_str());
        return 1;
    }
    const auto csv = std::filesystem::temp_directory_path() / ("vok-bench-" + std::to_string(::getpid()) + ".csv");
    int result = 0;
    {
        // The points half a second apart, as the timer makes them, so that the time axis moves on
        // as often as it does in a real run.
        auto clock = std::chrono::system_clock::now();
        vok::TInstrument instrument;
        vok::TMs window(instrument, {{server.Path(), "демо-прибор"}});
        window.show();
        Settle();
        vok::Configurator& core = window.core();
        core.ConnectComClick();
        if (!instrument.HasState(vok::stConfigRead)) {
            std::fprintf(stderr, "not connected to the simulator\n");
            return 1;
        }
        auto* pages = window.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
        pages->setCurrentIndex(0);  // "Измерение": the trend is on the screen
        core.StartClick();
        window.findChild<QTimer*>(QStringLiteral("TimReadMGR"))->stop();  // the polls are ours
        core.measurementRecord.SetClock([&clock] { return clock += std::chrono::milliseconds(500); });
        core.measurementRecord.StartRecording(csv.string());
        Settle();
        constexpr int Polls = 60;
        const auto measure = [&](bool recorded) {
            core.measurement.SetObserver(recorded ? &core.measurementRecord : nullptr);
            const double start = ThreadCpuUs();
            for (int poll = 0; poll < Polls; ++poll) {
                core.TimReadMGRTimer();
                QApplication::processEvents();
            }
            return (ThreadCpuUs() - start) / Polls;
        };
        if (std::getenv("VOK_PAINT_DEBUG")) {
            struct Spy : QObject {
                bool eventFilter(QObject* o, QEvent* e) override {
                    if (e->type() == QEvent::Paint || e->type() == QEvent::LayoutRequest || e->type() == QEvent::Resize)
                        std::printf("%d %s %s\n", int(e->type()), o->metaObject()->className(), qPrintable(o->objectName()));
                    return false;
                }
            } spy;
            qApp->installEventFilter(&spy);
            for (int i = 0; i < 3; ++i) { std::printf("-- poll\n"); core.TimReadMGRTimer(); QApplication::processEvents(); }
            core.measurement.SetObserver(nullptr);
            for (int i = 0; i < 2; ++i) { std::printf("-- poll without\n"); core.TimReadMGRTimer(); QApplication::processEvents(); }
            qApp->removeEventFilter(&spy);
        }
        if (const char* v = std::getenv("VOK_PROBE_VARIANT")) {
            const std::string variant = v;
            if (variant.find("nochart") != std::string::npos) core.measurementRecord.changed = nullptr;
            if (variant.find("nostats") != std::string::npos) window.findChild<QWidget*>(QStringLiteral("TrendStats"))->hide();
            if (variant.find("nocsv") != std::string::npos) core.measurementRecord.StopRecording();
            if (variant.find("nopanel") != std::string::npos) window.findChild<QWidget*>(QStringLiteral("TrendPanel"))->hide();
            if (variant.find("fixed") != std::string::npos) simulator.SetMeasuredValue(160000);
        }
        measure(true);  // warm both paths
        measure(false);
        for (int round = 0; round < rounds; ++round) {
            double with = 0, without = 0;
            if (round % 2 == 0) {
                with = measure(true);
                without = measure(false);
            } else {
                without = measure(false);
                with = measure(true);
            }
            std::printf("poll %.3f %.3f\n", with, without);
        }
        if (!instrument.HasState(vok::stMeasuring)) result = 1;  // a poll failed: the figures mean nothing
    }
    std::filesystem::remove(csv);
    server.Stop();
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 9;
    vok::Application application(argc, argv);
    int status = 2;
    if (mode == "--log-append") status = LogAppend(rounds);
    if (mode == "--log-memory") status = LogMemory(false);
    if (mode == "--uncapped") status = LogMemory(true);
    if (mode == "--poll-cpu") status = PollCpu(rounds);
    std::fflush(stdout);
    return status;
}
