// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Faults end to end in the real main window (offscreen), with the simulated instrument on a
// pseudo-terminal and the real serial code: the adapter pulled out in the middle of the
// configuration read that follows "Подключить" and during measurement (the window's own timer
// polling), which ends the connection, and hostile text typed into the numeric fields and the
// password field.
//
// Each case ends with the widgets themselves in the look the operator must see, and the event
// loop idle: CPU time of the window's thread is measured across the waits.

#include <QAbstractButton>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "application.h"
#include "find_named.h"
#include "main_window.h"
#include "modal_closer.h"
#include "params/instrument.h"
#include "settle.h"
#include "support/cpu_time.h"
#include "support/inside.h"
#include "support/sim_on_pty.h"

using vok::test::Inside;
using vok::test::ModalCloser;

namespace {

using vok::test::ThreadCpuMs;

// The simulator on its pseudo-terminal, with a plug that a second thread pulls as soon as the
// n-th answer starts on the line.
struct Line : vok::test::SimOnPty {
    std::mutex mutex;
    std::condition_variable answered;
    int answers = 0;
    std::atomic<int> pullAt{0};  // the answer the plug is pulled at; 0 none
    bool pulling = false;        // the saboteur is on its way to pull it
    bool abandoned = false;
    std::thread saboteur;

    Line() {
        vok::sim::ServeOptions options;
        options.trace = [this](std::string_view line) {
            if (line.rfind("out", 0) != 0) return;
            std::unique_lock lock(mutex);
            ++answers;
            answered.notify_all();
            // That answer leaves only once the saboteur runs: on a loaded machine it would
            // otherwise be whole on the wire before the saboteur's thread is woken.
            if (answers == pullAt)
                answered.wait_for(lock, std::chrono::seconds(20), [this] { return pulling || abandoned; });
        };
        Serve(options);
    }
    ~Line() {
        if (saboteur.joinable()) {
            {
                std::lock_guard lock(mutex);
                abandoned = true;
            }
            answered.notify_all();
            saboteur.join();
        }
        server.Stop();  // before the members the trace hook writes into
    }
    void PullPlugAtAnswer(int n) {  // 1: the first answer from the start of the line
        pullAt = n;
        saboteur = std::thread([this, n] {
            std::unique_lock lock(mutex);
            answered.wait(lock, [&] { return answers >= n || abandoned; });
            if (abandoned) return;
            pulling = true;
            answered.notify_all();
            lock.unlock();
            server.Stop();
        });
    }
    void Pace() {
        ChangeFaults([](vok::sim::Faults& f) { f.pace = true; });
    }
};

}  // namespace

class TestFaultsWindow : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<Line> line_;
    std::unique_ptr<vok::TInstrument> instrumentRecord_;
    vok::TInstrument* record_ = nullptr;
    std::unique_ptr<vok::TMs> window_;

    vok::TInstrument& instrument() { return *record_; }
    vok::Instrument& shown() { return Inside(window_->core()).session.shown; }

    template <class T = QWidget>
    T* widget(const QString& name) {
        return vok::test::FindNamed<T>(*window_, name);
    }
    QString panel(int n) {
        return widget<QLabel>(qPrintable(QStringLiteral("StatusPanel%1").arg(n)))->text();
    }
    void click(const char* name) { QTest::mouseClick(widget<QAbstractButton>(name), Qt::LeftButton); }

    // Brings the settings page that holds the widget to the front.
    static void ShowPageOf(QWidget* w) {
        for (QWidget* child = w; child != nullptr; child = child->parentWidget()) {
            if (auto* tabs = qobject_cast<QTabWidget*>(
                    child->parentWidget() ? child->parentWidget()->parentWidget() : nullptr)) {
                tabs->setCurrentWidget(child);
                return;
            }
        }
    }

    void verifyFreeLook() {
        auto* connect = widget<QPushButton>("ConnectCom");
        QCOMPARE(connect->text(), QStringLiteral("Подключить"));
        QVERIFY(!connect->isChecked());
        for (const char* name : {"TstCom", "SetCom", "DevSpd", "DevAdr"})
            QVERIFY2(widget<QWidget>(name)->isEnabled(), name);
        QVERIFY(widget<QWidget>("Panel_wMode")->isHidden());
        QCOMPARE(widget<QLabel>("StaticTextDevSpd")->text(), QStringLiteral("0"));
        QCOMPARE(widget<QLabel>("DevNum")->text(), QStringLiteral("0"));
        QCOMPARE(shown().state & vok::stDisconnectMask, 0);
    }

private slots:
    void init() {
        line_ = std::make_unique<Line>();
        QVERIFY(line_->server.Running());
        instrumentRecord_ = std::make_unique<vok::TInstrument>();  // a fresh record for every case
        record_ = instrumentRecord_.get();
        window_ = std::make_unique<vok::TMs>(
            *record_, std::vector<vok::PortEntry>{{line_->server.Path(), "демо-прибор"}});
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }

    void cleanup() {
        QVERIFY2(window_->controls().unknownNames().empty(), "the core asked for a control the form lacks");
        window_.reset();
        line_.reset();
        instrumentRecord_.reset();
    }

    void adapterPulledDuringTheReadAfterConnecting() {
        line_->Pace();
        // Answer 1 is the version, 2..4 blocks 0..2; block 3's answer is cut on the wire.
        line_->PullPlugAtAnswer(5);
        const double cpu = ThreadCpuMs();
        click("ConnectCom");
        line_->saboteur.join();
        const double used = ThreadCpuMs() - cpu;

        // Blocks read before the loss: block 3's answer is the one cut, or a later one where the
        // pulling thread was scheduled late on a loaded machine; never the whole memory.
        const int position = widget<QProgressBar>("ReadM")->value();
        const int blocks = (position * 8 + 99) / 100;
        QVERIFY2(blocks >= 3 && blocks <= 7, qPrintable(QString::number(position)));
        QCOMPARE(panel(4), QStringLiteral("Прибор не подключен"));
        QVERIFY(widget<QWidget>("InforF")
                    ->property("plainText")
                    .toString()
                    .endsWith(QStringLiteral("Связь с прибором потеряна\nПрибор не подключен")));
        QVERIFY(!shown().HasState(vok::stConfigRead));
        // Identify reloaded the factory image of the layout; the failed read left ED alone.
        QCOMPARE(instrument().IsLayout32(), true);
        QVERIFY(instrument().ED == *instrument().Factory);
        QVERIFY(instrument().ED != instrument().EE);
        const auto memory = line_->simulator.GetMemory();
        const int taken = blocks * 128;
        QVERIFY(std::equal(memory.begin(), memory.begin() + taken, instrument().EE.begin()));
        QVERIFY2(used < 300.0, qPrintable(QString::number(used)));
        // The connection ended with the line: the next press of "Подключить" tries anew.
        verifyFreeLook();
        click("ConnectCom");
        verifyFreeLook();
        QVERIFY2(panel(4).endsWith(QStringLiteral("не найден")), qPrintable(panel(4)));

        // The window stays idle afterwards: no spinning anywhere on its thread. A fixed span: a
        // thread that spins shows only as time it takes from a span of the wall clock.
        const double idle = ThreadCpuMs();
        QTest::qWait(1000);
        QVERIFY2(ThreadCpuMs() - idle < 100.0, "the window's thread is busy after the loss");
    }

    void adapterPulledDuringMeasurement_data() {
        QTest::addColumn<bool>("midAnswer");
        QTest::newRow("between polls") << false;
        QTest::newRow("in the middle of an answer") << true;
    }

    void adapterPulledDuringMeasurement() {
        QFETCH(bool, midAnswer);
        click("ConnectCom");
        QVERIFY(shown().HasState(vok::stConfigRead));
        click("Start");
        auto* display = widget<QLabel>("Display");
        QTRY_VERIFY_WITH_TIMEOUT(display->text() != QStringLiteral("0"), 5000);  // the timer polled
        const vok::Image edited = instrument().ED;
        const vok::Image stored = instrument().EE;

        const double cpu = ThreadCpuMs();
        if (midAnswer) {
            line_->Pace();
            std::lock_guard lock(line_->mutex);
            line_->PullPlugAtAnswer(line_->answers + 1);
        } else {
            line_->server.Stop();
        }
        QTRY_COMPARE_WITH_TIMEOUT(panel(4), QStringLiteral("Останов измерения"), 10000);
        if (line_->saboteur.joinable()) line_->saboteur.join();
        // A tick kept during the loss runs now; the timer's own state says no further tick comes.
        QVERIFY(vok::test::Settle());
        QVERIFY(!widget<QTimer>("TimReadMGR")->isActive());
        const double used = ThreadCpuMs() - cpu;

        QCOMPARE(display->text(), QStringLiteral("    0.0"));
        QCOMPARE(widget<QProgressBar>("MeasureLine")->value(), 0);
        QVERIFY(!widget<QTimer>("TimReadMGR")->isActive());
        verifyFreeLook();
        QVERIFY(instrument().ED == edited);
        QVERIFY(instrument().EE == stored);
        QVERIFY2(used < 300.0, qPrintable(QString::number(used)));
    }

    // Text typed key by key, then the field left for another one: a message box or a limited
    // value, and a rejected text never changes ED.
    void hostileTextInEveryNumericField() {
        click("ConnectCom");
        QVERIFY(shown().HasState(vok::stConfigRead));
        const QStringList texts{QString(),
                                QStringLiteral("1e30"),
                                QStringLiteral("nan"),
                                QString(1000, QLatin1Char('9')),
                                QStringLiteral("двадцать"),
                                QStringLiteral("-1e30")};
        const char* fields[] = {"InRlin", "sCh1", "sCh2", "sCh3", "sCh4", "sCh5", "gCh1", "gCh2",
                                "gCh3",   "gCh4", "gCh5", "Dplo", "Dphi", "Iolo", "Iohi", "Icod"};
        auto* elsewhere = widget<QWidget>("InforF");
        int refused = 0;
        int tested = 0;
        for (const char* name : fields) {
            auto* field = widget<QLineEdit>(name);
            ShowPageOf(field);
            // Fields the window hides or disables for this configuration cannot be typed into.
            if (!field->isVisible() || !field->isEnabled()) continue;
            ++tested;
            for (const QString& text : texts) {
                const QByteArray where = QByteArray(name) + " <- " + text.left(12).toUtf8();
                ShowPageOf(field);
                // The closed error box may have left the window inactive, and focus needs it active.
                window_->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(window_.get()));
                field->setFocus(Qt::TabFocusReason);
                QTRY_VERIFY2(field->hasFocus(), where.constData());
                const vok::Image before = instrument().ED;
                field->selectAll();
                QTest::keyClick(field, Qt::Key_Delete);
                for (const QChar c : text) {
                    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                    QApplication::sendEvent(field, &press);
                }
                ModalCloser closer;
                ShowPageOf(elsewhere);
                elsewhere->setFocus(Qt::TabFocusReason);
                QTRY_VERIFY2(!field->hasFocus(), where.constData());
                QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
                if (!closer.texts.isEmpty()) {
                    ++refused;
                    QVERIFY2(closer.texts == QStringList{QStringLiteral("Неверный формат числа")},
                             where.constData());
                    QVERIFY2(instrument().ED == before, where.constData());
                } else {
                    // Accepted: the field shows a short number, the stored and limited value.
                    const QString shown = field->text();
                    bool ok = false;
                    QLocale::system().toDouble(shown, &ok);
                    QVERIFY2(ok, (where + " shows " + shown.toUtf8()).constData());
                    QVERIFY2(shown.size() <= 12, where.constData());
                }
            }
        }
        QVERIFY2(tested >= 8, qPrintable(QString::number(tested)));
        qInfo("typed into %d fields the window shows, %d of %d entries refused", tested, refused,
              tested * static_cast<int>(texts.size()));
        QVERIFY(refused >= tested * 3);  // empty, "nan" and Cyrillic at the least
    }

    void hostileTextInThePasswordField() {
        click("ConnectCom");
        QVERIFY(shown().HasState(vok::stConfigRead));
        auto* field = widget<QLineEdit>("PswValue");
        const vok::Image edited = instrument().ED;
        const QStringList texts{QStringLiteral("1e30"), QStringLiteral("nan"),
                                QString(1000, QLatin1Char('7')), QStringLiteral("пароль"),
                                QStringLiteral("12")};
        for (const QString& text : texts) {
            const uint64_t writes = line_->simulator.Stats().passwordWrites;
            field->setFocus(Qt::TabFocusReason);
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Delete);
            for (const QChar c : text) {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                QApplication::sendEvent(field, &press);
            }
            const QString typed = field->text();
            QVERIFY(typed.size() <= 4);
            ModalCloser closer;
            click("SetPasw");
            QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
            QVERIFY(instrument().ED == edited);
            const auto stats = line_->simulator.Stats();
            qInfo("typed %s: field %s, %s", qPrintable(text.left(8)), qPrintable(typed),
                  closer.texts.isEmpty() ? "sent" : "refused");
            if (closer.texts.isEmpty()) {
                // Sent: a number of at most four digits, the field back at the default.
                QCOMPARE(stats.passwordWrites, writes + 1);
                QVERIFY(stats.lastPassword && *stats.lastPassword <= 9999);
                QCOMPARE(*stats.lastPassword, typed.toUInt());
            } else {
                QCOMPARE(stats.passwordWrites, writes);
                QCOMPARE(field->text(), typed);
            }
        }
    }
};

int main(int argc, char** argv) {
    qputenv("LC_ALL", "ru_RU.UTF-8");  // the comma as the system's decimal separator
    vok::Application application(argc, argv);
    TestFaultsWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_faults_window.moc"
