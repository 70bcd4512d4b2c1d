// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The service mode through the real main window against the simulated instrument on a
// pseudo-terminal: the panels and TstCom that only the hot keys show, the traffic log that goes
// with them, the calibration buttons and the raw answer, the dumps of both images, the full-image
// write "EE>D", and the link test with its counters.
#include <QAbstractButton>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <cstring>
#include <memory>

#include "application.h"
#include "build_settings.h"
#include "e2e_rig.h"
#include "support/inside.h"

using vok::test::Bytes;
using vok::test::E2eRig;
using vok::test::HexOf;
using vok::test::Inside;
using vok::test::ModbusCrc;
using vok::test::ReadRequest;

namespace {

constexpr uint16_t RegLinkCheck = 0x0029;

Bytes StartFrame() {
    Bytes frame{0x01};
    for (std::size_t i = 0; i < 9; ++i)
        frame.push_back(static_cast<uint8_t>(vok::settings::CalibrationStartCode[i]));
    const uint16_t crc = ModbusCrc(frame.data(), frame.size());
    frame.push_back(static_cast<uint8_t>(crc));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    return frame;
}

Bytes FromHex(const QString& hex) {
    Bytes bytes;
    for (const QString& part : hex.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        bytes.push_back(static_cast<uint8_t>(part.toUInt(nullptr, 16)));
    return bytes;
}

// The dump of an image as the log pane must show it: 64 lines and an empty one.
QStringList DumpOf(const uint8_t* image) {
    QStringList lines;
    for (int i = 0; i < 64; ++i) {
        QString line = QStringLiteral("%1  ").arg(16 * i, 4, 16, QLatin1Char('0'));
        for (int b = 0; b < 16; ++b)
            line += QStringLiteral("%1 ").arg(image[16 * i + b], 2, 16, QLatin1Char('0'));
        lines << line;
    }
    lines << QString();
    return lines;
}

struct Counters {
    int sent = -1;
    int ok = -1;
};

Counters ParseCounters(const QString& panel) {
    static const QRegularExpression format(QStringLiteral("^(\\d{6,})  (\\d{6,})$"));
    const QRegularExpressionMatch match = format.match(panel);
    if (!match.hasMatch()) return {};
    return {match.captured(1).toInt(), match.captured(2).toInt()};
}

}  // namespace

class TestE2eService : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<E2eRig> rig_;
    E2eRig& rig() { return *rig_; }

    bool Connect() {
        if (!rig().click("ConnectCom")) return false;
        return rig().shown().HasState(vok::stConnected) && rig().shown().HasState(vok::stConfigRead);
    }
    bool PanelsHidden() {
        return rig().widget("PanelEEtoMemo")->isHidden() && rig().widget("DebugClb")->isHidden();
    }
    bool PanelsShown() {
        return !rig().widget("PanelEEtoMemo")->isHidden() && !rig().widget("DebugClb")->isHidden();
    }
    Counters Panel3() { return ParseCounters(rig().panel(3)); }

private slots:
    void init() { rig_ = std::make_unique<E2eRig>(); }

    void cleanup() {
        QVERIFY2(rig().window->controls().unknownNames().empty(),
                 "the core asked for a control the form lacks");
        rig_.reset();
    }

    // Nothing but the hot keys shows or hides the service panels and TstCom; the traffic log is
    // on exactly while the panels are open.
    void servicePanelsAndTrafficLogFollowOnlyTheHotKeys() {
        E2eRig& r = rig();
        auto* tstCom = r.widget("TstCom");
        QVERIFY(PanelsHidden());
        QVERIFY(tstCom->isHidden());

        QVERIFY(Connect());
        QVERIFY(r.click("Read"));
        QVERIFY(r.click("ConnectCom"));
        QVERIFY(PanelsHidden());
        QVERIFY(tstCom->isHidden());
        QCOMPARE(r.trafficLines("PC "), QStringList());

        r.hotKey(12);  // not armed: nothing
        QVERIFY(PanelsHidden());
        r.hotKey(13);
        QVERIFY(PanelsHidden());
        r.hotKey(12);
        QVERIFY(PanelsShown());
        QVERIFY(tstCom->isHidden());

        QVERIFY(r.click("ClearMemo"));
        r.line.ForgetTraffic();
        QVERIFY(Connect());
        QVERIFY(PanelsShown());
        // The version read and eight blocks: each request once, each answer with its expected
        // and its received length.
        const QStringList sent = r.trafficLines("PC > ");
        QCOMPARE(sent.size(), 9);
        QCOMPARE(sent[0], QStringLiteral("PC > 08   01 03 00 5e 00 02 a5 d9 "));
        QCOMPARE(sent[1], QStringLiteral("PC > 08   01 03 00 48 00 20 c4 04 "));
        QCOMPARE(sent[8], QStringLiteral("PC > 08   01 03 00 48 e0 20 8d c4 "));
        const QStringList received = r.trafficLines("PC < ");
        QCOMPARE(received.size(), 18);
        const QStringList answers = r.line.Answers();
        QCOMPARE(answers.size(), 9);
        for (int i = 0; i < 9; ++i) {
            const QString count = i == 0 ? QStringLiteral("09") : QStringLiteral("85");
            const QString line =
                QStringLiteral("PC < ") + count + QStringLiteral("   ") + answers[i] + QLatin1Char(' ');
            QCOMPARE(received[2 * i], line);
            QCOMPARE(received[2 * i + 1], line);
        }

        r.hotKey(13);  // armed while open: the next 12 still closes
        QVERIFY(PanelsShown());
        r.hotKey(12);
        QVERIFY(PanelsHidden());
        const int lines = static_cast<int>(r.log().size());
        QVERIFY(r.click("Read"));
        QCOMPARE(r.trafficLines("PC ").size(), 27);  // nothing new
        QVERIFY(r.log().size() > lines);
        r.hotKey(12);
        QVERIFY(PanelsHidden());

        r.hotKey(14);
        QVERIFY(!tstCom->isHidden());
        QVERIFY(!tstCom->isEnabled());  // connected
        r.hotKey(14);
        r.hotKey(13);
        r.hotKey(12);
        r.hotKey(12);
        QVERIFY(!tstCom->isHidden());
        QVERIFY(PanelsHidden());
        QVERIFY(r.click("ConnectCom"));
        QVERIFY(!tstCom->isHidden());
        QVERIFY(tstCom->isEnabled());
    }

    void calibrationButtonSendsItsFrame_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("reader");  // the button that reads the answer
        QTest::newRow("cSt") << "cSt"
                             << "Start" << HexOf(StartFrame()) << "ReadPort";
        QTest::newRow("cu0") << "cu0"
                             << "U0"
                             << "ca 35 00 00 88 13 00 00 06 09 10 47"
                             << "Ack";
        QTest::newRow("cu1") << "cu1"
                             << "U1"
                             << "ca 35 00 00 18 73 01 00 06 09 10 56"
                             << "ReadPort";
        QTest::newRow("cr0") << "cr0"
                             << "R0"
                             << "ca 35 00 00 10 27 00 00 06 09 12 a9"
                             << "Ack";
        QTest::newRow("cr1") << "cr1"
                             << "R1"
                             << "ca 35 00 00 f0 ba 04 00 06 09 12 32"
                             << "ReadPort";
        QTest::newRow("ci0") << "ci0"
                             << "I0"
                             << "ca 35 00 00 e8 03 00 00 06 09 11 f6"
                             << "Ack";
        QTest::newRow("ci1") << "ci1"
                             << "I1"
                             << "ca 35 00 00 38 4a 00 00 06 09 11 5f"
                             << "ReadPort";
        QTest::newRow("cio") << "cio"
                             << "Iout"
                             << "ca 35 00 00 00 00 00 00 06 09 13 df"
                             << "Ack";
        QTest::newRow("nrd") << "nrd"
                             << "NoRdy"
                             << "ca 35 00 00 00 00 00 00 02 09 16 e0"
                             << "ReadPort";
        QTest::newRow("cSp") << "cSp"
                             << "Stop"
                             << "ca 35 00 00 00 00 00 00 06 09 17 db"
                             << "Ack";
    }

    // One frame on the wire, one "PC > " line and no "PC < " line; the reading button then
    // logs the instrument's 12-byte answer to exactly this frame.
    void calibrationButtonSendsItsFrame() {
        QFETCH(QString, button);
        QFETCH(QString, caption);
        QFETCH(QString, frame);
        QFETCH(QString, reader);
        // An instrument at another address than the default: the frames carry none.
        rig_ = std::make_unique<E2eRig>(vok::test::SimConfig{7});
        E2eRig& r = rig();
        QVERIFY(r.pick("DevAdr", 6));
        QVERIFY(Connect());
        QCOMPARE(r.text("DevNum"), QStringLiteral("7"));
        r.openServiceMode();
        QVERIFY(r.click("ClearMemo"));
        const QByteArray name = button.toLatin1();
        QCOMPARE(r.widget<QAbstractButton>(name.constData())->text(), caption);

        const std::size_t before = r.written().size();
        const int received = r.line.ReceivedCount();
        const int answered = r.line.AnswerCount();
        QVERIFY(r.click(name.constData()));
        QCOMPARE(r.written().size(), before + 1);
        QCOMPARE(HexOf(r.written().back()), frame);
        const Bytes bytes = r.written().back();
        QCOMPARE(bytes.size(), std::size_t{12});
        if (button != QLatin1String("cSt")) {
            unsigned sum = 0;
            for (const uint8_t b : bytes) sum += b;
            QCOMPARE(sum % 256, 0u);
        }
        QCOMPARE(r.log(), QStringList{QStringLiteral("PC > 0c   ") + frame + QLatin1Char(' ')});

        // The instrument got the frame intact (its trace hides the start code) and answered it.
        QTRY_COMPARE(r.line.ReceivedCount(), received + 1);
        QString traced = frame;
        if (button == QLatin1String("cSt")) {
            traced = HexOf({bytes[0]}) + QStringLiteral(" ** ** ** ** ** ** ** ** ** ") +
                     HexOf({bytes[10], bytes[11]});
            // The instrument traces a frame before it acts on it.
            QTRY_VERIFY(r.line.simulator.CalibrationOpen());
        }
        QCOMPARE(r.line.Received().last(), traced);
        QTRY_COMPARE(r.line.AnswerCount(), answered + 1);
        const QString answer = r.line.Answers().last();
        QCOMPARE(FromHex(answer).at(2), button == QLatin1String("cSt") ? uint8_t{0} : bytes[10]);

        const QByteArray readerName = reader.toLatin1();
        QVERIFY(r.click(readerName.constData()));
        QCOMPARE(r.written().size(), before + 1);  // reading sends nothing
        QCOMPARE(r.log(), (QStringList{QStringLiteral("PC > 0c   ") + frame + QLatin1Char(' '),
                                       QStringLiteral("PC < 0c   ") + answer + QLatin1Char(' ')}));
    }

    // Reading with nothing waiting logs twelve zeros once the receive has timed out.
    void readingWithNothingWaitingShowsZeros() {
        E2eRig& r = rig();
        QVERIFY(Connect());
        r.openServiceMode();
        QVERIFY(r.click("ClearMemo"));
        QVERIFY(r.click("ReadPort"));
        QCOMPARE(r.log(), QStringList{QStringLiteral("PC < 0c   00 00 00 00 00 00 00 00 00 00 00 00 ")});
    }

    // The captionless button on the dump panel sends and logs nothing: the next frame the
    // instrument receives is the one sent after it.
    void captionlessButtonSendsNothing() {
        E2eRig& r = rig();
        QVERIFY(Connect());
        r.openServiceMode();
        QVERIFY(r.click("ClearMemo"));
        QCOMPARE(r.widget<QAbstractButton>("BitBtn4")->text(), QString());
        const std::size_t before = r.written().size();
        const int received = r.line.ReceivedCount();
        QVERIFY(r.click("BitBtn4"));
        QCOMPARE(r.written().size(), before);
        QCOMPARE(r.log(), QStringList());
        QVERIFY(r.click("cu0"));
        QTRY_COMPARE(r.line.ReceivedCount(), received + 1);
        QCOMPARE(r.line.Received().last(), QStringLiteral("ca 35 00 00 88 13 00 00 06 09 10 47"));
        QCOMPARE(r.log().size(), 1);
    }

    void dumpsOfBothImages() {
        E2eRig& r = rig();
        r.openServiceMode();
        // Before any connection EE holds the factory image of the start-up layout.
        QVERIFY(r.click("EeToMemo"));
        const QStringList factory = r.log();
        QCOMPARE(factory.size(), 65);
        QCOMPARE(factory.first(), QStringLiteral("0000  16 00 03 00 01 00 00 00 08 01 03 00 03 04 ff ff "));
        QVERIFY(factory[63].startsWith(QLatin1String("03f0  ")));
        QCOMPARE(factory, DumpOf(vok::FactoryImage16.data()));

        QVERIFY(Connect());
        QVERIFY(r.click("ClearMemo"));
        const QString status = r.panel(4);
        QVERIFY(r.click("EeToMemo"));
        QVERIFY(r.click("EeToMemo"));
        QVERIFY(r.click("EdToMemo"));
        QVERIFY(r.click("EdToMemo"));
        const QStringList log = r.log();
        const vok::sim::Memory memory = r.line.simulator.GetMemory();
        const QStringList expected = DumpOf(memory.data());
        QCOMPARE(log.size(), 4 * 65);
        for (int d = 0; d < 4; ++d) QCOMPARE(log.mid(65 * d, 65), expected);  // ED equals EE after a read
        for (const QString& line : log) QVERIFY2(line.isEmpty() || line.size() == 54, qPrintable(line));
        QCOMPARE(r.panel(4), status);  // the status bar is not touched

        // An edit shows in the dump of ED only.
        QVERIFY(r.pickByKey("Medt", Qt::Key_Down));
        QVERIFY(r.click("ClearMemo"));
        QVERIFY(r.click("EdToMemo"));
        QVERIFY(r.click("EeToMemo"));
        QCOMPARE(r.log().mid(65), expected);
        QCOMPARE(r.log()[0].mid(6 + 3 * 8, 3), QStringLiteral("05 "));
        QCOMPARE(r.log().mid(1, 64), expected.mid(1, 64));
    }

    // "EE>D" sends nothing until a write has filled the transfer buffer, and then sends that
    // buffer as it is, in eight blocks, without refilling it from ED.
    void fullImageWrite() {
        E2eRig& r = rig();
        QVERIFY(Connect());
        r.openServiceMode();
        const std::size_t before = r.written().size();
        const vok::sim::Memory memory = r.line.simulator.GetMemory();
        QVERIFY(r.click("BitBtn3"));
        QCOMPARE(r.written().size(), before);
        QCOMPARE(r.panel(4),
                 QStringLiteral("Буфер записи пуст: сначала выполните \"Запись\" или \"Зав. уст.\""));
        QCOMPARE(r.reports().last(), r.panel(4));
        QVERIFY(r.line.simulator.GetMemory() == memory);

        QVERIFY(r.pickByKey("Medt", Qt::Key_Down));  // averaging 5, written
        QVERIFY(r.click("Write"));
        QCOMPARE(r.line.simulator.GetMemory()[8], 5);
        const vok::Image packedFrom = r.rec().ED;
        QVERIFY(r.pickByKey("Medt", Qt::Key_Down));  // averaging 6, not written
        // A byte no configuration write sends, changed on the instrument behind the window's back.
        vok::sim::Memory changed = r.line.simulator.GetMemory();
        changed[100] = static_cast<uint8_t>(changed[100] ^ 0x5A);
        r.line.simulator.SetMemory(changed);

        QSignalSpy progress(r.widget<QProgressBar>("ReadM"), &QProgressBar::valueChanged);
        const std::size_t start = r.written().size();
        const uint64_t writes = r.line.simulator.Stats().configWrites;
        const int reports = static_cast<int>(r.reports().size());
        QVERIFY(r.click("BitBtn3"));
        QCOMPARE(r.written().size(), start + 8);
        for (int i = 0; i < 8; ++i) {
            const Bytes& frame = r.written()[start + static_cast<std::size_t>(i)];
            QCOMPARE(frame.size(), std::size_t{137});
            QCOMPARE(HexOf(Bytes(frame.begin(), frame.begin() + 7)),
                     HexOf({0x01, 0x10, 0x00, 0x48, static_cast<uint8_t>(0x20 * i), 0x20, 0x80}));
        }
        QCOMPARE(r.line.simulator.Stats().configWrites, writes + 8);
        QCOMPARE(r.reports().mid(reports), QStringList{QStringLiteral("Запись завершена!")});
        QList<int> steps;
        for (const QList<QVariant>& call : progress) steps << call.at(0).toInt();
        QCOMPARE(steps, (QList<int>{0, 12, 25, 37, 50, 62, 75, 87, 100}));
        // The instrument holds the image packed by "Запись": the whole of it, the later edit not.
        const vok::sim::Memory now = r.line.simulator.GetMemory();
        QVERIFY(std::equal(now.begin(), now.end(), packedFrom.begin()));
        QCOMPARE(now[8], 5);
        QCOMPARE(now[100], memory[100]);
    }

    void linkTestCounts() {
        E2eRig& r = rig();
        r.hotKey(14);
        QVERIFY(r.click("TstCom"));
        QCOMPARE(r.reports().last(), QStringLiteral("Старт теста"));
        QVERIFY(r.shown().HasState(vok::stLinkTest));
        auto* timer = r.widget<QTimer>("TimerTestConnect");
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 100);
        for (const char* name : {"ConnectCom", "SetCom", "DevSpd", "DevAdr"})
            QVERIFY2(!r.widget(name)->isEnabled(), name);
        QVERIFY(r.widget("TstCom")->isEnabled());
        QCOMPARE(r.text("StaticTextDevSpd"), QStringLiteral("19200"));
        QCOMPARE(r.text("DevNum"), QStringLiteral("1"));
        QCOMPARE(r.openings().size(), std::size_t{1});
        QCOMPARE(r.openings()[0].timeouts.readTotalConstant, vok::TestTimeouts.readTotalConstant);
        QCOMPARE(r.openings()[0].timeouts.readTotalMultiplier, vok::TestTimeouts.readTotalMultiplier);

        // Answered: both counters grow together.
        QTRY_VERIFY_WITH_TIMEOUT(Panel3().sent >= 10, 20000);
        Counters c = Panel3();
        QCOMPARE(c.ok, c.sent);
        QCOMPARE(Inside(r.core()).linkTest.TestSent, c.sent);

        // Silent: only TestSent grows. The test runs on the window's thread, so no exchange is
        // under way while the fault is set.
        r.line.ChangeFaults([](vok::sim::Faults& f) { f.noAnswer = true; });
        const Counters silent = Panel3();
        QTRY_VERIFY_WITH_TIMEOUT(Panel3().sent >= silent.sent + 5, 20000);
        QCOMPARE(Panel3().ok, silent.ok);

        r.line.ChangeFaults([](vok::sim::Faults& f) { f.noAnswer = false; });
        const Counters back = Panel3();
        QTRY_VERIFY_WITH_TIMEOUT(Panel3().ok >= back.ok + 3, 20000);
        c = Panel3();
        QCOMPARE(c.sent - back.sent, c.ok - back.ok);

        QVERIFY(r.click("TstCom"));
        QCOMPARE(r.panel(3), QString());
        QCOMPARE(r.reports().last(), QStringLiteral("Останов теста"));
        QVERIFY(!timer->isActive());
        QCOMPARE(r.freeLookDifferences(), QStringList());
        QVERIFY(r.widget("ConnectCom")->isEnabled());
        // Every exchange counted reached the instrument, and the answered ones are the ones counted good.
        const int sent = Inside(r.core()).linkTest.TestSent;
        const int ok = Inside(r.core()).linkTest.TestOk;
        const QString request = HexOf(ReadRequest(1, RegLinkCheck, 2));
        QTRY_COMPARE(r.line.Received().count(request), sent);
        QCOMPARE(r.line.simulator.Stats().answersSent, uint64_t(ok));
        QCOMPARE(r.line.simulator.Stats().answersDropped, uint64_t(sent - ok));
    }

    void linkTestStartAndStopAtOnce() {
        E2eRig& r = rig();
        r.hotKey(14);
        QVERIFY(r.click("TstCom"));
        QVERIFY(r.click("TstCom"));
        QCOMPARE(r.panel(3), QString());
        QCOMPARE(r.reports(), (QStringList{QStringLiteral("Старт теста"), QStringLiteral("Останов теста")}));
        QCOMPARE(r.panel(4), QStringLiteral("Останов теста"));
        QCOMPARE(r.freeLookDifferences(), QStringList());
        QVERIFY(!r.widget<QTimer>("TimerTestConnect")->isActive());
        QVERIFY(!Inside(r.core()).port.IsOpen());
    }

    // The short time-outs belong to the test's own opening: the connection after it opens with
    // the normal set, and a silent instrument then costs the whole receive time-out.
    void connectionAfterAStoppedTestUsesTheNormalTimeouts() {
        E2eRig& r = rig();
        r.hotKey(14);
        QVERIFY(r.click("TstCom"));
        QTRY_VERIFY_WITH_TIMEOUT(Panel3().sent >= 2, 20000);
        QVERIFY(r.click("TstCom"));
        QVERIFY(Connect());
        QCOMPARE(r.openings().size(), std::size_t{2});
        const vok::CommTimeouts& test = r.openings()[0].timeouts;
        const vok::CommTimeouts& normal = r.openings()[1].timeouts;
        QCOMPARE(test.readTotalConstant, vok::TestTimeouts.readTotalConstant);
        QCOMPARE(test.readTotalMultiplier, vok::TestTimeouts.readTotalMultiplier);
        QCOMPARE(normal.readInterval, vok::NormalTimeouts.readInterval);
        QCOMPARE(normal.readTotalConstant, vok::NormalTimeouts.readTotalConstant);
        QCOMPARE(normal.readTotalMultiplier, vok::NormalTimeouts.readTotalMultiplier);
        QCOMPARE(normal.writeTotalConstant, vok::NormalTimeouts.writeTotalConstant);
        QCOMPARE(normal.writeTotalMultiplier, vok::NormalTimeouts.writeTotalMultiplier);
    }

    // A disconnection from elsewhere (here a measurement poll that fails while the test runs)
    // ends the test but leaves its counters shown and ConnectCom disabled until the next start
    // and stop.
    void disconnectionFromElsewhereEndsTheTest() {
        E2eRig& r = rig();
        auto* latch = r.widget<QAbstractButton>("TstCom");  // pressed exactly while the test runs
        r.hotKey(14);
        QVERIFY(r.click("TstCom"));
        QVERIFY(latch->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(Panel3().sent >= 3, 20000);
        r.line.ChangeFaults([](vok::sim::Faults& f) { f.noAnswer = true; });
        QVERIFY(r.click("Start"));  // Start is always enabled
        QTRY_VERIFY_WITH_TIMEOUT(!r.shown().HasState(vok::stLinkTest), 30000);
        QCOMPARE(r.panel(4), QStringLiteral("Останов измерения"));
        QVERIFY(!r.widget<QTimer>("TimerTestConnect")->isActive());
        QVERIFY(!r.widget<QTimer>("TimReadMGR")->isActive());
        const Counters shown = Panel3();
        QCOMPARE(shown.sent, Inside(r.core()).linkTest.TestSent);
        QCOMPARE(shown.ok, Inside(r.core()).linkTest.TestOk);
        QVERIFY(shown.sent > shown.ok);
        QVERIFY(!r.widget("ConnectCom")->isEnabled());
        QVERIFY(r.widget("TstCom")->isEnabled());
        QVERIFY(!latch->isChecked());
        QVERIFY(!r.click("ConnectCom"));

        r.line.ChangeFaults([](vok::sim::Faults& f) { f.noAnswer = false; });
        QVERIFY(r.click("TstCom"));  // a new start, counting from zero
        QVERIFY(r.shown().HasState(vok::stLinkTest));
        QVERIFY(latch->isChecked());
        QCOMPARE(r.reports().last(), QStringLiteral("Старт теста"));
        QCOMPARE(Inside(r.core()).linkTest.TestSent, 0);
        QCOMPARE(Inside(r.core()).linkTest.TestOk, 0);
        QVERIFY(r.click("TstCom"));
        QVERIFY(!latch->isChecked());
        QCOMPARE(r.panel(3), QString());
        QVERIFY(r.widget("ConnectCom")->isEnabled());
        QVERIFY(Connect());
    }
};

int main(int argc, char** argv) {
    qputenv("LC_ALL", "C.UTF-8");
    vok::Application application(argc, argv);
    TestE2eService test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_e2e_service.moc"
