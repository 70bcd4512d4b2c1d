#include "command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QRegularExpression>
#include <vector>

namespace vok {

namespace {

QString Flag(CommandLine&, bool& flag) {
    flag = true;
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
    return line;
}

QString UsageText(const QString& program) {
    QString text = QStringLiteral(
                       "Usage: %1 [--port PATH]... [--demo]\n"
                       "       %1 --help | --version\n"
                       "\n"
                       "Configurator for the ВОК-8150 measurer-regulator (Modbus RTU over a serial line).\n"
                       "\n")
                       .arg(program);
    constexpr int HelpColumn = 15;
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
        "  0   the window was closed; --help and --version\n"
        "  64  the command line cannot be used\n");
    return text;
}

}  // namespace vok
