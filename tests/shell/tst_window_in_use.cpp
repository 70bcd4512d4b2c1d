// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The main window as the operator meets it: no caption or value clipped or covered on any page in
// the looks the refresh gives the pages, the status panels wide enough for their texts, Tab
// leaving the password field like any other, and the operator's own keyboard picks and clicks
// committing through the real widgets' signals.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QtTest>
#include <memory>

#include "application.h"
#include "main_window.h"
#include "modal_closer.h"
#include "own_window.h"
#include "settle.h"
#include "support/inside.h"

using vok::TMs;
using vok::test::Inside;

namespace {

// What of a widget's text does not fit into it; empty when all of it shows.
QString Clipped(QWidget* widget) {
    const QFontMetrics metrics(widget->font());
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (label->text().isEmpty() || label->wordWrap() || !label->pixmap().isNull()) return {};
        if (label->width() < label->minimumSizeHint().width()) return label->text();
    } else if (auto* box = qobject_cast<QCheckBox*>(widget)) {
        if (box->width() < box->sizeHint().width()) return box->text();
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        if (button->width() < metrics.horizontalAdvance(button->text()) + 4) return button->text();
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        if (group->width() < metrics.horizontalAdvance(group->title())) return group->title();
    } else if (auto* field = qobject_cast<QLineEdit*>(widget)) {
        const int frame = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, field);
        if (field->width() - 2 * (frame + 2) < metrics.horizontalAdvance(field->text())) return field->text();
    }
    return {};
}

// The controls of the form itself, not the inner parts of a compound widget.
bool FormControl(const QWidget* widget) {
    return qobject_cast<const QLabel*>(widget) || qobject_cast<const QAbstractButton*>(widget) ||
           qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QGroupBox*>(widget) || qobject_cast<const QProgressBar*>(widget);
}

QString Describe(const QWidget* widget) {
    if (!widget->objectName().isEmpty()) return widget->objectName();
    if (auto* label = qobject_cast<const QLabel*>(widget)) return QStringLiteral("\"%1\"").arg(label->text());
    return QString::fromLatin1(widget->metaObject()->className());
}

// Whether the widget is shown in the window as it stands (its own flag and its ancestors').
bool Shown(QWidget* widget, QWidget* window) { return widget->isVisibleTo(window) && window->isVisible(); }

}  // namespace

class TestReviewWindow : public QObject, vok::test::OwnWindow {
    Q_OBJECT
private:
    void Pick(const char* list, int index) {
        auto* combo = widget<QComboBox>(QLatin1String(list));
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }

    // Every named control of the current page and of the rest of the window that does not show
    // all of its text, and every pair of named neighbours that cover one another.
    QStringList Faults() {
        QApplication::processEvents();  // pending layout requests
        QStringList faults;
        for (QWidget* child : window_->findChildren<QWidget*>()) {
            if (!Shown(child, window_.get())) continue;
            const QString clipped = Clipped(child);
            if (!clipped.isEmpty())
                faults << QStringLiteral("%1 \"%2\" clipped: %3 px")
                              .arg(Describe(child), clipped)
                              .arg(child->width());
            if (!FormControl(child)) continue;
            for (QObject* sibling : child->parent()->children()) {
                auto* other = qobject_cast<QWidget*>(sibling);
                if (!other || other <= child || !FormControl(other) || !Shown(other, window_.get())) continue;
                if (child->geometry().intersects(other->geometry()))
                    faults << QStringLiteral("%1 covers %2").arg(Describe(child), Describe(other));
            }
        }
        return faults;
    }

    // Faults() of each page in turn, each fault with the page's name.
    QStringList FaultsOnEveryPage() {
        auto* pages = widget<QTabWidget>(QStringLiteral("PageControl1"));
        QStringList faults;
        for (int page = 0; page < pages->count(); ++page) {
            pages->setCurrentIndex(page);
            for (const QString& fault : Faults())
                faults << pages->tabText(page) + QStringLiteral(": ") + fault;
        }
        return faults;
    }

private slots:
    void init() { QVERIFY(Open()); }
    void cleanup() { Close(); }

    // The units, the range captions and the output-range texts change with the input type, the
    // range mode and the output range; each look must still show every text whole.
    void nothingClippedOrCovered_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("rangeMode");
        QTest::addColumn<int>("outputRange");
        QTest::addColumn<int>("scheme");
        QTest::newRow("ohms, full input range, 0..20 mA, compensated wiring") << 22 << 0 << 0 << 1;
        QTest::newRow("thermocouple, conditional set range, 4..20 mA") << 11 << 3 << 1 << 0;
        QTest::newRow("millivolts, set input range, 0..5 mA") << 15 << 1 << 2 << 0;
        QTest::newRow("milliamperes, conditional full range, output off") << 19 << 2 << 3 << 0;
        QTest::newRow("copper thermometer, compensated wiring") << 0 << 0 << 0 << 1;
    }

    void nothingClippedOrCovered() {
        QFETCH(int, type);
        QFETCH(int, rangeMode);
        QFETCH(int, outputRange);
        QFETCH(int, scheme);
        Pick("SelMd", type);
        Pick("sRng", rangeMode);
        Pick("OutLm", outputRange);
        if (type <= 8 || type == 22) Pick("SelSh", scheme);
        QCOMPARE(FaultsOnEveryPage(), QStringList());
    }

    // The widest numbers the limits let into the fields show whole.
    void widestNumbersShowWhole() {
        instrument_->SelectLayout(0x015B0002);  // 32-bit conditional units and set points
        Inside(window_->core()).refresh.ShowAll(true);
        Pick("SelMd", 14);  // 0.0..2500.0 °C
        Pick("sRng", 3);    // conditional units, set range
        vok::NumericEntry& entry = Inside(window_->core()).entry;
        entry.CommitValue(44, 20000.0f);  // 9999.9
        entry.CommitValue(40, -5000.0f);  // -999.9
        entry.CommitValue(32, -10.0f);
        entry.CommitValue(36, 2500.0f);
        entry.CommitValue(52, 100.0f);
        entry.CommitValue(48, 20.0f);
        const int setPoint = instrument_->SetPointOffset[10];
        entry.CommitValue(setPoint, -999.9f);
        entry.CommitValue(instrument_->SetPointOffset[15], 10999.0f);
        QCOMPARE(window_->controls().text("Iohi"), std::string("9999.9"));
        QCOMPARE(window_->controls().text("Iolo"), std::string("-999.9"));
        QCOMPARE(window_->controls().text("sCh1"), std::string("-999.0"));  // whole units beyond -99.9
        QCOMPARE(FaultsOnEveryPage(), QStringList());
    }

    // The five pages in their order, the window opening on the last.
    void pagesInOrder() {
        auto* pages = widget<QTabWidget>(QStringLiteral("PageControl1"));
        const QStringList names{"Work", "Mode", "Setting", "Indic", "TabSheet1"};
        const QStringList captions{"Измерение", "Режим", "Уставки", "Выход", "Интерфейс"};
        QCOMPARE(pages->count(), names.size());
        for (int page = 0; page < pages->count(); ++page) {
            QCOMPARE(pages->widget(page)->objectName(), names[page]);
            QCOMPARE(pages->tabText(page), captions[page]);
        }
        QCOMPARE(pages->currentIndex(), pages->count() - 1);
        // The header, the command group and the log area stand beside the pages, on none of them.
        for (const char* outside : {"NameModeAll", "DevNum", "StaticTextDevSpd", "WorkMode", "Panel3"})
            QVERIFY2(!pages->isAncestorOf(widget(QLatin1String(outside))), outside);
    }

    // Each control stands in the page or group it belongs to, so that showing and hiding a group
    // shows and hides what it holds.
    void controlsInTheirPlaces_data() {
        QTest::addColumn<QString>("holder");
        QTest::addColumn<QStringList>("controls");
        QTest::newRow("Work") << "Work" << QStringList{"Start", "Stop", "MeasureLine", "Display", "mUnit"};
        QTest::newRow("Mode") << "Mode" << QStringList{"SelMd", "ParRin", "PanelTc"};
        QTest::newRow("ParRin") << "ParRin" << QStringList{"SelSh", "PanelRlin"};
        QTest::newRow("PanelRlin") << "PanelRlin" << QStringList{"InRlin"};
        QTest::newRow("PanelTc") << "PanelTc" << QStringList{"CoolJunk"};
        QStringList setting{"Units", "NameModeLim", "IndB"};
        for (int n = 1; n <= 5; ++n) {
            setting << QStringLiteral("Chanel%1").arg(n) << QStringLiteral("Reley%1").arg(n)
                    << QStringLiteral("sCh%1").arg(n) << QStringLiteral("gCh%1").arg(n)
                    << QStringLiteral("r%1ChA").arg(n);
            for (int d = 1; d <= 5; ++d) setting << QStringLiteral("r%1Ch%2").arg(n).arg(d);
        }
        QTest::newRow("Setting") << "Setting" << setting;
        QTest::newRow("Indic") << "Indic"
                               << QStringList{"Uf", "Ind", "MSqrt", "OutLm", "AnMd", "Icod", "IndHLim"};
        QTest::newRow("IndHLim") << "IndHLim" << QStringList{"Medt", "sRng", "RngIn", "RngUE", "RngOut"};
        QTest::newRow("RngIn") << "RngIn" << QStringList{"Dplo", "Dphi", "UnitMin", "UnitMax"};
        QTest::newRow("RngUE") << "RngUE" << QStringList{"Iolo", "Iohi"};
        QTest::newRow("RngOut") << "RngOut" << QStringList{"IoutMin", "IoutMax"};
        QTest::newRow("TabSheet1") << "TabSheet1" << QStringList{"SetDevice", "DebugClb"};
        QTest::newRow("SetDevice") << "SetDevice" << QStringList{"DevAdr", "DevSpd", "PswValue", "SetPasw"};
        QTest::newRow("DebugClb") << "DebugClb" << QStringList{"cSt", "cSp", "cu0", "cu1", "cr0",      "cr1",
                                                               "ci0", "ci1", "cio", "nrd", "ReadPort", "Ack"};
        QTest::newRow("WorkMode") << "WorkMode"
                                  << QStringList{"SetCom", "ConnectCom", "Search", "ScanDevices",
                                                 "Panel_wMode"};
        QTest::newRow("Panel_wMode") << "Panel_wMode" << QStringList{"Read", "Write", "Source", "Reset"};
        QTest::newRow("Panel3") << "Panel3" << QStringList{"InforF", "ClearMemo", "ReadM",        "RealTime",
                                                           "TstCom", "Exit",      "PanelEEtoMemo"};
        QTest::newRow("PanelEEtoMemo") << "PanelEEtoMemo" << QStringList{"EeToMemo", "EdToMemo", "BitBtn3"};
    }

    void controlsInTheirPlaces() {
        QFETCH(QString, holder);
        QFETCH(QStringList, controls);
        QWidget* group = widget(holder);
        for (const QString& name : controls)
            QVERIFY2(group->isAncestorOf(widget(name)),
                     qPrintable(name + QStringLiteral(" outside ") + holder));
    }

    // The longest measured value: the most negative reading, with three decimals.
    void longestMeasuredValueShowsWhole() {
        window_->controls().setText("Display", "-2147483.648");
        widget<QTabWidget>(QStringLiteral("PageControl1"))->setCurrentIndex(0);
        const QStringList faults = Faults();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }

    // The service panels and the link-test button open into the same window.
    void serviceLookClippedNowhere() {
        window_->core().HotKey(14);
        window_->core().HotKey(13);
        window_->core().HotKey(12);
        auto* pages = widget<QTabWidget>(QStringLiteral("PageControl1"));
        pages->setCurrentIndex(pages->count() - 1);
        QVERIFY(widget(QStringLiteral("DebugClb"))->isVisible());
        const QStringList faults = Faults();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }

    void statusPanelsHoldTheirTexts_data() {
        QTest::addColumn<int>("panel");
        QTest::addColumn<QString>("text");
        QTest::newRow("version") << 1 << QStringLiteral("v.01.90.0003");
        QTest::newRow("counters") << 3 << QStringLiteral("000125  000124");
        QTest::newRow("counters past a million") << 3 << QStringLiteral("1000125  1000124");
        QTest::newRow("search") << 4 << QStringLiteral("Поиск на Com255. Ждите!");
        QTest::newRow("release") << 4 << QStringLiteral("Прибор отключен Com255 свободен.");
        QTest::newRow("absent") << 4 << QStringLiteral("Прибор на Com255 не обнаружен");
        QTest::newRow("read") << 4 << QStringLiteral("Чтение конфигурации в компьютер!!!");
        QTest::newRow("measurement") << 4 << QStringLiteral("Прибор не подключен");
    }

    void statusPanelsHoldTheirTexts() {
        QFETCH(int, panel);
        QFETCH(QString, text);
        window_->controls().setStatus(panel, text.toStdString());
        auto* label = widget<QStatusBar>(QStringLiteral("StatusProg"))
                          ->findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(panel));
        QApplication::processEvents();
        QVERIFY2(
            label->width() >= label->minimumSizeHint().width(),
            qPrintable(
                QStringLiteral("%1 px for %2 px").arg(label->width()).arg(label->minimumSizeHint().width())));
    }

    // Alt takes the keyboard to the menu bar and Escape brings it back: the field is neither left
    // nor entered, so the typed text is neither committed nor refilled from the image.
    void menuBarKeyIsNoLeavingOfAField() {
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        QVERIFY(window_->menuBar()->style()->styleHint(QStyle::SH_MenuBar_AltKeyNavigation, nullptr,
                                                       window_->menuBar()));
        widget<QTabWidget>(QStringLiteral("PageControl1"))->setCurrentIndex(3);
        Pick("sRng", 1);  // the range is the operator's
        auto* upper = widget<QLineEdit>(QStringLiteral("Dphi"));
        upper->setFocus(Qt::TabFocusReason);
        vok::test::ModalCloser closer;
        for (const QString& typed : {QStringLiteral("abc"), QStringLiteral("25.5")}) {
            upper->setText(typed);
            QTest::keyClick(upper, Qt::Key_Alt);
            QCOMPARE(QApplication::focusWidget(), window_->menuBar());
            QTest::keyClick(window_->menuBar(), Qt::Key_Escape);
            QCOMPARE(QApplication::focusWidget(), upper);
            QVERIFY(vok::test::Settle());
            QCOMPARE(closer.texts, QStringList());
            QCOMPARE(upper->text(), typed);
            QCOMPARE(instrument_->ReadRangeWord(36), 3200);
        }
    }

    // Tab is no typed character: it moves on from the password field, forwards and back, without
    // a beep, and leaves the password as it was.
    void tabLeavesThePasswordField() {
        auto* password = widget<QLineEdit>(QStringLiteral("PswValue"));
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        password->setFocus(Qt::TabFocusReason);
        QVERIFY(password->hasFocus());
        const QString before = password->text();
        const int beeps = window_->controls().beepCount();
        QTest::keyClick(password, Qt::Key_Tab);
        QVERIFY(!password->hasFocus());
        password->setFocus(Qt::TabFocusReason);
        QTest::keyClick(password, Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(!password->hasFocus());
        QCOMPARE(window_->controls().beepCount(), beeps);
        QCOMPARE(password->text(), before);
    }

    // The log pane takes what the operator types, but Tab and Shift+Tab move on from it, as from
    // every other control, and put no tab character into it.
    void tabLeavesTheLogPane() {
        auto* pane = widget<QPlainTextEdit>(QStringLiteral("InforF"));
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        window_->controls().appendLog("line");
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            pane->setFocus(Qt::MouseFocusReason);
            QVERIFY(pane->hasFocus());
            QTest::keyClick(pane, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            QVERIFY(!pane->hasFocus());
            QCOMPARE(pane->toPlainText(), QStringLiteral("line"));
        }
        pane->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(pane, QStringLiteral("x"));
        QCOMPARE(pane->toPlainText(), QStringLiteral("linex"));  // typed where the cursor is
    }

    // The operator's keyboard pick of a list commits through the widget's own signal; a selection
    // made in code does not.
    void keyboardPickCommitsAndCodeSelectionDoesNot() {
        auto* types = widget<QComboBox>(QStringLiteral("SelMd"));
        widget<QTabWidget>(QStringLiteral("PageControl1"))->setCurrentIndex(1);
        types->setCurrentIndex(9);
        QCOMPARE(instrument_->ED[0], 22);  // nothing committed
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        types->setFocus(Qt::TabFocusReason);
        QTest::keyClick(types, Qt::Key_Down);
        QCOMPARE(types->currentIndex(), 10);
        QCOMPARE(instrument_->ED[0], 10);
        QCOMPARE(window_->controls().visible("PanelTc"), true);
        QCOMPARE(window_->controls().visible("ParRin"), false);
    }

    // A click on the check box stores its new mark once; the refresh then leaves it as clicked.
    void clickOnTheColdJunctionBoxStoresItsMark() {
        Pick("SelMd", 11);
        widget<QTabWidget>(QStringLiteral("PageControl1"))->setCurrentIndex(1);
        QApplication::processEvents();
        auto* box = widget<QCheckBox>(QStringLiteral("CoolJunk"));
        const bool before = box->isChecked();
        QCOMPARE(instrument_->ED[1] != 0, before);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        QCOMPARE(box->isChecked(), !before);
        QCOMPARE(instrument_->ED[1], before ? 0 : 1);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        QCOMPARE(box->isChecked(), before);
        QCOMPARE(instrument_->ED[1], before ? 1 : 0);
    }
};

int main(int argc, char** argv) {
    qputenv("LC_ALL", "C.UTF-8");
    vok::Application application(argc, argv);
    TestReviewWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_window_in_use.moc"
