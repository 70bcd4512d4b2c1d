// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The window beside the line (offscreen): while an exchange waits on a silent line the window
// repaints and its clock ticks, it shows that it is busy, a second click on "Подключить" does
// nothing, and "Отмена" or Esc ends the exchange as after its failure; a scan step is stopped the
// same way; measurement polls on a slow line never overlap. The steps during a wait are taken
// from the event loop the waiting window runs, each once its condition holds.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QDialog>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "app/device_scan.h"
#include "application.h"
#include "during.h"
#include "e2e_rig.h"
#include "exchange_gate.h"
#include "modal_closer.h"
#include "settle.h"
#include "support/inside.h"

using vok::test::During;
using vok::test::E2eRig;
using vok::test::Inside;
using vok::test::PaintCounter;

namespace {

const QString Searching = QStringLiteral("Поиск на Com1. Ждите!");
const QString Cancelled = QStringLiteral("Отменено оператором");

enum class Operation { Connect, Read, Write };
enum class Trigger { Button, Escape };

}  // namespace

Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(Trigger)

class TestLineThread : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<E2eRig> rig_;
    E2eRig& rig() { return *rig_; }

    // Connected and measuring in the service mode (its traffic log shows every exchange), on a
    // line whose answers come turnaroundMs late.
    bool MeasureOnASlowLine(int turnaroundMs) {
        rig_ = std::make_unique<E2eRig>();
        rig().openServiceMode();
        if (!rig().click("ConnectCom") || !rig().click("Start")) return false;
        rig().line.ChangeFaults([turnaroundMs](vok::sim::Faults& f) { f.turnaroundMs = turnaroundMs; });
        return true;
    }
    // The first request of the traffic log from line `from` on that went out before the answer to
    // the request before it, with that one; empty when every request had its answer first.
    QString RequestBeforeItsAnswer(int from) {
        QString last;
        for (const QString& line : rig().log().mid(from)) {
            if (!line.startsWith(QLatin1String("PC "))) continue;
            if (line.startsWith(QLatin1String("PC >")) && last.startsWith(QLatin1String("PC >")))
                return line + QStringLiteral(" before the answer to ") + last;
            last = line;
        }
        return {};
    }
    void Silence(bool silent) {
        rig().line.ChangeFaults([silent](vok::sim::Faults& f) { f.noAnswer = silent; });
    }
    bool Busy() { return rig().window->gate().Exchanging() && rig().widget("CancelExchange")->isVisible(); }
    // The busy look as a list of what differs from it, or from the idle look.
    QStringList LookDifferences(bool busy) {
        QStringList wrong;
        if (rig().widget("CancelExchange")->isVisible() != busy) wrong << QStringLiteral("CancelExchange");
        const QCursor* cursor = QApplication::overrideCursor();
        if ((cursor != nullptr && cursor->shape() == Qt::BusyCursor) != busy)
            wrong << QStringLiteral("cursor");
        auto* pages = rig().widget<QTabWidget>("PageControl1");
        for (int i = 0; i < pages->count(); ++i) {
            // The page of "Стоп" keeps it (a waiting poll can be stopped); the rest of it is disabled.
            QWidget* page = pages->widget(i);
            if (QWidget* stop = page->findChild<QWidget*>(QStringLiteral("Stop"))) {
                if (!stop->isEnabled()) wrong << QStringLiteral("Stop");
                if (rig().widget("Start")->isEnabled() == busy) wrong << QStringLiteral("Start");
                continue;
            }
            if (page->isEnabled() == busy) wrong << page->objectName();
        }
        if (rig().widget("WorkMode")->isEnabled() == busy) wrong << QStringLiteral("WorkMode");
        if (rig().window->menuBar()->isEnabled() == busy) wrong << QStringLiteral("menu");
        return wrong;
    }
    // The report lines after the first `from`.
    QStringList ReportsFrom(int from) {
        const QStringList all = rig().reports();
        return all.mid(from);
    }
    bool Cancel(Trigger trigger) {
        if (trigger == Trigger::Button)
            QTest::mouseClick(rig().widget<QAbstractButton>("CancelExchange"), Qt::LeftButton);
        else
            QTest::keyClick(rig().window.get(), Qt::Key_Escape);
        return true;
    }
    int Commits() {
        int commits = 0;
        for (const auto& frame : rig().written()) {
            if (frame.size() == 8 && frame[1] == 0x06 && frame[2] == 0x00 && frame[3] == 0x34) ++commits;
        }
        return commits;
    }

private slots:
    void cleanup() { rig_.reset(); }

    // The old window froze here for the whole 5.9 s: none of these steps could be taken before
    // the wait had ended.
    void windowGoesOnDuringASilentWait() {
        rig_ = std::make_unique<E2eRig>();
        Silence(true);
        auto* clock = rig().widget<QLabel>("RealTime");
        PaintCounter painted(clock);
        QString clockBefore;
        int paintsBefore = 0;
        QStringList lookWhileBusy;
        During during({
            [&] { return Busy(); },
            [&] {
                lookWhileBusy = LookDifferences(true);
                clockBefore = clock->text();
                return true;
            },
            [&] { return clock->text() != clockBefore; },  // the clock ticks
            [&] {
                paintsBefore = painted.paints;
                clock->update();  // as an expose of the window does
                return true;
            },
            [&] { return painted.paints > paintsBefore; },
            [&] { return Cancel(Trigger::Button); },
        });
        QVERIFY(rig().click("ConnectCom"));
        QVERIFY2(during.Done(), qPrintable(QStringLiteral("stopped at step %1").arg(during.At())));
        QCOMPARE(lookWhileBusy, QStringList());
        QCOMPARE(rig().reports(), (QStringList{Searching, Cancelled}));
        QCOMPARE(rig().panel(4), Cancelled);
        QCOMPARE(rig().freeLookDifferences(), QStringList());
        QCOMPARE(LookDifferences(false), QStringList());
    }

    void secondClickDuringTheAttemptDoesNothing() {
        rig_ = std::make_unique<E2eRig>();
        Silence(true);
        auto* connect = rig().widget<QAbstractButton>("ConnectCom");
        During during({
            [&] { return Busy(); },
            [&] {
                QTest::mouseClick(connect, Qt::LeftButton);  // on the disabled button
                emit connect->clicked();                     // and a click that got through
                return true;
            },
            [&] { return Cancel(Trigger::Button); },
        });
        QVERIFY(rig().click("ConnectCom"));
        QVERIFY(during.Done());
        QCOMPARE(rig().written().size(), std::size_t{1});
        QCOMPARE(rig().reports().count(Searching), 1);
        QCOMPARE(rig().freeLookDifferences(), QStringList());
        // Nothing left queued either.
        QVERIFY(vok::test::Settle());
        QVERIFY(!rig().window->gate().Exchanging());
        QCOMPARE(rig().written().size(), std::size_t{1});
    }

    // A click in the first moments of a wait, before the window shows that it is busy: it waits
    // for the exchange; a short one (a poll) lets it act afterwards, in order, a long one (the
    // silent attempt) drops it.
    void aClickDuringAShortExchangeActsAfterIt() {
        QVERIFY(MeasureOnASlowLine(120));
        E2eRig& r = rig();
        const int from = static_cast<int>(r.log().size());
        bool heldInAPoll = false;
        During during({
            [&] { return r.window->gate().Exchanging() && !Busy(); },
            [&] {
                heldInAPoll = r.window->gate().Exchanging();
                r.ShowPageOf(r.widget("Read"));
                QTest::mouseClick(r.widget<QAbstractButton>("Read"), Qt::LeftButton);
                // Nothing acted yet: the poll still waits for its answer.
                return true;
            },
        });
        QVERIFY(QTest::qWaitFor(
            [&] { return during.Done() && r.panel(4) == QStringLiteral("Чтение конфигурации завершено"); },
            20000));
        QVERIFY(heldInAPoll);
        QVERIFY(QTest::qWaitFor([&] { return !Busy(); }, 10000));
        QVERIFY(r.click("Stop"));
        QCOMPARE(RequestBeforeItsAnswer(from), QString());
    }

    // A machine too loaded to look in before the busy look gets another attempt.
    void aClickHeldDuringALongWaitIsDropped() {
        rig_ = std::make_unique<E2eRig>();
        Silence(true);
        int attempts = 0;
        bool held = false;
        while (!held && attempts < 5) {
            ++attempts;
            During during({
                [&] { return rig().window->gate().Exchanging(); },
                [&] {
                    held = !Busy();
                    if (held) QTest::mouseClick(rig().widget<QAbstractButton>("ConnectCom"), Qt::LeftButton);
                    return true;
                },
                [&] { return Busy(); },
                [&] { return Cancel(Trigger::Button); },
            });
            QVERIFY(rig().click("ConnectCom"));
            QVERIFY(during.Done());
        }
        QVERIFY(held);
        QVERIFY(vok::test::Settle());
        QVERIFY(!rig().window->gate().Exchanging());
        QCOMPARE(rig().written().size(), std::size_t(attempts));
        QCOMPARE(rig().reports().count(Searching), attempts);
    }

    // Closing the window while it waits: asked first, and leaving cancels the exchange; the window
    // closes once the operation has ended as after its failure.
    void closingDuringAWaitCancelsThenCloses() {
        rig_ = std::make_unique<E2eRig>();
        Silence(true);
        vok::test::ModalCloser leave([](QWidget* modal) {
            if (auto* button = modal->findChild<QAbstractButton*>(QStringLiteral("Choice0"))) button->click();
        });
        bool stillOpen = false;
        During during({
            [&] { return Busy(); },
            [&] {
                rig().window->close();
                stillOpen = rig().window->isVisible();
                return true;
            },
        });
        QVERIFY(rig().click("ConnectCom"));
        QVERIFY(during.Done());
        QVERIFY(stillOpen);
        QCOMPARE(rig().reports(), (QStringList{Searching, Cancelled}));
        QVERIFY(QTest::qWaitFor([&] { return !rig().window->isVisible(); }, 10000));
        QCOMPARE(leave.texts, QStringList{QStringLiteral("Идёт обмен с прибором. Прервать его и выйти?")});
        QCOMPARE(rig().freeLookDifferences(), QStringList());
    }

    void cancelEndsTheWaitingExchange_data() {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<Trigger>("trigger");
        QTest::newRow("connect, Отмена") << Operation::Connect << Trigger::Button;
        QTest::newRow("connect, Esc") << Operation::Connect << Trigger::Escape;
        QTest::newRow("read, Отмена") << Operation::Read << Trigger::Button;
        QTest::newRow("read, Esc") << Operation::Read << Trigger::Escape;
        QTest::newRow("write, Отмена") << Operation::Write << Trigger::Button;
        QTest::newRow("write, Esc") << Operation::Write << Trigger::Escape;
    }
    void cancelEndsTheWaitingExchange() {
        QFETCH(Operation, operation);
        QFETCH(Trigger, trigger);
        rig_ = std::make_unique<E2eRig>();
        E2eRig& r = rig();
        if (operation != Operation::Connect) {
            QVERIFY(r.click("ConnectCom"));
            QCOMPARE(r.connectedLookDifferences(QStringLiteral("19200"), 1), QStringList());
        }
        if (operation == Operation::Write) QVERIFY(r.pick("SelMd", 3));  // an edit to write
        const vok::Image held = r.rec().EE;
        const int from = static_cast<int>(r.reports().size());
        Silence(true);
        // A write's range went out before the cancel: once the operation ends, the instrument,
        // answering again, is read back to find out what it holds.
        During during({[&] { return Busy(); }, [&] { return Cancel(trigger); },
                       [&] {
                           if (operation == Operation::Write) Silence(false);
                           return true;
                       }});
        const char* button = operation == Operation::Connect ? "ConnectCom"
                             : operation == Operation::Read  ? "Read"
                                                             : "Write";
        QVERIFY(r.click(button));
        QVERIFY(during.Done());
        const QStringList reports = ReportsFrom(from);
        QCOMPARE(r.panel(4), operation == Operation::Write ? reports.last() : Cancelled);
        QCOMPARE(LookDifferences(false), QStringList());
        switch (operation) {
            case Operation::Connect:
                QCOMPARE(reports, (QStringList{Searching, Cancelled}));
                QCOMPARE(r.freeLookDifferences(), QStringList());
                break;
            case Operation::Read:
                QCOMPARE(reports, (QStringList{QStringLiteral("Чтение конфигурации в компьютер!!!"),
                                               QStringLiteral("Прибор не подключен"), Cancelled}));
                QCOMPARE(r.bar("ReadM"), 0);
                QCOMPARE(r.connectedLookDifferences(QStringLiteral("19200"), 1), QStringList());
                break;
            case Operation::Write: {
                QCOMPARE(reports.size(), 6);
                QCOMPARE(reports[0], QStringLiteral("Запись конфигурации в прибор!!!"));
                QCOMPARE(reports[1], QStringLiteral("Прибор не ответил на запись первой части конфигурации: "
                                                    "записана ли она, неизвестно"));
                QVERIFY2(reports[2].startsWith(QStringLiteral("Изменения сохранены в файле ")),
                         qPrintable(reports[2]));
                QCOMPARE(reports[3], Cancelled);
                QCOMPARE(reports[4], QStringLiteral("Проверка записи: чтение конфигурации из прибора"));
                QVERIFY2(reports[5].startsWith(QStringLiteral("Проверка чтением: в приборе ")),
                         qPrintable(reports[5]));
                QCOMPARE(Commits(), 0);
                // EE is what the read found: the first range, uncommitted.
                QVERIFY(r.rec().EE == vok::Image(r.line.simulator.GetMemory()));
                QVERIFY(r.rec().EE != held);
                const std::filesystem::path kept = Inside(r.core()).files.UnwrittenFile();
                QVERIFY(!kept.empty() && std::filesystem::exists(kept));
                std::filesystem::remove(kept);
                break;
            }
        }
        // The line runs again at once.
        Silence(false);
        if (operation == Operation::Connect) {
            QVERIFY(r.click("ConnectCom"));
            QCOMPARE(r.connectedLookDifferences(QStringLiteral("19200"), 1), QStringList());
        } else {
            // The cancelled write left its edit unwritten: "Чтение" asks before it replaces it.
            vok::test::ModalCloser replace([](QWidget* modal) {
                if (auto* yes = modal->findChild<QAbstractButton*>(QStringLiteral("QuestionYes")))
                    yes->click();
            });
            QVERIFY(r.click("Read"));
            QCOMPARE(r.panel(4), QStringLiteral("Чтение конфигурации завершено"));
            QCOMPARE(replace.texts.size(), operation == Operation::Write ? 1 : 0);
        }
    }

    void scanStepStopped_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Стоп") << false;
        QTest::newRow("Esc") << true;
    }
    void scanStepStopped() {
        QFETCH(bool, escape);
        rig_ = std::make_unique<E2eRig>();
        E2eRig& r = rig();
        QVERIFY(r.click("ScanDevices"));
        auto* dialog = r.widget<QDialog>("ScanDialog");
        QVERIFY(QTest::qWaitFor([&] { return dialog->isVisible(); }, 5000));
        for (int index : vok::ScanSpeedOrder) {
            auto* box = r.widget<QCheckBox>(vok::ScanSpeedBox(index).c_str());
            box->setChecked(index == 3);
        }
        r.widget<QSpinBox>("ScanFrom")->setValue(5);  // where nothing answers
        r.widget<QSpinBox>("ScanTo")->setValue(200);
        bool stoppedInAStep = false;
        During during({
            [&] { return r.window->gate().Exchanging() && r.written().size() >= 2; },
            [&] {
                stoppedInAStep = r.window->gate().Exchanging();
                if (escape)
                    QTest::keyClick(dialog, Qt::Key_Escape);
                else
                    QTest::mouseClick(r.widget<QAbstractButton>("ScanStop"), Qt::LeftButton);
                return true;
            },
        });
        QVERIFY(r.click("ScanStart"));
        QVERIFY(QTest::qWaitFor([&] { return during.Done() && !Inside(r.core()).scan.Running(); }, 30000));
        QVERIFY(stoppedInAStep);
        QVERIFY(!r.widget<QTimer>("ScanTimer")->isActive());
        const QStringList reports = r.reports();
        QCOMPARE(reports.mid(reports.size() - 2),
                 (QStringList{QStringLiteral("Поиск остановлен"), Cancelled}));
        QVERIFY(r.text("ScanState").startsWith(QStringLiteral("Поиск остановлен")));
        QCOMPARE(dialog->isVisible(), !escape);
        const std::size_t sent = r.written().size();
        QVERIFY(vok::test::Settle());
        QVERIFY(!r.window->gate().Exchanging());
        QCOMPARE(r.written().size(), sent);
    }

    // A configuration read on a slow line while measuring: the poll ticks that fall due during
    // its exchanges wait for it and come once after it, never a poll in the middle of it. The
    // traffic log shows each request with its answer before the next request.
    void measurementPollsNeverOverlapAnotherExchange() {
        QVERIFY(MeasureOnASlowLine(200));
        E2eRig& r = rig();
        const int from = static_cast<int>(r.log().size());
        QVERIFY(QTest::qWaitFor([&] { return !r.window->gate().Exchanging(); }, 10000));
        QVERIFY(r.click("Read"));
        QCOMPARE(r.panel(4), QStringLiteral("Чтение конфигурации завершено"));
        const auto polls = [&] {
            return r.log().mid(from).count(QStringLiteral("PC > 08   01 03 00 31 00 02 95 c4 "));
        };
        const auto pollsAfterRead = polls();
        QVERIFY(QTest::qWaitFor([&] { return polls() > pollsAfterRead + 1; }, 20000));
        QVERIFY2(r.shown().HasState(vok::stMeasuring), qPrintable(r.panel(4)));
        QVERIFY(QTest::qWaitFor([&] { return !Busy(); }, 10000));
        QVERIFY(r.click("Stop"));
        QCOMPARE(RequestBeforeItsAnswer(from), QString());
    }
};

int main(int argc, char** argv) {
    vok::Application application(argc, argv);
    TestLineThread test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_line_thread.moc"
