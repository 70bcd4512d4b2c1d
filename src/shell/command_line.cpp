#include "command_line.h"

namespace vok {

CommandLine ParseCommandLine(const QStringList& arguments) {
    CommandLine line;
    const QString portPrefix = QStringLiteral("--port=");
    for (qsizetype i = 0; i < arguments.size() && line.error.isEmpty(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--port")) {
            if (i + 1 < arguments.size()) {
                line.ports << arguments[++i];
            } else {
                line.error = QStringLiteral("--port needs the path of a serial device");
            }
        } else if (argument.startsWith(portPrefix) && argument.size() > portPrefix.size()) {
            line.ports << argument.mid(portPrefix.size());
        } else if (argument == QLatin1String("--demo")) {
            line.demo = true;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            line.help = true;
        } else if (argument == QLatin1String("--version")) {
            line.version = true;
        } else {
            line.error = QStringLiteral("unknown option: %1").arg(argument);
        }
    }
    return line;
}

QString UsageText(const QString& program) {
    return QStringLiteral(
               "Usage: %1 [--port PATH]... [--demo]\n"
               "       %1 --help | --version\n"
               "\n"
               "Configurator for the ВОК-8150 measurer-regulator (Modbus RTU over a serial line).\n"
               "\n"
               "  --port PATH  add the serial device PATH to the port list, after the ports found;\n"
               "               may be given more than once (pseudo-terminals, /dev/serial/by-id/...)\n"
               "  --demo       start a simulated instrument inside the program, first in the port\n"
               "               list as \"COM1 (демо-прибор)\" and selected\n"
               "  --help       print this text and exit\n"
               "  --version    print the program version and exit\n")
        .arg(program);
}

}  // namespace vok
