// The program's command line, parsed and as the installed program answers it, and the port list
// that --port extends.
#include <QProcess>
#include <QtTest>

#include "command_line.h"
#include "port_list.h"

using vok::CommandLine;
using vok::ParseCommandLine;

namespace {

struct Run {
    int status = -1;
    bool finished = false;
    QString out;
    QString err;
};

Run Program(const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VOK_CONFIG_PROGRAM), arguments);
    Run run;
    // An option that opened the window would not end by itself.
    run.finished = process.waitForFinished(20000);
    if (!run.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

}  // namespace

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void parse_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("ports");
        QTest::addColumn<bool>("demo");
        QTest::addColumn<bool>("help");
        QTest::addColumn<bool>("version");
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
        QVERIFY(run.err.isEmpty());
    }

    // One line on standard error naming what is wrong, the usage status, and no window (it would
    // not have ended).
    void unknownOptionEndsWithOneLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("named");
        QTest::newRow("--bogus") << QStringList{"--bogus"} << QStringLiteral("--bogus");
        QTest::newRow("--port alone") << QStringList{"--port"} << QStringLiteral("--port");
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
        QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
        QVERIFY(run.out.isEmpty());
    }

    // The ports the system enumerates come first, then every --port path as given, in order.
    void extraPortsFollowTheSystemsOwn() {
        const QStringList extra{QStringLiteral("/dev/pts/91"), QStringLiteral("/tmp/vok-sim")};
        const std::vector<vok::PortEntry> ports = vok::ListSerialDevices(extra);
        QVERIFY(ports.size() >= 2);
        const std::size_t system = ports.size() - 2;
        for (std::size_t i = 0; i < 2; ++i) {
            QCOMPARE(QString::fromStdString(ports[system + i].device), extra[static_cast<qsizetype>(i)]);
            QCOMPARE(QString::fromStdString(ports[system + i].label), extra[static_cast<qsizetype>(i)]);
        }
        for (std::size_t i = 1; i < system; ++i) QVERIFY(ports[i - 1].label < ports[i].label);
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
