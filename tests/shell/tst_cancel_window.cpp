// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The operator's ways out of an exchange in the real window (offscreen), on the simulated
// instrument: leaving asks before it cancels anything, "Стоп" ends measuring while a poll waits,
// Esc between or during short exchanges of a measurement or link test is never lost, the focus
// comes back to the control the exchange was started from, a double click on "Подключить" makes
// one connection, and a cancel leaves no progress shown.
#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <memory>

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

namespace {

const QString Cancelled = QStringLiteral("Отменено оператором");
const QString Leaving = QStringLiteral("Идёт обмен с прибором. Прервать его и выйти?");

}  // namespace

class TestCancelWindow : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<E2eRig> rig_;
    E2eRig& rig() { return *rig_; }

    void Slow(int turnaroundMs) {
        rig().line.ChangeFaults([turnaroundMs](vok::sim::Faults& f) { f.turnaroundMs = turnaroundMs; });
    }
    bool Busy() { return rig().window->gate().Exchanging() && rig().widget("CancelExchange")->isVisible(); }
    int Commits() {
        int commits = 0;
        for (const auto& frame : rig().written()) {
            if (frame.size() == 8 && frame[1] == 0x06 && frame[2] == 0x00 && frame[3] == 0x34) ++commits;
        }
        return commits;
    }
    // A key as the operator's keyboard queues it: it waits in the window's queue while the window
    // is held in an exchange, and is taken when the window next looks.
    void QueueKey(Qt::Key key) {
        QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : rig().window.get();
        QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
        QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
    }

private slots:
    void cleanup() { rig_.reset(); }

    // "Выход" while a write waits: the question comes first, with the write still going on.
    // "Отмена" leaves it untouched (it commits); leaving cancels it and the window closes.
    void leavingDuringAWriteAsksFirst_data() {
        QTest::addColumn<bool>("leave");
        QTest::newRow("Отмена") << false;
        QTest::newRow("Прервать и выйти") << true;
    }
    void leavingDuringAWriteAsksFirst() {
        QFETCH(bool, leave);
        rig_ = std::make_unique<E2eRig>();
        E2eRig& r = rig();
        QVERIFY(r.click("ConnectCom"));
        QVERIFY(r.pick("SelMd", 3));  // an edit to write
        Slow(400);
        const int from = static_cast<int>(r.reports().size());
        QStringList reportsWhenAsked;
        bool writeWentOnWhileAsked = false;
        vok::test::ModalCloser answer([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (box != nullptr && box->text() == Leaving) {
                reportsWhenAsked = r.reports().mid(from);
                writeWentOnWhileAsked = r.window->gate().Exchanging() && !Inside(r.core()).port.Cancelled();
                modal
                    ->findChild<QAbstractButton*>(leave ? QStringLiteral("Choice0")
                                                        : QStringLiteral("Choice1"))
                    ->click();
                return;
            }
            // Leaving: the edit the cancelled write left is not written on the way out.
            if (auto* without = modal->findChild<QAbstractButton*>(QStringLiteral("Choice1")))
                without->click();
        });
        During during({[&] { return Busy(); },
                       [&] {
                           QTest::mouseClick(r.widget<QAbstractButton>("Exit"), Qt::LeftButton);
                           return true;
                       }});
        QVERIFY(r.click("Write"));
        QVERIFY(during.Done());
        QCOMPARE(answer.texts.value(0), Leaving);
        QVERIFY(writeWentOnWhileAsked);
        QCOMPARE(reportsWhenAsked, QStringList{QStringLiteral("Запись конфигурации в прибор!!!")});
        if (!leave) {
            QVERIFY2(r.reports().mid(from).contains(QStringLiteral("Запись завершена!")),
                     qPrintable(r.reports().mid(from).join(QLatin1Char('\n'))));
            QCOMPARE(Commits(), 1);
            QVERIFY(r.window->isVisible());
        } else {
            QCOMPARE(Commits(), 0);
            QVERIFY(QTest::qWaitFor([&] { return !r.window->isVisible(); }, 10000));
            QVERIFY(r.reports().contains(Cancelled));
            const std::filesystem::path kept = Inside(r.core()).files.UnwrittenFile();
            if (!kept.empty()) std::filesystem::remove(kept);
        }
    }

    // "Стоп" while a slow poll waits (the window busy): the poll is cancelled and measuring ends
    // as "Стоп" ends it between polls, still connected, with no word of a cancel.
    void stopDuringAWaitingPollEndsMeasuring() {
        rig_ = std::make_unique<E2eRig>();
        E2eRig& r = rig();
        QVERIFY(r.click("ConnectCom"));
        QVERIFY(r.click("Start"));
        Slow(600);
        bool clicked = false;
        During during({[&] { return Busy() && r.shown().HasState(vok::stMeasuring); },
                       [&] {
                           clicked = r.click("Stop");
                           return true;
                       }});
        QVERIFY(
            QTest::qWaitFor([&] { return during.Done() && !r.window->gate().OperationRunning(); }, 20000));
        QVERIFY(vok::test::Settle());
        QVERIFY2(clicked, "Стоп could not be clicked while the poll waited");
        QVERIFY(!r.shown().HasState(vok::stMeasuring));
        QVERIFY(!r.widget<QTimer>("TimReadMGR")->isActive());
        QVERIFY(r.shown().HasState(vok::stConnected));
        QCOMPARE(r.panel(4), QStringLiteral("Останов измерения"));
        QVERIFY(!r.reports().contains(Cancelled));
        QVERIFY(!r.widget("CancelExchange")->isVisible());
    }

    // A key pressed while a short exchange of a run holds the window (a poll, a link-test step
    // on a line that answers at once) waits in the queue; taken after the exchange, it still
    // ends the run.
    void escapeDuringAShortExchangeEndsTheRun_data() {
        QTest::addColumn<bool>("linkTest");
        QTest::newRow("measurement") << false;
        QTest::newRow("link test") << true;
    }
    void escapeDuringAShortExchangeEndsTheRun() {
        QFETCH(bool, linkTest);
        rig_ = std::make_unique<E2eRig>();
        E2eRig& r = rig();
        const char* timer = linkTest ? "TimerTestConnect" : "TimReadMGR";
        const uint8_t state = linkTest ? vok::stLinkTest : vok::stMeasuring;
        if (linkTest) {
            r.hotKey(14);
            QVERIFY(r.click("TstCom"));
        } else {
            QVERIFY(r.click("ConnectCom"));
            QVERIFY(r.click("Start"));
        }
        QVERIFY(r.shown().HasState(state));
        r.Activate();
        QVERIFY(QTest::qWaitFor([&] { return !r.window->gate().Exchanging(); }, 5000));
        QueueKey(Qt::Key_Escape);
        // The tick's exchange, with the key waiting.
        QVERIFY(QMetaObject::invokeMethod(r.widget<QTimer>(timer), "timeout", Qt::DirectConnection));
        QVERIFY(vok::test::Settle());
        QVERIFY(QTest::qWaitFor([&] { return !r.shown().HasState(state); }, 5000));
        QVERIFY(!r.widget<QTimer>(timer)->isActive());
        if (!linkTest) QVERIFY(r.shown().HasState(vok::stConnected));
        QVERIFY(r.reports().contains(Cancelled));
    }

    // The control an exchange was started from has the focus again after the busy look, whether
    // the exchange ended by itself or was cancelled.
    void theFocusComesBack_data() {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("read to its end") << false;
        QTest::newRow("read cancelled") << true;
    }
    void theFocusComesBack() {
        QFETCH(bool, cancel);
        rig_ = std::make_unique<E2eRig>();
        E2eRig& r = rig();
        QVERIFY(r.click("ConnectCom"));
        Slow(300);
        auto* read = r.widget<QAbstractButton>("Read");
        r.ShowPageOf(read);
        r.Activate();
        read->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), read);
        bool wasBusy = false;
        During during({[&] { return Busy(); },
                       [&] {
                           wasBusy = true;
                           if (cancel) QTest::keyClick(r.window.get(), Qt::Key_Escape);
                           return true;
                       }});
        QTest::keyClick(read, Qt::Key_Space);  // "Чтение" from the keyboard
        QVERIFY(
            QTest::qWaitFor([&] { return during.Done() && !r.window->gate().OperationRunning(); }, 20000));
        QVERIFY(vok::test::Settle());
        QVERIFY(wasBusy);
        QCOMPARE(r.panel(4), cancel ? Cancelled : QStringLiteral("Чтение конфигурации завершено"));
        QCOMPARE(QApplication::focusWidget(), read);
    }

    // After a cancel the line settles beside the idle window: the cancelled block's answer is
    // heard, dropped and said in the log pane with no further click, and the line is free again.
    void theLineSettlesBesideTheIdleWindow() {
        rig_ = std::make_unique<E2eRig>();
        E2eRig& r = rig();
        QVERIFY(r.click("ConnectCom"));
        Slow(400);
        During during({[&] { return Busy(); },
                       [&] {
                           QTest::keyClick(r.window.get(), Qt::Key_Escape);
                           return true;
                       }});
        QVERIFY(r.click("Read"));
        QVERIFY(during.Done());
        QCOMPARE(r.panel(4), Cancelled);
        const std::size_t sent = r.written().size();
        const auto dropped = [&] {
            for (const QString& line : r.log()) {
                if (line.startsWith(QStringLiteral("Поздний ответ отменённого запроса отброшен")))
                    return true;
            }
            return false;
        };
        QVERIFY(QTest::qWaitFor([&] { return dropped() && !Inside(r.core()).port.Settling(); }, 20000));
        QCOMPARE(r.written().size(), sent);  // nothing sent meanwhile
        QVERIFY(!r.window->gate().OperationRunning());
    }

    // A double click on "Подключить" connects once and stays connected.
    void aDoubleClickOnConnectMakesOneConnection() {
        rig_ = std::make_unique<E2eRig>();
        E2eRig& r = rig();
        // As the window system gives it: press, release, then the second press as a double
        // click and its release, these two queued while the first click's connection runs.
        auto* connect = r.widget<QAbstractButton>("ConnectCom");
        const QPoint at = connect->rect().center();
        const QPointF global = connect->mapToGlobal(QPointF(at));
        QTest::mousePress(connect, Qt::LeftButton, {}, at);
        QCoreApplication::postEvent(connect, new QMouseEvent(QEvent::MouseButtonDblClick, QPointF(at), global,
                                                             Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(connect, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(at), global,
                                                             Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
        QTest::mouseRelease(connect, Qt::LeftButton, {}, at);
        QVERIFY(vok::test::Settle());
        QVERIFY(QTest::qWaitFor([&] { return !r.window->gate().OperationRunning(); }, 10000));
        QCOMPARE(r.reports().count(QStringLiteral("Поиск на Com1. Ждите!")), 1);
        QCOMPARE(r.connectedLookDifferences(QStringLiteral("19200"), 1), QStringList());
    }

    // A write cancelled after its first range (the bar at 50 %) leaves the bar empty.
    void theProgressBarIsEmptyAfterACancel() {
        rig_ = std::make_unique<E2eRig>();
        E2eRig& r = rig();
        QVERIFY(r.click("ConnectCom"));
        QVERIFY(r.pick("SelMd", 3));
        Slow(400);
        int barWhenCancelled = -1;
        During during({[&] { return Busy() && r.bar("ReadM") == 50; },
                       [&] {
                           barWhenCancelled = r.bar("ReadM");
                           QTest::keyClick(r.window.get(), Qt::Key_Escape);
                           return true;
                       }});
        QVERIFY(r.click("Write"));
        QVERIFY(during.Done());
        QCOMPARE(barWhenCancelled, 50);
        // The write's first range went out: after the cancel it is read back, and that says last.
        QVERIFY2(r.reports().contains(Cancelled), qPrintable(r.reports().join(QLatin1Char('\n'))));
        // Never the cancelled write's half: emptied, or full from the read back after it.
        QVERIFY2(r.bar("ReadM") == 0 || r.bar("ReadM") == 100, qPrintable(QString::number(r.bar("ReadM"))));
        const std::filesystem::path kept = Inside(r.core()).files.UnwrittenFile();
        if (!kept.empty()) std::filesystem::remove(kept);
    }

    // "Подключить" cancelled while the configuration is read: the report line says plainly what
    // is left (connected, the configuration not read) and what "Отключить" does.
    void aConnectCancelledInItsReadSaysWhatIsLeft() {
        rig_ = std::make_unique<E2eRig>();
        E2eRig& r = rig();
        Slow(300);
        During during({[&] { return Busy() && r.written().size() >= 3; },
                       [&] {
                           QTest::keyClick(r.window.get(), Qt::Key_Escape);
                           return true;
                       }});
        QVERIFY(r.click("ConnectCom"));
        QVERIFY(during.Done());
        QVERIFY(r.shown().HasState(vok::stConnected));
        QVERIFY(!r.shown().HasState(vok::stConfigRead));
        QCOMPARE(r.panel(4), QStringLiteral("Конфигурация не прочитана (чтение отменено). Прибор подключен: "
                                            "«Чтение» прочитает её, «Отключить» отключит прибор"));
    }
};

int main(int argc, char** argv) {
    vok::Application application(argc, argv);
    TestCancelWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cancel_window.moc"
