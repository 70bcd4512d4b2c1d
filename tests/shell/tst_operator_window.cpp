// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// What an operator commissioning an instrument meets in the real main window, against the
// simulated instrument on a pseudo-terminal: the log pane showing its newest line after failed
// connections with the service panel open and after a dump, and staying where the operator
// scrolled to; the advice on the status bar whole; Qt's file dialog in Russian; a recording
// through a line that loses one reply in five going on, and ending after five lost in a row; the
// menus and the first control reached from the keyboard.
#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "application.h"
#include "e2e_rig.h"
#include "eliding_widgets.h"
#include "file_menu.h"
#include "modal_closer.h"
#include "offscreen_screen.h"
#include "support/inside.h"
#include "trend_panel.h"

using vok::test::E2eRig;
using vok::test::Inside;
using vok::test::ModalCloser;

namespace {

const QString Advice = QStringLiteral("Проверьте адрес, скорость, подключение линий A и B и питание прибора");

QStringList FileLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    // The file's lines end in CR LF.
    return QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

}  // namespace

class TestOperatorWindow : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<E2eRig> rig_;
    QTemporaryDir dir_;
    E2eRig& rig() { return *rig_; }
    QPlainTextEdit* pane() { return rig().widget<QPlainTextEdit>("InforF"); }

    // The number of the block at the bottom of the pane's view.
    int BottomBlockShown() {
        QApplication::processEvents();
        return pane()->cursorForPosition(QPoint(2, pane()->viewport()->height() - 2)).blockNumber();
    }
    int LastBlock() { return pane()->document()->blockCount() - 1; }
    int TopBlockShown() {
        QApplication::processEvents();
        return pane()->cursorForPosition(QPoint(2, 2)).blockNumber();
    }

    // A key of a Cyrillic letter: QTest's own key clicks know ASCII only.
    static void Type(QWidget* to, int key, const QString& text, Qt::KeyboardModifiers modifiers = {}) {
        QTest::sendKeyEvent(QTest::Press, to, static_cast<Qt::Key>(key), text, modifiers);
        QTest::sendKeyEvent(QTest::Release, to, static_cast<Qt::Key>(key), text, modifiers);
    }

    // A press of "Подключить" on a line where nothing answers.
    void FailToConnect() {
        QVERIFY(rig().click("ConnectCom"));
        QVERIFY(!rig().shown().HasState(vok::stConnected));
        QCOMPARE(rig().reports().last(), Advice);
    }

private slots:
    void init() {
        rig_ = std::make_unique<E2eRig>();
        Inside(rig().core()).port.ShortTimeouts = true;
    }
    void cleanup() { rig_.reset(); }

    // Three failed connections, the service panel opened in between (the pane shrinks and the
    // traffic log writes more lines than it shows): the newest line, the advice, stays in view,
    // and the pane has its scroll bar.
    void theNewestLineStaysInViewAfterFailures() {
        rig().line.ChangeFaults([](vok::sim::Faults& f) { f.noAnswer = true; });
        for (int i = 0; i < 4; ++i) FailToConnect();
        QCOMPARE(BottomBlockShown(), LastBlock());
        rig().openServiceMode();  // the dump buttons take their row from the pane
        for (int i = 0; i < 3; ++i) {
            FailToConnect();
            QCOMPARE(BottomBlockShown(), LastBlock());
        }
        QVERIFY(pane()->verticalScrollBar()->isVisible());
        QVERIFY(pane()->verticalScrollBar()->maximum() > 0);
        // The report line shows the advice whole.
        auto* panel = rig().widget<vok::ElidingLabel>("StatusPanel4");
        QCOMPARE(panel->text(), Advice);
        QVERIFY2(!panel->elided(),
                 qPrintable(QStringLiteral("%1 px of %2").arg(panel->width()).arg(rig().window->width())));
    }

    void theNewestLineStaysInViewAfterADump() {
        rig().openServiceMode();
        QVERIFY(rig().click("EeToMemo"));
        QVERIFY(LastBlock() > 60);
        QCOMPARE(BottomBlockShown(), LastBlock());
        rig().line.ChangeFaults([](vok::sim::Faults& f) { f.noAnswer = true; });
        FailToConnect();
        QCOMPARE(BottomBlockShown(), LastBlock());
    }

    // Scrolled up to read, the view stays while lines arrive; back at the end, it follows again.
    void scrolledUpStaysPut() {
        rig().openServiceMode();
        QVERIFY(rig().click("EeToMemo"));
        QScrollBar* bar = pane()->verticalScrollBar();
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
        const int top = TopBlockShown();
        QCOMPARE(top, 0);
        QVERIFY(rig().click("EdToMemo"));
        rig().line.ChangeFaults([](vok::sim::Faults& f) { f.noAnswer = true; });
        FailToConnect();
        QCOMPARE(TopBlockShown(), top);
        QVERIFY(BottomBlockShown() < LastBlock());
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
        FailToConnect();
        QCOMPARE(BottomBlockShown(), LastBlock());
    }

    // Qt's own file dialog speaks Russian like the rest of the window.
    void theFileDialogIsRussian() {
        QStringList buttons;
        ModalCloser dialogs([&](QWidget* modal) {
            if (auto* box = modal->findChild<QDialogButtonBox*>()) {
                for (QAbstractButton* button : box->buttons())
                    buttons << button->text().remove(QLatin1Char('&'));
            }
            if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        });
        rig().window->fileMenu().OpenConfiguration();
        QCOMPARE(buttons, (QStringList{QStringLiteral("Открыть"), QStringLiteral("Отмена")}));
    }

    // One reply in five lost while recording: each is a gap and a line, measuring goes on; then
    // the instrument falls silent and the fifth poll in a row without a reply ends it all.
    void aRecordingOutlivesLostReplies() {
        const QString path = dir_.filePath(QStringLiteral("измерение.csv"));
        rig().widget<vok::TrendPanel>("TrendPanel")->SetFileChooser([&](QWidget*, const QString&) {
            return path;
        });
        QVERIFY(rig().click("ConnectCom"));
        QVERIFY(rig().shown().HasState(vok::stConfigRead));
        QVERIFY(rig().click("Start"));
        rig().widget<QTimer>("TimReadMGR")->stop();  // the ticks are the test's own
        QVERIFY(rig().click("RecordCsv"));
        rig().line.ChangeFaults([](vok::sim::Faults& f) { f.dropEvery = 5; });
        const int polls = 20;
        for (int i = 0; i < polls; ++i) {
            rig().core().PollMeasurement();
            QVERIFY2(rig().shown().HasState(vok::stMeasuring), qPrintable(QString::number(i)));
        }
        QStringList lines = FileLines(path);
        QCOMPARE(lines.size(), 1 + polls);
        const int lost = static_cast<int>(lines.filter(QStringLiteral(",прибор не ответил")).size());
        QCOMPARE(lost, 4);
        QCOMPARE(rig().widget<QLabel>("StatFailed")->text(), QString::number(lost));
        QVERIFY(rig().shown().HasState(vok::stConnected));

        // One answer more, so that the five below are five in a row.
        rig().line.ChangeFaults([](vok::sim::Faults& f) { f.dropEvery = 0; });
        rig().core().PollMeasurement();
        rig().line.ChangeFaults([](vok::sim::Faults& f) { f.noAnswer = true; });
        for (int i = 1; i <= 5; ++i) {
            QVERIFY(rig().shown().HasState(vok::stMeasuring));
            rig().core().PollMeasurement();
        }
        QVERIFY(!rig().shown().HasState(vok::stMeasuring));
        QVERIFY(rig().freeLookDifferences().isEmpty());
        QCOMPARE(rig().panel(4), QStringLiteral("Останов измерения"));
        lines = FileLines(path);
        QCOMPARE(lines.size(), 1 + polls + 1 + 5);
        QVERIFY(lines.last().endsWith(QStringLiteral(",прибор не ответил")));
        QVERIFY(!rig().widget<QAbstractButton>("RecordCsv")->isChecked());
        QCOMPARE(rig().reports().last(), QStringLiteral("Запись в файл завершена, строк: %1").arg(polls + 6));
    }

    // At its own size on a large screen no page needs a scroll bar, with the port list sized to
    // its entries ("COM1 (демо-прибор)") and while measuring.
    void noScrollBarsAtTheWindowsOwnSize() {
        auto* scroll = rig().widget<QScrollArea>("PagesScroll");
        auto* pages = rig().widget<QTabWidget>("PageControl1");
        QVERIFY(rig().click("ConnectCom"));
        QVERIFY(rig().click("Start"));
        for (int page = 0; page < pages->count(); ++page) {
            pages->setCurrentIndex(page);
            QApplication::processEvents();
            QVERIFY2(
                !scroll->horizontalScrollBar()->isVisible() && !scroll->verticalScrollBar()->isVisible(),
                qPrintable(pages->tabText(page) + QStringLiteral(": view %1 wide, the pages %2")
                                                      .arg(scroll->viewport()->width())
                                                      .arg(scroll->widget()->minimumSizeHint().width())));
        }
    }

    // Alt+Ф opens "Файл", its letter О then "Открыть…"; F10 opens the first menu and the arrows go
    // on to "Помощь"; the window opens with the focus on the first control of its page.
    void theMenusByKeyboard() {
        QTRY_COMPARE(QApplication::focusWidget(), rig().widget("DevAdr"));
        auto* file = rig().widget<QMenu>("File1");
        auto* help = rig().widget<QMenu>("Help1");
        Type(QApplication::focusWidget(), 0x0424, QStringLiteral("ф"), Qt::AltModifier);
        QTRY_VERIFY(file->isVisible());
        int dialogs = 0;
        ModalCloser closer([&](QWidget* modal) {
            if (qobject_cast<QFileDialog*>(modal)) ++dialogs;
            if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        });
        Type(file, 0x041E, QStringLiteral("о"));
        QTRY_COMPARE(dialogs, 1);
        QTRY_VERIFY(!file->isVisible());

        rig().Activate();  // the closed dialog leaves no window active offscreen
        QTest::keyClick(rig().window.get(), Qt::Key_F10);
        QTRY_VERIFY(file->isVisible());
        QTest::keyClick(file, Qt::Key_Right);
        QTRY_VERIFY(help->isVisible());
        QVERIFY(!file->isVisible());
        QTest::keyClick(help, Qt::Key_Escape);
        QTest::keyClick(rig().window->menuBar(), Qt::Key_Escape);
        QTRY_VERIFY(!help->isVisible());
    }
};

int main(int argc, char** argv) {
    // A screen that leaves the window its own size, as on an operator's desktop.
    QTemporaryDir dir;
    vok::test::UseOffscreenScreen(dir, "desk", 1280, 1024);
    vok::Application application(argc, argv);
    TestOperatorWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_operator_window.moc"
