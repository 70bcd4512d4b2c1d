// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Finding the instrument through the real window: "Найти прибор…" and its dialog against the
// simulator at address 37, 9600 bit/s on a pseudo-terminal that, like a wire, is heard only at
// that speed; the window going on between the steps; "Стоп"; connecting with what was found. Three
// instruments on one line, two of them slow: all listed, "Пуск" after "Стоп" goes on, "Сначала"
// begins again, and "Подключить" connects to the one selected.
// And the port list as it changes: a pseudo-terminal made after start, a typed path, a typed
// tcp:// port. The scans run with their instruments on one line clock that skips the silences the
// scan listens to, so that no test sits through them in real time.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "app/device_scan.h"
#include "application.h"
#include "e2e_rig.h"
#include "port_combo_box.h"
#include "scan_dialog.h"
#include "support/inside.h"
#include "support/pty_pair.h"
#include "support/skipping_clock.h"

using vok::test::E2eRig;
using vok::test::Inside;
using vok::test::SimConfig;
using vok::test::SimLine;

namespace {

const QString Found37 = QStringLiteral("Прибор найден: адрес 37, скорость 9600");
// The real wait of the line clock: below the scan's 95 ms of listening, or none of it is skipped.
constexpr std::chrono::milliseconds SkipSlice{10};

}  // namespace

class TestScanWindow : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<vok::test::SkippingClock> clock_;  // outlives the rig that runs on it
    std::unique_ptr<E2eRig> rig_;
    E2eRig& rig() { return *rig_; }

    // The window's line and the simulated instrument on one clock that skips the silences.
    void PutOnLineClock() {
        clock_ = std::make_unique<vok::test::SkippingClock>(SkipSlice);
        rig().line.PutOnClock(*clock_);
        Inside(rig().core()).port.Device().setClock(*clock_);
    }

    // The dialog as the operator sets it: only the speeds given ticked, the addresses typed.
    void Plan(std::initializer_list<int> speeds, int from, int to) {
        for (int index : vok::ScanSpeedOrder) {
            auto* box = rig().widget<QCheckBox>(vok::ScanSpeedBox(index).c_str());
            const bool wanted = std::find(speeds.begin(), speeds.end(), index) != speeds.end();
            if (box->isChecked() != wanted)
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
        }
        for (auto [name, value] : {std::pair{"ScanFrom", from}, std::pair{"ScanTo", to}}) {
            auto* box = rig().widget<QSpinBox>(name);
            box->setFocus();
            box->selectAll();
            QTest::keyClicks(box, QString::number(value));
            QTest::keyClick(box, Qt::Key_Tab);
            QCOMPARE(box->value(), value);
        }
    }
    bool OpenDialog() {
        if (!rig().click("ScanDevices")) return false;
        return QTest::qWaitFor([&] { return rig().widget<QDialog>("ScanDialog")->isVisible(); }, 5000);
    }
    bool WaitForScanEnd(int ms = 60'000) {
        return QTest::qWaitFor([&] { return !rig().widget<QTimer>("ScanTimer")->isActive(); }, ms);
    }

private slots:
    void cleanup() {
        rig_.reset();
        clock_.reset();
    }

    void findsTheInstrumentAndConnectsWithWhatItFound() {
        rig_ = std::make_unique<E2eRig>(SimConfig{37, vok::sim::DefaultVersion, 2, true});
        PutOnLineClock();
        E2eRig& r = rig();
        QVERIFY(OpenDialog());
        auto* dialog = r.widget<QDialog>("ScanDialog");
        QVERIFY(dialog->isModal());
        QCOMPARE(r.widget<QComboBox>("ScanPort")->currentText(), r.text("SetCom"));
        for (int index : vok::ScanSpeedOrder)
            QVERIFY(r.widget<QCheckBox>(vok::ScanSpeedBox(index).c_str())->isChecked());
        QCOMPARE(r.widget<QSpinBox>("ScanFrom")->value(), 1);
        QCOMPARE(r.widget<QSpinBox>("ScanTo")->value(), 255);
        QVERIFY(!r.widget("ScanConnect")->isEnabled());
        Plan({3, 2}, 30, 40);  // 19200 and 9600

        // The window goes on between the steps: its clock, and an event posted in the middle.
        int ticks = 0;
        int clockTicks = 0;
        int stepsWhenServed = -1;
        const std::size_t sentBefore = r.written().size();
        QObject::connect(r.widget<QTimer>("ScanTimer"), &QTimer::timeout, dialog, [&] {
            if (++ticks == 1)
                QTimer::singleShot(
                    0, dialog, [&] { stepsWhenServed = static_cast<int>(r.written().size() - sentBefore); });
        });
        QObject::connect(r.widget<QTimer>("Timer_RealTimer"), &QTimer::timeout, dialog,
                         [&] { ++clockTicks; });
        QElapsedTimer clock;
        clock.start();
        QVERIFY(r.click("ScanStart"));
        QVERIFY(!r.widget("ScanStart")->isEnabled());
        QVERIFY(r.widget("ScanStop")->isEnabled());
        QVERIFY(WaitForScanEnd());
        const qint64 elapsed = clock.elapsed();

        QCOMPARE(r.text("ScanState"), QStringLiteral("Поиск окончен: найдено приборов: 1"));
        QVERIFY(r.reports().contains(Found37));
        auto* found = r.widget<QListWidget>("ScanFound");
        QCOMPARE(found->count(), 1);
        QCOMPARE(found->item(0)->text(), QStringLiteral("Адрес 37, 9600 бит/с, v.00.03.0191"));
        QCOMPARE(found->currentRow(), 0);
        // 11 addresses at 19200, then all 11 at 9600: one request per tick at most (none while
        // the line is listened to after each speed), nothing but version reads.
        const std::size_t steps = r.written().size() - sentBefore;
        QCOMPARE(steps, std::size_t{11 + 11});
        QVERIFY2(ticks > static_cast<int>(steps), qPrintable(QString::number(ticks)));
        for (std::size_t i = sentBefore; i < r.written().size(); ++i)
            QCOMPARE(
                vok::test::HexOf(vok::test::Bytes(r.written()[i].begin() + 1, r.written()[i].begin() + 6)),
                QStringLiteral("03 00 5e 00 02"));
        QVERIFY2(stepsWhenServed >= 1 && stepsWhenServed <= 3, qPrintable(QString::number(stepsWhenServed)));
        QVERIFY2(elapsed < 2500 || clockTicks >= 1,
                 qPrintable(QStringLiteral("%1 ms, %2 ticks").arg(elapsed).arg(clockTicks)));
        QVERIFY(r.widget("ScanConnect")->isEnabled());
        QCOMPARE(r.text("DevAdr"), QStringLiteral("1"));  // picked only by "Подключить"
        QVERIFY(!Inside(r.core()).port.IsOpen());

        QVERIFY(r.click("ScanConnect"));
        QVERIFY(!dialog->isVisible());
        QCOMPARE(r.connectedLookDifferences(QStringLiteral("9600"), 37), QStringList());
        QVERIFY(r.shown().HasState(vok::stConfigRead));
        QCOMPARE(r.reports().last(), QStringLiteral("Чтение конфигурации завершено"));
        QVERIFY(!r.widget("ScanDevices")->isEnabled());  // not while connected
        QVERIFY(r.click("ConnectCom"));                  // released
        QVERIFY(r.widget("ScanDevices")->isEnabled());
    }

    void stopInTheMiddleAndClose() {
        rig_ = std::make_unique<E2eRig>(SimConfig{37, vok::sim::DefaultVersion, 2, true});
        PutOnLineClock();
        E2eRig& r = rig();
        QVERIFY(OpenDialog());
        const std::size_t before = r.written().size();
        QVERIFY(r.click("ScanStart"));
        QVERIFY(QTest::qWaitFor([&] { return r.written().size() >= before + 3; }, 10'000));
        QVERIFY(r.click("ScanStop"));
        QVERIFY(!r.widget<QTimer>("ScanTimer")->isActive());
        QVERIFY2(r.text("ScanState").startsWith(QStringLiteral("Поиск остановлен: адрес ")),
                 qPrintable(r.text("ScanState")));
        QCOMPARE(r.reports().last(), QStringLiteral("Поиск остановлен"));
        QVERIFY(!Inside(r.core()).port.IsOpen());
        QVERIFY(r.widget("ScanStart")->isEnabled());
        QVERIFY(!r.widget("ScanConnect")->isEnabled());
        QCOMPARE(r.text("DevAdr"), QStringLiteral("1"));

        // Closing the dialog in the middle of a scan stops it too.
        QVERIFY(r.click("ScanStart"));
        QTest::keyClick(r.widget<QDialog>("ScanDialog"), Qt::Key_Escape);
        QVERIFY(!r.widget<QDialog>("ScanDialog")->isVisible());
        QVERIFY(!r.widget<QTimer>("ScanTimer")->isActive());
        QVERIFY(!Inside(r.core()).port.IsOpen());
        QCOMPARE(r.freeLookDifferences(), QStringList());
    }

    // Three instruments at 19200 bit/s on one line: 3 answers at once, 5 after 150 ms and 8 after
    // 1000 ms, so their answers come while later addresses are asked.
    void threeInstrumentsAreListedAndTheSecondConnects() {
        vok::test::SkippingClock clock(SkipSlice);  // outlives the line and the window on it
        vok::sim::Simulator quick(3), slow(5), slowest(8);
        vok::sim::Faults faults;
        faults.turnaroundMs = 150;
        slow.SetFaults(faults);
        faults.turnaroundMs = 1000;
        slowest.SetFaults(faults);
        vok::sim::SimulatorServer server(quick);
        server.Attach(slow);
        server.Attach(slowest);
        server.SetClock(&clock);
        clock.SetPeer([&] { return server.Due(); });
        QVERIFY(server.Start({}));
        std::vector<vok::PortEntry> system{{server.Path(), "линия"}};
        vok::TInstrument instrument;
        auto window = std::make_unique<vok::TMs>(instrument, vok::PortSource([&] { return system; }));
        Inside(window->core()).port.Device().setClock(clock);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const auto widget = [&](const char* name) {
            return window->findChild<QWidget*>(QLatin1String(name));
        };
        const auto click = [&](const char* name) {
            QWidget* button = widget(name);
            QVERIFY(button && button->isEnabled());
            QTest::mouseClick(button, Qt::LeftButton);
        };
        auto* timer = window->findChild<QTimer*>(QStringLiteral("ScanTimer"));
        const auto scanOver = [&] { return QTest::qWaitFor([&] { return !timer->isActive(); }, 60'000); };

        click("ScanDevices");
        auto* dialog = window->findChild<QDialog*>(QStringLiteral("ScanDialog"));
        QVERIFY(QTest::qWaitFor([&] { return dialog->isVisible(); }, 5000));
        timer = window->findChild<QTimer*>(QStringLiteral("ScanTimer"));
        for (int index : vok::ScanSpeedOrder)
            window->findChild<QCheckBox*>(QString::fromStdString(vok::ScanSpeedBox(index)))
                ->setChecked(index == 3);
        window->findChild<QSpinBox*>(QStringLiteral("ScanFrom"))->setValue(1);
        window->findChild<QSpinBox*>(QStringLiteral("ScanTo"))->setValue(10);
        auto* restart = window->findChild<QAbstractButton*>(QStringLiteral("ScanRestart"));
        QVERIFY(restart);
        QCOMPARE(restart->text(), QStringLiteral("Сначала"));
        auto* found = window->findChild<QListWidget*>(QStringLiteral("ScanFound"));
        auto* state = window->findChild<QLabel*>(QStringLiteral("ScanState"));

        // Stopped after the first one was found: "Пуск" goes on from there and finds the others.
        click("ScanStart");
        QVERIFY(QTest::qWaitFor([&] { return found->count() == 1; }, 30'000));
        click("ScanStop");
        QVERIFY(!timer->isActive());
        QCOMPARE(found->count(), 1);
        const uint64_t quickAsked = quick.Stats().requests;
        click("ScanStart");
        QVERIFY(scanOver());
        QCOMPARE(state->text(), QStringLiteral("Поиск окончен: найдено приборов: 3"));
        QCOMPARE(found->count(), 3);
        QCOMPARE(quick.Stats().requests, quickAsked);  // not asked again
        QCOMPARE(found->item(0)->text(), QStringLiteral("Адрес 3, 19200 бит/с, v.00.03.0191"));
        QVERIFY2(found->item(1)->text().startsWith(
                     QStringLiteral("Адрес 5, 19200 бит/с, v.00.03.0191, отвечает медленно: ")),
                 qPrintable(found->item(1)->text()));
        QVERIFY2(found->item(2)->text().startsWith(
                     QStringLiteral("Адрес 8, 19200 бит/с, v.00.03.0191, отвечает медленно: ")),
                 qPrintable(found->item(2)->text()));

        // "Сначала" empties the list and asks address 1 again.
        click("ScanRestart");
        QVERIFY(timer->isActive());
        QCOMPARE(found->count(), 0);
        QVERIFY(QTest::qWaitFor([&] { return quick.Stats().requests == quickAsked + 1; }, 30'000));
        QVERIFY(scanOver());
        QCOMPARE(found->count(), 3);

        // The second row, and "Подключить".
        found->setCurrentRow(1);
        click("ScanConnect");
        QVERIFY(QTest::qWaitFor(
            [&] {
                return Inside(window->core()).session.shown.HasState(vok::stConnected | vok::stConfigRead);
            },
            30'000));
        QVERIFY(!dialog->isVisible());
        QCOMPARE(window->findChild<QComboBox*>(QStringLiteral("DevAdr"))->currentText(), QStringLiteral("5"));
        QCOMPARE(slow.Stats().configReads, 8u);
        QCOMPARE(slowest.Stats().configReads, 0u);
        QVERIFY(clock.Skipped() > vok::ScanQuiet);  // the silences were not waited in real time
        click("ConnectCom");
        window.reset();  // the port closes before the line goes
    }

    // A pseudo-terminal made after the window stands for an adapter plugged in: it is in the list
    // once the operator opens it, and the chosen entry stays chosen.
    void aPortMadeAfterStartAppearsWhenTheListIsOpened() {
        SimLine line;
        std::vector<vok::PortEntry> system{{line.server.Path(), "демо-прибор"}};
        vok::TInstrument instrument;
        vok::TMs window(instrument, vok::PortSource([&] { return system; }));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* list = window.findChild<vok::PortComboBox*>(QStringLiteral("SetCom"));
        QCOMPARE(list->count(), 1);

        vok::test::PtyPair adapter;
        system.insert(system.begin(), {adapter.slavePath(), "ttyUSB0"});
        QCOMPARE(list->count(), 1);  // nothing changes until the list is opened
        list->showPopup();
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->itemText(0), QStringLiteral("COM1 (ttyUSB0)"));
        QCOMPARE(list->currentText(), QStringLiteral("COM2 (демо-прибор)"));
        QCOMPARE(Inside(window.core()).connection.SelectedPort, 2);
        list->hidePopup();
        QTest::mouseClick(window.findChild<QAbstractButton*>(QStringLiteral("ConnectCom")), Qt::LeftButton);
        QVERIFY(
            Inside(window.core()).session.shown.HasState(vok::stConnected));  // the same instrument as before
    }

    // A path typed into the list and Enter: a second instrument on a line of its own, connected.
    void aTypedPathIsAddedAndConnects() {
        rig_ = std::make_unique<E2eRig>();
        E2eRig& r = rig();
        SimLine other(SimConfig{5});
        auto* list = r.widget<QComboBox>("SetCom");
        r.Activate();
        list->setFocus();
        list->lineEdit()->selectAll();
        QTest::keyClicks(list->lineEdit(), QString::fromStdString(other.server.Path()));
        QTest::keyClick(list->lineEdit(), Qt::Key_Return);
        QCOMPARE(list->count(), 2);
        QCOMPARE(r.text("SetCom"),
                 QStringLiteral("COM2 (%1)").arg(QString::fromStdString(other.server.Path())));
        QCOMPARE(Inside(r.core()).connection.SelectedPort, 2);
        QVERIFY(r.pick("DevAdr", 4));
        QVERIFY(r.click("ConnectCom"));
        QCOMPARE(r.connectedLookDifferences(QStringLiteral("19200"), 5), QStringList());
        QCOMPARE(other.simulator.Stats().configReads, 8u);
    }

    void aTypedTcpPortConnects() {
        rig_ = std::make_unique<E2eRig>();
        E2eRig& r = rig();
        vok::sim::Simulator gatewayInstrument;
        vok::sim::SimulatorServer gateway(gatewayInstrument);
        vok::sim::ServeOptions options;
        options.listen = "0";
        QVERIFY(gateway.Start(options));
        auto* list = r.widget<QComboBox>("SetCom");
        list->setFocus();
        list->lineEdit()->selectAll();
        QTest::keyClicks(list->lineEdit(), QString::fromStdString(gateway.Path()));
        QTest::keyClick(list->lineEdit(), Qt::Key_Return);
        QCOMPARE(r.text("SetCom"), QStringLiteral("COM2 (%1)").arg(QString::fromStdString(gateway.Path())));
        QVERIFY(r.click("ConnectCom"));
        QCOMPARE(r.connectedLookDifferences(QStringLiteral("19200"), 1), QStringList());
        QCOMPARE(gatewayInstrument.Stats().configReads, 8u);
        QVERIFY(r.click("ConnectCom"));
        rig_.reset();  // the port closes before the gateway goes
    }
};

int main(int argc, char** argv) {
    vok::Application application(argc, argv);
    TestScanWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_scan_window.moc"
