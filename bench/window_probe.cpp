// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The window probe of vok8150-bench: the real main window, offscreen, doing one of three things and
// printing one line of figures for the benchmark to read.
//
//   --log-append   thread CPU per log line appended (and painted), with the pane nearly empty and
//                  with it full: "append <empty us> <full us>" per round
//   --log-memory   VmRSS after start and after 57,600 traffic-log lines in service mode:
//                  "memory <start kB> <after kB> <lines kept>"; --uncapped without the pane's trimming
//   --poll-cpu N PATH   process CPU of a measurement poll of the simulated instrument on PATH with
//                  the trend, the statistics and the CSV recording fed, with the panel shown but not
//                  fed, and with the panel hidden: "poll <fed us> <idle us> <hidden us>" per round
#include <malloc.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define VOK_CALLGRIND_START CALLGRIND_START_INSTRUMENTATION
#define VOK_CALLGRIND_STOP CALLGRIND_STOP_INSTRUMENTATION
#else
#define VOK_CALLGRIND_START
#define VOK_CALLGRIND_STOP
#endif
#include <time.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "application.h"
#include "build_settings.h"
#include "main_window.h"
#include "params/instrument.h"
#include "support/inside.h"

using vok::test::Inside;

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
    vok::TMs nearlyEmpty(first, std::vector<vok::PortEntry>{});
    vok::TMs full(second, std::vector<vok::PortEntry>{});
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
    vok::TMs window(vok::CreateInstrument(), std::vector<vok::PortEntry>{});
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
            Inside(window.core()).master.LogFrame(request, 8, false);
        } else {
            Inside(window.core()).master.LogFrame(answer, 9, true);
        }
        if (i % 3 == 2) QApplication::processEvents();
    }
    Settle();
    const int kept = window.findChild<QPlainTextEdit*>(QStringLiteral("InforF"))->blockCount();
    std::printf("memory %ld %ld %d\n", start, ResidentKb(), kept);
    return 0;
}

double ProcessCpuUs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// The three sides of the poll comparison: the record fed (trend, statistics, CSV), the page as it
// is with the record not fed, and the page without the trend panel at all.
enum class Side { Recorded, Idle, Hidden };

// device: the simulated instrument's line, served by the benchmark's own process so that its
// work is not counted here. VOK_PROBE_ONLY=recorded|idle|hidden measures that side alone, between
// the instrumentation toggles of valgrind's callgrind (instructions, where the CPU time of a
// loaded machine says little).
int PollCpu(int rounds, const std::string& device) {
    const auto csv =
        std::filesystem::temp_directory_path() / ("vok-bench-" + std::to_string(::getpid()) + ".csv");
    int result = 0;
    {
        // The points half a second apart, as the timer makes them, so that the time axis moves on
        // as often as it does in a real run.
        auto clock = std::chrono::system_clock::now();
        vok::TInstrument instrument;
        vok::TMs window(instrument, {{device, "демо-прибор"}});
        window.show();
        Settle();
        vok::Configurator& core = window.core();
        core.ToggleConnection();
        if (!Inside(core).session.shown.HasState(vok::stConfigRead)) {
            std::fprintf(stderr, "not connected to the simulator\n");
            return 1;
        }
        auto* pages = window.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
        pages->setCurrentIndex(0);  // "Измерение": the trend is on the screen
        core.StartMeasurement();
        window.findChild<QTimer*>(QStringLiteral("TimReadMGR"))->stop();  // the polls are ours
        Inside(core).measurementRecord.SetClock([&clock] { return clock += std::chrono::milliseconds(500); });
        Inside(core).measurementRecord.StartRecording(csv.string());
        auto* panel = window.findChild<QWidget*>(QStringLiteral("TrendPanel"));
        Settle();
        constexpr int Polls = 60;
        const auto poll = [&] {
            core.PollMeasurement();
            QApplication::processEvents();
        };
        const auto measure = [&](Side side) {
            Inside(core).measurement.SetObserver(side == Side::Recorded ? &Inside(core).measurementRecord
                                                                        : nullptr);
            if (panel->isHidden() != (side == Side::Hidden)) {
                panel->setVisible(side != Side::Hidden);
                Settle();
                poll();  // the page laid out anew: not part of a poll
            }
            // The whole process: Qt hands parts of some fills to threads of its own.
            const double start = ProcessCpuUs();
            for (int i = 0; i < Polls; ++i) poll();
            return (ProcessCpuUs() - start) / Polls;
        };
        if (const char* only = std::getenv("VOK_PROBE_ONLY")) {
            const Side side = std::strcmp(only, "recorded") == 0 ? Side::Recorded
                              : std::strcmp(only, "idle") == 0   ? Side::Idle
                                                                 : Side::Hidden;
            measure(side);
            VOK_CALLGRIND_START;
            measure(side);
            measure(side);
            VOK_CALLGRIND_STOP;
            return 0;
        }
        for (const Side side : {Side::Recorded, Side::Idle, Side::Hidden}) measure(side);  // warm all three
        constexpr Side Orders[3][3] = {{Side::Recorded, Side::Idle, Side::Hidden},
                                       {Side::Hidden, Side::Recorded, Side::Idle},
                                       {Side::Idle, Side::Hidden, Side::Recorded}};
        for (int round = 0; round < rounds; ++round) {
            double us[3] = {};
            for (const Side side : Orders[round % 3]) us[static_cast<int>(side)] = measure(side);
            std::printf("poll %.3f %.3f %.3f\n", us[0], us[1], us[2]);
        }
        if (!Inside(core).session.shown.HasState(vok::stMeasuring))
            result = 1;  // a poll failed: the figures mean nothing
    }
    std::filesystem::remove(csv);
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
    if (mode == "--poll-cpu" && argc > 3) status = PollCpu(rounds, argv[3]);
    std::fflush(stdout);
    return status;
}
