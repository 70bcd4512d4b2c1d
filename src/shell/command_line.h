// The program's command line: extra serial devices, the demo instrument, help and version.
#pragma once

#include <QString>
#include <QStringList>

namespace vok {

struct CommandLine {
    QStringList ports;  // --port PATH, in the order given
    bool demo = false;
    bool help = false;
    bool version = false;
    QString error;  // set for an unknown option or a --port without its path
};

// arguments without the program name.
CommandLine ParseCommandLine(const QStringList& arguments);

// The usage text printed for --help and, with an error, on standard error.
QString UsageText(const QString& program);

}  // namespace vok
