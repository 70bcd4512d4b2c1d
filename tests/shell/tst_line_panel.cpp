// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The line panel (offscreen) in front of three simulated instruments on one pseudo-terminal:
// rows added by address, read-and-save, compare with its table of differences, write with a
// silent instrument stopping the run or not, a new address, measuring all, the line file, a
// cancel from the window while an exchange runs (the window going on meanwhile), and the menu
// item of the main window with the panel refusing the line while the main window is on it.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <set>

#include "app/batch_runner.h"
#include "app/device_scan.h"
#include "configured_image.h"
#include "e2e_rig.h"
#include "find_named.h"
#include "line_panel.h"
#include "simulator.h"
#include "simulator_server.h"

using vok::InstrumentState;
using vok::LinePanel;
using vok::test::FindNamed;

namespace {

// The value is two bytes, the low one first: 3000 is kept as 184 at offset 216 and 11 at 217, and
// 184 + 11 * 256 gives 3000 again. The tests expect 3000 after a reference with sCh1 at 300.0 was
// written, so the memory holds tenths.
int SetPoint1(const vok::sim::Simulator& simulator) {
    const vok::sim::Memory memory = simulator.GetMemory();
    return memory[216] | memory[217] << 8;
}

// Passed to SetFaults in the middle of a test. The instrument stays attached to the line and only
// its answers stop, so a run meets it as a time-out in its place among the others.
vok::sim::Faults Silent() {
    vok::sim::Faults f;
    f.noAnswer = true;
    return f;
}

}  // namespace

// Qt Test runs each private slot below as a test, with init() before it and cleanup() after it.
// Simulators, server and panel are made anew for each test, so request and commit counts start at
// zero, but the folder is one for the whole class. The server is declared after the simulators
// attached to it and the panel after the server, so they are also destroyed in the order the line
// needs.
class TestLinePanel : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<vok::sim::Simulator> three, five, seven;
    std::unique_ptr<vok::sim::SimulatorServer> server;
    std::unique_ptr<LinePanel> panel;
    QTemporaryDir folder;

    template <class T = QWidget>
    T* W(const char* name) {
        // The widget is looked up again at each call and never kept, because some tests destroy
        // the panel and build another in the middle.
        return FindNamed<T>(*panel, QLatin1String(name));
    }
    // A cell without an item reads as empty text, so a wrong row or column fails a comparison
    // instead of crashing the test. Columns used here: 0 tag, 1 address, 2 speed, 3 firmware
    // version, 4 reference, 5 state, 7 measured value.
    QString Cell(int row, int column) {
        QTableWidgetItem* item = W<QTableWidget>("LineTable")->item(row, column);
        return item ? item->text() : QString();
    }
    // Goes through the same fields and button as the operator. Speed index 3 is 19200 in the list,
    // as the first test checks in column 2. An address already in the table is refused, so a call
    // does not always add a row.
    void Add(int address, const QString& tag) {
        W<QLineEdit>("LineTag")->setText(tag);
        W<QSpinBox>("LineAddress")->setValue(address);
        W<QComboBox>("LineSpeed")->setCurrentIndex(3);
        W<QPushButton>("LineAdd")->click();
    }
    // One state per row, in the order of the rows, so that a test compares a whole run at once and
    // sees a wrong neighbour too.
    std::vector<InstrumentState> States() {
        std::vector<InstrumentState> states;
        for (const vok::LineInstrument& in : panel->Line().instruments) states.push_back(in.state);
        return states;
    }
    // Makes the reference file out of the instrument at address 3 as it is now, with one setting
    // changed, so that a comparison with a factory-new simulator finds exactly one difference.
    // Instrument 3 must be answering when this is called. An empty result means that the read
    // failed.
    QString Reference() {
        const QString file = folder.filePath("ref.vokcfg.json");
        vok::BatchRunner runner({server->Path(), 3, 3, true});
        if (runner.Save(file.toStdString()).status != vok::exit_status::Ok) return {};
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        QString text = QString::fromUtf8(f.readAll());
        f.close();
        // The replacement works on the text of the saved file, so it depends on how the store
        // writes this setting. Where the text is not found the file stays equal to the instrument,
        // and the tests that expect a difference fail.
        text.replace("\"sCh1\": \"250.0\"", "\"sCh1\": \"300.0\"");
        // Truncate drops the old content first, so that nothing of the earlier text is left after
        // the new one.
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text.toUtf8());
        return file;
    }

private slots:
    void init() {
        three = std::make_unique<vok::sim::Simulator>(3);
        five = std::make_unique<vok::sim::Simulator>(5);
        seven = std::make_unique<vok::sim::Simulator>(7);
        server = std::make_unique<vok::sim::SimulatorServer>(*three);
        server->Attach(*five);
        server->Attach(*seven);
        // An early return from init() fails the test before its body runs, so the bodies can rely
        // on a started line and three rows.
        QVERIFY(server->Start({}));
        QVERIFY(folder.isValid());
        panel = std::make_unique<LinePanel>(nullptr, nullptr);
        // Set before anything is sent: tests with a silent instrument wait for its time-outs to
        // run out.
        panel->Line().shortTimeouts = true;
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        // The pseudo-terminal is not a port the list could be expected to offer, so its path is
        // typed into the editable box.
        W<QComboBox>("LinePort")->setEditText(QString::fromStdString(server->Path()));
        Add(3, "TE-103");
        Add(5, "TE-105");
        Add(7, "TE-107");
    }
    // The panel goes first, while the line it may still be using exists, then the server, while
    // its simulators exist. Both calls do nothing where a test has already reset the pointer.
    void cleanup() {
        panel.reset();
        server.reset();
    }

    void rowsAreAddedByAddressAndNeverTwice() {
        QCOMPARE(W<QTableWidget>("LineTable")->rowCount(), 3);
        QCOMPARE(Cell(1, 0), QStringLiteral("TE-105"));
        QCOMPARE(Cell(1, 1), QStringLiteral("5"));
        QCOMPARE(Cell(1, 2), QStringLiteral("19200"));
        // The tag is new and the address is not, so the refusal rests on the address alone. The
        // row count and the message are both checked, since the operator has to learn why nothing
        // was added.
        Add(5, "again");
        QCOMPARE(W<QTableWidget>("LineTable")->rowCount(), 3);
        QVERIFY2(W<QLabel>("LineState")->text().contains("на одном адресе 5"),
                 qPrintable(W<QLabel>("LineState")->text()));
        // Adding sends nothing.
        QCOMPARE(five->Stats().requests, 0u);
    }

    void readAndSaveEach() {
        const QString saved = folder.filePath("saved");
        // ReadInto comes back only when the run is over, so the states and files can be checked at
        // once. The window's events are handled inside the call, which the timers of later tests
        // rely on.
        panel->ReadInto(saved);
        QCOMPARE(States(),
                 (std::vector{InstrumentState::Done, InstrumentState::Done, InstrumentState::Done}));
        QCOMPARE(QDir(saved).entryList(QDir::Files).size(), 3);
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(Cell(row, 5), QStringLiteral("готово"));
            QCOMPARE(Cell(row, 3), QStringLiteral("v.01.91.0003"));
            QCOMPARE(W<QProgressBar>(qPrintable(QStringLiteral("LineProgress%1").arg(row)))->value(), 100);
        }
        // The buttons are back in their idle state: a new run can be started and there is nothing
        // to cancel.
        QVERIFY(W<QPushButton>("LineRead")->isEnabled());
        QVERIFY(!W<QPushButton>("LineCancel")->isEnabled());
    }

    // Each instrument's bar follows its step while it runs, and only its own.
    void theBarOfTheInstrumentAtWorkMoves() {
        vok::sim::Faults slow;
        // With 60 ms before each answer and a look at the bar every 10 ms, several samples fall
        // within each exchange, so the steps between 0 and 100 are not missed.
        slow.turnaroundMs = 60;
        five->SetFaults(slow);
        std::vector<int> seen, others;
        QTimer watch;
        watch.setInterval(10);
        connect(&watch, &QTimer::timeout, this, [&] {
            // Index 1 is TE-105. Samples taken while TE-103 or TE-107 is at work are dropped,
            // since the bar of row 1 then stands at its start or end value.
            if (panel->Line().instruments[1].state != InstrumentState::Running) return;
            seen.push_back(W<QProgressBar>("LineProgress1")->value());
            // Row 2 comes after row 1 in the run, so its bar has to stay at 0 in every sample.
            others.push_back(W<QProgressBar>("LineProgress2")->value());
        });
        watch.start();
        panel->ReadInto(folder.filePath("slow"));
        watch.stop();
        QVERIFY(!seen.empty());
        // Sorted means that the bar never steps back. The check before this one makes sure there
        // are samples, which seen.back() in the next message needs.
        QVERIFY(std::is_sorted(seen.begin(), seen.end()));
        QVERIFY2(std::any_of(seen.begin(), seen.end(), [](int v) { return v > 0 && v < 100; }),
                 qPrintable(QString::number(seen.back())));
        QVERIFY(std::all_of(others.begin(), others.end(), [](int v) { return v == 0; }));
        QCOMPARE(W<QProgressBar>("LineProgress1")->value(), 100);
    }

    void compareShowsWhatDiffersPerInstrument() {
        const QString reference = Reference();
        QVERIFY(!reference.isEmpty());
        // The references are put into the line's plan directly, which spares the test a file
        // dialog for each row. All three rows use the file made from instrument 3.
        for (vok::LineInstrument& in : panel->Line().instruments) in.plan.reference = reference.toStdString();
        W<QPushButton>("LineCompare")->click();
        QCOMPARE(States(), (std::vector{InstrumentState::Different, InstrumentState::Different,
                                        InstrumentState::Different}));
        auto* differences = panel->findChild<QTableWidget*>(QStringLiteral("LineDifferencesTable"));
        QVERIFY(differences != nullptr);
        // One row per instrument: only sCh1 was changed in the reference, and the three simulators
        // agree in the other compared settings. Row 1 therefore belongs to TE-105.
        QCOMPARE(differences->rowCount(), 3);
        QCOMPARE(differences->item(1, 0)->text(), QStringLiteral("TE-105"));
        QVERIFY2(differences->item(1, 1)->text().contains("в приборе 250.0, в файле 300.0"),
                 qPrintable(differences->item(1, 1)->text()));
        QCOMPARE(Cell(0, 5), QStringLiteral("отличается"));
    }

    void writeStopsAtTheSilentOneOrGoesOn() {
        const QString reference = Reference();
        for (vok::LineInstrument& in : panel->Line().instruments) in.plan.reference = reference.toStdString();
        // Silenced only after Reference(), and in the middle of the line, so that there is one
        // instrument before it that is written and one after it that must be left alone.
        five->SetFaults(Silent());
        QVERIFY(W<QCheckBox>("LineStopOnFailure")->isChecked());
        W<QPushButton>("LineWrite")->click();
        QCOMPARE(States(),
                 (std::vector{InstrumentState::Done, InstrumentState::Failed, InstrumentState::Skipped}));
        QCOMPARE(SetPoint1(*three), 3000);
        // Skipped has to mean that nothing was sent to the instrument, not even a read.
        QCOMPARE(seven->Stats().requests, 0u);
        QCOMPARE(Cell(2, 5), QStringLiteral("не выполнено"));
        W<QCheckBox>("LineStopOnFailure")->setChecked(false);
        // selectRow() replaces the selection with row 1, and the select() below adds row 2 to it
        // without clearing. The second run therefore covers TE-105 and TE-107 but not TE-103.
        W<QTableWidget>("LineTable")->selectRow(1);
        W<QTableWidget>("LineTable")
            ->selectionModel()
            ->select(W<QTableWidget>("LineTable")->model()->index(2, 0),
                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
        W<QPushButton>("LineWrite")->click();
        // The first Done is left over from the first run, as that row was not selected. TE-105
        // fails again, and this time TE-107 is written after it.
        QCOMPARE(States(),
                 (std::vector{InstrumentState::Done, InstrumentState::Failed, InstrumentState::Done}));
        QCOMPARE(SetPoint1(*seven), 3000);
        // The reference was read from the instrument at 3. Writing it must leave the address of
        // the target alone, or two instruments would answer at 3 from then on.
        QCOMPARE(seven->GetMemory()[vok::sim::AddressOffset], 7);
        QCOMPARE(five->Stats().commits, 0u);
        QCOMPARE(three->Stats().commits, 1u);  // not selected the second time
    }

    // While an instrument answers slowly the window goes on (its timers run), and "Отмена" ends
    // the run there.
    void cancelFromTheWindowDuringAnExchange() {
        vok::sim::Faults slow;
        // Longer than the 20 ms of the timer by far, so that many ticks fall within one exchange
        // with TE-105.
        slow.turnaroundMs = 400;
        five->SetFaults(slow);
        bool tickedWhileRunning = false;
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, this, [&] {
            if (!panel->Line().Running()) return;
            // Waiting for the first request to TE-105 puts the cancel into its exchange: TE-103 is
            // finished by then and TE-107 has not been reached. An earlier click would give other
            // states.
            if (five->Stats().requests > 0 && W<QPushButton>("LineCancel")->isEnabled()) {
                tickedWhileRunning = true;
                W<QPushButton>("LineCancel")->click();
            }
        });
        watch.start();
        panel->ReadInto(folder.filePath("cancelled"));
        watch.stop();
        // True only if the timer ran while ReadInto had not yet returned, which is the proof that
        // the window was not blocked.
        QVERIFY(tickedWhileRunning);
        QCOMPARE(States(),
                 (std::vector{InstrumentState::Done, InstrumentState::Cancelled, InstrumentState::Skipped}));
        QCOMPARE(Cell(1, 5), QStringLiteral("отменено"));
        QCOMPARE(seven->Stats().requests, 0u);
        QVERIFY(W<QPushButton>("LineRead")->isEnabled());
    }

    void newAddressForTheFreshInstrument() {
        // A line of its own with a fresh instrument at 1 beside TE-105.
        panel.reset();
        // The old server goes before five is replaced below, because it still has the old
        // simulator attached.
        server.reset();
        vok::sim::Simulator fresh(1);
        five = std::make_unique<vok::sim::Simulator>(5);
        vok::sim::SimulatorServer line(fresh);
        line.Attach(*five);
        QVERIFY(line.Start({}));
        panel = std::make_unique<LinePanel>(nullptr, nullptr);
        panel->Line().shortTimeouts = true;
        panel->show();
        W<QComboBox>("LinePort")->setEditText(QString::fromStdString(line.Path()));
        Add(5, "TE-105");
        // The button takes tag, address and speed from the same fields that adding a row uses.
        // Index 4 is 38400, as the new row shows further down.
        W<QLineEdit>("LineTag")->setText("TE-109");
        W<QSpinBox>("LineAddress")->setValue(9);
        W<QComboBox>("LineSpeed")->setCurrentIndex(4);
        W<QPushButton>("LineNewAddress")->click();
        QVERIFY2(W<QLabel>("LineState")->text().contains("теперь он на"),
                 qPrintable(W<QLabel>("LineState")->text()));
        QCOMPARE(fresh.Address(), 9);
        QCOMPARE(fresh.SpeedIndex(), 4);
        // TE-105 shares the line but must not be asked anything while its neighbour gets a new
        // address.
        QCOMPARE(five->Stats().requests, 0u);
        QCOMPARE(W<QTableWidget>("LineTable")->rowCount(), 2);
        QCOMPARE(Cell(1, 0), QStringLiteral("TE-109"));
        QCOMPARE(Cell(1, 1), QStringLiteral("9"));
        QCOMPARE(Cell(1, 2), QStringLiteral("38400"));
        // The line and the fresh simulator are local and end with this function, before cleanup()
        // runs, so the panel using them has to go now.
        panel.reset();
    }

    void measureAllShowsEachValue() {
        three->SetMeasuredValue(12500);
        five->SetMeasuredValue(-3000);
        seven->SetMeasuredValue(500);
        const QString csv = folder.filePath("all.csv");
        // setChecked() does not emit clicked(), so measuring is started by the next call with the
        // test's own file. The button has to be down already for the later click to release it and
        // so stop the measuring.
        W<QPushButton>("LineMeasure")->setChecked(true);
        panel->StartMeasuring(csv);
        QTRY_VERIFY_WITH_TIMEOUT(panel->Line().Rounds() >= 2, 20000);
        // Only the beginning is compared: 12500 in the simulator is shown as 12 and a fraction,
        // -3000 as -3.
        QVERIFY2(Cell(0, 7).startsWith("12"), qPrintable(Cell(0, 7)));
        QVERIFY2(Cell(1, 7).startsWith("-3"), qPrintable(Cell(1, 7)));
        QVERIFY(!W<QPushButton>("LineRead")->isEnabled());
        W<QPushButton>("LineMeasure")->click();  // stops
        QVERIFY(!panel->Line().Measuring());
        QVERIFY(W<QPushButton>("LineRead")->isEnabled());
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList rows = QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
        // A header and one row for each of at least two rounds make three lines. The empty part
        // after the last line end is skipped by the split.
        QVERIFY(rows.size() >= 3);
        QVERIFY2(rows[0].startsWith("Время,TE-103") && rows[0].contains(",TE-107"), qPrintable(rows[0]));
    }

    // A round polls every instrument back to back, each poll too short for the window's thread to
    // turn to its events meanwhile: between two polls it handles what came (paint, the window
    // manager's ping), so that a long line does not hang the panel for the whole round.
    void theWindowTurnsBetweenThePollsOfARound() {
        panel->StartMeasuring(QString());
        QVERIFY(panel->Line().Measuring());
        // The sum over the instruments tells how far the round has come: 1 after the first poll, 2
        // after the second, 3 at its end.
        const auto polled = [&] {
            uint64_t n = 0;
            for (const vok::LineInstrument& in : panel->Line().instruments) n += in.polls;
            return n;
        };
        std::set<uint64_t> seen;  // the instruments polled when the window's events ran
        QTimer turn;
        // An interval of 0 fires each time the event loop turns, so each turn leaves its count in
        // the set.
        turn.setInterval(0);
        connect(&turn, &QTimer::timeout, this, [&] { seen.insert(polled()); });
        turn.start();
        // Called directly, so that the loop of the test does not run during the round. What the
        // timer sees it sees only through the turns the round itself gives.
        panel->Line().MeasureRound();
        turn.stop();
        // Exactly three also shows that StartMeasuring() had not polled anyone before this round.
        QCOMPARE(polled(), 3u);
        QCOMPARE(panel->Line().FailedPolls(), 0u);
        for (const uint64_t done : {1u, 2u})
            QVERIFY2(seen.count(done) == 1,
                     qPrintable(QStringLiteral("nothing ran after poll %1").arg(done)));
        panel->StopMeasuring();
    }

    void lineFileSavesAndOpens() {
        // This reference is never created: saving and opening a line keep its name without needing
        // the file.
        panel->Line().instruments[0].plan.reference = folder.filePath("te.vokcfg.json").toStdString();
        const QString file = folder.filePath("cabinet.vokline.json");
        QVERIFY(panel->SaveLine(file));
        QFile saved(file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(saved.readAll());
        QVERIFY2(text.contains("\"reference\": \"te.vokcfg.json\""), qPrintable(text));  // kept by its name
        panel.reset();
        // A new panel starts without the rows of init(), so what the checks below find came out of
        // the file.
        panel = std::make_unique<LinePanel>(nullptr, nullptr);
        QVERIFY(panel->OpenLine(file));
        QCOMPARE(W<QComboBox>("LinePort")->currentText(), QString::fromStdString(server->Path()));
        QCOMPARE(W<QTableWidget>("LineTable")->rowCount(), 3);
        QCOMPARE(Cell(2, 0), QStringLiteral("TE-107"));
        QCOMPARE(Cell(0, 4), QStringLiteral("te.vokcfg.json"));
        // A broken file changes nothing.
        QFile broken(folder.filePath("broken.vokline.json"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // TE-105 gets the address of TE-103, and the rest of the file stays valid. The refusal is
        // therefore about the repeated address and not about the format.
        broken.write(text.toUtf8().replace("\"address\": 5", "\"address\": 3"));
        broken.close();
        QVERIFY(!panel->OpenLine(broken.fileName()));
        QVERIFY2(W<QLabel>("LineState")->text().contains("на одном адресе 3"),
                 qPrintable(W<QLabel>("LineState")->text()));
        QCOMPARE(W<QTableWidget>("LineTable")->rowCount(), 3);
    }

    // The main window's "Файл" opens the panel; while the main window is connected on the port,
    // the panel sends nothing there.
    void mainWindowMenuOpensThePanel() {
        // The rig brings its own main window and simulated line. The panel and the server of
        // init() take no part in this test or the next.
        vok::test::E2eRig rig;
        auto* item = rig.window->findChild<QAction*>(QStringLiteral("LinePanel1"));
        QVERIFY(item != nullptr);
        QCOMPARE(item->text(), QStringLiteral("&Линия приборов…"));
        item->trigger();
        auto* opened = rig.window->findChild<LinePanel*>(QStringLiteral("LinePanel"));
        QVERIFY(opened != nullptr);
        QVERIFY(opened->isVisible());
        QVERIFY(rig.click("ConnectCom"));
        QVERIFY(rig.shown().HasState(vok::stConnected));
        auto* port = FindNamed<QComboBox>(*opened, QStringLiteral("LinePort"));
        port->setEditText(QString::fromStdString(rig.line.Path()));
        // The row is put straight into the line, since only the refusal to start a run is tested
        // here.
        opened->Line().instruments.push_back({});
        opened->Line().instruments.back().plan.address = 1;
        // Counted after the main window has connected, so that its own requests are not taken for
        // the panel's.
        const uint64_t before = rig.line.simulator.Stats().requests;
        opened->ReadInto(folder.filePath("refused"));
        QCOMPARE(rig.line.simulator.Stats().requests, before);
        QVERIFY2(
            FindNamed<QLabel>(*opened, QStringLiteral("LineState"))->text().contains("отключите его там"),
            qPrintable(FindNamed<QLabel>(*opened, QStringLiteral("LineState"))->text()));
        // None and not Failed: the run was refused before the instrument had its turn.
        QCOMPARE(opened->Line().instruments.back().state, InstrumentState::None);
    }

    // The commissioning of a fresh instrument from the window: the search finds it at 1, "На
    // линию…" takes it into the panel, and "Новый адрес…" moves it, row and all.
    void scanFindsGoToTheLineAndGetTheirAddress() {
        vok::test::E2eRig rig;
        QVERIFY(rig.click("ScanDevices"));
        auto* dialog = rig.widget<QDialog>("ScanDialog");
        QVERIFY(QTest::qWaitFor([&] { return dialog->isVisible(); }, 5000));
        for (int index : vok::ScanSpeedOrder)
            rig.widget<QCheckBox>(vok::ScanSpeedBox(index).c_str())->setChecked(index == 3);
        rig.widget<QSpinBox>("ScanFrom")->setValue(1);
        rig.widget<QSpinBox>("ScanTo")->setValue(2);
        QVERIFY(rig.click("ScanStart"));
        // The search has no result to wait on, so its timer becoming inactive is taken as its end.
        QVERIFY(QTest::qWaitFor([&] { return !rig.widget<QTimer>("ScanTimer")->isActive(); }, 60000));
        QCOMPARE(rig.widget<QListWidget>("ScanFound")->count(), 1);
        rig.widget<QPushButton>("ScanToLine")->click();
        QVERIFY(QTest::qWaitFor([&] { return !dialog->isVisible(); }, 10000));
        auto* opened = rig.window->findChild<LinePanel*>(QStringLiteral("LinePanel"));
        QVERIFY(opened != nullptr && opened->isVisible());
        QCOMPARE(opened->Line().instruments.size(), std::size_t{1});
        QCOMPARE(opened->Line().instruments[0].plan.address, 1);
        QCOMPARE(FindNamed<QComboBox>(*opened, QStringLiteral("LinePort"))->currentText(),
                 QString::fromStdString(rig.line.Path()));
        // This panel was made by the main window, so the short time-outs are set here and not in
        // init().
        opened->Line().shortTimeouts = true;
        FindNamed<QLineEdit>(*opened, QStringLiteral("LineTag"))->setText("TE-104");
        FindNamed<QSpinBox>(*opened, QStringLiteral("LineAddress"))->setValue(4);
        FindNamed<QPushButton>(*opened, QStringLiteral("LineNewAddress"))->click();
        QCOMPARE(rig.line.simulator.Address(), 4);
        // Still one row: the instrument was already in the table at address 1, so its row is
        // changed in place. In the test with the line of its own it had no row, and one was added.
        QCOMPARE(opened->Line().instruments.size(), std::size_t{1});
        QCOMPARE(opened->Line().instruments[0].plan.address, 4);
        QCOMPARE(opened->Line().instruments[0].plan.tag, std::string("TE-104"));
    }
};

// Makes the QApplication that the widgets need and runs the slots. The moc file is included below
// because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestLinePanel)
#include "tst_line_panel.moc"
