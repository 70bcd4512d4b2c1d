// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Lying answers end to end in the real main window (offscreen): the simulated instrument answers
// with a right CRC and a wrong shape (7 bytes to a block read, FF FF to everything, another
// function code, an answer that runs on), and the operator connects, reads, writes and measures
// with the mouse. Each step fails as the window reports a silent instrument, the window keeps
// what it showed, and the instrument's memory and ED stay as they were; after the failed read,
// "Запись" waits for a complete one.
#include <QAbstractButton>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "application.h"
#include "e2e_rig.h"

using vok::test::E2eRig;

namespace {

struct Lie {
    const char* name;
    std::function<void(vok::sim::Faults&)> apply;
};

const Lie Lies[] = {
    {"7-byte block answer", [](vok::sim::Faults& f) { f.shortTo = 5; }},
    {"FF FF", [](vok::sim::Faults& f) { f.crcOfNothing = true; }},
    {"function 4", [](vok::sim::Faults& f) { f.function = 0x04; }},
    {"runs on", [](vok::sim::Faults& f) { f.trailing = 3; }},
};

}  // namespace

class TestLyingLine : public QObject {
    Q_OBJECT
private:
    static void Lying(E2eRig& rig, int lie) { rig.line.ChangeFaults(Lies[lie].apply); }

    static void Connect(E2eRig& rig) {
        QVERIFY(rig.click("ConnectCom"));
        QVERIFY2(rig.shown().HasState(vok::stConfigRead), qPrintable(rig.reports().join(QLatin1Char('|'))));
    }

private slots:
    void eachStepFails_data() {
        QTest::addColumn<int>("lie");
        for (int i = 0; i < static_cast<int>(std::size(Lies)); ++i) QTest::newRow(Lies[i].name) << i;
    }

    void eachStepFails() {
        QFETCH(int, lie);

        // Connecting: the version read is a lie, so no instrument is there.
        {
            E2eRig rig;
            const vok::Image edited = rig.rec().ED;
            Lying(rig, lie);
            QVERIFY(rig.click("ConnectCom"));
            QCOMPARE(
                rig.reports().mid(rig.reports().size() - 2),
                (QStringList{
                    QStringLiteral("Прибор на Com1 не обнаружен"),
                    QStringLiteral("Проверьте адрес, скорость, подключение линий A и B и питание прибора")}));
            QVERIFY2(rig.freeLookDifferences().isEmpty(), qPrintable(rig.freeLookDifferences().join(',')));
            QVERIFY(rig.rec().ED == edited);
        }

        E2eRig rig;
        Connect(rig);
        const vok::Image edited = rig.rec().ED;
        const vok::Image stored = rig.rec().EE;
        const auto memory = rig.line.simulator.GetMemory();
        const uint64_t commits = rig.line.simulator.Stats().commits;
        Lying(rig, lie);

        // "Запись": stops after the first range, nothing committed. A lie is no answer: whether
        // the range was taken is not known, and the read after it, lied to as well, cannot tell.
        QVERIFY(rig.click("Write"));
        const QStringList reports = rig.reports();
        QCOMPARE(reports.value(reports.size() - 4),
                 QStringLiteral(
                     "Прибор не ответил на запись первой части конфигурации: записана ли она, неизвестно"));
        QVERIFY2(reports.value(reports.size() - 3).contains(QStringLiteral("«Файл» → «Открыть…»")),
                 qPrintable(reports.join('|')));
        QVERIFY2(rig.panel(4).startsWith(QStringLiteral("Проверка чтением не выполнена")),
                 qPrintable(rig.panel(4)));
        QCOMPARE(rig.line.simulator.Stats().commits, commits);
        QVERIFY(rig.line.simulator.GetMemory() == memory);
        QVERIFY(rig.rec().EE == stored);

        // "Чтение": stops at block 0, the window and ED unchanged.
        QVERIFY(rig.click("Read"));
        QCOMPARE(rig.panel(4), QStringLiteral("Прибор не подключен"));
        QCOMPARE(rig.bar("ReadM"), 0);
        QVERIFY(rig.rec().ED == edited);
        QVERIFY(rig.rec().EE == stored);

        // "Запись" again: after a failed read it asks for a complete one and sends nothing.
        const std::size_t written = rig.written().size();
        QVERIFY(rig.click("Write"));
        QCOMPARE(rig.panel(4), QString::fromUtf8(vok::NotRead));
        QCOMPARE(rig.written().size(), written);

        // "Пуск": the read fails, the window's own timer polls once and ends the mode; no value
        // is shown as if live.
        QVERIFY(rig.click("Start"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.panel(4), QStringLiteral("Останов измерения"), 10000);
        QVERIFY(!rig.widget<QTimer>("TimReadMGR")->isActive());
        QCOMPARE(rig.widget<QLabel>("Display")->text(), QStringLiteral("    0.0"));
        QVERIFY2(rig.freeLookDifferences().isEmpty(), qPrintable(rig.freeLookDifferences().join(',')));
        QVERIFY(rig.rec().ED == edited);
        QVERIFY(rig.line.simulator.GetMemory() == memory);
    }
};

int main(int argc, char** argv) {
    vok::Application application(argc, argv);
    TestLyingLine test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_lying_line.moc"
