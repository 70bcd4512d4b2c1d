// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The program's command line, parsed and as the installed program answers it, and the port list
// that --port extends.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "command_line.h"
#include "port_list.h"
#include "run_program.h"
#include "simulator.h"
#include "simulator_server.h"

using vok::CommandLine;
using vok::ParseCommandLine;

namespace {

using vok::test::Run;

// An option that opened the window would not end by itself.
Run Program(const QStringList& arguments) { return vok::test::RunProgram(arguments, 20000); }

}  // namespace

// Checks the command line at three depths: calls to ParseCommandLine, the texts UsageText builds,
// and the installed program run as a child process and judged by its exit status and output
// streams. A method ending in _data fills a table, and the method of the same name without the
// suffix runs once per row, fetching the columns by name. The run without a display is one long
// sequence: its steps share a simulator and a saved file, so each relies on what the earlier ones
// left behind. The last test leaves the command line and calls ListSerialDevices directly.
class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    // The batch actions: which one, its file, the link; and the combinations that make no sense.
    void batch_data() {
        // Each row must stream its values in this column order and with these types, and batch()
        // fetches them by the same names; Qt Test checks both only at run time.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("speed");
        QTest::addColumn<QString>("error");
        // A null QString compares equal to an empty one, so in the error column this means the
        // line must parse. In the refused rows it only fills the action and file columns, which
        // batch() does not reach.
        const QString none;
        // With neither --address nor --speed given, the parsed line must hold address 1 and speed
        // 19200.
        QTest::newRow("save") << QStringList{"--port", "/dev/ttyUSB0", "--save", "a.vokcfg.json"} << "save"
                              << "a.vokcfg.json" << 1 << 19200 << none;
        // Mixes the --port=PATH and the separated spelling. The expected file is the argument of
        // --load, since --write takes none.
        QTest::newRow("write with its link") << QStringList{"--port=/dev/ttyUSB0",
                                                            "--address",
                                                            "17",
                                                            "--speed",
                                                            "9600",
                                                            "--load",
                                                            "b.json",
                                                            "--write"}
                                             << "write"
                                             << "b.json" << 17 << 9600 << none;
        QTest::newRow("compare") << QStringList{"--compare", "c.json", "--port", "/dev/ttyS0",
                                                "--speed=115200"}
                                 << "compare"
                                 << "c.json" << 1 << 115200 << none;
        QTest::newRow("no port") << QStringList{"--save", "a.json"} << none << none << 1 << 19200
                                 << "для --save нужен ровно один --port PATH";
        // Several ports are fine for a line without a batch action, as parse_data shows; a batch
        // action needs exactly one.
        QTest::newRow("two ports") << QStringList{"--port", "a", "--port", "b", "--compare", "c"} << none
                                   << none << 1 << 19200 << "для --compare нужен ровно один --port PATH";
        // The text names the later action first, and batch() compares the whole sentence, so the
        // order of the two names matters.
        QTest::newRow("two actions") << QStringList{"--port", "a", "--save", "x", "--compare", "y"} << none
                                     << none << 1 << 19200
                                     << "--compare не сочетается с --save: одно действие за раз";
        // --load and --write make one action together. Either half alone is refused, each with its
        // own text.
        QTest::newRow("write without load") << QStringList{"--port", "a", "--write"} << none << none << 1
                                            << 19200 << "--write нужен вместе с --load FILE";
        QTest::newRow("load without write") << QStringList{"--port", "a", "--load", "x"} << none << none << 1
                                            << 19200 << "--load нужен вместе с --write";
        // 0 lies just below the range 1 to 255 and gets the same message as a word that is no
        // number.
        QTest::newRow("address 0") << QStringList{"--port", "a", "--address", "0", "--save", "x"} << none
                                   << none << 1 << 19200 << "адрес «0» не число от 1 до 255";
        QTest::newRow("address word") << QStringList{"--port", "a", "--address", "one", "--save", "x"} << none
                                      << none << 1 << 19200 << "адрес «one» не число от 1 до 255";
        // 14400 lies between two listed speeds, 9600 and 19200, so this row fails if the check is
        // ever loosened to a range.
        QTest::newRow("odd speed")
            << QStringList{"--port", "a", "--speed", "14400", "--save", "x"} << none << none << 1 << 19200
            << "скорость «14400» не из ряда 2400, 4800, 9600, 19200, 38400, 57600, 115200";
        // The address 3 is valid in itself; the refusal comes from the missing batch action.
        QTest::newRow("address for the window")
            << QStringList{"--address", "3"} << none << none << 1 << 19200
            << "--address и --speed действуют только вместе с --save, --write, "
               "--compare или --measure";
        QTest::newRow("demo and a batch") << QStringList{"--demo", "--port", "a", "--save", "x"} << none
                                          << none << 1 << 19200 << "--demo не сочетается с --save";
        // Repeating --save is an error even with another file name, so neither file silently wins
        // over the other.
        QTest::newRow("save twice") << QStringList{"--port", "a", "--save", "x", "--save", "y"} << none
                                    << none << 1 << 19200 << "параметр --save задан больше одного раза";
    }

    void batch() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, action);
        QFETCH(QString, file);
        QFETCH(int, address);
        QFETCH(int, speed);
        QFETCH(QString, error);
        const CommandLine line = ParseCommandLine(arguments);
        // Compared before the early return, so it catches both a valid line that is refused and a
        // bad line that is accepted.
        QCOMPARE(line.error, error);
        if (!error.isEmpty()) return;
        QCOMPARE(line.batch, action);
        // The file name sits in a different field for each action: for "write" it is line.load, so
        // the second row expects b.json there. Any action other than save and write is looked up
        // in line.compare.
        QCOMPARE(action == QLatin1String("save")    ? line.save
                 : action == QLatin1String("write") ? line.load
                                                    : line.compare,
                 file);
        QCOMPARE(line.address, address);
        QCOMPARE(line.speed, speed);
    }

    // The program itself against the simulated instrument, without a display: a status a script
    // can tell apart, and on failure one line on standard error.
    void batchRunsWithoutADisplay() {
        // Declared before the server built on it, so it is destroyed after the server.
        vok::sim::Simulator simulator;
        vok::sim::SimulatorServer server(simulator);
        QVERIFY(server.Start({}));
        QTemporaryDir folder;
        const QString port = QString::fromStdString(server.Path());
        const QString saved = folder.filePath(QStringLiteral("instrument.vokcfg.json"));
        // Puts --port with the simulator's path before the given arguments, so the steps that use
        // this helper all talk to the same instrument.
        const auto run = [&](QStringList arguments) {
            QProcess process;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            // With neither an X nor a Wayland display named, a status of 0 shows that the batch
            // action needed no window.
            environment.remove(QStringLiteral("DISPLAY"));
            environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
            environment.remove(QStringLiteral("QT_QPA_PLATFORM"));  // a window would fail to start
            process.setProcessEnvironment(environment);
            process.start(QStringLiteral(VOK_CONFIG_PROGRAM), QStringList{"--port", port} + arguments);
            Run result;
            // This wait does not run the test thread's event loop, so the simulator has to answer
            // the program without relying on it.
            result.finished = process.waitForFinished(20000);
            // An exit code means something only after a normal exit. A crash becomes -1, which
            // matches none of the statuses expected below.
            result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
            result.out = QString::fromUtf8(process.readAllStandardOutput());
            result.err = QString::fromUtf8(process.readAllStandardError());
            return result;
        };

        // Must come first: the file saved here is the one later steps compare with, write back and
        // try to overwrite.
        Run r = run({"--save", saved});
        QVERIFY(r.finished);
        QCOMPARE(r.status, 0);
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        QVERIFY(QFile::exists(saved));

        r = run({"--compare", saved});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, QStringLiteral("Конфигурации совпадают\n"));

        // Works on a copy, which must be handed back whole with SetMemory before the instrument
        // holds the change.
        vok::sim::Memory memory = simulator.GetMemory();
        memory[12] = 3;  // Uf
        simulator.SetMemory(memory);
        r = run({"--compare", saved});
        // Status 1 means the comparison worked and found a difference. The report therefore goes
        // to standard output, and standard error stays empty.
        QCOMPARE(r.status, 1);
        QCOMPARE(r.out, QStringLiteral("Точность индикации (Uf): в приборе 3, в файле 1\n"));
        QVERIFY(r.err.isEmpty());

        // The saved file still holds 1 at byte 12 while the instrument holds 3, so reading 1
        // afterwards proves that the write arrived.
        r = run({"--load", saved, "--write"});
        QCOMPARE(r.status, 0);
        QCOMPARE(simulator.GetMemory()[12], 1);

        QFile damaged(folder.filePath(QStringLiteral("damaged.vokcfg.json")));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        // The closing brace is missing, so the text ends in the middle of the object.
        damaged.write("{\"format\": \"vok8150-config\", \"version\": 1");
        // Closing flushes the buffered text; until then the child process might find an empty
        // file.
        damaged.close();
        // Taken just before the run. An unchanged count afterwards shows that the damaged file was
        // refused before anything was sent to the instrument.
        const uint64_t requests = simulator.Stats().requests;
        r = run({"--load", damaged.fileName(), "--write"});
        QCOMPARE(r.status, 65);
        QCOMPARE(r.err,
                 QStringLiteral("vok8150-config: файл %1 не годится: текст обрывается раньше конца (файл "
                                "повреждён)\n")
                     .arg(damaged.fileName()));
        QCOMPARE(simulator.Stats().requests, requests);

        r = run({"--compare", folder.filePath(QStringLiteral("none.vokcfg.json"))});
        QCOMPARE(r.status, 66);
        QCOMPARE(r.err.count(QLatin1Char('\n')), 1);

        r = run({"--save", QStringLiteral("/vok-no-such-folder/x.vokcfg.json")});
        QCOMPARE(r.status, 73);

        // A read-only file is left as it was, with the reason.
        QVERIFY(QFile::setPermissions(
            saved, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        // The lambda returns an empty array if the file does not open, as QVERIFY contains a plain
        // return and cannot be used in a function that returns a value.
        const QByteArray before = [&] {
            QFile file(saved);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        r = run({"--save", saved});
        // The same status as for the missing folder above; only the text on standard error tells
        // the two reasons apart.
        QCOMPARE(r.status, 73);
        QCOMPARE(r.err, QStringLiteral("vok8150-config: файл %1 не сохранён: файл только для чтения: не "
                                       "перезаписывается\n")
                            .arg(saved));
        QFile kept(saved);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), before);
        kept.close();
        // Makes the file writable again, so the refusal in the next step cannot come from its
        // permissions.
        QVERIFY(QFile::setPermissions(saved, QFileDevice::ReadOwner | QFileDevice::WriteOwner));

        r = run({"--save", saved, "--write"});
        QCOMPARE(r.status, 64);

        // A name whose bytes are not UTF-8 is not saved under another name: refused with 64.
        QProcess shell;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        shell.setProcessEnvironment(environment);
        shell.setWorkingDirectory(folder.path());
        // The shell's printf produces the raw byte, octal 377 or 0xFF, which never occurs in
        // UTF-8. After -c and the script, the next argument becomes $0, here the program, and the
        // one after it $1, the port. Because of exec the program replaces the shell, so the exit
        // code read below is the program's own.
        shell.start(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("exec \"$0\" --port \"$1\" --save \"$(printf 'a\\377b')\""),
             QStringLiteral(VOK_CONFIG_PROGRAM), port});
        QVERIFY(shell.waitForFinished(20000));
        QCOMPARE(shell.exitCode(), 64);
        QVERIFY2(
            QString::fromUtf8(shell.readAllStandardError()).contains(QStringLiteral("не в кодировке UTF-8")),
            "the refusal names the reason");
        // Looks for a file whose name has both letters, which would also catch a save with the bad
        // byte replaced or dropped. The other files here do not match: "damaged.vokcfg.json" has
        // an a but no b, and "instrument.vokcfg.json" has neither.
        QCOMPARE(QDir(folder.path())
                     .entryList(QDir::Files)
                     .filter(QStringLiteral("a"))
                     .filter(QStringLiteral("b")),
                 QStringList{});
    }

    void helpListsTheExitStatuses() {
        const QString usage = vok::UsageText(QStringLiteral("vok8150-config"));
        for (const vok::StatusRow& row : vok::StatusTable()) {
            // The width -3 pads on the right, so 64 is searched as a line break, two spaces, "64"
            // and two more spaces. The line break ties the match to the start of a row, so the
            // same number inside a sentence does not count.
            QVERIFY2(usage.contains(QStringLiteral("\n  %1 ").arg(row.status, -3)),
                     qPrintable(QString::number(row.status)));
        }
    }

    void parse_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("ports");
        QTest::addColumn<bool>("demo");
        QTest::addColumn<bool>("help");
        QTest::addColumn<bool>("version");
        // Only whether there is an error; the exact texts are compared in batch().
        QTest::addColumn<bool>("error");
        QTest::newRow("nothing") << QStringList{} << QStringList{} << false << false << false << false;
        QTest::newRow("ports in order, both spellings")
            << QStringList{"--port", "/dev/pts/7", "--port=/dev/serial/by-id/usb-x", "--port", "/dev/ttyS1"}
            << QStringList{"/dev/pts/7", "/dev/serial/by-id/usb-x", "/dev/ttyS1"} << false << false << false
            << false;
        QTest::newRow("demo and a port") << QStringList{"--demo", "--port", "/dev/pts/3"}
                                         << QStringList{"/dev/pts/3"} << true << false << false << false;
        QTest::newRow("help") << QStringList{"--help"} << QStringList{} << false << true << false << false;
        QTest::newRow("version") << QStringList{"--version"} << QStringList{} << false << false << true
                                 << false;
        QTest::newRow("unknown option")
            << QStringList{"--bogus"} << QStringList{} << false << false << false << true;
        QTest::newRow("a bare word") << QStringList{"/dev/ttyUSB0"} << QStringList{} << false << false
                                     << false << true;
        QTest::newRow("port without its path")
            << QStringList{"--port"} << QStringList{} << false << false << false << true;
        // An empty value after the equals sign is refused just like a missing one.
        QTest::newRow("empty port=") << QStringList{"--port="} << QStringList{} << false << false << false
                                     << true;
        QTest::newRow("-h") << QStringList{"-h"} << QStringList{} << false << true << false << false;
        // Qt's own options are left for the application object.
        QTest::newRow("Qt's options") << QStringList{"-platform", "offscreen", "--demo", "-reverse"}
                                      << QStringList{} << true << false << false << false;
        QTest::newRow("a flag with a value")
            << QStringList{"--demo=1"} << QStringList{} << false << false << false << true;
    }

    void parse() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, ports);
        QFETCH(bool, demo);
        QFETCH(bool, help);
        QFETCH(bool, version);
        QFETCH(bool, error);
        const CommandLine line = ParseCommandLine(arguments);
        // The two sides are opposites: an empty error text must go with a row that expects no
        // error.
        QCOMPARE(line.error.isEmpty(), !error);
        if (error) return;
        QCOMPARE(line.ports, ports);
        QCOMPARE(line.demo, demo);
        QCOMPARE(line.help, help);
        QCOMPARE(line.version, version);
    }

    void usageDescribesEveryOption() {
        const QString usage = vok::UsageText(QStringLiteral("vok8150-config"));
        for (const vok::OptionRow& row : vok::OptionTable()) {
            // Takes the first name of the row, so a row in the option table needs at least one. An
            // option with a value must appear together with its value name, separated by a space.
            QString head = QStringLiteral("--") + row.names.first();
            if (!row.valueName.isEmpty()) head += QLatin1Char(' ') + row.valueName;
            QVERIFY2(usage.contains(head), qPrintable(head));
        }
        QVERIFY(usage.contains(QStringLiteral("демо-прибор")));
        QVERIFY(usage.contains(QStringLiteral("64")));
    }

    void programPrintsItsVersion() {
        const Run run = Program({QStringLiteral("--version")});
        QVERIFY(run.finished);
        QCOMPARE(run.status, 0);
        QVERIFY2(run.out.contains(QStringLiteral("v.1.14.0000")), qPrintable(run.out));
    }

    void programPrintsItsUsage() {
        const Run run = Program({QStringLiteral("--help")});
        QVERIFY(run.finished);
        QCOMPARE(run.status, 0);
        QVERIFY(run.out.contains(QStringLiteral("--port")));
        QVERIFY(run.out.contains(QStringLiteral("--demo")));
        // Help that was asked for is no error: the text goes to standard output with status 0.
        QVERIFY(run.err.isEmpty());
    }

    // One line on standard error naming what is wrong, the usage status, and no window (it would
    // not have ended).
    void unknownOptionEndsWithOneLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("named");
        QTest::newRow("--bogus") << QStringList{"--bogus"} << QStringLiteral("--bogus");
        QTest::newRow("--port alone") << QStringList{"--port"} << QStringLiteral("--port");
        // --demo is valid here, so the message has to name the option that is wrong, not merely
        // the first one on the line.
        QTest::newRow("after good options") << QStringList{"--demo", "-x"} << QStringLiteral("-x");
        QTest::newRow("a bare word") << QStringList{"/dev/ttyUSB0"} << QStringLiteral("/dev/ttyUSB0");
    }

    void unknownOptionEndsWithOneLine() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, named);
        const Run run = Program(arguments);
        QVERIFY(run.finished);
        QCOMPARE(run.status, 64);
        QVERIFY2(run.err.startsWith(QStringLiteral("vok8150-config: ")), qPrintable(run.err));
        QVERIFY2(run.err.contains(named), qPrintable(run.err));
        // Exactly one line break, so the message can neither spread over several lines nor be
        // followed by the usage text.
        QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
        QVERIFY(run.out.isEmpty());
    }

    // The ports the system enumerates come first, then every --port path as given, in order.
    void extraPortsFollowTheSystemsOwn() {
        const QStringList extra{QStringLiteral("/dev/pts/91"), QStringLiteral("/tmp/vok-sim")};
        const std::vector<vok::PortEntry> ports = vok::ListSerialDevices(extra);
        // Guards the subtraction below, which is unsigned and would wrap to a huge index if fewer
        // than two entries came back.
        QVERIFY(ports.size() >= 2);
        // Both the number of system ports and the index of the first extra one. With five entries
        // it is 3, and the extra paths sit at 3 and 4.
        const std::size_t system = ports.size() - 2;
        for (std::size_t i = 0; i < 2; ++i) {
            QCOMPARE(QString::fromStdString(ports[system + i].device), extra[static_cast<qsizetype>(i)]);
            // A path given by hand has no other description, so its label is the path itself.
            QCOMPARE(QString::fromStdString(ports[system + i].label), extra[static_cast<qsizetype>(i)]);
        }
        // The strict comparison also rules out two equal labels among the system's ports. With
        // none or one of them the loop does not run, so the test passes on a machine without
        // serial ports.
        for (std::size_t i = 1; i < system; ++i) QVERIFY(ports[i - 1].label < ports[i].label);
    }
};

// Creates a QCoreApplication, not a GUI one, so the test itself needs no display either.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
