// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Typing into the real window connected to the simulated instrument: a value lands in the
// parameter of the field it was typed into, whatever way the focus took; a leave refused with
// "Неверный формат числа" keeps the focus and the click that caused it does nothing, on the line
// least of all; a paste longer than a field's limit is cut, not dropped; text typed into the
// wiring list that names no scheme gives way to the scheme the image holds.
#include <QAbstractButton>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QtTest>
#include <memory>

#include "application.h"
#include "e2e_rig.h"
#include "modal_closer.h"
#include "settle.h"

using vok::test::E2eRig;
using vok::test::ModalCloser;

namespace {

const QString BadNumber = QStringLiteral("Неверный формат числа");

}  // namespace

class TestWindowEntry : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<E2eRig> rig_;
    E2eRig& rig() { return *rig_; }

    QLineEdit* field(const char* name) { return rig().widget<QLineEdit>(name); }
    QWidget* focus() { return QApplication::focusWidget(); }

    // The value of a set-point entry (10..14 set points, 15..19 hysteresis) in ED.
    int32_t Entry(int entry) { return rig().rec().ReadSetPoint(entry); }

    // The operator clicks into a field or onto a button with the mouse.
    void ClickOn(QWidget* widget) {
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(4, widget->height() / 2));
    }

    // Keys go where the focus is, as at a keyboard.
    void Type(const QString& text) { QTest::keyClicks(focus(), text); }
    void PressEnter() { QTest::keyClick(focus(), Qt::Key_Return); }

    // Waits for the n-th box to have been answered; the desktop then gives the window back its
    // activation (offscreen, nothing else does).
    void AfterBox(const ModalCloser& closer, int n) {
        QTRY_COMPARE(closer.texts.size(), n);
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
        rig().Activate();
    }

    bool Connect() {
        if (!rig().click("ConnectCom")) return false;
        return rig().shown().HasState(vok::stConnected) && rig().shown().HasState(vok::stConfigRead);
    }

    // The sim's memory holds what ED holds at these offsets, layout width each.
    bool WrittenAsInED(std::initializer_list<int> entries) {
        const vok::sim::Memory memory = rig().line.simulator.GetMemory();
        const int width = rig().rec().IsLayout32() ? 4 : 2;
        for (const int entry : entries) {
            const auto at =
                static_cast<std::size_t>(rig().rec().SetPointOffset[static_cast<std::size_t>(entry)]);
            for (int i = 0; i < width; ++i) {
                if (memory[at + static_cast<std::size_t>(i)] !=
                    rig().rec().ED[at + static_cast<std::size_t>(i)])
                    return false;
            }
        }
        return true;
    }

private slots:
    void init() {
        rig_ = std::make_unique<E2eRig>();
        QVERIFY(Connect());
    }

    void cleanup() { rig_.reset(); }

    // "Уставки": abc into sCh1 and Enter, then a click into gCh1. The click is refused and the
    // focus stays in sCh1, so what is typed next goes there and nothing reaches hysteresis 1.
    void setPointAfterAFormatErrorStaysItsOwn() {
        ModalCloser closer;
        const int32_t setPoint = Entry(10), hysteresis = Entry(15);
        QVERIFY(rig().typeInto("sCh1", QStringLiteral("abc")));
        AfterBox(closer, 1);
        QCOMPARE(closer.texts, QStringList{BadNumber});
        ClickOn(field("gCh1"));
        AfterBox(closer, 2);
        QCOMPARE(focus(), field("sCh1"));
        QCOMPARE(field("sCh1")->text(), QStringLiteral("abc"));
        Type(QStringLiteral("5"));
        PressEnter();
        AfterBox(closer, 3);  // "abc5" is no number either
        QCOMPARE(Entry(10), setPoint);
        QCOMPARE(Entry(15), hysteresis);

        // Mended: the set point takes 5, then gCh1 is entered by the click and takes 2.
        field("sCh1")->selectAll();
        Type(QStringLiteral("5"));
        PressEnter();
        QCOMPARE(Entry(10), 50);
        ClickOn(field("gCh1"));
        QTRY_COMPARE(focus(), field("gCh1"));
        QTRY_COMPARE(field("gCh1")->selectedText(), field("gCh1")->text());
        Type(QStringLiteral("2"));
        PressEnter();
        QCOMPARE(Entry(15), 20);
        QCOMPARE(Entry(10), 50);
        QCOMPARE(closer.texts.size(), 3);
        QVERIFY(rig().click("Write"));
        QVERIFY(WrittenAsInED({10, 15}));
    }

    // "Выход", range "Входной заданный": abc into Dphi, then a click into Dplo and a Tab out of
    // Dphi: both refused. Once Dphi holds a number, Dplo is entered and keeps its own value.
    void upperRangeAfterAFormatErrorStaysItsOwn() {
        ModalCloser closer;
        QVERIFY(rig().pick("sRng", 1));
        const int32_t low = rig().rec().ReadRangeWord(32), high = rig().rec().ReadRangeWord(36);
        QVERIFY(rig().typeInto("Dphi", QStringLiteral("abc")));
        AfterBox(closer, 1);
        ClickOn(field("Dplo"));
        AfterBox(closer, 2);
        QCOMPARE(focus(), field("Dphi"));
        QTest::keyClick(focus(), Qt::Key_Tab);
        AfterBox(closer, 3);
        QCOMPARE(focus(), field("Dphi"));
        QCOMPARE(field("Dphi")->text(), QStringLiteral("abc"));
        QCOMPARE(rig().rec().ReadRangeWord(32), low);
        QCOMPARE(rig().rec().ReadRangeWord(36), high);

        field("Dphi")->selectAll();
        Type(QStringLiteral("750"));
        PressEnter();
        QCOMPARE(rig().rec().ReadRangeWord(36), 7500);
        ClickOn(field("Dplo"));
        QTRY_COMPARE(focus(), field("Dplo"));
        QTest::keyClick(focus(), Qt::Key_Tab);  // left without typing
        QTRY_VERIFY(focus() != field("Dplo"));
        QCOMPARE(rig().rec().ReadRangeWord(32), low);
        QCOMPARE(rig().rec().ReadRangeWord(36), 7500);
        ClickOn(field("Dplo"));
        QTRY_COMPARE(field("Dplo")->selectedText(), field("Dplo")->text());
        Type(QStringLiteral("5"));
        PressEnter();
        QCOMPARE(rig().rec().ReadRangeWord(32), 50);
        QCOMPARE(rig().rec().ReadRangeWord(36), 7500);
        QCOMPARE(closer.texts.size(), 3);
    }

    // The focus comes into a field by window activation only, as when Qt dropped its focus-in
    // while another window was in front: the field is entered all the same, and the field typed
    // into before is left with its own value.
    void focusByActivationEntersTheField_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("into another field") << QStringLiteral("gCh1");
        QTest::newRow("onto a list") << QStringLiteral("IndB");
    }

    void focusByActivationEntersTheField() {
        QFETCH(QString, target);
        ModalCloser closer;
        QVERIFY(rig().typeInto("sCh1", QStringLiteral("7")));
        QCOMPARE(Entry(10), 70);
        field("sCh1")->selectAll();
        Type(QStringLiteral("8"));  // typed, not yet entered

        QWidget other;
        other.setWindowTitle(QStringLiteral("another window"));
        other.resize(200, 100);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QWidget* next = rig().widget(qPrintable(target));
        next->setFocus(Qt::MouseFocusReason);  // inactive: no focus events yet
        rig().Activate();
        QTRY_COMPARE(focus(), next);
        QCOMPARE(Entry(10), 80);  // sCh1 was left when the focus went on
        if (target != QLatin1String("gCh1")) ClickOn(field("gCh1"));
        QTRY_COMPARE(focus(), field("gCh1"));
        QTRY_COMPARE(field("gCh1")->selectedText(), field("gCh1")->text());
        Type(QStringLiteral("3"));
        PressEnter();
        QCOMPARE(Entry(15), 30);
        QCOMPARE(Entry(10), 80);
        QCOMPARE(closer.texts, QStringList());
        QVERIFY(rig().click("Write"));
        QVERIFY(WrittenAsInED({10, 15}));
    }

    // A click on a command button while the field holds no number: the box, and nothing more, on
    // the line least of all.
    void refusedClickSendsNothing_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("Запись") << QStringLiteral("Write");
        QTest::newRow("Чтение") << QStringLiteral("Read");
        QTest::newRow("Зав. уст.") << QStringLiteral("Source");
        QTest::newRow("Отключить") << QStringLiteral("ConnectCom");
    }

    void refusedClickSendsNothing() {
        QFETCH(QString, button);
        // Boxes are closed with OK; "Зав. уст." asks first, and is answered "Да".
        ModalCloser closer([](QWidget* modal) {
            if (auto* yes = modal->findChild<QAbstractButton*>(QStringLiteral("QuestionYes"))) {
                yes->click();
            } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                dialog->accept();
            }
        });
        QVERIFY(rig().pick("sRng", 1));
        auto* upper = field("Dphi");
        rig().ShowPageOf(upper);
        upper->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(upper->selectedText(), upper->text());
        Type(QStringLiteral("abc"));
        const std::size_t frames = rig().written().size();
        rig().line.ForgetTraffic();
        const QStringList reports = rig().reports();
        auto* target = rig().widget<QAbstractButton>(qPrintable(button));
        ClickOn(target);
        AfterBox(closer, 1);
        QCOMPARE(closer.texts, QStringList{BadNumber});
        QVERIFY(vok::test::Settle());
        QCOMPARE(closer.texts.size(), 1);
        QCOMPARE(rig().written().size(), frames);
        QCOMPARE(rig().line.ReceivedCount(), 0);
        QCOMPARE(rig().reports(), reports);
        QCOMPARE(focus(), upper);
        QCOMPARE(upper->text(), QStringLiteral("abc"));
        QVERIFY(rig().shown().HasState(vok::stConnected));
        QVERIFY(!target->isDown());

        // Mended, the same click acts.
        upper->selectAll();
        Type(QStringLiteral("750"));
        PressEnter();
        QCOMPARE(rig().rec().ReadRangeWord(36), 7500);
        ClickOn(target);
        if (button == QLatin1String("ConnectCom")) {
            QTRY_VERIFY(!rig().shown().HasState(vok::stConnected));  // releasing sends nothing
        } else {
            QTRY_VERIFY(rig().written().size() > frames);
        }
    }

    // A paste longer than the field's six characters keeps the first six, as typing does; the
    // value shown by the refresh is never cut.
    void pasteIsCutToTheLimit_data() {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<int32_t>("stored");  // -1: the top of the range, the set points' upper limit
        QTest::newRow("7 characters") << QStringLiteral("123.456") << QStringLiteral("123.45") << 1234;
        QTest::newRow("7 characters over the range")
            << QStringLiteral("1234.56") << QStringLiteral("1234.5") << -1;
        QTest::newRow("20 characters")
            << QStringLiteral("12.345678901234567890") << QStringLiteral("12.345") << 123;
    }

    void pasteIsCutToTheLimit() {
        QFETCH(QString, pasted);
        QFETCH(QString, kept);
        QFETCH(int32_t, stored);
        auto* setPoint = field("sCh1");
        rig().ShowPageOf(setPoint);
        rig().Activate();
        setPoint->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(setPoint->selectedText(), setPoint->text());
        QGuiApplication::clipboard()->setText(pasted);
        QTest::keyClick(setPoint, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(setPoint->text(), kept);
        PressEnter();
        QCOMPARE(Entry(10), stored < 0 ? rig().rec().ReadRangeWord(36) : stored);

        // Inserted in the middle: the inserted text is cut, the text around it stays.
        setPoint->setText(QStringLiteral("12"));
        setPoint->setCursorPosition(1);
        setPoint->insert(pasted);
        QCOMPARE(setPoint->text(), QStringLiteral("1") + pasted.left(4) + QStringLiteral("2"));
        // Full already: nothing more goes in.
        setPoint->setText(QStringLiteral("123456"));
        setPoint->setCursorPosition(3);
        setPoint->insert(pasted);
        QCOMPARE(setPoint->text(), QStringLiteral("123456"));
    }

    // Text in the wiring list that names no scheme gives way to the scheme in ED, on Enter and
    // when the list is left; a scheme's own name typed in picks it.
    void wiringListShowsTheSchemeTheImageHolds() {
        QVERIFY(rig().pick("SelMd", 0));  // a resistance thermometer: the wiring list is shown
        QVERIFY(rig().pick("SelSh", 2));
        auto* scheme = rig().widget<QComboBox>("SelSh");
        const QString held = scheme->itemText(2);
        rig().ShowPageOf(scheme);
        rig().Activate();
        scheme->setFocus(Qt::TabFocusReason);
        scheme->lineEdit()->selectAll();
        Type(QStringLiteral("zzz"));
        QCOMPARE(scheme->currentText(), QStringLiteral("zzz"));
        PressEnter();
        QCOMPARE(scheme->currentText(), held);
        QCOMPARE(rig().rec().ED[2], 2);

        scheme->lineEdit()->selectAll();
        Type(QStringLiteral("zzz"));
        QTest::keyClick(focus(), Qt::Key_Tab);
        QTRY_VERIFY(!scheme->hasFocus());
        QCOMPARE(scheme->currentText(), held);
        QCOMPARE(rig().rec().ED[2], 2);

        scheme->setFocus(Qt::TabFocusReason);
        scheme->lineEdit()->selectAll();
        scheme->lineEdit()->insert(scheme->itemText(1));  // Cyrillic: as an input method enters it
        PressEnter();
        QCOMPARE(rig().rec().ED[2], 1);
        QCOMPARE(scheme->currentText(), scheme->itemText(1));
    }
};

int main(int argc, char** argv) {
    qputenv("LC_ALL", "C.UTF-8");
    vok::Application application(argc, argv);
    TestWindowEntry test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_window_entry.moc"
