// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The batch on a line of instruments: the options --line, the --address list and
// --stop-on-failure as parsed, and the installed program against three simulated instruments on
// one pseudo-terminal: one result line per instrument, the exit status the highest of theirs, and
// every simulator's memory as the run should have left it.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "app/batch_runner.h"
#include "command_line.h"
#include "configured_image.h"
#include "run_program.h"
#include "simulator.h"
#include "simulator_server.h"

using vok::CommandLine;
using vok::ParseCommandLine;
namespace exit_status = vok::exit_status;

namespace {

using vok::test::Run;

// Checks the options for several instruments first through ParseCommandLine alone, then by running
// the program against simulators. init puts simulators at addresses 3, 5 and 7 behind one server,
// whose path the tests pass as the port. After a run the tests look at exit status, output lines
// and files, and also at the simulators' memory and counters, which show what really reached each
// instrument. Faults set on the middle simulator show how its neighbours fare when one of them
// fails.
Run Program(const QStringList& arguments) { return vok::test::RunProgram(arguments, 120000); }

// Empty parts are dropped so that the newline at the end does not count as a line: "a\nb\n" gives
// 2.
QStringList Lines(const QString& text) { return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

// The set point is kept in tenths, low byte first: 300.0 is 3000, stored as 184 and 11, and 184 +
// 11 * 256 = 3000.
int SetPoint1(const vok::sim::Simulator& simulator) {
    const vok::sim::Memory memory = simulator.GetMemory();
    return memory[216] | memory[217] << 8;
}

}  // namespace

class TestLineCommand : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function and each data row, so memory, faults and counters start
    // fresh; the temporary folder does not. A failed check here keeps the test itself from
    // running.
    void init() {
        three = std::make_unique<vok::sim::Simulator>(3);
        five = std::make_unique<vok::sim::Simulator>(5);
        seven = std::make_unique<vok::sim::Simulator>(7);
        server = std::make_unique<vok::sim::SimulatorServer>(*three);
        server->Attach(*five);
        server->Attach(*seven);
        QVERIFY(server->Start({}));
        QVERIFY(folder.isValid());
        port = QString::fromStdString(server->Path());
    }
    // The server goes first, while the simulators it was given still exist; the next init replaces
    // them.
    void cleanup() { server.reset(); }

    void parse_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        // Expected error of the accepted rows. QString compares null and empty as equal, so either
        // one from the parser will do.
        const QString none;
        QTest::newRow("line save") << QStringList{"--line", "l.json", "--save", "d"} << none;
        QTest::newRow("line compare each") << QStringList{"--line", "l.json", "--compare"} << none;
        // The word after --compare is another option here and must not be taken for its file name.
        QTest::newRow("line compare each, then more")
            << QStringList{"--line", "l.json", "--compare", "--stop-on-failure"} << none;
        // Accepted without --load, because the line file can name a reference for each instrument;
        // the address list below has none and is refused.
        QTest::newRow("line write each") << QStringList{"--line", "l.json", "--write"} << none;
        QTest::newRow("line with its port")
            << QStringList{"--line", "l.json", "--port", "tcp://h:1", "--save", "d"} << none;
        QTest::newRow("list save") << QStringList{"--port", "p", "--address", "3,5,7-9", "--save", "d"}
                                   << none;
        QTest::newRow("list needs a port")
            << QStringList{"--address", "3,5", "--save", "d"} << "для --save нужен ровно один --port PATH";
        QTest::newRow("list write needs load") << QStringList{"--port", "p", "--address", "3,5", "--write"}
                                               << "--write нужен вместе с --load FILE";
        QTest::newRow("list compare needs file")
            << QStringList{"--port", "p", "--address", "3,5", "--compare"}
            << "у параметра --compare нет значения FILE";
        QTest::newRow("list twice") << QStringList{"--port", "p", "--address", "3,3", "--save", "d"}
                                    << "список адресов --address: адрес 3 указан дважды";
        QTest::newRow("list without action")
            << QStringList{"--port", "p", "--address", "3,5"}
            << "список адресов действует только вместе с --save DIR, --write, "
               "--compare или --measure";
        // Unlike --port, which may accompany a line file, --address is refused, since each
        // instrument's address is already in that file.
        QTest::newRow("line with address") << QStringList{"--line", "l", "--address", "3", "--save", "d"}
                                           << "--address и --speed не сочетаются с --line: адрес и скорость "
                                              "каждого прибора — в файле линии";
        QTest::newRow("line without action")
            << QStringList{"--line", "l"}
            << "для --line нужно действие: --save DIR, --compare, --write или "
               "--measure";
        QTest::newRow("stop alone") << QStringList{"--port", "p", "--save", "f", "--stop-on-failure"}
                                    << "--stop-on-failure действует только с --line или списком адресов в "
                                       "--address";
        QTest::newRow("line measure needs csv") << QStringList{"--line", "l", "--measure", "5"}
                                                << "для --measure нужен --csv FILE (или --csv - для вывода)";
    }
    // The parser reports a bad combination in the error field. The whole text is compared, so
    // rewording a message in the parser means changing its row above.
    void parse() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        const CommandLine line = ParseCommandLine(arguments);
        QCOMPARE(line.error, error);
    }

    void bareCompareIsNoFileName() {
        const CommandLine each = ParseCommandLine({"--line", "l.json", "--compare"});
        // The two forms exclude each other: the flag says each instrument has its own reference,
        // the string names one file for the whole line.
        QVERIFY(each.compareReferences);
        QVERIFY(each.compare.isEmpty());
        const CommandLine one = ParseCommandLine({"--line", "l.json", "--compare", "ref.json"});
        QVERIFY(!one.compareReferences);
        QCOMPARE(one.compare, QStringLiteral("ref.json"));
        QCOMPARE(ParseCommandLine({"--port", "p", "--address", "7-9", "--save", "d"}).addresses,
                 (std::vector<uint8_t>{7, 8, 9}));
        // One address is one instrument, as it always was.
        const CommandLine single = ParseCommandLine({"--port", "p", "--address", "7", "--save", "f"});
        // A lone address goes into the address field and does not switch to line mode, so --save
        // still takes a file and not a folder.
        QVERIFY(!single.OnALine());
        QCOMPARE(single.address, 7);
    }

    void helpNamesTheLine() {
        const Run help = Program({"--help"});
        QCOMPARE(help.status, 0);
        QVERIFY(help.out.contains("--line FILE"));
        QVERIFY(help.out.contains("--stop-on-failure"));
        QVERIFY(help.out.contains("the exit status is the highest"));
    }

    // Every instrument saved into the folder, one file each, one line each; a silent one among
    // them fails its own line and gives the status.
    void listSavesEachAndTheSilentOneFails() {
        // Only noAnswer differs from the default faults. The silent instrument is the middle one,
        // so the run must get past it to reach 7.
        five->SetFaults([] {
            vok::sim::Faults f;
            f.noAnswer = true;
            return f;
        }());
        // Just a path: the folder is not made here, so the program has to create it.
        const QString saved = folder.filePath("saved");
        const Run run = Program({"--port", port, "--address", "3,5,7", "--save", saved});
        // Instruments 3 and 7 succeed, yet the failure of 5 decides the status of the whole run.
        QCOMPARE(run.status, exit_status::NoAnswer);
        QCOMPARE(Lines(run.out).size(), 2);
        QVERIFY2(run.out.contains("(адрес 3,") && run.out.contains("(адрес 7,"), qPrintable(run.out));
        QCOMPARE(Lines(run.err).size(), 1);
        QVERIFY2(run.err.contains("адрес 5"), qPrintable(run.err));
        const QStringList files = QDir(saved).entryList(QDir::Files);
        // Guards the indexing below, and shows that no file is left for instrument 5. QDir sorts
        // by name, so 3 comes before 7.
        QCOMPARE(files.size(), 2);
        QVERIFY(files[0].startsWith("адрес-3_") && files[1].startsWith("адрес-7_"));
    }

    // A line file with references: compare gives 1 for a difference, the write gives each its
    // reference at its own address, and with --stop-on-failure a lying instrument leaves the one
    // after it untouched.
    void lineComparesAndWritesEachItsReference() {
        const QString reference = folder.filePath("ref.vokcfg.json");
        // The reference is instrument 3's own configuration, saved in this process and not through
        // the program, so the files that follow start from a valid one.
        QVERIFY(vok::BatchRunner({server->Path(), 3, 3, false}).Save(reference.toStdString()).status ==
                exit_status::Ok);
        QFile file(reference);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(file.readAll());
        file.close();
        // Makes the file differ from the instruments by one set point. Were the text not found,
        // nothing would change and the first compare would not give Different.
        text.replace("\"sCh1\": \"250.0\"", "\"sCh1\": \"300.0\"");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
        file.close();
        QFile line(folder.filePath("cabinet.vokline.json"));
        QVERIFY(line.open(QIODevice::WriteOnly));
        // One reference saved from address 3 serves all three instruments, which is what makes the
        // address checks further down meaningful. It is named without a path and lies beside the
        // line file.
        line.write(QStringLiteral(R"({"format": "vok8150-line", "version": 1, "port": "%1", "instruments": [
            {"tag": "TE-103", "address": 3, "speed": 19200, "reference": "ref.vokcfg.json"},
            {"tag": "TE-105", "address": 5, "speed": 19200, "reference": "ref.vokcfg.json"},
            {"tag": "TE-107", "address": 7, "speed": 19200, "reference": "ref.vokcfg.json"}]})")
                       .arg(port)
                       .toUtf8());
        line.close();
        const QString lineFile = line.fileName();

        const Run compared = Program({"--line", lineFile, "--compare"});
        QCOMPARE(compared.status, exit_status::Different);
        QVERIFY2(compared.out.contains("TE-105: ") && compared.out.contains("в файле 300.0"),
                 qPrintable(compared.out));

        // The order in the line file matters: 3 is written before the fault is met, 5 meets it,
        // and 7 comes after the stop.
        five->SetFaults([] {
            vok::sim::Faults f;
            f.function = 0x10;
            return f;
        }());
        const Run written = Program({"--line", lineFile, "--write", "--stop-on-failure"});
        // A failed write must rank above a mere difference; which failure status it is stays open.
        QVERIFY2(written.status > exit_status::Different, qPrintable(written.err));
        QVERIFY2(written.out.contains("TE-103: Конфигурация из файла"), qPrintable(written.out));
        QVERIFY2(written.err.contains("TE-105: ") && written.err.contains("TE-107: не выполнено"),
                 qPrintable(written.err));
        QCOMPARE(SetPoint1(*three), 3000);
        QCOMPARE(three->Address(), 3);
        // Instrument 5 must not have committed what it received, and 7 must not have been sent a
        // configuration write, so its set point is still 250.0, read as 2500.
        QCOMPARE(five->Stats().commits, 0u);
        QCOMPARE(seven->Stats().configWrites, 0u);
        QCOMPARE(SetPoint1(*seven), 2500);

        // Default faults make 5 behave again. The simulators keep their state, so 3 already holds
        // the new set point and must still succeed and print its line.
        five->SetFaults({});
        const Run again = Program({"--line", lineFile, "--write"});
        QCOMPARE(again.status, exit_status::Ok);
        QCOMPARE(Lines(again.out).size(), 3);
        QCOMPARE(SetPoint1(*five), 3000);
        QCOMPARE(SetPoint1(*seven), 3000);
        // Had the address of instrument 3 been written along with the reference, 5 and 7 would
        // both move to address 3 and clash on the line.
        QCOMPARE(five->GetMemory()[vok::sim::AddressOffset], 5);
        QCOMPARE(seven->GetMemory()[vok::sim::AddressOffset], 7);
        QCOMPARE(Program({"--line", lineFile, "--compare"}).status, exit_status::Ok);
    }

    void lineMeasuresAllIntoOneCsv() {
        three->SetMeasuredValue(12500);
        five->SetMeasuredValue(-3000);
        const QString csv = folder.filePath("all.csv");
        const Run run = Program({"--port", port, "--address", "3,5", "--measure", "2", "--csv", csv});
        QCOMPARE(run.status, exit_status::Ok);
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList rows = QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
        // Heading and at least two rows of readings; must come before the indexing below.
        QVERIFY2(rows.size() >= 3, qPrintable(rows.join('|')));
        QVERIFY2(rows[0].startsWith("Время,адрес 3") && rows[0].contains(",адрес 5"), qPrintable(rows[0]));
        // Column 0 is the time, then one column per address in the order of the list. Just the
        // leading digits are compared, so the number of decimals is left open.
        QVERIFY2(rows[1].section(',', 1, 1).startsWith("12") && rows[1].section(',', 2, 2).startsWith("-3"),
                 qPrintable(rows[1]));
        // Instrument 7 is on the same line but not in the list, so it must not receive even one
        // request.
        QCOMPARE(seven->Stats().requests, 0u);
    }

    // Three ways for a line file to fail, each with its own status: no such file, a readable file
    // with an empty port and none on the command line, and an instrument entry that is a number
    // where an object belongs.
    void unusableLineFiles() {
        QCOMPARE(Program({"--line", folder.filePath("none.vokline.json"), "--save", "d"}).status,
                 exit_status::NoFile);
        QFile bad(folder.filePath("bad.vokline.json"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write(R"({"format": "vok8150-line", "version": 1, "port": "", "instruments": []})");
        bad.close();
        const Run noPort = Program({"--line", bad.fileName(), "--save", "d"});
        QCOMPARE(noPort.status, exit_status::Usage);
        QVERIFY2(noPort.err.contains("не указан порт"), qPrintable(noPort.err));
        QVERIFY(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
        bad.write(R"({"format": "vok8150-line", "version": 1, "port": "x", "instruments": [7]})");
        bad.close();
        QCOMPARE(Program({"--line", bad.fileName(), "--save", "d"}).status, exit_status::BadFile);
    }

private:
    // Declared before the server, so they are destroyed after it.
    std::unique_ptr<vok::sim::Simulator> three, five, seven;
    std::unique_ptr<vok::sim::SimulatorServer> server;
    // One folder for the whole test class: files of one test are still there in the next, so names
    // must not collide.
    QTemporaryDir folder;
    QString port;
};

QTEST_GUILESS_MAIN(TestLineCommand)
#include "tst_line_command.moc"
