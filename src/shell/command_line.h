// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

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
#include <functional>
#include <span>
#include <vector>

#include "app/batch_runner.h"

namespace vok {

// The exit statuses (vok::exit_status::Ok, Usage, ...) are the core's, beside the batch actions.

struct CommandLine {
    QStringList ports;  // --port PATH, in the order given
    bool demo = false;
    bool help = false;
    bool version = false;
    // The batch action asked for ("save", "write", "compare", "measure", "report"); empty: the
    // window.
    QString batch;
    QString save;            // --save FILE
    QString load;            // --load FILE, for --write
    QString compare;         // --compare FILE; with --report, the report's reference
    QString report;          // --report FILE.pdf, after --save or of the --load file
    QString tag;             // --tag TEXT, the object's tag in the report
    QString operatorName;    // --operator NAME, in the report
    int measureSeconds = 0;  // --measure SECONDS
    QString csv;             // --csv FILE, for --measure; "-" for standard output
    int address = 1;         // --address N
    int speed = 19200;       // --speed BAUD
    bool linkGiven = false;  // --address or --speed was given
    // A line of instruments (batch_line.h): the line file, or --address with a list in it.
    QString lineFile;                // --line FILE
    std::vector<uint8_t> addresses;  // --address 3,5,7-9 (a comma or a range in it)
    bool compareReferences = false;  // --line FILE --compare: each with its reference
    bool stopOnFailure = false;      // --stop-on-failure
    bool OnALine() const { return !lineFile.isEmpty() || !addresses.empty(); }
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

// The exit statuses --help and the man page list: status and meaning.
struct StatusRow {
    int status;
    const char* meaning;
};
std::span<const StatusRow> StatusTable();

// The usage text printed for --help: every option and the exit statuses.
QString UsageText(const QString& program);

}  // namespace vok
