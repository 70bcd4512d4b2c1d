// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The operator's typical road through the real main window against the simulated instrument on a
// pseudo-terminal: connect, read, edit a list and a number, write, read again; a refused firmware,
// a silent line, a read cut by an exception, writes the instrument refuses; measurement mode with
// its display and bar and a poll that fails; the factory set-up; a speed or address picked by the
// operator; the password. Every step is a click, a key or typed text on the widgets themselves,
// and is checked on the widgets and on what the instrument received and now holds.
#include <QAbstractButton>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <chrono>
#include <memory>

#include "application.h"
#include "build_settings.h"
#include "e2e_rig.h"
#include "modal_closer.h"
#include "support/inside.h"
#include "support/skipping_clock.h"

using vok::test::Bytes;
using vok::test::E2eRig;
using vok::test::Framed;
using vok::test::HexOf;
using vok::test::Inside;
using vok::test::ModalCloser;
using vok::test::ReadRequest;
using vok::test::SimConfig;

namespace {

constexpr uint16_t RegVersion = 0x005E;
constexpr uint16_t RegWindow = 0x0048;
constexpr uint16_t RegCommit = 0x0034;
constexpr uint16_t RegPassword = 0x0021;
constexpr uint16_t RegMeasured = 0x0031;

uint16_t BlockQuantity(int i) { return static_cast<uint16_t>(0x2000 * i + 0x0020); }

QList<int> NonZero(const QSignalSpy& spy) {
    QList<int> values;
    for (const QList<QVariant>& call : spy) {
        if (call.at(0).toInt() != 0) values << call.at(0).toInt();
    }
    return values;
}

int32_t Le32(const vok::sim::Memory& m, std::size_t at) {
    return static_cast<int32_t>(uint32_t{m[at]} | uint32_t{m[at + 1]} << 8 | uint32_t{m[at + 2]} << 16 |
                                uint32_t{m[at + 3]} << 24);
}

bool SameBytes(const vok::sim::Memory& memory, const vok::Image& image, std::size_t from, std::size_t to) {
    return std::equal(memory.begin() + static_cast<std::ptrdiff_t>(from),
                      memory.begin() + static_cast<std::ptrdiff_t>(to),
                      image.begin() + static_cast<std::ptrdiff_t>(from));
}

const QList<int> ReadSteps{12, 25, 37, 50, 62, 75, 87, 100};

}  // namespace

class TestE2eRoad : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<E2eRig> rig_;

    E2eRig& rig() { return *rig_; }

    void Open(const SimConfig& config = {}) {
        rig_.reset();
        rig_ = std::make_unique<E2eRig>(config);
    }

    // Connect with the button and require the read after it to have worked.
    bool Connect() {
        if (!rig().click("ConnectCom")) return false;
        return rig().shown().HasState(vok::stConnected) && rig().shown().HasState(vok::stConfigRead);
    }

    QStringList ReportsSince(int count) { return rig().reports().mid(count); }

private slots:
    void init() { Open(); }

    void cleanup() {
        QVERIFY2(rig().window->controls().unknownNames().empty(),
                 "the core asked for a control the form lacks");
        rig_.reset();
    }

    void connectReadEditWriteReadAgain() {
        E2eRig& r = rig();
        QCOMPARE(r.text("SelMd"), QStringLiteral("Сопротивление 0...320 Ом (R)"));  // the factory image
        QSignalSpy progress(r.widget<QProgressBar>("ReadM"), &QProgressBar::valueChanged);

        QVERIFY(r.click("ConnectCom"));
        QCOMPARE(r.connectedLookDifferences(QStringLiteral("19200"), 1), QStringList());
        QCOMPARE(r.reports(), (QStringList{QStringLiteral("Поиск на Com1. Ждите!"),
                                           QStringLiteral("Прибор подключен Com1."),
                                           QStringLiteral("Чтение конфигурации в компьютер!!!"),
                                           QStringLiteral("Чтение конфигурации завершено")}));
        QCOMPARE(r.panel(4), QStringLiteral("Чтение конфигурации завершено"));

        // The version read, then eight blocks of 32 units.
        QCOMPARE(r.written().size(), std::size_t{9});
        QCOMPARE(HexOf(r.written()[0]), QStringLiteral("01 03 00 5e 00 02 a5 d9"));
        QCOMPARE(HexOf(r.written()[8]), QStringLiteral("01 03 00 48 e0 20 8d c4"));
        QStringList expected{HexOf(ReadRequest(1, RegVersion, 2))};
        for (int i = 0; i < 8; ++i) expected << HexOf(ReadRequest(1, RegWindow, BlockQuantity(i)));
        QStringList sent;
        for (const Bytes& frame : r.written()) sent << HexOf(frame);
        QCOMPARE(sent, expected);
        QTRY_COMPARE(r.line.Received(), expected);  // and the instrument got them intact
        QCOMPARE(NonZero(progress), ReadSteps);

        // The window shows the instrument's own configuration.
        const vok::sim::Memory memory = r.line.simulator.GetMemory();
        QVERIFY(r.rec().EE == memory);
        QVERIFY(r.rec().ED == r.rec().EE);
        QCOMPARE(r.text("SelMd"), QStringLiteral("Термопара ХА (K) (HA)"));
        QCOMPARE(r.text("mUnit"), QStringLiteral("°C"));
        QCOMPARE(r.text("sCh1"), QStringLiteral("250.0"));
        QCOMPARE(r.text("sCh2"), QStringLiteral("600.0"));
        QCOMPARE(r.text("Dphi"), QStringLiteral("800.0"));
        QCOMPARE(r.text("Medt"), QStringLiteral("4"));
        QCOMPARE(r.panel(1), QStringLiteral("v.01.91.0003"));

        // Edits: the next averaging from the keyboard, a set point typed and entered.
        QVERIFY(r.pickByKey("Medt", Qt::Key_Down));
        QCOMPARE(r.text("Medt"), QStringLiteral("5"));
        QCOMPARE(r.rec().ED[8], 5);
        QVERIFY(r.typeInto("sCh2", QStringLiteral("450.5")));
        QCOMPARE(r.rec().ReadSetPoint(11), 4505);
        QCOMPARE(r.text("sCh2"), QStringLiteral("450.5"));
        QCOMPARE(r.rec().EE[8], 4);  // nothing written yet
        QVERIFY(r.line.simulator.GetMemory() == memory);

        // "Запись": two ranges and the commit.
        const std::size_t before = r.written().size();
        r.line.ForgetTraffic();
        const int reports = static_cast<int>(r.reports().size());
        QVERIFY(r.click("Write"));
        QCOMPARE(r.written().size(), before + 3);
        const Bytes& first = r.written()[before];
        const Bytes& second = r.written()[before + 1];
        QCOMPARE(first.size(), std::size_t{73});
        QCOMPARE(second.size(), std::size_t{117});
        QCOMPARE(HexOf(Bytes(first.begin(), first.begin() + 7)), QStringLiteral("01 10 00 48 00 10 40"));
        QCOMPARE(HexOf(Bytes(second.begin(), second.begin() + 7)), QStringLiteral("01 10 00 48 24 1b 6c"));
        QCOMPARE(HexOf(r.written()[before + 2]), HexOf(Framed({1, 0x06, 0x00, RegCommit, 0x00, 0x01})));
        QTRY_COMPARE(r.line.Received(),
                     (QStringList{HexOf(first), HexOf(second), HexOf(r.written()[before + 2])}));
        QCOMPARE(ReportsSince(reports), (QStringList{QStringLiteral("Запись конфигурации в прибор!!!"),
                                                     QStringLiteral("Запись завершена!")}));
        QCOMPARE(r.panel(4), QStringLiteral("Запись завершена!"));
        QCOMPARE(r.bar("ReadM"), 100);
        QVERIFY(r.rec().EE == r.rec().ED);

        // The instrument now holds the edits, and nothing outside the two ranges changed.
        const vok::sim::Memory written = r.line.simulator.GetMemory();
        QCOMPARE(written[8], 5);
        QCOMPARE(Le32(written, static_cast<std::size_t>(r.rec().SetPointOffset[11])), 4505);
        QVERIFY(SameBytes(written, r.rec().ED, 0, 64));
        QVERIFY(SameBytes(written, r.rec().ED, 144, 252));
        QVERIFY(std::equal(written.begin() + 64, written.begin() + 144, memory.begin() + 64));
        QVERIFY(std::equal(written.begin() + 252, written.end(), memory.begin() + 252));

        // An edit not written, then "Чтение", answered "Да": the window shows the instrument's
        // configuration again.
        QVERIFY(r.pickByKey("Medt", Qt::Key_Down));
        QCOMPARE(r.text("Medt"), QStringLiteral("6"));
        progress.clear();
        {
            ModalCloser yes([](QWidget* modal) {
                if (auto* button = modal->findChild<QAbstractButton*>(QStringLiteral("QuestionYes")))
                    button->click();
            });
            QVERIFY(r.click("Read"));
            QCOMPARE(yes.texts.size(), 1);
        }
        QCOMPARE(r.written().size(), before + 3 + 8);
        QCOMPARE(NonZero(progress), ReadSteps);
        QCOMPARE(r.text("Medt"), QStringLiteral("5"));
        QCOMPARE(r.text("sCh2"), QStringLiteral("450.5"));
        QCOMPARE(r.rec().ED[8], 5);
        QVERIFY(r.rec().EE == written);

        // Released: the images stay as they were.
        QVERIFY(r.click("ConnectCom"));
        QCOMPARE(r.freeLookDifferences(), QStringList());
        QCOMPARE(r.panel(4), QStringLiteral("Прибор отключен Com1 свободен."));
        QVERIFY(!Inside(r.core()).port.IsOpen());
        QVERIFY(r.rec().EE == written);
        QCOMPARE(r.text("sCh2"), QStringLiteral("450.5"));
    }

    // At the line's real pace a full read cannot take less than its bytes' wire time.
    void pacedReadAtLineSpeed() {
        E2eRig& r = rig();
        QVERIFY(Connect());
        r.line.ChangeFaults([](vok::sim::Faults& f) { f.pace = true; });
        QElapsedTimer clock;
        clock.start();
        QVERIFY(r.click("Read"));
        const qint64 elapsed = clock.elapsed();
        QCOMPARE(r.panel(4), QStringLiteral("Чтение конфигурации завершено"));
        // Eight requests of 8 bytes and answers of 133 bytes, 11 bits a byte at 19200 bit/s; the
        // requests' share depends on the pseudo-terminal, so only the answers count here.
        const qint64 answersWireMs = 8 * 133 * 11 * 1000 / 19200;
        qInfo("configuration read at 19200 bit/s: %lld ms (the answers' wire time %lld ms)", elapsed,
              answersWireMs);
        QVERIFY2(elapsed >= answersWireMs, qPrintable(QString::number(elapsed)));
        QVERIFY2(elapsed < 20000, qPrintable(QString::number(elapsed)));
    }

    void firmwareVersionIsJudged_data() {
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("refusal");  // empty: accepted
        QTest::newRow("1.80.0081 refused")
            << 0x01500051 << QStringLiteral("Версия прибора v.00.81.0180 устарела");
        QTest::newRow("1.80.0082 accepted") << 0x01500052 << QString();
        QTest::newRow("1.91.0001 accepted, old layout") << 0x015B0001 << QString();
        // Signed: a version with the top bit set lies below the minimum.
        QTest::newRow("255.00.0000 refused")
            << static_cast<int>(0xFF000000u) << QStringLiteral("Версия прибора v.00.00.25500 устарела");
    }

    void firmwareVersionIsJudged() {
        QFETCH(int, version);
        QFETCH(QString, refusal);
        Open(SimConfig{1, version, 3});
        E2eRig& r = rig();
        QStringList reportsAtTheBox;
        ModalCloser closer([&](QWidget* modal) {
            reportsAtTheBox = r.reports();
            if (auto* box = qobject_cast<QDialog*>(modal)) box->accept();
        });
        QVERIFY(r.click("ConnectCom"));
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
        QCOMPARE(r.rec().Version, version);
        QCOMPARE(r.rec().IsLayout32(), version >= vok::Layout32Version);
        if (refusal.isEmpty()) {
            QVERIFY(closer.texts.isEmpty());
            QCOMPARE(r.connectedLookDifferences(QStringLiteral("19200"), 1), QStringList());
            QVERIFY(r.rec().EE == r.line.simulator.GetMemory());
            QCOMPARE(r.written().size(), std::size_t{9});
            return;
        }
        QCOMPARE(closer.texts,
                 QStringList{QStringLiteral("Программа не работает с приборами версии менее 1.80.0050")});
        QCOMPARE(closer.buttonCounts, QList<int>{1});
        QCOMPARE(reportsAtTheBox, (QStringList{QStringLiteral("Поиск на Com1. Ждите!"), refusal}));
        QCOMPARE(r.reports(), (QStringList{QStringLiteral("Поиск на Com1. Ждите!"), refusal,
                                           QStringLiteral("Прибор на Com1 не обнаружен")}));
        QCOMPARE(r.freeLookDifferences(), QStringList());
        QVERIFY(!Inside(r.core()).port.IsOpen());
        QCOMPARE(r.written().size(), std::size_t{1});  // no read after a refusal
        // The images are the factory image of the refused instrument's layout.
        QVERIFY(r.rec().EE == *r.rec().Factory);
        QVERIFY(r.rec().ED == *r.rec().Factory);
    }

    // One case, as it waits the whole receive time-out of the normal set.
    void noInstrumentAnswers() {
        E2eRig& r = rig();
        r.line.ChangeFaults([](vok::sim::Faults& f) { f.noAnswer = true; });
        const vok::Image edited = r.rec().ED;
        // What the operator sees while the window waits: the search is reported before the request.
        QString panelWhileWaiting;
        QString logWhileWaiting;
        r.record->beforeWrite = [&](std::size_t, const Bytes&) {
            panelWhileWaiting = r.panel(4);
            logWhileWaiting = r.log().join(QLatin1Char('|'));
        };
        // Nothing answers, so the silence is skipped: the line's own clock says how long it was.
        vok::test::SkippingClock clock;
        Inside(r.core()).port.Device().setClock(clock);
        const auto start = clock.Now();
        QVERIFY(r.click("ConnectCom"));
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(clock.Now() - start).count();
        QCOMPARE(panelWhileWaiting, QStringLiteral("Поиск на Com1. Ждите!"));
        QCOMPARE(logWhileWaiting, QStringLiteral("Поиск на Com1. Ждите!"));
        const QString advice =
            QStringLiteral("Проверьте адрес, скорость, подключение линий A и B и питание прибора");
        QCOMPARE(r.reports(), (QStringList{QStringLiteral("Поиск на Com1. Ждите!"),
                                           QStringLiteral("Прибор на Com1 не обнаружен"), advice}));
        QCOMPARE(r.panel(4), advice);
        QCOMPARE(r.freeLookDifferences(), QStringList());
        QVERIFY(!Inside(r.core()).port.IsOpen());
        QCOMPARE(r.written().size(), std::size_t{1});
        QVERIFY(r.rec().ED == edited);
        QCOMPARE(r.openings().size(), std::size_t{1});
        const vok::CommTimeouts& t = r.openings()[0].timeouts;
        QCOMPARE(t.readTotalConstant, vok::NormalTimeouts.readTotalConstant);
        QCOMPARE(t.readTotalMultiplier, vok::NormalTimeouts.readTotalMultiplier);
        QVERIFY2(elapsed >= 5900 && elapsed < 30000, qPrintable(QString::number(elapsed)));
        QVERIFY(clock.Skipped() > std::chrono::seconds(5));
    }

    // The instrument refuses block 3 of the read that follows the connection.
    void exceptionToBlockThree() {
        E2eRig& r = rig();
        const Bytes block3 = ReadRequest(1, RegWindow, BlockQuantity(3));
        r.record->beforeWrite = [&](std::size_t, const Bytes& frame) {
            if (frame == block3)
                r.line.ChangeFaults([](vok::sim::Faults& f) { f.exceptions[RegWindow] = 2; });
        };
        QVERIFY(r.click("ConnectCom"));
        QCOMPARE(r.bar("ReadM"), 37);
        QCOMPARE(r.panel(4), QStringLiteral("Прибор не подключен"));
        QCOMPARE(r.reports().mid(2), (QStringList{QStringLiteral("Чтение конфигурации в компьютер!!!"),
                                                  QStringLiteral("Прибор не подключен")}));
        QCOMPARE(r.written().size(), std::size_t{5});
        QVERIFY(!r.shown().HasState(vok::stConfigRead));
        const vok::sim::Memory memory = r.line.simulator.GetMemory();
        QVERIFY(SameBytes(memory, r.rec().EE, 0, 384));
        QVERIFY(std::equal(r.rec().EE.begin() + 384, r.rec().EE.end(), r.rec().Factory->begin() + 384));
        QVERIFY(r.rec().ED == *r.rec().Factory);
        QCOMPARE(r.text("SelMd"), QStringLiteral("Сопротивление 0...320 Ом (R)"));
        // A failed read does not disconnect.
        QCOMPARE(r.connectedLookDifferences(QStringLiteral("19200"), 1), QStringList());

        // The factory image on show is no configuration of this instrument: "Запись" asks for a
        // complete read and sends nothing, and the instrument keeps its own.
        r.line.ChangeFaults([](vok::sim::Faults& f) { f = vok::sim::Faults{}; });
        QVERIFY(r.click("Write"));
        QCOMPARE(r.panel(4), QString::fromUtf8(vok::NotRead));
        QCOMPARE(r.written().size(), std::size_t{5});
        QVERIFY(r.line.simulator.GetMemory() == memory);
        QCOMPARE(r.line.simulator.Stats().commits, uint64_t{0});
    }

    // A write the instrument refuses stops there: no commit after it, no "Запись завершена!".
    void refusedWriteIsNotReportedAsDone_data() {
        QTest::addColumn<int>("refusedFrameSize");
        QTest::addColumn<int>("framesSent");
        QTest::addColumn<int>("progress");
        QTest::newRow("first range") << 73 << 1 << 0;
        QTest::newRow("second range") << 117 << 2 << 50;
        QTest::newRow("commit") << 8 << 3 << 50;
    }

    void refusedWriteIsNotReportedAsDone() {
        QFETCH(int, refusedFrameSize);
        QFETCH(int, framesSent);
        QFETCH(int, progress);
        E2eRig& r = rig();
        QVERIFY(Connect());
        QVERIFY(r.pickByKey("Medt", Qt::Key_Down));
        const vok::Image stored = r.rec().EE;
        const vok::sim::Memory memory = r.line.simulator.GetMemory();
        r.record->beforeWrite = [&](std::size_t, const Bytes& frame) {
            if (frame.size() == static_cast<std::size_t>(refusedFrameSize) && frame[1] != 0x03) {
                r.line.ChangeFaults([](vok::sim::Faults& f) {
                    f.exceptions[RegWindow] = 4;
                    f.exceptions[RegCommit] = 4;
                });
            }
        };
        const std::size_t before = r.written().size();
        const int reports = static_cast<int>(r.reports().size());
        QVERIFY(r.click("Write"));
        QCOMPARE(r.written().size(), before + static_cast<std::size_t>(framesSent));
        // The failure, then where the edits were kept.
        const QStringList since = ReportsSince(reports);
        QCOMPARE(since.mid(0, 2), (QStringList{QStringLiteral("Запись конфигурации в прибор!!!"),
                                               QStringLiteral("Ошибка записи конфигурации!")}));
        QCOMPARE(since.size(), 3);
        QVERIFY2(since[2].contains(QStringLiteral("«Файл» → «Открыть…»")), qPrintable(since[2]));
        QCOMPARE(r.bar("ReadM"), progress);
        QVERIFY(r.rec().EE == stored);
        QCOMPARE(r.rec().ED[8], 5);  // the edit stays for another attempt
        if (refusedFrameSize == 73) QVERIFY(r.line.simulator.GetMemory() == memory);
        QCOMPARE(r.line.simulator.Stats().commits, uint64_t{0});
    }

    // An open that fails names the device and the reason, beside the beep.
    void portThatCannotBeOpened() {
        rig_.reset();
        vok::TInstrument instrument;
        vok::TMs window(instrument, {{"/dev/e2e-no-such-adapter", "ttyUSB9"}});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const int beeps = window.controls().beepCount();
        auto* connect = window.findChild<QAbstractButton*>(QStringLiteral("ConnectCom"));
        QTest::mouseClick(connect, Qt::LeftButton);
        QCOMPARE(window.controls().beepCount(), beeps + 1);
        QCOMPARE(QString::fromStdString(window.controls().text("InforF")),
                 QStringLiteral("Поиск на Com1. Ждите!\nПорт Com1 (/dev/e2e-no-such-adapter) не найден"));
        QVERIFY(!connect->isChecked());
        QCOMPARE(connect->text(), QStringLiteral("Подключить"));
        QCOMPARE(Inside(window.core()).session.shown.state & vok::stDisconnectMask, 0);
        Open();  // cleanup looks at a rig
    }

    void measurementShowsTheValueAndItsBar() {
        E2eRig& r = rig();
        QVERIFY(Connect());
        // The range 0.0..320.0 of the worked examples, typed and written, so that the read
        // before measuring brings it back.
        QVERIFY(r.typeInto("Dphi", QStringLiteral("320.0")));
        QVERIFY(r.click("Write"));
        QCOMPARE(Le32(r.line.simulator.GetMemory(), vok::DphiSlot), 3200);

        r.line.simulator.SetMeasuredValue(160000);
        QVERIFY(r.click("Start"));
        QCOMPARE(r.text("Display"), QStringLiteral("0"));
        QCOMPARE(r.bar("MeasureLine"), 0);
        QCOMPARE(r.panel(4), QStringLiteral("Старт измерения"));
        // The read before measuring, which names the set point the narrower range leaves outside.
        QCOMPARE(r.reports().mid(r.reports().size() - 3),
                 (QStringList{
                     QStringLiteral("Чтение конфигурации в компьютер!!!"),
                     QStringLiteral("Вне пределов: ПУ 2: уставка (sCh2) = 600.0, ввод ограничил бы до 320.0")
                         .replace(QLatin1Char('.'), QLocale::system().decimalPoint()),
                     QStringLiteral("Чтение конфигурации завершено")}));
        QCOMPARE(r.rec().ReadRangeWord(vok::DphiSlot), 3200);
        auto* timer = r.widget<QTimer>("TimReadMGR");
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 500);
        QVERIFY(r.shown().HasState(vok::stMeasuring));
        const QStringList reportsWhileMeasuring = r.reports();

        struct Row {
            int32_t value;
            const char* shown;
            int bar;
        };
        // 0..320.0: the bar is v / 3200; the decimals change at 9, 99, 999 and 9999 whole units.
        const Row rows[] = {{160000, "160.0", 50},  {320000, "320.0", 100}, {1234, "1.234", 0},
                            {8999, "8.999", 2},     {9000, "9.00", 2},      {98500, "98.50", 30},
                            {99000, "99.0", 30},    {998500, "998.5", 100}, {999000, " 999", 100},
                            {1500000, "1500", 100}, {9998000, "9998", 100}, {9999000, "0.000", 0},
                            {-5000, "-5.000", 0},   {12345678, "0.000", 0}, {50000, "50.00", 15}};
        QString previous;
        for (const Row& row : rows) {
            r.line.simulator.SetMeasuredValue(row.value);
            const QString shown = QString::fromLatin1(row.shown);
            if (shown == previous) continue;  // no change to wait for
            QTRY_COMPARE_WITH_TIMEOUT(r.text("Display"), shown, 10000);
            QCOMPARE(r.bar("MeasureLine"), row.bar);
            previous = shown;
        }
        // The polls add nothing to the log pane and leave the status bar alone.
        QCOMPARE(r.reports(), reportsWhileMeasuring);
        QCOMPARE(r.panel(4), QStringLiteral("Старт измерения"));

        QVERIFY(r.click("Stop"));
        QCOMPARE(r.text("Display"), QStringLiteral("    0.0"));
        QCOMPARE(r.bar("MeasureLine"), 0);
        QCOMPARE(r.panel(4), QStringLiteral("Останов измерения"));
        QVERIFY(!timer->isActive());
        QVERIFY(!r.shown().HasState(vok::stMeasuring));
        QCOMPARE(r.connectedLookDifferences(QStringLiteral("19200"), 1), QStringList());

        // Releasing the connection while measuring ends the mode with the release's report.
        QVERIFY(r.click("Start"));
        QTRY_COMPARE_WITH_TIMEOUT(r.text("Display"), QStringLiteral("50.00"), 10000);
        QVERIFY(r.click("ConnectCom"));
        QVERIFY(!timer->isActive());
        QCOMPARE(r.text("Display"), QStringLiteral("    0.0"));
        QCOMPARE(r.panel(4), QStringLiteral("Прибор отключен Com1 свободен."));
        QCOMPARE(r.freeLookDifferences(), QStringList());
    }

    // In conditional units the bar counts v against Iohi - Iolo (0.0..100.0 here) and the unit
    // label is blank.
    void measurementInConditionalUnits() {
        E2eRig& r = rig();
        QVERIFY(Connect());
        QVERIFY(r.pick("sRng", 3));  // "Условный заданный"
        QVERIFY(r.click("Write"));
        QCOMPARE(r.line.simulator.GetMemory()[vok::RangeModeByte], 3);
        r.line.simulator.SetMeasuredValue(50000);
        QVERIFY(r.click("Start"));
        QCOMPARE(r.text("mUnit"), QStringLiteral("  "));
        QTRY_COMPARE_WITH_TIMEOUT(r.text("Display"), QStringLiteral("50.00"), 10000);
        QCOMPARE(r.bar("MeasureLine"), 50);
        r.line.simulator.SetMeasuredValue(-5000);
        QTRY_COMPARE_WITH_TIMEOUT(r.text("Display"), QStringLiteral("-5.000"), 10000);
        QCOMPARE(r.bar("MeasureLine"), 0);
        r.line.simulator.SetMeasuredValue(150000);
        QTRY_COMPARE_WITH_TIMEOUT(r.text("Display"), QStringLiteral("150.0"), 10000);
        QCOMPARE(r.bar("MeasureLine"), 100);
    }

    // A modal box stops no timer: the polls go on while the error box of a bad number is open,
    // and the window goes on measuring once it is closed.
    void pollsGoOnWhileAnErrorBoxIsOpen() {
        E2eRig& r = rig();
        QVERIFY(Connect());
        r.line.simulator.SetMeasuredValue(100000);
        QVERIFY(r.click("Start"));
        QTRY_COMPARE_WITH_TIMEOUT(r.text("Display"), QStringLiteral("100.0"), 10000);
        bool polledMeanwhile = false;
        ModalCloser closer([&](QWidget* modal) {
            r.line.simulator.SetMeasuredValue(200000);
            polledMeanwhile =
                QTest::qWaitFor([&] { return r.text("Display") == QStringLiteral("200.0"); }, 10000);
            if (auto* box = qobject_cast<QDialog*>(modal)) box->accept();
        });
        QVERIFY(r.typeInto("sCh1", QStringLiteral("abc")));
        QTRY_COMPARE(closer.texts, QStringList{QStringLiteral("Неверный формат числа")});
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY(polledMeanwhile);
        QCOMPARE(r.rec().ReadSetPoint(10), 2500);  // nothing stored
        r.line.simulator.SetMeasuredValue(300000);
        QTRY_COMPARE_WITH_TIMEOUT(r.text("Display"), QStringLiteral("300.0"), 10000);
        QVERIFY(r.shown().HasState(vok::stMeasuring));
    }

    // Start is always enabled: without a connection the read fails, and the first poll ends the
    // mode again.
    void startWithoutAConnection() {
        E2eRig& r = rig();
        const vok::Image edited = r.rec().ED;
        const vok::Image stored = r.rec().EE;
        QVERIFY(r.click("Start"));
        QCOMPARE(r.reports(), (QStringList{QStringLiteral("Чтение конфигурации в компьютер!!!"),
                                           QStringLiteral("Прибор не подключен")}));
        QCOMPARE(r.panel(4), QStringLiteral("Старт измерения"));
        QCOMPARE(r.text("Display"), QStringLiteral("0"));
        QTRY_COMPARE_WITH_TIMEOUT(r.panel(4), QStringLiteral("Останов измерения"), 10000);
        QVERIFY(!r.widget<QTimer>("TimReadMGR")->isActive());
        QCOMPARE(r.text("Display"), QStringLiteral("    0.0"));
        QCOMPARE(r.freeLookDifferences(), QStringList());
        QCOMPARE(r.reports().size(), 2);
        QCOMPARE(r.line.ReceivedCount(), 0);
        QVERIFY(r.rec().ED == edited);
        QVERIFY(r.rec().EE == stored);
    }

    void failedPollEndsMeasurementAndConnection_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("no answer") << QStringLiteral("silent");
        QTest::newRow("wrong CRC") << QStringLiteral("crc");
        QTest::newRow("exception reply") << QStringLiteral("exception");
    }

    void failedPollEndsMeasurementAndConnection() {
        QFETCH(QString, fault);
        E2eRig& r = rig();
        QVERIFY(Connect());
        r.line.simulator.SetMeasuredValue(160000);
        QVERIFY(r.click("Start"));
        QTRY_COMPARE_WITH_TIMEOUT(r.text("Display"), QStringLiteral("160.0"), 10000);
        const QStringList reports = r.reports();
        const int answered = r.line.AnswerCount();
        const int received = r.line.ReceivedCount();
        r.line.ChangeFaults([&](vok::sim::Faults& f) {
            f.noAnswer = fault == QLatin1String("silent");
            f.badCrc = fault == QLatin1String("crc");
            if (fault == QLatin1String("exception")) f.exceptions[RegMeasured] = 4;
        });
        QTRY_COMPARE_WITH_TIMEOUT(r.panel(4), QStringLiteral("Останов измерения"), 30000);
        QCOMPARE(r.text("ConnectCom"), QStringLiteral("Подключить"));
        QCOMPARE(r.freeLookDifferences(), QStringList());
        QVERIFY(!Inside(r.core()).port.IsOpen());
        QVERIFY(!r.widget<QTimer>("TimReadMGR")->isActive());
        QCOMPARE(r.text("Display"), QStringLiteral("    0.0"));
        QCOMPARE(r.bar("MeasureLine"), 0);
        QCOMPARE(r.reports(), reports);  // the failed poll writes nothing into the log pane
        // Exactly one poll after the fault: the mode ended with it.
        QCOMPARE(r.line.Received().mid(received), QStringList{HexOf(ReadRequest(1, RegMeasured, 2))});
        if (fault == QLatin1String("silent")) QCOMPARE(r.line.AnswerCount(), answered);
    }

    void factorySetUpFollowsTheInstrumentToItsFactorySettings() {
        Open(SimConfig{5, vok::sim::DefaultVersion, 4});  // address 5 at 38400 bit/s
        E2eRig& r = rig();
        QVERIFY(r.pick("DevAdr", 4));
        QVERIFY(r.pickByKey("DevSpd", Qt::Key_Down));
        QCOMPARE(r.text("DevAdr"), QStringLiteral("5"));
        QCOMPARE(r.text("DevSpd"), QStringLiteral("38400"));
        QVERIFY(Connect());
        QCOMPARE(r.connectedLookDifferences(QStringLiteral("38400"), 5), QStringList());
        QCOMPARE(r.openings().back().baud, 38400u);
        // The lists show what the instrument holds, which is what the window talks to.
        QCOMPARE(r.text("DevAdr"), QStringLiteral("5"));
        QCOMPARE(r.text("DevSpd"), QStringLiteral("38400"));

        const std::size_t before = r.written().size();
        const int reports = static_cast<int>(r.reports().size());
        // The factory write is asked about first; "Да" lets it go on.
        ModalCloser answer([](QWidget* modal) {
            if (auto* yes = modal->findChild<QAbstractButton*>(QStringLiteral("QuestionYes"))) yes->click();
        });
        QVERIFY(r.click("Source"));
        QCOMPARE(answer.texts,
                 QStringList{QStringLiteral(
                     "Записать в прибор заводские установки? Текущая конфигурация прибора будет заменена.")});
        QCOMPARE(
            ReportsSince(reports),
            (QStringList{QStringLiteral("Запись фабричной настройки!!!"), QStringLiteral("Запись завершена!"),
                         QStringLiteral("Прибор отключен Com1 свободен."),
                         QStringLiteral("Поиск на Com1. Ждите!"), QStringLiteral("Прибор подключен Com1."),
                         QStringLiteral("Чтение конфигурации в компьютер!!!"),
                         QStringLiteral("Чтение конфигурации завершено")}));
        QCOMPARE(r.text("DevSpd"), QStringLiteral("19200"));
        QCOMPARE(r.text("DevAdr"), QStringLiteral("1"));
        QCOMPARE(r.connectedLookDifferences(QStringLiteral("19200"), 1), QStringList());
        QCOMPARE(r.openings().back().baud, 19200u);
        QCOMPARE(Inside(r.core()).session.Address(), 1);

        // The factory image went to address 5; everything after the reconnection to address 1.
        const std::vector<Bytes>& frames = r.written();
        QCOMPARE(frames.size(), before + 3 + 1 + 8);
        for (std::size_t i = before; i < before + 3; ++i) QCOMPARE(frames[i][0], 5);
        for (std::size_t i = before + 3; i < frames.size(); ++i) QCOMPARE(frames[i][0], 1);
        QCOMPARE(r.line.simulator.Address(), 1);
        QCOMPARE(r.line.simulator.SpeedIndex(), 3);
        const vok::sim::Memory memory = r.line.simulator.GetMemory();
        QVERIFY(SameBytes(memory, *r.rec().Factory, 0, 64));
        QVERIFY(SameBytes(memory, *r.rec().Factory, 144, 252));
        QVERIFY(r.rec().EE == memory);
        QVERIFY(r.rec().ED == memory);
    }

    // The operator's pick in the speed or address list disconnects; the new value is used at
    // the next connection. While connected the lists take no input at all.
    void speedOrAddressPickDisconnects_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("index");
        QTest::newRow("speed 38400") << QStringLiteral("DevSpd") << 4;
        QTest::newRow("speed 19200 again") << QStringLiteral("DevSpd") << 3;
        QTest::newRow("address 1 again") << QStringLiteral("DevAdr") << 0;
        QTest::newRow("address 255") << QStringLiteral("DevAdr") << 254;
    }

    void speedOrAddressPickDisconnects() {
        QFETCH(QString, list);
        QFETCH(int, index);
        E2eRig& r = rig();
        const QByteArray name = list.toLatin1();
        auto* combo = r.widget<QComboBox>(name.constData());
        QVERIFY(Connect());
        const QString shown = combo->currentText();
        QTest::keyClick(combo, Qt::Key_Down);  // a disabled list ignores the keyboard
        QCOMPARE(combo->currentText(), shown);
        QVERIFY(r.shown().HasState(vok::stConnected));

        // The pick signal as the list raises it for the operator's choice.
        const int reports = static_cast<int>(r.reports().size());
        combo->setCurrentIndex(index);
        emit combo->activated(index);
        QCOMPARE(r.freeLookDifferences(), QStringList());
        QVERIFY(!Inside(r.core()).port.IsOpen());
        QCOMPARE(r.reports().size(), reports);  // the disconnection writes no report line
        if (list == QLatin1String("DevAdr")) {
            QCOMPARE(Inside(r.core()).session.Address(), index + 1);
            QCOMPARE(r.rec().ED[9], index + 1);
            return;
        }
        // The instrument set to that speed, as it must be to answer there.
        r.line.simulator.SetSpeedIndex(static_cast<uint8_t>(index));
        QVERIFY(Connect());
        QCOMPARE(r.openings().back().baud, vok::SpeedTable[static_cast<std::size_t>(index)]);
        QCOMPARE(r.text("StaticTextDevSpd"), combo->itemText(index));
    }

    void passwordWrite_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("exception");  // the instrument's refusal; 0 none
        QTest::addColumn<QString>("report");
        QTest::newRow("taken, leading zeros")
            << "0042" << 42 << 0 << QStringLiteral("Пароль записан в прибор");
        QTest::newRow("taken, 9876") << "9876" << 9876 << 0 << QStringLiteral("Пароль записан в прибор");
        QTest::newRow("refused") << "1234" << 1234 << 4
                                 << QStringLiteral("Пароль не записан: прибор ответил ошибкой 4");
    }

    void passwordWrite() {
        QFETCH(QString, typed);
        QFETCH(int, value);
        QFETCH(int, exception);
        QFETCH(QString, report);
        E2eRig& r = rig();
        QVERIFY(Connect());
        r.openServiceMode();
        QVERIFY(Inside(r.core()).service.trafficLog);
        if (exception != 0) {
            r.line.ChangeFaults(
                [&](vok::sim::Faults& f) { f.exceptions[RegPassword] = static_cast<uint8_t>(exception); });
        }
        auto* field = r.widget<QLineEdit>("PswValue");
        r.ShowPageOf(field);
        field->setFocus(Qt::MouseFocusReason);
        field->selectAll();
        QTest::keyClicks(field, typed);
        QCOMPARE(field->text(), typed);

        const uint64_t writes = r.line.simulator.Stats().passwordWrites;
        const std::size_t before = r.written().size();
        QVERIFY(r.click("SetPasw"));
        QCOMPARE(field->text(), QLatin1String(vok::settings::DefaultPassword));
        QCOMPARE(r.panel(4), report);
        QCOMPARE(r.reports().last(), report);

        // On the wire the number itself, high byte first.
        const Bytes frame = Framed(
            {1, 0x06, 0x00, RegPassword, static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
        QCOMPARE(r.written().size(), before + 1);
        QCOMPARE(HexOf(r.written().back()), HexOf(frame));
        const auto stats = r.line.simulator.Stats();
        if (exception == 0) {
            QCOMPARE(stats.passwordWrites, writes + 1);
            QVERIFY(stats.lastPassword.has_value());
            QCOMPARE(int{*stats.lastPassword}, value);
        } else {
            QCOMPARE(stats.passwordWrites, writes);
        }

        // In the traffic log the value and the CRC are masked, in the request and in the echo.
        const QStringList sent = r.trafficLines("PC > ");
        QCOMPARE(sent.last(), QStringLiteral("PC > 08   01 06 00 21 ** ** ** ** "));
        if (exception == 0)
            QCOMPARE(r.trafficLines("PC < ").last(), QStringLiteral("PC < 08   01 06 00 21 ** ** ** ** "));
        int passwordLines = 0;
        for (const QString& line : r.log()) {
            if (!line.startsWith(QLatin1String("PC ")) ||
                !line.mid(10).startsWith(QLatin1String("01 06 00 21")))
                continue;
            ++passwordLines;
            QVERIFY2(line.mid(10) == QLatin1String("01 06 00 21 ** ** ** ** "), qPrintable(line));
        }
        QCOMPARE(passwordLines, exception == 0 ? 2 : 1);
    }
};

int main(int argc, char** argv) {
    qputenv("LC_ALL", "C.UTF-8");  // the point as decimal separator, whatever the machine's locale
    vok::Application application(argc, argv);
    TestE2eRoad test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_e2e_road.moc"
