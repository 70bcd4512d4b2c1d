// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The program's start-up: the port list, enumerated on a helper thread while the window is built,
// reaches the window once, before it is shown, with the first port selected; the program's start
// shows the window with the system's ports and then the extra ones, and with --demo the demo
// instrument first, which the window connects to and reads.
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <utility>
#include <vector>

#include "font_warm_up.h"
#include "main_window.h"
#include "params/instrument.h"
#include "start_up.h"
#include "store/file_store.h"
#include "support/inside.h"

using vok::test::Inside;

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
        QCOMPARE(Items(window),
                 (QStringList{QStringLiteral("COM1 (ttyUSB3)"), QStringLiteral("COM2 (ttyS0)")}));
        QCOMPARE(window.findChild<QComboBox*>(QStringLiteral("SetCom"))->currentIndex(), 0);
        QCOMPARE(Inside(window.core()).connection.SelectedPort, 1);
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
        QCOMPARE(Inside(program.window->core()).connection.SelectedPort, items.size());
    }

    void demoComesFirstAndAnswers() {
        vok::FontWarmUp fonts;
        vok::TInstrument instrument;
        const vok::StartedProgram program = vok::StartProgram(instrument, fonts, true, {});
        QVERIFY(program.demo);
        QCOMPARE(Items(*program.window).first(), QStringLiteral("COM1 (демо-прибор)"));
        auto* connect = program.window->findChild<QPushButton*>(QStringLiteral("ConnectCom"));
        QTest::mouseClick(connect, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(
            Inside(program.window->core()).session.shown.HasState(vok::stConnected | vok::stConfigRead),
            20000);
        QCOMPARE(connect->text(), QStringLiteral("Отключить"));
        QTest::mouseClick(connect, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!Inside(program.window->core()).session.shown.HasState(vok::stConnected),
                                 20000);
    }

    // Edits an earlier run could not write are named once in the log pane at start, the newest
    // with how to open it; with none waiting, nothing is said.
    void waitingRecoveryFilesAreNamedOnceAtStart() {
        QTemporaryDir state;
        qputenv("XDG_STATE_HOME", state.path().toUtf8());
        const QString recovery = state.filePath(QStringLiteral("vok8150-config"));
        const auto paneLines = [](const vok::StartedProgram& program) {
            const QString text =
                program.window->findChild<QPlainTextEdit*>(QStringLiteral("InforF"))->toPlainText();
            return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                .filter(QStringLiteral("не записанные в прибор"));
        };
        vok::FontWarmUp fonts;
        {
            const vok::StartedProgram program = vok::StartProgram(vok::CreateInstrument(), fonts, false, {});
            QCOMPARE(paneLines(program), QStringList{});
        }
        QVERIFY(QDir().mkpath(recovery));
        const QString names[] = {QStringLiteral("unwritten-2024-01-07-090000.vokcfg.json"),
                                 QStringLiteral("unwritten-2024-01-07-100000.vokcfg.json")};
        for (const QString& name : names) {
            QFile file(recovery + QLatin1Char('/') + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("{}");
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(&name == &names[0] ? -3600 : -60),
                                     QFileDevice::FileModificationTime));
            file.close();
        }
        const vok::StartedProgram program = vok::StartProgram(vok::CreateInstrument(), fonts, false, {});
        QCOMPARE(
            paneLines(program),
            QStringList{QStringLiteral("Есть изменения, не записанные в прибор: файл %1/%2 (и ещё 1 в той же "
                                       "папке). Чтобы записать их, откройте его через «Файл» → «Открыть…»")
                            .arg(recovery, names[1])});
    }

    // Without HOME and XDG_STATE_HOME, in a temporary folder every user may write into: a file
    // planted under the program's name is not named, and the user's own folder made writable by
    // all is refused in so many words.
    void aPlantedRecoveryFileIsNotNamedAtStart() {
        QTemporaryDir shared;
        QVERIFY(QFile::setPermissions(shared.path(), QFileDevice::Permissions(0x7777)));
        const QByteArray home = qgetenv("HOME"), state = qgetenv("XDG_STATE_HOME"),
                         tmpdir = qgetenv("TMPDIR");
        qunsetenv("HOME");
        qunsetenv("XDG_STATE_HOME");
        qputenv("TMPDIR", shared.path().toUtf8());
        const QString own = QString::fromStdString(vok::PathText(vok::RecoveryFolder()));
        const auto plant = [](const QString& folder) {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x7777)));
            QFile file(folder + QStringLiteral("/unwritten-2024-01-07-090000.vokcfg.json"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("{}");
        };
        const auto paneLines = [](const vok::StartedProgram& program) {
            const QString text =
                program.window->findChild<QPlainTextEdit*>(QStringLiteral("InforF"))->toPlainText();
            return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts).filter(QStringLiteral("не записанн"));
        };
        vok::FontWarmUp fonts;
        plant(shared.filePath(QStringLiteral("vok8150-config")));
        QVERIFY(own != shared.filePath(QStringLiteral("vok8150-config")));
        {
            const vok::StartedProgram program = vok::StartProgram(vok::CreateInstrument(), fonts, false, {});
            QCOMPARE(paneLines(program), QStringList{});
        }
        plant(own);
        {
            const vok::StartedProgram program = vok::StartProgram(vok::CreateInstrument(), fonts, false, {});
            QCOMPARE(
                paneLines(program),
                QStringList{QStringLiteral("Папка %1 не используется для изменений, не записанных в прибор: "
                                           "в неё могут записывать другие пользователи")
                                .arg(own)});
            QVERIFY(Inside(program.window->core()).files.RecoveryToOffer().empty());
        }
        for (const auto& [name, value] :
             {std::pair{"HOME", home}, {"XDG_STATE_HOME", state}, {"TMPDIR", tmpdir}}) {
            if (value.isEmpty()) {
                qunsetenv(name);
            } else {
                qputenv(name, value);
            }
        }
    }
};

QTEST_MAIN(TestStartUp)
#include "tst_start_up.moc"
