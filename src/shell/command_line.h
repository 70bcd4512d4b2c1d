// The program's command line: one table of options, parsed with QCommandLineParser before any
// window system is opened, so that --help, --version and the batch actions need no display.
//
// A row of the table gives an option's names, its value, its line in --help and what it puts into
// CommandLine. An option that starts a batch action (a run without the window) names the action
// in CommandLine::batch; batch.h runs it. Adding an option is one row here and, for a new action,
// one function in batch.cpp.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <span>

namespace vok {

// Exit statuses a script can tell apart (the values of sysexits.h).
namespace exit_status {
inline constexpr int Ok = 0;
inline constexpr int Usage = 64;        // the command line cannot be used
inline constexpr int Unavailable = 69;  // no instrument answered on the port
inline constexpr int IoError = 74;      // a file could not be written
inline constexpr int TempFail = 75;     // --measure: some polls failed, each has its line
}  // namespace exit_status

struct CommandLine {
    QStringList ports;  // --port PATH, in the order given
    bool demo = false;
    bool help = false;
    bool version = false;
    // --measure SECONDS --csv FILE: a measurement run without the window, on the one --port.
    int address = 1;          // --address N
    uint32_t speed = 19200;   // --speed BAUD
    int measureSeconds = 0;   // --measure SECONDS
    QString csv;              // --csv FILE; "-" for standard output
    // The batch action asked for; empty: the window.
    QString batch;
    // Set when the command line cannot be used: one Russian line saying what is wrong.
    QString error;
};

struct OptionRow {
    QStringList names;  // "port" for --port; more names are aliases
    QString valueName;  // empty for a flag
    QString help;       // one line of --help
    // Takes the option's values (one per time it was given; none for a flag); returns an error
    // text, or an empty string when they are good.
    std::function<QString(CommandLine&, const QStringList& values)> take;
};

std::span<const OptionRow> OptionTable();

// arguments without the program name.
CommandLine ParseCommandLine(const QStringList& arguments);

// The usage text printed for --help: every option and the exit statuses.
QString UsageText(const QString& program);

}  // namespace vok
