#include "command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QRegularExpression>
#include <algorithm>
#include <vector>

#include "link/com_port.h"

namespace vok {

namespace {

QString Flag(CommandLine&, bool& flag) {
    flag = true;
    return {};
}

// The last value given, as a whole number within [low, high]; error names the option otherwise.
QString Number(const QStringList& values, qlonglong low, qlonglong high, qlonglong& number,
               const QString& error) {
    bool ok = false;
    number = values.last().toLongLong(&ok);
    return ok && number >= low && number <= high ? QString() : error;
}

constexpr qlonglong LongestMeasureSeconds = 31LL * 24 * 3600;

// What one option cannot tell alone: --measure needs its file and one port, --csv needs --measure.
QString CheckTogether(const CommandLine& line) {
    if (line.batch == QLatin1String("measure")) {
        if (line.csv.isEmpty()) return QStringLiteral("для --measure нужен --csv FILE (или --csv - для вывода)");
        if (line.ports.size() != 1) return QStringLiteral("для --measure нужен ровно один --port PATH");
        if (line.demo) return QStringLiteral("--measure и --demo вместе не работают");
    } else if (!line.csv.isEmpty()) {
        return QStringLiteral("--csv записывает только вместе с --measure SECONDS");
    }
    return {};
}

const std::vector<OptionRow> Options{
    {{QStringLiteral("port")},
     QStringLiteral("PATH"),
     QStringLiteral("add the serial device PATH to the port list, after the ports found;\n"
                    "may be given more than once (pseudo-terminals, /dev/serial/by-id/...)"),
     [](CommandLine& line, const QStringList& values) {
         for (const QString& path : values) {
             if (path.isEmpty()) return QStringLiteral("у параметра --port пустой путь к порту");
         }
         line.ports << values;
         return QString();
     }},
    {{QStringLiteral("demo")},
     {},
     QStringLiteral("start a simulated instrument inside the program, first in the port\n"
                    "list as \"COM1 (демо-прибор)\" and selected"),
     [](CommandLine& line, const QStringList&) { return Flag(line, line.demo); }},
    {{QStringLiteral("address")},
     QStringLiteral("N"),
     QStringLiteral("--measure: the instrument's address, 1..255 (1 if not given)"),
     [](CommandLine& line, const QStringList& values) {
         qlonglong address = 0;
         const QString error =
             Number(values, 1, 255, address, QStringLiteral("--address: адрес от 1 до 255"));
         line.address = static_cast<int>(address);
         return error;
     }},
    {{QStringLiteral("speed")},
     QStringLiteral("BAUD"),
     QStringLiteral("--measure: the line speed, 2400..115200 bit/s (19200 if not given)"),
     [](CommandLine& line, const QStringList& values) {
         qlonglong speed = 0;
         const QString error = QStringLiteral("--speed: скорость 2400, 4800, 9600, 19200, 38400, 57600 или 115200");
         if (!Number(values, 1, 115200, speed, error).isEmpty() ||
             std::find(SpeedTable.begin(), SpeedTable.end(), static_cast<uint32_t>(speed)) == SpeedTable.end())
             return error;
         line.speed = static_cast<uint32_t>(speed);
         return QString();
     }},
    {{QStringLiteral("measure")},
     QStringLiteral("SECONDS"),
     QStringLiteral("measure for SECONDS without the window: connect on the one --port,\n"
                    "poll twice a second and write every poll into the --csv FILE"),
     [](CommandLine& line, const QStringList& values) {
         qlonglong seconds = 0;
         const QString error = Number(values, 1, LongestMeasureSeconds, seconds,
                                      QStringLiteral("--measure: число секунд от 1 до %1").arg(LongestMeasureSeconds));
         line.measureSeconds = static_cast<int>(seconds);
         line.batch = QStringLiteral("measure");
         return error;
     }},
    {{QStringLiteral("csv")},
     QStringLiteral("FILE"),
     QStringLiteral("--measure: the CSV file, one line per poll (time, value, unit, state);\n"
                    "- for standard output"),
     [](CommandLine& line, const QStringList& values) {
         if (values.last().isEmpty()) return QStringLiteral("у параметра --csv пустое имя файла");
         line.csv = values.last();
         return QString();
     }},
    {{QStringLiteral("help"), QStringLiteral("h")},
     {},
     QStringLiteral("print this text and exit"),
     [](CommandLine& line, const QStringList&) { return Flag(line, line.help); }},
    {{QStringLiteral("version")},
     {},
     QStringLiteral("print the program version and exit"),
     [](CommandLine& line, const QStringList&) { return Flag(line, line.version); }},
};

// Qt's own options (-platform offscreen, -style Fusion, ...): accepted here and left in the
// arguments for the application object, which takes them.
const QStringList QtValueOptions{
    QStringLiteral("platform"),
    QStringLiteral("platformpluginpath"),
    QStringLiteral("platformtheme"),
    QStringLiteral("plugin"),
    QStringLiteral("qmljsdebugger"),
    QStringLiteral("qwindowgeometry"),
    QStringLiteral("qwindowicon"),
    QStringLiteral("qwindowtitle"),
    QStringLiteral("session"),
    QStringLiteral("display"),
    QStringLiteral("geometry"),
    QStringLiteral("name"),
    QStringLiteral("title"),
    QStringLiteral("visual"),
    QStringLiteral("ncols"),
    QStringLiteral("cmap"),
    QStringLiteral("im"),
    QStringLiteral("inputstyle"),
    QStringLiteral("style"),
    QStringLiteral("stylesheet"),
};
const QStringList QtFlagOptions{QStringLiteral("reverse"), QStringLiteral("nograb"), QStringLiteral("dograb"),
                                QStringLiteral("sync"), QStringLiteral("widgetcount")};

QCommandLineOption Hidden(const QString& name, const QString& valueName) {
    QCommandLineOption option(name, QString(), valueName);
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    return option;
}

// The argument as typed that names an option ("--bogus", "-x", "--port=..." gives "--port").
QString Typed(const QStringList& arguments, const QString& name) {
    for (const QString& argument : arguments) {
        QString head = argument.section(QLatin1Char('='), 0, 0);
        QString bare = head;
        while (bare.startsWith(QLatin1Char('-'))) bare.remove(0, 1);
        if (bare == name && head.startsWith(QLatin1Char('-'))) return head;
    }
    return QStringLiteral("--") + name;
}

// Why QCommandLineParser gave up, in the program's own language.
QString ParseError(const QCommandLineParser& parser, const QStringList& arguments) {
    if (!parser.unknownOptionNames().isEmpty()) {
        return QStringLiteral("неизвестный параметр %1")
            .arg(Typed(arguments, parser.unknownOptionNames().first()));
    }
    // The one other way a known option fails: its value is missing (it came last) or a flag got one.
    for (const OptionRow& row : Options) {
        for (const QString& name : row.names) {
            const QString typed = Typed(arguments, name);
            if (!row.valueName.isEmpty() && !arguments.isEmpty() && arguments.last() == typed) {
                return QStringLiteral("у параметра %1 нет значения %2").arg(typed, row.valueName);
            }
            if (row.valueName.isEmpty() &&
                !arguments.filter(QRegularExpression(QStringLiteral("^-+%1=").arg(name))).isEmpty()) {
                return QStringLiteral("параметр %1 не принимает значения").arg(typed);
            }
        }
    }
    return QStringLiteral("командная строка не разобрана: %1").arg(parser.errorText());
}

}  // namespace

std::span<const OptionRow> OptionTable() { return Options; }

CommandLine ParseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    std::vector<QCommandLineOption> options;
    for (const OptionRow& row : Options) options.emplace_back(row.names, row.help, row.valueName);
    for (const QCommandLineOption& option : options) parser.addOption(option);
    for (const QString& name : QtValueOptions) parser.addOption(Hidden(name, QStringLiteral("value")));
    for (const QString& name : QtFlagOptions) parser.addOption(Hidden(name, QString()));

    CommandLine line;
    // The parser takes the first argument for the program's name.
    if (!parser.parse(QStringList{QStringLiteral("vok8150-config")} + arguments)) {
        line.error = ParseError(parser, arguments);
        return line;
    }
    if (!parser.positionalArguments().isEmpty()) {
        line.error = QStringLiteral("лишний аргумент «%1»").arg(parser.positionalArguments().first());
        return line;
    }
    for (std::size_t i = 0; i < Options.size() && line.error.isEmpty(); ++i) {
        if (parser.isSet(options[i])) line.error = Options[i].take(line, parser.values(options[i]));
    }
    if (line.error.isEmpty() && !line.help && !line.version) line.error = CheckTogether(line);
    return line;
}

QString UsageText(const QString& program) {
    QString text = QStringLiteral(
                       "Usage: %1 [--port PATH]... [--demo]\n"
                       "       %1 --port PATH [--address N] [--speed BAUD] --measure SECONDS --csv FILE\n"
                       "       %1 --help | --version\n"
                       "\n"
                       "Configurator for the ВОК-8150 measurer-regulator (Modbus RTU over a serial line).\n"
                       "\n")
                       .arg(program);
    constexpr int HelpColumn = 20;  // "  --measure SECONDS "
    for (const OptionRow& row : Options) {
        QString head = QStringLiteral("  --") + row.names.first();
        if (!row.valueName.isEmpty()) head += QLatin1Char(' ') + row.valueName;
        head = head.leftJustified(HelpColumn - 1) + QLatin1Char(' ');
        const QString indent(HelpColumn, QLatin1Char(' '));
        text += head + QString(row.help).replace(QLatin1Char('\n'), QLatin1Char('\n') + indent) +
                QLatin1Char('\n');
    }
    text += QStringLiteral(
        "\n"
        "Qt's own options (-platform, -style, ...) are passed on to Qt.\n"
        "\n"
        "Exit status:\n"
        "  0   the window was closed; --help and --version; --measure: every poll answered\n"
        "  64  the command line cannot be used\n"
        "  69  --measure: no instrument answered on the port, or it cannot be opened\n"
        "  74  --measure: the CSV file cannot be written\n"
        "  75  --measure: some polls failed (each has its line in the CSV file)\n");
    return text;
}

}  // namespace vok
