// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The program's start-up: the port list, enumerated on a helper thread while the window is built,
// reaches the window once, before it is shown, with the first port selected; the program's start
// shows the window with the system's ports and then the extra ones.
#include <QApplication>
#include <QComboBox>
#include <QtTest>
#include <memory>
#include <vector>

#include "font_warm_up.h"
#include "main_window.h"
#include "params/instrument.h"
#include "start_up.h"

namespace {

QStringList Items(const vok::TMs& window) {
    auto* list = window.findChild<QComboBox*>(QStringLiteral("SetCom"));
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
    return items;
}

}  // namespace

class TestStartUp : public QObject {
    Q_OBJECT
private slots:
    // The source is asked once, while the window is being made, before it is shown.
    void portsComeFromTheSourceOnce() {
        vok::TInstrument instrument;
        int calls = 0;
        bool shownFirst = false;
        const vok::TMs::PortSource ports = [&] {
            ++calls;
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (qobject_cast<vok::TMs*>(top) && top->isVisible()) shownFirst = true;
            }
            return std::vector<vok::PortEntry>{{"/dev/ttyUSB3", "ttyUSB3"}, {"/dev/ttyS0", "ttyS0"}};
        };
        vok::TMs window(instrument, ports);
        QCOMPARE(calls, 1);
        QVERIFY(!shownFirst);
        QCOMPARE(Items(window), (QStringList{QStringLiteral("COM1 (ttyUSB3)"), QStringLiteral("COM2 (ttyS0)")}));
        QCOMPARE(window.findChild<QComboBox*>(QStringLiteral("SetCom"))->currentIndex(), 0);
        QCOMPARE(window.core().connection.SelectedPort, 1);
        window.show();
        QCOMPARE(calls, 1);
    }

    void programShowsTheSystemsPortsThenTheExtraOnes() {
        vok::FontWarmUp fonts;
        const vok::StartedProgram program =
            vok::StartProgram(vok::CreateInstrument(), fonts, false, {QStringLiteral("/dev/start-up-extra")});
        QVERIFY(program.window->isVisible());
        QVERIFY(!program.demo);
        const QStringList items = Items(*program.window);
        QVERIFY(!items.isEmpty());
        QCOMPARE(items.last(), QStringLiteral("COM%1 (/dev/start-up-extra)").arg(items.size()));
        // The port named at start is the one "Подключить" opens.
        QCOMPARE(program.window->findChild<QComboBox*>(QStringLiteral("SetCom"))->currentIndex(),
                 items.size() - 1);
        QCOMPARE(program.window->core().connection.SelectedPort, items.size());
    }
};

QTEST_MAIN(TestStartUp)
#include "tst_start_up.moc"
