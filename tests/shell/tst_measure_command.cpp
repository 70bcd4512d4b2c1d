// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The measurement from the command line: its options as parsed, and the program itself run
// against the simulated instrument, with its CSV lines, its exit statuses and a kill in the middle.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

#include "command_line.h"
#include "e2e_rig.h"

using vok::CommandLine;
using vok::ParseCommandLine;

namespace {

// The time with milliseconds and its UTC offset, then value, unit and state. Value and unit may be
// empty, as in the row of a poll that failed; the state may not.
// "2026-01-02T03:04:05.678+03:00,160.0,Ом,OK" matches. The header does not, so the tests skip it
// with mid(1).
const QRegularExpression CsvLine(QStringLiteral(
    "^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d,[^,]*,[^,]*,[^,]+$"));

struct Run {
    // -1 stands for a run that timed out or crashed. No program exits with it, so comparing with
    // an expected status then fails.
    int status = -1;
    QString out;
    QString err;
};

QProcess* Start(QProcess& process, const QStringList& arguments) {
    // The rest of the caller's environment is kept, and only what touches display and locale is
    // changed. It has to be set before start(), which hands it to the child.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // No window system at all: the run must not need one.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // A platform chosen for the tests themselves, such as offscreen, would otherwise be inherited
    // and hide a need for a display.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // LC_ALL outranks the other locale variables, so the program runs under the same UTF-8 locale
    // on every machine; its output is decoded as UTF-8 below.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VOK_CONFIG_PROGRAM), arguments);
    return &process;
}

// Blocks until the program ends, so it suits runs that end by themselves. Tests that interfere in
// the middle of a run use RunUntilLines.
Run Program(const QStringList& arguments) {
    QProcess process;
    Start(process, arguments);
    Run run;
    // After 30 seconds the run counts as hung: it is killed and waited for, so that no QProcess is
    // destroyed while running, and the result keeps status -1 with both texts empty.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(5000);
        return run;
    }
    // exitCode() means something only after a normal exit, so a crash is turned into -1 first.
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// A file that cannot be opened reads as empty. RunUntilLines relies on it: until the program
// creates the CSV, it simply holds zero lines. Each call opens the file anew and sees what has
// been added since.
QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The program measuring for the given seconds into csv from the simulated instrument on line,
// started and run until the file holds that many lines.
bool RunUntilLines(QProcess& process, vok::test::SimLine& line, const char* seconds, const QString& csv,
                   qsizetype lines) {
    // On true the program is still running and belongs to the caller, which must end it or wait
    // for it. False means that the simulated instrument or the program did not start, or that the
    // lines did not come within 20 seconds.
    if (!line.Started()) return false;
    Start(process, {"--port", QString::fromStdString(line.server.Path()), "--measure",
                    QString::fromLatin1(seconds), "--csv", csv});
    // Counting line feeds leaves out a line still being written. The header counts too: 5 lines
    // are the header and four polls.
    return process.waitForStarted() &&
           QTest::qWaitFor([&] { return FileBytes(csv).count('\n') >= lines; }, 20000);
}

}  // namespace

// Each test that runs the program makes its own simulated instrument, so faults and request counts
// do not carry over from one test or data row to the next. Only the temporary folder is shared.
class TestMeasureCommand : public QObject {
    Q_OBJECT
private:
    // Lives as long as the test object and is removed with it. Files in it outlast a single data
    // row, so a row that checks for a missing file must clear the name first.
    QTemporaryDir dir_;

private slots:
    void parse_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("error");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("speed");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("csv");
        // Put in front of the rows' options; the row without a port leaves it out and the row with
        // two ports adds it twice.
        const QStringList port{"--port", "/dev/pts/9"};
        QTest::newRow("all of it") << port + QStringList{"--address", "17", "--speed", "9600",
                                                         "--measure", "60", "--csv",   "x.csv"}
                                   << false << 17 << 9600 << 60 << "x.csv";
        // Also covers the --name=value form, and "-" as the name for standard output.
        QTest::newRow("defaults, to standard output")
            << port + QStringList{"--measure=5", "--csv=-"} << false << 1 << 19200 << 5 << "-";
        QTest::newRow("no file") << port + QStringList{"--measure", "5"} << true << 1 << 19200 << 5 << "";
        QTest::newRow("a file without --measure")
            << port + QStringList{"--csv", "x.csv"} << true << 1 << 19200 << 0 << "x.csv";
        QTest::newRow("no port") << QStringList{"--measure", "5", "--csv", "-"} << true << 1 << 19200 << 5
                                 << "-";
        QTest::newRow("two ports") << port + port + QStringList{"--measure", "5", "--csv", "-"} << true << 1
                                   << 19200 << 5 << "-";
        QTest::newRow("no seconds") << port + QStringList{"--measure", "0", "--csv", "-"} << true << 1
                                    << 19200 << 0 << "-";
        QTest::newRow("seconds no number")
            << port + QStringList{"--measure", "1.5", "--csv", "-"} << true << 1 << 19200 << 0 << "-";
        QTest::newRow("address 0") << port + QStringList{"--address", "0", "--measure", "1", "--csv", "-"}
                                   << true << 0 << 19200 << 1 << "-";
        QTest::newRow("address 256") << port + QStringList{"--address", "256", "--measure", "1", "--csv", "-"}
                                     << true << 256 << 19200 << 1 << "-";
        QTest::newRow("speed not in the list")
            << port + QStringList{"--speed", "14400", "--measure", "1", "--csv", "-"} << true << 1 << 19200
            << 1 << "-";
        QTest::newRow("with the demo")
            << port + QStringList{"--demo", "--measure", "1", "--csv", "-"} << true << 1 << 19200 << 1 << "-";
    }
    // Only whether there is an error is compared, not its wording.
    void parse() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, error);
        const CommandLine line = ParseCommandLine(arguments);
        QCOMPARE(!line.error.isEmpty(), error);
        // After an error the other fields are not checked, so the remaining columns of the error
        // rows, such as 256 in "address 256", are there only to fill the row.
        if (error) return;
        QFETCH(int, address);
        QFETCH(int, speed);
        QFETCH(int, seconds);
        QFETCH(QString, csv);
        QCOMPARE(line.batch, QStringLiteral("measure"));
        QCOMPARE(line.address, address);
        QCOMPARE(static_cast<int>(line.speed), speed);
        QCOMPARE(line.measureSeconds, seconds);
        QCOMPARE(line.csv, csv);
    }

    // Every poll answered: 0, the lines on standard output, the reports on standard error.
    void everyPollAnsweredToStandardOutput() {
        vok::test::SimLine line;
        QVERIFY(line.Started());
        // The image replaces the simulator's memory, with the version the simulator already
        // reports written into it, so that the two agree.
        line.simulator.SetMemory(
            vok::sim::WithFirmwareVersion(vok::FactoryImage32, line.simulator.Version()));
        // In thousandths of an ohm: 160000 is expected below as 160.0 Ом.
        line.simulator.SetMeasuredValue(160000);
        const Run run =
            Program({"--port", QString::fromStdString(line.server.Path()), "--measure", "2", "--csv", "-"});
        QCOMPARE(run.status, 0);
        // Without SkipEmptyParts the CR LF after the last line would add an empty sixth element.
        const QStringList lines = run.out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 5);  // the header and two polls a second
        QCOMPARE(lines[0], QStringLiteral("Время,Значение,Единица,Состояние"));
        for (const QString& csv : lines.mid(1)) {
            QVERIFY2(CsvLine.match(csv).hasMatch(), qPrintable(csv));
            // The leading comma pins the whole value field: 1160.0 would not pass.
            QVERIFY2(csv.endsWith(QStringLiteral(",160.0,Ом,OK")), qPrintable(csv));
        }
        QVERIFY2(run.err.contains(QStringLiteral("Опросов: 4")), qPrintable(run.err));
        QVERIFY2(run.err.contains(QStringLiteral("Прибор подключен")), qPrintable(run.err));
    }

    void exitStatuses_data() {
        // The name selects the branch in exitStatuses that sets the fault up. A name that matches
        // no branch runs against a healthy instrument, which is what the empty one is for.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("status");
        // The failure line on standard error, whole; %port and %csv stand for the run's own.
        QTest::addColumn<QString>("said");
        const QString where = QStringLiteral("на %port (адрес 1, 19200 бит/с)");
        QTest::newRow("every poll answered") << "" << 0 << QString();
        // One second is measured at two polls a second, hence 2 из 2.
        QTest::newRow("polls refused") << "exception" << 75 << QStringLiteral("опросов без ответа: 2 из 2");
        QTest::newRow("no such port") << "no port" << 69 << QStringLiteral("прибор на %port не обнаружен");
        QTest::newRow("file cannot be created")
            << "no folder" << 73 << QStringLiteral("файл %csv не записан: нет такой папки");
        QTest::newRow("disk full") << "disk full" << 73
                                   << QStringLiteral("файл /dev/full не записан: нет места на диске");
        // arg() fills in only the numbered %1; the %port that comes in with the text stays for
        // exitStatuses to replace.
        QTest::newRow("configuration read fails")
            << "read fails" << 74
            << QStringLiteral(
                   "чтение конфигурации с прибора %1 прервалось: прибор перестал отвечать; "
                   "измерение не начато")
                   .arg(where);
        QTest::newRow("old firmware") << "old firmware" << 76
                                      << QStringLiteral(
                                             "прибор %1 с прошивкой v.01.80.0081 не поддерживается: "
                                             "программа работает с прошивкой v.01.80.0082 и новее")
                                             .arg(where);
    }
    void exitStatuses() {
        QFETCH(QString, fault);
        QFETCH(int, status);
        QFETCH(QString, said);
        vok::test::SimConfig config;
        // Set before the line is built, since the simulator gets its configuration there. The
        // bytes read as the version in the expected text: 0x01 is 1, 0x50 is 80 and 0x51 is 81.
        if (fault == QLatin1String("old firmware")) config.version = 0x01500051;
        vok::test::SimLine line(config);
        QVERIFY(line.Started());
        QString port = QString::fromStdString(line.server.Path());
        QString csv = dir_.filePath(QStringLiteral("status.csv"));
        if (fault == QLatin1String("read fails"))
            line.ChangeFaults([](vok::sim::Faults& f) { f.exceptions[0x0048] = 4; });
        if (fault == QLatin1String("exception"))
            line.ChangeFaults([](vok::sim::Faults& f) { f.exceptions[0x0031] = 4; });
        if (fault == QLatin1String("no port")) port = dir_.filePath(QStringLiteral("no-such-port"));
        if (fault == QLatin1String("no folder")) csv = dir_.filePath(QStringLiteral("no-folder/x.csv"));
        // /dev/full opens normally and fails each write with "no space left", so this row tests a
        // failed write, while "no folder" tests a file that cannot be created.
        if (fault == QLatin1String("disk full")) {
            csv = QStringLiteral("/dev/full");  // a device: never removed
        } else {
            // The rows share status.csv. One left by an earlier row would break the checks below
            // that no file exists.
            QFile::remove(csv);
        }
        const Run run = Program({"--port", port, "--measure", "1", "--csv", csv});
        QCOMPARE(run.status, status);
        if (said.isEmpty()) {
            QVERIFY2(!run.err.contains(QStringLiteral("vok8150-config: ")), qPrintable(run.err));
        } else {
            said.replace(QStringLiteral("%port"), port).replace(QStringLiteral("%csv"), csv);
            // The failure has to be the last line; reports of the run may stand before it.
            QVERIFY2(run.err.endsWith(QStringLiteral("vok8150-config: ") + said + QLatin1Char('\n')),
                     qPrintable(run.err));
        }
        if (fault == QLatin1String("exception")) {
            const QStringList lines =
                QString::fromUtf8(FileBytes(csv)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
            // A refused poll still gets its row: the header and two polls. The value is empty, the
            // unit stays, and the state carries the error.
            QCOMPARE(lines.size(), 3);
            QVERIFY2(lines[1].endsWith(QStringLiteral(",,°C,прибор ответил ошибкой 4")),
                     qPrintable(lines[1]));
            QVERIFY2(run.err.contains(QStringLiteral("vok8150-config: опросов без ответа: 2 из 2")),
                     qPrintable(run.err));
        }
        if (fault == QLatin1String("no port")) QVERIFY(!QFile::exists(csv));
        if (fault == QLatin1String("no folder")) {
            // Found out before the instrument is looked for.
            QVERIFY2(!run.err.contains(QStringLiteral("Прибор подключен")), qPrintable(run.err));
            QCOMPARE(line.simulator.Stats().requests, uint64_t{0});
        }
        if (fault == QLatin1String("disk full")) {
            QVERIFY2(run.err.endsWith(
                         QStringLiteral("vok8150-config: файл /dev/full не записан: нет места на диске\n")),
                     qPrintable(run.err));
        }
        if (fault == QLatin1String("read fails") || fault == QLatin1String("old firmware")) {
            QVERIFY(!QFile::exists(csv));
            // One failure gives one message, with no second one following from it.
            QCOMPARE(run.err.count(QStringLiteral("vok8150-config: ")), 1);
        }
        if (fault == QLatin1String("old firmware")) {
            QVERIFY2(run.err.contains(
                         QStringLiteral("с прошивкой v.01.80.0081 не поддерживается: программа работает с "
                                        "прошивкой v.01.80.0082 и новее")),
                     qPrintable(run.err));
        }
    }

    // A reader that takes two lines and goes (head -2): the run ends with the CSV's status, not
    // killed by the signal of a broken pipe.
    void aReaderThatGoesEndsTheRun() {
        vok::test::SimLine line;
        QVERIFY(line.Started());
        QProcess shell;
        // The program and the port go in as $0 and $1, so their paths need no quoting inside the
        // script. PIPESTATUS[0] is the program's own status, where $? would be that of head. Death
        // by SIGPIPE would show as 141, that is 128 + 13.
        shell.start(QStringLiteral("/bin/bash"),
                    {QStringLiteral("-c"),
                     QStringLiteral("\"$0\" --port \"$1\" --measure 30 --csv - 2>/dev/null | head -2; "
                                    "echo \"status ${PIPESTATUS[0]}\""),
                     QStringLiteral(VOK_CONFIG_PROGRAM), QString::fromStdString(line.server.Path())});
        QVERIFY(shell.waitForFinished(30000));
        // Split at the line feed alone, so the header keeps its carriage return. The elements are
        // the header, one poll and the echoed status.
        const QStringList out = QString::fromUtf8(shell.readAllStandardOutput()).split(QStringLiteral("\n"));
        QVERIFY2(out.size() >= 3, qPrintable(out.join(QLatin1Char('|'))));
        QCOMPARE(out[0], QStringLiteral("Время,Значение,Единица,Состояние\r"));
        QCOMPARE(out[2], QStringLiteral("status 73"));
    }

    // A reader of standard output that has gone before the polls: the run says so in its own
    // words, with the CSV's status.
    void aClosedStandardOutputIsSaid() {
        vok::test::SimLine line;
        QVERIFY(line.Started());
        QProcess shell;
        // true exits without reading anything. The shell passes the program's status on as its
        // own, and standard error is left open here so that the message can be read.
        shell.start(QStringLiteral("/bin/bash"),
                    {QStringLiteral("-c"),
                     QStringLiteral("\"$0\" --port \"$1\" --measure 1 --csv - | true; exit ${PIPESTATUS[0]}"),
                     QStringLiteral(VOK_CONFIG_PROGRAM), QString::fromStdString(line.server.Path())});
        QVERIFY(shell.waitForFinished(30000));
        QCOMPARE(shell.exitCode(), 73);
        const QString err = QString::fromUtf8(shell.readAllStandardError());
        QVERIFY2(
            err.endsWith(QStringLiteral("vok8150-config: стандартный вывод не принимает строк CSV (закрыт?): "
                                        "измерение прервано\n")),
            qPrintable(err));
    }

    // The line gone in the middle of a long run (the instrument's side hangs up): the run ends there
    // with status 74 and the window's words, instead of polling a closed port to its end.
    void theLineLostEndsTheRun() {
        vok::test::SimLine line;
        const QString csv = dir_.filePath(QStringLiteral("lost.csv"));
        QProcess process;
        QVERIFY(RunUntilLines(process, line, "600", csv, 3));
        line.server.Stop();
        // The run was asked for 600 seconds, so finishing within 60 is possible only by giving up
        // early.
        QVERIFY2(process.waitForFinished(60000), "still polling a closed port");
        QCOMPARE(process.exitCode(), 74);
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("Связь с прибором потеряна")), qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("vok8150-config: опрос прибора на ")), qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("прервался: связь с прибором потеряна")), qPrintable(err));
    }

    // Killed in the middle of a run, the file ends on a whole line: every line is flushed whole.
    void killedTheFileEndsOnAWholeLine() {
        vok::test::SimLine line;
        const QString csv = dir_.filePath(QStringLiteral("killed.csv"));
        QProcess process;
        // Four polls written, and stopped at some moment after.
        QVERIFY(RunUntilLines(process, line, "60", csv, 5));
        // Polls come about 500 ms apart. SIGKILL cannot be caught, so the program gets no chance
        // to flush or close the file: what is read below had already been handed to the system.
        QTest::qWait(180);  // no condition: the kill is meant to fall at any moment of a poll
        ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
        QVERIFY(process.waitForFinished(5000));
        const QByteArray bytes = FileBytes(csv);
        QVERIFY(bytes.endsWith("\r\n"));
        const QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // At least five, since another poll may have been written between the wait and the kill.
        QVERIFY(lines.size() >= 5);
        for (const QString& csvLine : lines.mid(1))
            QVERIFY2(CsvLine.match(csvLine).hasMatch(), qPrintable(csvLine));
    }
};

// The test itself needs an event loop but no window system, just like the program it starts.
QTEST_GUILESS_MAIN(TestMeasureCommand)
#include "tst_measure_command.moc"
