// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The core's view of the window over the real form: reading and writing controls by name without
// running the operator's change handlers, the status bar panels, the log pane, the timers.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolTip>
#include <QtTest>
#include <algorithm>

#include "application.h"
#include "eliding_widgets.h"
#include "find_named.h"
#include "fixed_pitch_font.h"
#include "link/com_port.h"
#include "main_form.h"
#include "modal_closer.h"
#include "modbus/master.h"
#include "params/dumps.h"
#include "params/form_refresh.h"
#include "params/input_types.h"
#include "params/instrument.h"
#include "qt_controls.h"

using vok::QtControls;
using vok::test::ModalCloser;

namespace {

// Counts the paint events a widget receives.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

}  // namespace

class TestQtControls : public QObject {
    Q_OBJECT
private:
    QMainWindow* window_ = nullptr;
    QtControls* controls_ = nullptr;
    bool unknownExpected_ = false;

    template <class T = QWidget>
    T* widget(const QString& name) {
        return vok::test::FindNamed<T>(*window_, name);
    }

private slots:
    void init() {
        window_ = new QMainWindow;
        vok::BuildMainForm(window_);
        controls_ = new QtControls(window_);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_));
    }

    void cleanup() {
        QVERIFY2(unknownExpected_ || controls_->unknownNames().empty(),
                 "a test asked for a control the form lacks");
        unknownExpected_ = false;
        delete controls_;
        delete window_;
    }

    // Every row of the settings table has its widget in the form, of its kind, a list with the
    // row's items and a numeric field with its length.
    void everyRowOfTheSettingsTableHasItsWidget() {
        for (const vok::SettingControl& c : vok::SettingControls()) {
            const QString name = QString::fromUtf8(c.name.data(), static_cast<qsizetype>(c.name.size()));
            switch (c.kind) {
                case vok::SettingKind::List: {
                    auto* list = window_->findChild<QComboBox*>(name);
                    QVERIFY2(list, qPrintable(name));
                    QCOMPARE(list->count(), static_cast<int>(vok::ListItems(c.name).size()));
                    break;
                }
                case vok::SettingKind::Check:
                    QVERIFY2(window_->findChild<QCheckBox*>(name), qPrintable(name));
                    break;
                case vok::SettingKind::Number: {
                    auto* field = window_->findChild<QLineEdit*>(name);
                    QVERIFY2(field, qPrintable(name));
                    QCOMPARE(field->validator() != nullptr, c.maxLength > 0);
                    break;
                }
            }
        }
    }

    // A refresh's selection runs no change handler: the window listens to activated() and
    // clicked() only, which the controls never emit.
    void selectionsMadeByTheCoreRaiseNoOperatorSignal() {
        auto* list = widget<QComboBox>("sRng");
        auto* box = widget<QCheckBox>("CoolJunk");
        auto* latch = widget<QPushButton>("ConnectCom");
        QSignalSpy picked(list, &QComboBox::activated);
        QSignalSpy changed(list, &QComboBox::currentIndexChanged);
        QSignalSpy clicked(box, &QCheckBox::clicked);
        QSignalSpy latchClicked(latch, &QPushButton::clicked);

        controls_->setIndex("sRng", 3);
        controls_->setChecked("CoolJunk", true);
        controls_->setDown("ConnectCom", true);
        controls_->setText("DevSpd", "9600");

        QCOMPARE(controls_->index("sRng"), 3);
        QCOMPARE(controls_->text("sRng"), std::string("Условный заданный"));
        QVERIFY(controls_->checked("CoolJunk"));
        QVERIFY(latch->isChecked());
        QCOMPARE(controls_->index("DevSpd"), 2);
        QCOMPARE(changed.count(), 1);  // the list did change ...
        QCOMPARE(picked.count(), 0);   // ... but not by the operator
        QCOMPARE(clicked.count(), 0);
        QCOMPARE(latchClicked.count(), 0);

        // The operator's own pick is what the window hears.
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(picked.count(), 1);
        QCOMPARE(controls_->index("sRng"), 2);
    }

    void indexOutsideTheItemsSelectsNothing_data() {
        QTest::addColumn<int>("index");
        QTest::newRow("minus one") << -1;
        QTest::newRow("past the end") << 7;
    }

    void indexOutsideTheItemsSelectsNothing() {
        QFETCH(int, index);
        controls_->setIndex("DevSpd", 3);
        controls_->setIndex("DevSpd", index);
        QCOMPARE(controls_->index("DevSpd"), -1);
        QCOMPARE(controls_->text("DevSpd"), std::string());
    }

    void itemsReplacedAtRunTime() {
        controls_->setItems("SetCom", {"COM1 (ttyS0)", "COM2 (ttyUSB0)"});
        QCOMPARE(widget<QComboBox>("SetCom")->count(), 2);
        QCOMPARE(controls_->index("SetCom"), -1);  // nothing selected until the core says so
        controls_->setIndex("SetCom", 1);
        QCOMPARE(controls_->text("SetCom"), std::string("COM2 (ttyUSB0)"));
        controls_->setItems("SetCom", {});
        QCOMPARE(controls_->text("SetCom"), std::string());
    }

    // Every kind of control the core writes text into, read back through the same name.
    void textOfEveryKindOfControl_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("label, leading blanks kept") << "NameModeAll"
                                                    << "   0   320 Ом";
        QTest::newRow("button") << "ConnectCom"
                                << "Отключить";
        QTest::newRow("group") << "RngUE"
                               << "Условные единицы";
        QTest::newRow("edit field") << "Dphi"
                                    << "25,5";
        QTest::newRow("editable list") << "SelSh"
                                       << "3-проводная";
        QTest::newRow("log pane") << "InforF"
                                  << "line";
        QTest::newRow("page") << "Indic"
                              << "Выход";
        QTest::newRow("window") << "Ms"
                                << "Конфигуратор ВОК-8150";
        QTest::newRow("status-bar clock") << "RealTime"
                                          << "09:05:03   07-01-2024";
    }

    void textOfEveryKindOfControl() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        const std::string key = name.toStdString();
        controls_->setText(key, "x");
        QCOMPARE(QString::fromStdString(controls_->text(key)), QStringLiteral("x"));
        controls_->setText(key, text.toStdString());
        QCOMPARE(QString::fromStdString(controls_->text(key)), text);
    }

    void pageCaptionIsTheTabText() {
        controls_->setText("Work", "Замер");
        auto* pages = widget<QTabWidget>("PageControl1");
        QCOMPARE(pages->tabText(0), QStringLiteral("Замер"));
    }

    // The control's own flag: a control made visible inside a hidden panel reads as visible.
    void visibilityIsTheControlsOwnFlag() {
        QVERIFY(!controls_->visible("DebugClb"));
        QVERIFY(controls_->visible("cSt"));  // shown as soon as its panel is
        QVERIFY(!widget<QWidget>("cSt")->isVisible());
        controls_->setVisible("cSt", false);
        QVERIFY(!controls_->visible("cSt"));
        controls_->setVisible("cSt", true);
        QVERIFY(controls_->visible("cSt"));
        controls_->setVisible("DebugClb", true);
        QVERIFY(widget<QWidget>("cSt")->isVisible());
    }

    void enablingIsTheControlsOwnFlag() {
        controls_->setEnabled("WorkMode", false);
        QVERIFY(controls_->enabled("SetCom"));
        QVERIFY(!widget<QWidget>("SetCom")->isEnabled());
        controls_->setEnabled("SetCom", false);
        controls_->setEnabled("WorkMode", true);
        QVERIFY(!controls_->enabled("SetCom"));
        QVERIFY(!widget<QWidget>("SetCom")->isEnabled());
        controls_->setEnabled("SetCom", true);
        QVERIFY(controls_->enabled("SetCom"));
    }

    // RngOut moves into RngUE's place and back to its own, and stays through layout passes.
    void rangeGroupsMoveByTheirLeftEdge() {
        const int conditional = controls_->left("RngUE");
        QCOMPARE(controls_->left("RngOut"), 296);
        QVERIFY(conditional < 296);
        QVERIFY(conditional + widget<QWidget>("RngUE")->width() <= 296);
        // Nothing clipped: each group at least as large as it asks to be, side by side.
        for (const char* name : {"RngIn", "RngUE", "RngOut"}) {
            QWidget* group = widget<QWidget>(name);
            const QSize wanted = group->sizeHint().expandedTo(group->minimumSizeHint());
            QVERIFY2(group->width() >= wanted.width() && group->height() >= wanted.height(), name);
        }
        QVERIFY(controls_->left("RngIn") + widget<QWidget>("RngIn")->width() <= conditional);
        controls_->setVisible("RngUE", false);
        controls_->setInPlaceOf("RngOut", "RngUE");
        window_->resize(window_->size() + QSize(40, 30));
        widget<QTabWidget>("PageControl1")->setCurrentIndex(3);
        QApplication::processEvents();
        QCOMPARE(widget<QWidget>("RngOut")->x(), conditional);
        QCOMPARE(controls_->left("RngOut"), conditional);
        controls_->setInPlaceOf("RngOut", "");
        QCOMPARE(widget<QWidget>("RngOut")->x(), 296);
    }

    void progressBarsFollowAndStayInRange_data() {
        QTest::addColumn<QString>("bar");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("shown");
        QTest::newRow("MeasureLine half") << "MeasureLine" << 50 << 50;
        QTest::newRow("MeasureLine above the range is full") << "MeasureLine" << 312 << 100;
        QTest::newRow("MeasureLine below the range is empty") << "MeasureLine" << -4 << 0;
        QTest::newRow("ReadM step") << "ReadM" << 37 << 37;
    }

    void progressBarsFollowAndStayInRange() {
        QFETCH(QString, bar);
        QFETCH(int, position);
        QFETCH(int, shown);
        auto* progress = window_->findChild<QProgressBar*>(bar);
        QVERIFY(progress);
        progress->setValue(20);
        controls_->setPosition(bar.toStdString(), position);
        QCOMPARE(progress->value(), shown);
    }

    // Widths 70, 150 and 100, all widened alike when the font needs it for the version text; the
    // report line, at least 200 so widened, takes the rest of the bar as the window grows.
    void statusBarHasFourFixedPanels() {
        auto* bar = widget<QStatusBar>("StatusProg");
        const int widths[4] = {70, 150, 100, 200};
        QList<QLabel*> labels;
        for (int panel = 1; panel <= 4; ++panel) {
            auto* label = bar->findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(panel));
            QVERIFY(label);
            labels << label;
            if (panel < 4) QCOMPARE(label->minimumWidth(), label->maximumWidth());  // fixed
            controls_->setStatus(panel, "panel " + std::to_string(panel));
        }
        const double scale = labels[0]->width() / 70.0;
        QVERIFY(scale >= 1.0);
        for (int panel = 0; panel < 3; ++panel) {
            QVERIFY(std::abs(labels[panel]->width() - widths[panel] * scale) <= 1.0);
        }
        QVERIFY(std::abs(labels[3]->minimumWidth() - widths[3] / 2.0 * scale) <= 1.0);
        for (const int wider : {0, 350}) {
            window_->resize(window_->minimumSizeHint().width() + 400 + wider, window_->height());
            QApplication::processEvents();
            for (int panel = 0; panel < 3; ++panel) {
                QVERIFY(std::abs(labels[panel]->width() - widths[panel] * scale) <= 1.0);
            }
            // Up to the bar's right edge, less its margin of a few pixels.
            const int right = labels[3]->geometry().right();
            QVERIFY2(right >= bar->width() - 12 && right < bar->width(),
                     qPrintable(QStringLiteral("%1 of %2").arg(right).arg(bar->width())));
        }
        QVERIFY(labels[0]->fontMetrics().horizontalAdvance(QStringLiteral("v.01.90.0003")) <=
                labels[0]->contentsRect().width());
        QVERIFY(labels[0]->x() < labels[1]->x() && labels[1]->x() < labels[2]->x() &&
                labels[2]->x() < labels[3]->x());
        for (int panel = 1; panel <= 4; ++panel) {
            QCOMPARE(controls_->status(panel), "panel " + std::to_string(panel));
        }
        QCOMPARE(controls_->status(0), std::string());
        QCOMPARE(controls_->status(5), std::string());
    }

    // The report line is painted before the call returns, not at the next pass of the event loop,
    // which a blocking exchange would hold up.
    void repaintStatusPaintsAtOnce() {
        PaintCounter counter;
        auto* panel = widget<QStatusBar>("StatusProg")->findChild<QLabel*>(QStringLiteral("StatusPanel4"));
        QApplication::processEvents();
        panel->installEventFilter(&counter);
        controls_->setStatus(4, "Поиск на Com1. Ждите!");
        QCOMPARE(counter.paints, 0);  // a text change alone only schedules a paint
        controls_->repaintStatus();
        QVERIFY(counter.paints >= 1);
        panel->removeEventFilter(&counter);
    }

    void logPaneOnlyGetsLinesAppended() {
        controls_->appendLog("PC > 01 03 00 5e 00 02");
        controls_->appendLine("0000  16 00 03 ");
        controls_->appendLog("");
        auto* pane = widget<QPlainTextEdit>("InforF");
        QCOMPARE(pane->toPlainText(), QStringLiteral("PC > 01 03 00 5e 00 02\n0000  16 00 03 \n"));
        QCOMPARE(pane->blockCount(), 3);
        controls_->clear();
        QCOMPARE(pane->toPlainText(), QString());
        controls_->appendLog("after");
        QCOMPARE(pane->toPlainText(), QStringLiteral("after"));
    }

    // The traffic log and the dumps line up in columns: every character they write has one
    // advance in the pane's font, and so has each whole line. The lines are the core's own: a
    // request, a masked password write and a raw reply of the traffic log (on a port that is not
    // open), and a dump of an image holding every byte value.
    void logPaneColumnsLineUp() {
        bool trafficLog = true;
        vok::ComPort port(vok::MakePlatformSerialDevice(), [] {});
        vok::ModbusMaster master(port, *controls_, trafficLog);
        master.ReadRegisters(1, 0x0048, 0xe020, vok::LogRequest | vok::LogReply);
        master.WriteRegister(1, vok::RegPassword, 1234, vok::LogRequest | vok::LogReply);
        master.ReadServiceReply();
        vok::Image image{};
        for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i);
        vok::DumpImage(image, *controls_);
        auto* pane = widget<QPlainTextEdit>("InforF");
        const QStringList lines = pane->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(lines.size() > 64);
        QVERIFY(lines.first().startsWith(QLatin1String("PC > ")));
        QVERIFY(lines.join(QString()).contains(QLatin1String("**")));
        QString used;
        for (const QString& line : lines) {
            for (const QChar c : line) {
                if (!used.contains(c)) used += c;
            }
        }
        QVERIFY(
            !vok::EqualAdvances(QFont(QStringLiteral("DejaVu Sans")), QStringLiteral("il0W")));  // can fail
        QVERIFY2(vok::EqualAdvances(pane->font(), used),
                 qPrintable(QFontInfo(pane->font()).family() + QStringLiteral(": ") + used));
        const QFontMetricsF metrics(pane->font());
        const qreal advance = metrics.horizontalAdvance(QLatin1Char('0'));
        for (const QString& line : lines)
            QVERIFY2(
                std::abs(metrics.horizontalAdvance(line) - advance * static_cast<qreal>(line.size())) < 0.5,
                qPrintable(line));
    }

    // The range captions, as the refresh writes them for every input type in both unit modes.
    void rangeCaptionsLineUp() {
        vok::TInstrument instrument;
        uint8_t address = 0;
        vok::FormRefresh refresh(instrument, *controls_, address);
        refresh.ShowAll(true);
        QString used;
        for (int type = 0; type < vok::InputTypeCount; ++type) {
            for (const uint8_t mode : {uint8_t{0}, uint8_t{2}}) {
                instrument.ED[6] = mode;
                refresh.CommitChoice(0, static_cast<uint8_t>(type));
                for (const char* name : {"NameModeAll", "NameModeLim"}) {
                    for (const QChar c : QString::fromStdString(controls_->text(name))) {
                        if (!used.contains(c)) used += c;
                    }
                }
            }
        }
        QVERIFY(used.contains(QLatin1Char('-')));
        QVERIFY(std::any_of(used.begin(), used.end(), [](QChar c) { return c.unicode() > 0x7f; }));  // units
        for (const char* name : {"NameModeAll", "NameModeLim"}) {
            const QFont font = widget<QLabel>(name)->font();
            QVERIFY2(vok::EqualAdvances(font, used),
                     qPrintable(QLatin1String(name) + QStringLiteral(": ") + QFontInfo(font).family() +
                                QStringLiteral(" ") + used));
        }
    }

    void logPaneLooksAsItShould() {
        auto* pane = widget<QPlainTextEdit>("InforF");
        QVERIFY(pane->tabChangesFocus());
        QCOMPARE(pane->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(pane->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        QCOMPARE(pane->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(!pane->isReadOnly());
    }

    // A report line or a device name longer than its control ends in "…" and is the hint whole;
    // one that fits has no hint. The port list keeps its width and opens wide enough.
    void longTextsAreCutAndShownWholeAsTheHint() {
        const QString line = QStringLiteral(
            "Com3: нет доступа к /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K3XYZ-if00-port0, "
            "/dev/serial/by-path/pci-0000:00:14.0-usb-0:1.4.3:1.0-port0 и /dev/ttyUSB0");
        const QString device =
            QStringLiteral("COM3 (serial/by-id/usb-FTDI_FT232R_USB_UART_A10K3XYZ-if00-port0)");
        auto* panel = widget<vok::ElidingLabel>("StatusPanel4");
        auto* ports = widget<vok::ElidingComboBox>("SetCom");
        const int width = ports->width();
        controls_->setItems("SetCom", {"COM1 (демо-прибор)", device.toStdString()});
        controls_->setStatus(4, line.toStdString());
        controls_->setIndex("SetCom", 1);
        QApplication::processEvents();
        QCOMPARE(ports->width(), width);
        const auto hint = [](QWidget* w) {
            QToolTip::hideText();
            QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), w->mapToGlobal(QPoint(4, 4)));
            QApplication::sendEvent(w, &help);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        QVERIFY(panel->elided());
        QCOMPARE(QString::fromStdString(controls_->status(4)), line);  // the text itself is whole
        QCOMPARE(hint(panel), line);
        QVERIFY(ports->elided());
        QCOMPARE(hint(ports), device);
        ports->showPopup();
        QVERIFY(ports->view()->width() >= ports->view()->fontMetrics().horizontalAdvance(device));
        ports->hidePopup();

        controls_->setStatus(4, "Запись завершена!");
        controls_->setIndex("SetCom", 0);
        QApplication::processEvents();
        QVERIFY(!panel->elided());
        QCOMPARE(hint(panel), QString());
        QVERIFY(!ports->elided());
        QCOMPARE(hint(ports), QString());
        QToolTip::hideText();
    }

    void timersByName() {
        QVERIFY(!controls_->timerActive("TimReadMGR"));
        controls_->startTimer("TimerTestConnect", 100);
        QVERIFY(controls_->timerActive("TimerTestConnect"));
        QCOMPARE(window_->findChild<QTimer*>(QStringLiteral("TimerTestConnect"))->interval(), 100);
        QSignalSpy ticks(window_->findChild<QTimer*>(QStringLiteral("TimerTestConnect")), &QTimer::timeout);
        QVERIFY(ticks.wait(5000));
        controls_->stopTimer("TimerTestConnect");
        QVERIFY(!controls_->timerActive("TimerTestConnect"));
    }

    void messageBoxIsModalWithOneOk() {
        ModalCloser closer;
        controls_->messageBox("Программа не работает с приборами версии менее 1.80.0050");
        QCOMPARE(closer.texts,
                 QStringList{QStringLiteral("Программа не работает с приборами версии менее 1.80.0050")});
        QCOMPARE(closer.buttonCounts, QList<int>{1});
    }

    void beepsAreCounted() {
        const int before = controls_->beepCount();
        controls_->beep();
        QCOMPARE(controls_->beepCount(), before + 1);
    }

    // The test program runs with a Russian number locale (see main): its separator is the comma.
    void decimalSeparatorOfTheSystem() { QCOMPARE(controls_->decimalSeparator(), ','); }

    void unknownNamesAreNotedNotFatal() {
        controls_->setText("NoSuchControl", "x");
        QCOMPARE(controls_->text("NoSuchControl"), std::string());
        QCOMPARE(controls_->index("NoSuchControl"), -1);
        QVERIFY(!controls_->visible("NoSuchControl"));
        QCOMPARE(controls_->unknownNames().size(), std::size_t{1});
        unknownExpected_ = true;
    }
};

int main(int argc, char** argv) {
    qputenv("LC_ALL", "ru_RU.UTF-8");  // read by Qt's system locale, which the controls ask
    vok::Application application(argc, argv);
    TestQtControls test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_qt_controls.moc"
