// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <vector>

#include "app/line_plan.h"
#include "link/com_port.h"

namespace vok {

namespace {

// An empty return means the option was accepted, the convention shared by the helpers and checks
// below: a non-empty text ends up in CommandLine::error and stops further parsing. A flag cannot
// be wrong once the parser has accepted it, so the result here is constant.
QString Flag(CommandLine&, bool& flag) {
    flag = true;
    return {};
}

// A value option given once; its value into out.
QString Once(const QString& option, const QStringList& values, QString& out) {
    // values.first() below needs at least one value. That holds because ParseCommandLine calls a
    // row's take only for an option that is set. On either error out keeps what it had.
    if (values.size() > 1) return QStringLiteral("параметр --%1 задан больше одного раза").arg(option);
    if (values.first().isEmpty()) return QStringLiteral("у параметра --%1 пустое значение").arg(option);
    out = values.first();
    return {};
}

// The batch action an option asks for; only one per run.
QString Action(CommandLine& line, const QString& action, const QString& option) {
    // Asking for the same action again is accepted, so --write given twice is fine. Rows are taken
    // in table order, so for "--compare a --save b" the save action is already set when --compare
    // arrives, and the message names --compare first whatever the typing order.
    if (!line.batch.isEmpty() && line.batch != action) {
        return QStringLiteral("--%1 не сочетается с --%2: одно действие за раз").arg(option, line.batch);
    }
    line.batch = action;
    return {};
}

// A name whose bytes are not UTF-8 reaches the program with replacement characters in their
// place: saved under it, the file would get another name than the one given, so it is refused.
QString NotUtf8(const QString& option, const QString& name) {
    // The test is for U+FFFD itself, so a name that really contains that character is refused as
    // well.
    if (!name.contains(QChar::ReplacementCharacter)) return {};
    return QStringLiteral("имя файла у параметра --%1 не в кодировке UTF-8: такие имена не поддерживаются")
        .arg(option);
}

// Common path of the options that name a file or directory: one non-empty value, a name that
// survived decoding, then the action. An empty action is for options that only supply a name
// (--load, --line) and leave the choice of action to another option.
QString TakeFile(CommandLine& line, const QString& option, const QStringList& values, QString& out,
                 const QString& action) {
    // out is filled before the encoding check, so after a failure it can hold a refused name. That
    // does not matter as long as the caller gives up on a non-empty error, as ParseCommandLine
    // does.
    if (QString error = Once(option, values, out); !error.isEmpty()) return error;
    if (QString error = NotUtf8(option, out); !error.isEmpty()) return error;
    return action.isEmpty() ? QString() : Action(line, action, option);
}

// The last value given, as a whole number within [low, high]; error names the option otherwise.
QString Number(const QStringList& values, qlonglong low, qlonglong high, qlonglong& number,
               const QString& error) {
    bool ok = false;
    // Unlike Once, a repeated option is not an error here. number is written even when the check
    // fails: text that is not a number leaves 0 in it, so it means something only when the
    // returned text is empty.
    number = values.last().toLongLong(&ok);
    return ok && number >= low && number <= high ? QString() : error;
}

// 31 days, 2678400 seconds. It must stay within the range of int, because an accepted value is
// narrowed into CommandLine::measureSeconds.
constexpr qlonglong LongestMeasureSeconds = 31LL * 24 * 3600;

// The value a bare --compare takes beside --line (ParseCommandLine puts it in): no argument can
// hold a NUL character, so no file name is ever taken for it.
const QString EachReference = QStringLiteral("%1each-reference").arg(QChar(0));

// Fills line.addresses, which is what makes OnALine() true for a run without a line file.
// line.address keeps its default in that case, so code handling a list must read addresses
// instead.
QString AddressList(CommandLine& line, const QString& text) {
    std::string problem;
    if (!ParseAddressList(text.toStdString(), line.addresses, problem))
        return QStringLiteral("список адресов --address: %1").arg(QString::fromStdString(problem));
    return {};
}

// With --line, --compare needs no file: each instrument has its reference. A --compare that is
// last or followed by another option is given the value that says so.
QStringList WithBareCompare(const QStringList& arguments) {
    // Both dash forms count because the parser is set to read "-line" as the long option, and the
    // "=" forms carry the file in the same argument.
    const auto isLine = [](const QString& a) {
        return a == QLatin1String("--line") || a == QLatin1String("-line") ||
               a.startsWith(QLatin1String("--line=")) || a.startsWith(QLatin1String("-line="));
    };
    // Without --line the arguments pass unchanged, so a bare --compare still fails in the parser
    // as an option lacking its value. This includes runs with an --address list, which have no
    // references of their own and need --compare FILE.
    if (std::none_of(arguments.begin(), arguments.end(), isLine)) return arguments;
    QStringList out;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        const bool bare = a == QLatin1String("--compare") || a == QLatin1String("-compare");
        // "--line plant --compare --stop-on-failure" becomes "--line plant --compare=<marker>
        // --stop-on-failure", while "--compare ref" is left alone. The next argument counts as an
        // option by its leading dash alone, so a file name starting with a dash has to be given as
        // --compare=-name, which is not bare and passes through.
        if (bare && (i + 1 == arguments.size() || arguments[i + 1].startsWith(QLatin1Char('-')))) {
            out << a + QLatin1Char('=') + EachReference;
        } else {
            out << a;
        }
    }
    return out;
}

// The order of the rows matters twice: --help prints them in it, and ParseCommandLine takes the
// given options in it, whatever order they were typed in. The --report row reads what --save,
// --load and --write have left in CommandLine, and the --compare row reads line.report, so these
// must keep their relative places.
const std::vector<OptionRow> Options{
    {{QStringLiteral("port")},
     QStringLiteral("PATH"),
     QStringLiteral("add the serial device PATH, or tcp://HOST:PORT of a serial device\n"
                    "server, to the port list, after the ports found, and select it; may be\n"
                    "given more than once, the first is selected (pseudo-terminals,\n"
                    "/dev/serial/by-id/...)"),
     [](CommandLine& line, const QStringList& values) {
         // All paths are checked before any is added. Several ports are allowed here because the
         // window lists them all; CheckTogether and CheckLine narrow the number for batch runs.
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
    {{QStringLiteral("address")},
     QStringLiteral("N"),
     QStringLiteral("batch: the instrument's address, 1..255 (default 1); or a list of\n"
                    "them, 3,5,7-9: each instrument in turn, one result line each, with\n"
                    "--save DIR, --compare FILE, --load FILE --write or --measure"),
     [](CommandLine& line, const QStringList& values) {
         QString text;
         if (QString error = Once(QStringLiteral("address"), values, text); !error.isEmpty()) return error;
         // Set for a single address and for a list alike, so CheckLine can refuse --address beside
         // --line in either form.
         line.linkGiven = true;
         // A comma or a dash sends the text to the list parser, so "7-9" is a range and "-5" is
         // also reported as a bad list rather than a bad number. A plain "5" goes on to the
         // single-address path and leaves addresses empty.
         if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('-')))
             return AddressList(line, text);
         bool number = false;
         line.address = text.toInt(&number);
         line.linkGiven = true;
         if (!number || line.address < 1 || line.address > 255)
             return QStringLiteral("адрес «%1» не число от 1 до 255").arg(text);
         return QString();
     }},
    {{QStringLiteral("speed")},
     QStringLiteral("BAUD"),
     QStringLiteral("batch: the line speed, 2400..115200 bit/s (default 19200)"),
     [](CommandLine& line, const QStringList& values) {
         QString text;
         if (QString error = Once(QStringLiteral("speed"), values, text); !error.isEmpty()) return error;
         bool number = false;
         line.speed = text.toInt(&number);
         line.linkGiven = true;
         // Only an exact member of SpeedTable passes: 9600 does, 10000 does not. The number flag
         // is needed in the test because a failed conversion leaves 0 in line.speed.
         for (uint32_t speed : SpeedTable) {
             if (number && static_cast<uint32_t>(line.speed) == speed) return QString();
         }
         return QStringLiteral("скорость «%1» не из ряда 2400, 4800, 9600, 19200, 38400, 57600, 115200")
             .arg(text);
     }},
    {{QStringLiteral("save")},
     QStringLiteral("FILE"),
     QStringLiteral("batch: read the instrument's configuration and save it to FILE"),
     [](CommandLine& line, const QStringList& values) {
         // The value is a file for one instrument and a directory on a line; at this point only
         // the name is checked, the same way for both.
         return TakeFile(line, QStringLiteral("save"), values, line.save, QStringLiteral("save"));
     }},
    {{QStringLiteral("load")},
     QStringLiteral("FILE"),
     QStringLiteral("batch, with --write: the configuration file to write; with --report:\n"
                    "the file to report"),
     [](CommandLine& line, const QStringList& values) {
         // No action is claimed, since --load serves both --write and --report. CheckTogether
         // refuses it when neither of them gave it a use.
         return TakeFile(line, QStringLiteral("load"), values, line.load, QString());
     }},
    {{QStringLiteral("write")},
     {},
     QStringLiteral("batch: write the --load file as \"Запись\" does, read the instrument\n"
                    "back and compare"),
     [](CommandLine& line, const QStringList&) {
         return Action(line, QStringLiteral("write"), QStringLiteral("write"));
     }},
    {{QStringLiteral("report")},
     QStringLiteral("FILE.pdf"),
     QStringLiteral("batch: the commissioning report as a PDF, of the instrument after --save,\n"
                    "or of the --load file without the instrument; with --line or an\n"
                    "--address list, of every instrument read in turn: a summary page and\n"
                    "a page per instrument (one not read says so), with --save DIR also\n"
                    "saving their files"),
     [](CommandLine& line, const QStringList& values) {
         // The action is passed empty because the report accompanies different runs; the lines
         // below settle which one. The path is stored first, so that the later --compare row can
         // see that a report was asked for.
         if (QString error = TakeFile(line, QStringLiteral("report"), values, line.report, QString());
             !error.isEmpty())
             return error;
         // With --save the run stays a save and the report is an addition to it, so batch must not
         // be replaced.
         if (line.batch == QLatin1String("save")) return QString();
         // Without --save or --load only a line's report: decided once --line has been taken.
         if (line.load.isEmpty()) return QString();
         // Reached with --load given. If --write was given too, batch is already "write" and
         // Action reports the clash.
         return Action(line, QStringLiteral("report"), QStringLiteral("report"));
     }},
    {{QStringLiteral("tag")},
     QStringLiteral("TEXT"),
     QStringLiteral("--report: the object's tag (position) the report names"),
     [](CommandLine& line, const QStringList& values) {
         // Once refuses an empty value, so an empty line.tag reliably means that --tag was not
         // given. The check in CheckTogether depends on this, and the same goes for operatorName.
         return Once(QStringLiteral("tag"), values, line.tag);
     }},
    {{QStringLiteral("operator")},
     QStringLiteral("NAME"),
     QStringLiteral("--report: the operator's name above the signature line"),
     [](CommandLine& line, const QStringList& values) {
         return Once(QStringLiteral("operator"), values, line.operatorName);
     }},
    {{QStringLiteral("compare")},
     QStringLiteral("FILE"),
     QStringLiteral("batch: print how the instrument differs from FILE; with --report, the\n"
                    "reference the report marks the differences from"),
     [](CommandLine& line, const QStringList& values) {
         // The marker counts only when it is the single value. A bare --compare together with
         // --compare FILE gives two values and falls through to TakeFile, which refuses the
         // repetition.
         if (values.size() == 1 && values.first() == EachReference) {
             // line.compare stays empty on this path; this flag alone tells the batch code that
             // each instrument is held against its own reference.
             line.compareReferences = true;
             // A line's report compares each instrument with its reference anyway.
             if (!line.report.isEmpty()) return QString();
             return Action(line, QStringLiteral("compare"), QStringLiteral("compare"));
         }
         // Beside --report the file is only the reference for marking differences, so no action is
         // claimed and batch stays what --save or --load made it, or empty for a line's report.
         return TakeFile(line, QStringLiteral("compare"), values, line.compare,
                         line.report.isEmpty() ? QStringLiteral("compare") : QString());
     }},
    {{QStringLiteral("measure")},
     QStringLiteral("SECONDS"),
     QStringLiteral("measure for SECONDS without the window: connect on the one --port,\n"
                    "poll twice a second and write every poll into the --csv FILE"),
     [](CommandLine& line, const QStringList& values) {
         qlonglong seconds = 0;
         const QString error =
             Number(values, 1, LongestMeasureSeconds, seconds,
                    QStringLiteral("--measure: число секунд от 1 до %1").arg(LongestMeasureSeconds));
         // Stored before the error is looked at, which is harmless: the run is refused on any
         // error, and an accepted number fits an int.
         line.measureSeconds = static_cast<int>(seconds);
         if (!error.isEmpty()) return error;
         return Action(line, QStringLiteral("measure"), QStringLiteral("measure"));
     }},
    {{QStringLiteral("csv")},
     QStringLiteral("FILE"),
     QStringLiteral("--measure: the CSV file, one line per poll (time, value, unit, state);\n"
                    "- for standard output"),
     [](CommandLine& line, const QStringList& values) {
         // The last --csv wins, where most file options refuse a repetition. "-" passes as an
         // ordinary name here and stands for standard output.
         if (values.last().isEmpty()) return QStringLiteral("у параметра --csv пустое имя файла");
         if (QString error = NotUtf8(QStringLiteral("csv"), values.last()); !error.isEmpty()) return error;
         line.csv = values.last();
         return QString();
     }},
    // A line of instruments.
    {{QStringLiteral("line")},
     QStringLiteral("FILE"),
     QStringLiteral("batch: every instrument of the line file FILE (the line panel's) in\n"
                    "turn, on its port (or the one --port), one result line each: with\n"
                    "--save DIR, --compare (each with its reference; --compare FILE: all\n"
                    "with FILE), --write (each its reference; --load FILE: all FILE) or\n"
                    "--measure SECONDS --csv FILE (one column per instrument)"),
     [](CommandLine& line, const QStringList& values) {
         return TakeFile(line, QStringLiteral("line"), values, line.lineFile, QString());
     }},
    {{QStringLiteral("stop-on-failure")},
     {},
     QStringLiteral("--line, an --address list: the first instrument that fails ends the\n"
                    "run, the rest are not begun (default: each instrument in turn)"),
     [](CommandLine& line, const QStringList&) { return Flag(line, line.stopOnFailure); }},
};

// A line break inside a meaning is a place where UsageText starts an indented continuation line.
// The array has static storage, so the span from StatusTable stays valid for the whole run.
const StatusRow Statuses[] = {
    {exit_status::Ok,
     "done: the window was closed, or the batch action worked (--compare: no\n"
     "differences, the instrument holds what the file would write; --measure:\n"
     "every poll answered)"},
    {exit_status::Different, "--compare: the instrument differs from the file (the differences on stdout)"},
    {exit_status::Usage, "the command line cannot be used"},
    {exit_status::BadFile,
     "the file is damaged, of another format or version, for the other memory\n"
     "layout, or holds a value that cannot be used"},
    {exit_status::NoFile, "the file cannot be read"},
    {exit_status::NoAnswer,
     "the instrument does not answer (--measure: also when the port cannot be\n"
     "opened)"},
    {exit_status::CannotSave, "the file cannot be written (--measure: the CSV file)"},
    {exit_status::LineFailed, "the port cannot be opened, or a read or write broke off"},
    {exit_status::NotTaken,
     "read back after --write, the instrument holds something else; --measure:\n"
     "some polls failed (each has its line in the CSV file)"},
    {exit_status::OldFirmware, "the instrument's firmware is too old for this program"},
    {exit_status::NotKnown,
     "--write: a request of the write went out and was not answered, so whether\n"
     "it took effect is not known; the line says what the read after it found\n"
     "(run the write again)"},
};

// What the line options mean together (--line, an --address list, --stop-on-failure).
QString CheckLine(const CommandLine& line) {
    // Tested before the early return below, because this is the one rule here that concerns a run
    // without a line.
    if (line.stopOnFailure && !line.OnALine())
        return QStringLiteral("--stop-on-failure действует только с --line или списком адресов в --address");
    if (!line.OnALine()) return {};
    // The lineFile test is needed because an --address list sets linkGiven too, and for a list the
    // address and speed belong on the command line. It also refuses a line file combined with an
    // address list.
    if (!line.lineFile.isEmpty() && line.linkGiven)
        return QStringLiteral(
            "--address и --speed не сочетаются с --line: адрес и скорость каждого прибора — в "
            "файле линии");
    if (line.batch.isEmpty())
        return line.lineFile.isEmpty()
                   ? QStringLiteral(
                         "список адресов действует только вместе с --save DIR, --write, --compare или "
                         "--measure")
                   : QStringLiteral(
                         "для --line нужно действие: --save DIR, --compare, --write или --measure");
    if (line.demo) return QStringLiteral("--demo не сочетается с --%1").arg(line.batch);
    // With a line file, --write may go without --load, as each instrument is then written from its
    // own reference. A list of addresses has no references, so a file is required.
    if (line.batch == QLatin1String("write") && line.load.isEmpty() && line.lineFile.isEmpty())
        return QStringLiteral("--write нужен вместе с --load FILE");
    // A line file can name the port itself, so zero or one --port is accepted. An address list has
    // no other source for it and needs exactly one.
    if (line.lineFile.isEmpty() ? line.ports.size() != 1 : line.ports.size() > 1)
        return line.lineFile.isEmpty()
                   ? QStringLiteral("для --%1 нужен ровно один --port PATH").arg(line.batch)
                   : QStringLiteral("для --line годится один --port PATH (или порт файла линии)");
    return {};
}

// What the options mean together, once each has been taken.
QString CheckTogether(const CommandLine& line) {
    // Only the rules on combinations are waived for --help and --version. A bad value, such as
    // --address 0, has already been refused by its row before this function is called.
    if (line.help || line.version) return {};
    // This check and the next make --measure and --csv a pair: each is refused without the other.
    if (line.batch == QLatin1String("measure") && line.csv.isEmpty())
        return QStringLiteral("для --measure нужен --csv FILE (или --csv - для вывода)");
    if (line.batch != QLatin1String("measure") && !line.csv.isEmpty())
        return QStringLiteral("--csv записывает только вместе с --measure SECONDS");
    if (line.report.isEmpty() && (!line.tag.isEmpty() || !line.operatorName.isEmpty()))
        return QStringLiteral("--tag и --operator действуют только вместе с --report FILE.pdf");
    if (!line.report.isEmpty()) {
        for (const QString& other : {line.save, line.load, line.compare}) {
            // Writing the PDF over one of the run's own files would destroy it. Names are compared
            // as absolute paths, so "r.pdf" and "/work/r.pdf" match when the current directory is
            // /work, and the files need not exist yet.
            if (!other.isEmpty() &&
                QFileInfo(other).absoluteFilePath() == QFileInfo(line.report).absoluteFilePath())
                return QStringLiteral("--report и --save, --load или --compare называют один и тот же файл");
        }
    }
    // Off a line, the report action can only have come from --load. The branch has to return
    // before the next check, which would refuse --load for lack of --write.
    if (line.batch == QLatin1String("report") && !line.OnALine()) {
        if (line.demo || !line.ports.isEmpty() || line.linkGiven)
            return QStringLiteral(
                "--report с --load делает отчёт из файла без прибора: --port, --address, --speed и "
                "--demo не нужны");
        return {};
    }
    // This also covers a report on a line: with --line, --report and --load the action is
    // "report", so the run is refused here.
    if (!line.load.isEmpty() && line.batch != QLatin1String("write"))
        return QStringLiteral("--load нужен вместе с --write");
    // On a line CheckLine has the last word even when it finds nothing wrong, because the rules
    // below are for a single instrument, for example exactly one --port. Off a line it can only
    // object to --stop-on-failure.
    if (QString error = CheckLine(line); !error.isEmpty() || line.OnALine()) return error;
    if (line.batch == QLatin1String("write") && line.load.isEmpty())
        return QStringLiteral("--write нужен вместе с --load FILE");
    // No action means the window, which accepts --demo and any number of ports but takes no
    // address or speed from the command line.
    if (line.batch.isEmpty()) {
        if (line.linkGiven)
            return QStringLiteral(
                "--address и --speed действуют только вместе с --save, --write, --compare или --measure");
        return {};
    }
    if (line.demo) return QStringLiteral("--demo не сочетается с --%1").arg(line.batch);
    if (line.ports.size() != 1)
        return QStringLiteral("для --%1 нужен ровно один --port PATH").arg(line.batch);
    return {};
}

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
// These are declared without a value, so that the argument after one of them is not swallowed as
// its value.
const QStringList QtFlagOptions{QStringLiteral("reverse"), QStringLiteral("nograb"), QStringLiteral("dograb"),
                                QStringLiteral("sync"), QStringLiteral("widgetcount")};

// An empty valueName declares a flag, otherwise the option takes a value. --help does not list
// these options in any case, since UsageText goes through the Options table.
QCommandLineOption Hidden(const QString& name, const QString& valueName) {
    QCommandLineOption option(name, QString(), valueName);
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    return option;
}

// The argument as typed that names an option ("--bogus", "-x", "--port=..." gives "--port").
QString Typed(const QStringList& arguments, const QString& name) {
    for (const QString& argument : arguments) {
        // For "--port=COM3" the head is "--port" and the bare name "port". The head is returned,
        // so a message shows the dashes as the user typed them but not the value.
        QString head = argument.section(QLatin1Char('='), 0, 0);
        QString bare = head;
        while (bare.startsWith(QLatin1Char('-'))) bare.remove(0, 1);
        // The dash test keeps a plain value from matching: in "--tag port" the word "port" equals
        // an option name but is not an option.
        if (bare == name && head.startsWith(QLatin1Char('-'))) return head;
    }
    // Reached for a name that does not appear among the arguments. ParseError calls this for each
    // name in the table, so that is the usual result there.
    return QStringLiteral("--") + name;
}

// Why QCommandLineParser gave up, in the program's own language.
QString ParseError(const QCommandLineParser& parser, const QStringList& arguments) {
    // Unknown names come first, because the search below only looks through options in the table
    // and would not explain them.
    if (!parser.unknownOptionNames().isEmpty()) {
        return QStringLiteral("неизвестный параметр %1")
            .arg(Typed(arguments, parser.unknownOptionNames().first()));
    }
    // The one other way a known option fails: its value is missing (it came last) or a flag got one.
    for (const OptionRow& row : Options) {
        for (const QString& name : row.names) {
            const QString typed = Typed(arguments, name);
            // An option that takes a value and stands last has nothing after it to take: "--save a
            // --port" gives the message for --port with PATH. The empty test guards last(), which
            // needs a non-empty list.
            if (!row.valueName.isEmpty() && !arguments.isEmpty() && arguments.last() == typed) {
                return QStringLiteral("у параметра %1 нет значения %2").arg(typed, row.valueName);
            }
            // Matches a flag typed with a value, such as "--demo=1" or "-demo=1". The name goes
            // into the pattern unescaped, so option names must stay free of characters special to
            // regular expressions.
            if (row.valueName.isEmpty() &&
                !arguments.filter(QRegularExpression(QStringLiteral("^-+%1=").arg(name))).isEmpty()) {
                return QStringLiteral("параметр %1 не принимает значения").arg(typed);
            }
        }
    }
    // Last resort: the parser's own wording, which need not be in Russian like the messages above.
    return QStringLiteral("командная строка не разобрана: %1").arg(parser.errorText());
}

}  // namespace

// The span refers to the static table itself, not to a copy, so it stays valid for the program's
// life.
std::span<const OptionRow> OptionTable() { return Options; }

std::span<const StatusRow> StatusTable() { return Statuses; }

// Works in stages, each run only if the one before left no error: parse, take every given option
// in table order, settle the action of a line's report, check the combination. With error set the
// other fields may be partly filled and should not be acted on.
CommandLine ParseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    // Makes "-platform offscreen" one long option. In the parser's default mode a single dash
    // would start a group of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Kept parallel to Options: entry i is built from row i, and the loop that takes the values
    // relies on the shared index.
    std::vector<QCommandLineOption> options;
    for (const OptionRow& row : Options) options.emplace_back(row.names, row.help, row.valueName);
    for (const QCommandLineOption& option : options) parser.addOption(option);
    for (const QString& name : QtValueOptions) parser.addOption(Hidden(name, QStringLiteral("value")));
    for (const QString& name : QtFlagOptions) parser.addOption(Hidden(name, QString()));

    CommandLine line;
    // The parser takes the first argument for the program's name.
    if (!parser.parse(QStringList{QStringLiteral("vok8150-config")} + WithBareCompare(arguments))) {
        // The error is explained from the arguments as typed, not from the rewritten list, so the
        // inserted --compare marker cannot show up in a message.
        line.error = ParseError(parser, arguments);
        return line;
    }
    // The program has no positional arguments. In "--port COM1 COM2" the second name is left over
    // and refused rather than taken as another port.
    if (!parser.positionalArguments().isEmpty()) {
        line.error = QStringLiteral("лишний аргумент «%1»").arg(parser.positionalArguments().first());
        return line;
    }
    // Stops at the first bad option, so with several mistakes the one reported is the first in the
    // table, not the first typed.
    for (std::size_t i = 0; i < Options.size() && line.error.isEmpty(); ++i) {
        if (parser.isSet(options[i])) line.error = Options[i].take(line, parser.values(options[i]));
    }
    // --report without --save or --load: the report of a line, read for it.
    if (line.error.isEmpty() && !line.report.isEmpty() && line.batch != QLatin1String("save") &&
        line.batch != QLatin1String("report")) {
        // This cannot be decided in the --report row, because --line comes later in the table and
        // OnALine() was not yet known there. An empty batch on a line becomes the report action;
        // --save on a line skips this block and stays a save.
        if (line.batch.isEmpty() && line.OnALine()) {
            line.batch = QStringLiteral("report");
        } else if (line.OnALine()) {
            line.error = QStringLiteral(
                             "--report на линии не сочетается с --%1: отчёт делается по чтению "
                             "приборов (с --save DIR их файлы сохраняются)")
                             .arg(line.batch);
        } else {
            line.error = QStringLiteral("--report нужен вместе с --save FILE или --load FILE");
        }
    }
    if (line.error.isEmpty()) line.error = CheckTogether(line);
    return line;
}

// The program name replaces every %1 in the synopsis at once. The option and status lists are then
// built from the same tables the parser uses, while the synopsis is written by hand and must be
// updated along with them.
QString UsageText(const QString& program) {
    QString text = QStringLiteral(
                       "Usage: %1 [--port PATH]... [--demo]\n"
                       "       %1 --port PATH [--address N] [--speed BAUD] --save FILE\n"
                       "       %1 --port PATH [--address N] [--speed BAUD] --load FILE --write\n"
                       "       %1 --port PATH [--address N] [--speed BAUD] --compare FILE\n"
                       "       %1 --port PATH [--address N] [--speed BAUD] --save FILE --report FILE.pdf\n"
                       "            [--tag TEXT] [--operator NAME] [--compare REFERENCE]\n"
                       "       %1 --load FILE --report FILE.pdf [--tag TEXT] [--operator NAME]\n"
                       "            [--compare REFERENCE]\n"
                       "       %1 --port PATH [--address N] [--speed BAUD] --measure SECONDS --csv FILE\n"
                       "       %1 --line FILE [--port PATH] [--stop-on-failure]\n"
                       "          (--save DIR | --compare [FILE] | [--load FILE] --write |\n"
                       "           --measure SECONDS --csv FILE)\n"
                       "       %1 --port PATH --address 3,5,7-9 [--speed BAUD] [--stop-on-failure]\n"
                       "          (--save DIR | --compare FILE | --load FILE --write |\n"
                       "           --measure SECONDS --csv FILE)\n"
                       "       %1 (--line FILE [--port PATH] | --port PATH --address 3,5,7-9)\n"
                       "          [--save DIR] --report FILE.pdf [--tag TEXT] [--operator NAME]\n"
                       "          [--compare REFERENCE] [--stop-on-failure]\n"
                       "       %1 --help | --version\n"
                       "\n"
                       "Configurator for the ВОК-8150 measurer-regulator (Modbus RTU over a serial line).\n"
                       "Without --save, --write, --compare, --measure or --report it opens the window;\n"
                       "with one of them it runs without a window and a display, connecting as the\n"
                       "window does.\n"
                       "\n")
                       .arg(program);
    // "  --measure SECONDS" is 19 characters, and the space added after padding makes 20. A longer
    // head is not cut but pushes its help text out of the column, so such an option needs a larger
    // value here.
    constexpr int HelpColumn = 20;  // "  --measure SECONDS "
    const QString indent(HelpColumn, QLatin1Char(' '));
    for (const OptionRow& row : Options) {
        // Only the first name is shown, so aliases such as h are left out, and a row's main name
        // must stand first.
        QString head = QStringLiteral("  --") + row.names.first();
        if (!row.valueName.isEmpty()) head += QLatin1Char(' ') + row.valueName;
        head = head.leftJustified(HelpColumn - 1) + QLatin1Char(' ');
        // The help is copied because replace() changes the string in place and the table is
        // constant.
        text += head + QString(row.help).replace(QLatin1Char('\n'), QLatin1Char('\n') + indent) +
                QLatin1Char('\n');
    }
    text +=
        QStringLiteral("\nQt's own options (-platform, -style, ...) are passed on to Qt.\n\nExit status:\n");
    // Seven is the width of "  %1  " with a three-character status: 2 + 3 + 2.
    const QString statusIndent(7, QLatin1Char(' '));
    for (const StatusRow& row : Statuses) {
        // The negative width aligns the number to the left, so 75 is printed as "75 " and the
        // meanings line up.
        text += QStringLiteral("  %1  ").arg(row.status, -3) +
                QString::fromUtf8(row.meaning).replace(QLatin1Char('\n'), QLatin1Char('\n') + statusIndent) +
                QLatin1Char('\n');
    }
    text += QStringLiteral("Every failure is one line on standard error saying what went wrong and where.\n");
    text += QStringLiteral(
        "With --line or an --address list every instrument has its own line (its tag first),\n"
        "and the exit status is the highest of the instruments' statuses.\n");
    return text;
}

}  // namespace vok
