// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The program's start (StartProgram, as vok8150-config runs it) with the user's settings in a
// folder of the test's own: the port named first with --port is selected; after a connection the
// next start takes its port, address and speed again while that device is there, --port winning
// over the port (and another port starting at the usual address and speed); a device that is gone, a fresh
// user and the demo instrument start as always. The instruments are simulators on pseudo-terminals, reached
// through the real serial code.
#include <QComboBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "application.h"
#include "e2e_rig.h"
#include "font_warm_up.h"
#include "start_up.h"
#include "support/inside.h"

using vok::test::Inside;
using vok::test::SimConfig;
using vok::test::SimLine;

namespace {

QString Path(const SimLine& line) { return QString::fromStdString(line.server.Path()); }

}  // namespace

class TestRememberedConnection : public QObject {
    Q_OBJECT
private:
    QTemporaryDir settingsFolder_;
    std::unique_ptr<vok::StartedProgram> program_;

    vok::TMs& window() { return *program_->window; }
    QComboBox* list(const char* name) { return window().findChild<QComboBox*>(QLatin1String(name)); }
    QString selectedDevice() {
        const int index = list("SetCom")->currentIndex();
        const auto& entries = Inside(window().core()).portListing.Entries();
        return index < 0 || index >= static_cast<int>(entries.size())
                   ? QString()
                   : QString::fromStdString(entries[static_cast<std::size_t>(index)].device);
    }

    void Start(const QStringList& ports, bool demo = false) {
        program_.reset();
        vok::FontWarmUp fonts;
        program_ = std::make_unique<vok::StartedProgram>(
            vok::StartProgram(vok::CreateInstrument(), fonts, demo, ports));
        QVERIFY(QTest::qWaitForWindowExposed(program_->window.get()));
    }
    // The operator's picks and "Подключить".
    bool Connect(int address, const QString& speed) {
        list("DevAdr")->setCurrentIndex(address - 1);
        emit list("DevAdr")->activated(address - 1);
        const int speedIndex = list("DevSpd")->findText(speed);
        list("DevSpd")->setCurrentIndex(speedIndex);
        emit list("DevSpd")->activated(speedIndex);
        auto* button = window().findChild<QAbstractButton*>(QStringLiteral("ConnectCom"));
        QTest::mouseClick(button, Qt::LeftButton);
        return Inside(window().core()).session.shown.HasState(vok::stConnected);
    }
    QSettings Kept() {
        return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("vok8150"),
                         QStringLiteral("vok8150-config"));
    }

private slots:
    void init() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder_.path());
        Kept().clear();
    }
    void cleanup() {
        program_.reset();
        Kept().clear();
    }

    // Nothing kept: the first port, address 1, 19200 bit/s, as always; nothing is written.
    void aFreshUserStartsAsAlways() {
        Start({});
        QCOMPARE(list("SetCom")->currentIndex(), 0);
        QCOMPARE(list("DevAdr")->currentText(), QStringLiteral("1"));
        QCOMPARE(list("DevSpd")->currentText(), QStringLiteral("19200"));
        QCOMPARE(Inside(window().core()).session.Address(), 1);
        QVERIFY(Kept().allKeys().isEmpty());
    }

    void theFirstPortGivenIsSelected_data() {
        QTest::addColumn<int>("given");
        QTest::newRow("one --port") << 1;
        QTest::newRow("two --port, the first") << 2;
    }
    void theFirstPortGivenIsSelected() {
        QFETCH(int, given);
        SimLine first, second;
        QStringList ports{Path(first)};
        if (given == 2) ports << Path(second);
        Start(ports);
        QCOMPARE(selectedDevice(), Path(first));
        QVERIFY(Connect(1, QStringLiteral("19200")));
        QVERIFY(first.AnswerCount() > 0);
        QCOMPARE(second.ReceivedCount(), 0);
    }

    // A connection at address 37 and 9600 bit/s on a device given with --port: the next start
    // without --port lists that device again and starts with all three, and "Подключить"
    // connects at once.
    void theLastConnectionIsTakenAgain() {
        SimLine line(SimConfig{37, vok::sim::DefaultVersion, 2, false});
        Start({Path(line)});
        QVERIFY(Connect(37, QStringLiteral("9600")));
        QCOMPARE(Kept().value(QStringLiteral("connection/device")).toString(), Path(line));
        Start({});
        QCOMPARE(selectedDevice(), Path(line));
        QCOMPARE(list("DevAdr")->currentText(), QStringLiteral("37"));
        QCOMPARE(list("DevSpd")->currentText(), QStringLiteral("9600"));
        QCOMPARE(Inside(window().core()).session.Address(), 37);
        QVERIFY(!Inside(window().core()).files.HasUnwrittenEdits());  // the line's settings are no edits
        auto* button = window().findChild<QAbstractButton*>(QStringLiteral("ConnectCom"));
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(Inside(window().core()).session.shown.HasState(vok::stConnected));
        QCOMPARE(window().controls().text("DevNum"), std::string("37"));
    }

    // --port wins over the kept port. The kept address and speed go with the kept port only:
    // --port naming another line starts at address 1 and 19200 bit/s, and "Подключить" reaches the
    // instrument there; --port naming the kept line takes them again.
    void theKeptSpeedGoesWithItsOwnPortOnly_data() {
        QTest::addColumn<int>("given");  // 0: another line, 1: the kept one
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("speed");
        QTest::newRow("another line") << 0 << QStringLiteral("1") << QStringLiteral("19200");
        QTest::newRow("the kept line") << 1 << QStringLiteral("37") << QStringLiteral("9600");
    }
    void theKeptSpeedGoesWithItsOwnPortOnly() {
        QFETCH(int, given);
        QFETCH(QString, address);
        QFETCH(QString, speed);
        SimLine kept(SimConfig{37, vok::sim::DefaultVersion, 2, false});
        SimLine other;
        Start({Path(kept)});
        QVERIFY(Connect(37, QStringLiteral("9600")));
        const SimLine& line = given == 0 ? other : kept;
        Start({Path(line)});
        QCOMPARE(selectedDevice(), Path(line));
        QCOMPARE(list("DevAdr")->currentText(), address);
        QCOMPARE(list("DevSpd")->currentText(), speed);
        QCOMPARE(Inside(window().core()).session.Address(), address.toInt());
        auto* button = window().findChild<QAbstractButton*>(QStringLiteral("ConnectCom"));
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(Inside(window().core()).session.shown.HasState(vok::stConnected));
        QVERIFY(line.AnswerCount() > 0);
    }

    // The kept device is gone: nothing kept is taken.
    void aDeviceGoneIsNotTaken() {
        {
            QSettings settings = Kept();
            settings.setValue(QStringLiteral("connection/device"), QStringLiteral("/dev/vok-test-gone"));
            settings.setValue(QStringLiteral("connection/address"), 37);
            settings.setValue(QStringLiteral("connection/speed"), QStringLiteral("9600"));
        }
        Start({});
        QCOMPARE(list("SetCom")->currentIndex(), 0);
        QCOMPARE(list("DevAdr")->currentText(), QStringLiteral("1"));
        QCOMPARE(list("DevSpd")->currentText(), QStringLiteral("19200"));
        QVERIFY(list("SetCom")->findText(QStringLiteral("/dev/vok-test-gone"), Qt::MatchContains) < 0);
    }

    // The demo instrument lives for one run only: connecting to it keeps nothing. --demo alone
    // starts on it at its own address and speed, whatever was kept.
    void theDemoIsNotKept() {
        Start({}, true);
        QVERIFY(program_->demo);
        QCOMPARE(list("SetCom")->currentIndex(), 0);
        QVERIFY(Connect(1, QStringLiteral("19200")));
        QVERIFY(Kept().allKeys().isEmpty());

        SimLine line(SimConfig{37, vok::sim::DefaultVersion, 2, false});
        Start({Path(line)});
        QVERIFY(Connect(37, QStringLiteral("9600")));
        Start({}, true);
        QCOMPARE(list("SetCom")->currentIndex(), 0);
        QCOMPARE(list("DevAdr")->currentText(), QStringLiteral("1"));
        QCOMPARE(list("DevSpd")->currentText(), QStringLiteral("19200"));
        QVERIFY(Connect(1, QStringLiteral("19200")));
        QCOMPARE(Kept().value(QStringLiteral("connection/device")).toString(), Path(line));
    }
};

int main(int argc, char** argv) {
    qputenv("LC_ALL", "C.UTF-8");
    vok::Application application(argc, argv);
    TestRememberedConnection test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_remembered_connection.moc"
