// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The main window with its core: the start-up state, every control with its name, caption, hint
// and items, the hot keys, the clock, the password field's key filter, the numeric fields' focus
// events, the error box, the About window and closing.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QtTest>
#include <memory>

#include "about_window.h"
#include "application.h"
#include "build_settings.h"
#include "main_window.h"
#include "modal_closer.h"
#include "own_window.h"
#include "settle.h"
#include "support/inside.h"
#include "support/sim_on_pty.h"

using vok::TMs;
using vok::test::Inside;
using vok::test::ModalCloser;

namespace {

// Qt numbers Key_A to Key_Z in a row, in the order of the ASCII capitals, so the distance from 'A'
// picks the key: 'C' is 2 past 'A' and gives Key_A + 2, which is Key_C. The letter has to be a
// Latin capital. A small 'c' lies 34 past 'A' and would give a code outside the letter keys.
Qt::Key LetterKey(char letter) { return static_cast<Qt::Key>(Qt::Key_A + (letter - 'A')); }

const Qt::KeyboardModifiers CtrlShift = Qt::ControlModifier | Qt::ShiftModifier;
const Qt::KeyboardModifiers CtrlAltShift = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;

// Both ends are included: Numbers(1, 30) gives thirty strings, "1" to "30". With first above last
// the loop does not run and the list is empty.
QStringList Numbers(int first, int last) {
    QStringList items;
    for (int n = first; n <= last; ++n) items << QString::number(n);
    return items;
}

}  // namespace

// QtTest runs the private slots in the order they are declared, and calls init() and cleanup()
// around each one and around each data row, so no test inherits the window of the one before. A
// slot ending in _data fills the table that its namesake fetches from. The window, the instrument
// image and the lookup by object name come from OwnWindow. QObject has to stay the first base, as
// moc demands it.
class TestMainWindow : public QObject, vok::test::OwnWindow {
    Q_OBJECT
private:
    // Asks the control layer by name, the same layer the core writes through, so a comparison
    // covers what the core sees. Tests that care about the widget itself fetch it with widget<>()
    // instead.
    QString text(const char* name) { return QString::fromStdString(window_->controls().text(name)); }
    // This is the control's own shown state, not whether it can be seen at the moment: sCh3 counts
    // as visible at start-up although another page is in front. Where the screen itself matters,
    // the tests ask the widget's isVisible().
    bool visible(const char* name) { return window_->controls().visible(name); }

    // Presses the real key combination for an id from the application's own table, so the test
    // follows the table if a letter changes. An id that the table lacks presses nothing and raises
    // no error. Calling core().HotKey(id) instead skips the keyboard altogether.
    void HotKey(int id) {
        for (const vok::HotKeyCombination& key : vok::HotKeyTable()) {
            if (key.id == id)
                QTest::keyClick(window_.get(), LetterKey(key.letter), key.alt ? CtrlAltShift : CtrlShift);
        }
        QApplication::processEvents();  // hot keys arrive through the queue
    }

    // The operator picks an item of a list.
    void Pick(const char* list, int index) {
        auto* combo = widget<QComboBox>(QLatin1String(list));
        combo->setCurrentIndex(index);
        // Qt emits activated() only when the user chooses an item, not for setCurrentIndex(), so
        // it is emitted by hand. The index is set first, because a handler may read the list as
        // well as the argument.
        emit combo->activated(index);
    }

private slots:
    // Each pair is a device path and the name shown for it. The order counts: the first pair
    // becomes COM1 and is the port selected at start-up. If Open() fails here, QtTest skips the
    // test function, so the tests may use window_ without checking it.
    void init() { QVERIFY(Open({{"/dev/null", "ttyS0"}, {"/dev/zero", "ttyUSB0"}})); }

    void cleanup() {
        // The names are held by the window's controls, so they have to be looked at before
        // Close(). A test may leave window_ null, as connectsToTheSimulatedInstrument does, and
        // then there is nothing to check.
        QVERIFY2(!window_ || window_->controls().unknownNames().empty(),
                 "the core asked for a control the form lacks");
        Close();
    }

    // Reads the window just as Open() leaves it and changes nothing. The later tests build on
    // these values, so a changed default usually needs a look at them too.
    void startUpState() {
        QCOMPARE(window_->objectName(), QStringLiteral("Ms"));
        QCOMPARE(window_->windowTitle(), QStringLiteral("Конфигуратор ВОК-8150"));
        QCOMPARE(QApplication::applicationDisplayName(), QStringLiteral("Lak"));
        auto* pages = widget<QTabWidget>(QStringLiteral("PageControl1"));
        QCOMPARE(pages->tabText(pages->currentIndex()), QStringLiteral("Интерфейс"));
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("TabSheet1"));

        QCOMPARE(text("DevAdr"), QStringLiteral("1"));
        QCOMPARE(text("DevSpd"), QStringLiteral("19200"));
        // The address list and the session have to agree from the start: the list shows "1" and
        // the session already holds 1, without the operator picking anything.
        QCOMPARE(Inside(window_->core()).session.Address(), 1);
        QCOMPARE(window_->controls().status(1), std::string("v.01.90.0003"));
        for (int panel = 2; panel <= 4; ++panel) QCOMPARE(window_->controls().status(panel), std::string());
        QCOMPARE(text("PswValue"), QLatin1String(vok::settings::DefaultPassword));
        QCOMPARE(text("ConnectCom"), QStringLiteral("Подключить"));
        QVERIFY(!widget<QPushButton>(QStringLiteral("ConnectCom"))->isChecked());
        // Number and speed describe the connected instrument, and there is none yet, so both read
        // 0 although the lists already offer 1 and 19200. After a connection they become "1" and
        // "19200", as connectsToTheSimulatedInstrument checks.
        QCOMPARE(text("DevNum"), QStringLiteral("0"));
        QCOMPARE(text("StaticTextDevSpd"), QStringLiteral("0"));
        // This is the form's own caption, which the first clock tick replaces. The clock timer
        // runs at 1000 ms, so the comparison holds only while no tick has been handled.
        QCOMPARE(text("RealTime"), QStringLiteral("Текущее время"));
        QCOMPARE(text("Display"), QStringLiteral("    0.0"));
        QCOMPARE(text("mUnit"), QStringLiteral("Ом"));
        QCOMPARE(widget<QProgressBar>(QStringLiteral("MeasureLine"))->value(), 0);
        QCOMPARE(widget<QProgressBar>(QStringLiteral("ReadM"))->value(), 0);
        QCOMPARE(widget<QPlainTextEdit>(QStringLiteral("InforF"))->toPlainText(), QString());
        QCOMPARE(Inside(window_->core()).service.ServiceState, 0);

        // Several of these appear later: Panel_wMode with a connection, TstCom with hot key 14,
        // and PanelEEtoMemo and DebugClb with hot key 13 followed by 12.
        for (const char* hidden : {"Panel_wMode", "TstCom", "PanelEEtoMemo", "DebugClb", "Search", "Reset"}) {
            QVERIFY2(!visible(hidden), hidden);
        }
        QVERIFY(!window_->controls().enabled("Search"));
        // Threshold devices and relay channels 4 and 5 are hidden for good, 1 to 3 shown.
        for (const char* hidden : {"sCh4", "gCh5", "Chanel4", "Reley5", "r4Ch1", "r5ChA", "r1Ch4", "r3Ch5"}) {
            QVERIFY2(!visible(hidden), hidden);
        }
        for (const char* shown : {"sCh3", "gCh1", "Chanel3", "Reley3", "r3Ch3", "r1ChA", "IndB"}) {
            QVERIFY2(visible(shown), shown);
        }

        QCOMPARE(widget<QComboBox>(QStringLiteral("SetCom"))->count(), 2);
        QCOMPARE(text("SetCom"), QStringLiteral("COM1 (ttyS0)"));
        // Ports are counted from 1, to match the COM number in the list. 0 means that no port is
        // selected, which withoutPortsTheListIsEmpty relies on.
        QCOMPARE(Inside(window_->core()).connection.SelectedPort, 1);

        // Of the three timers looked at here, the clock alone runs from the start. The other two
        // stand still but already carry their intervals, so whoever starts them need not set one.
        auto* clock = widget<QTimer>(QStringLiteral("Timer_RealTimer"));
        QVERIFY(clock->isActive());
        QCOMPARE(clock->interval(), 1000);
        QVERIFY(!widget<QTimer>(QStringLiteral("TimReadMGR"))->isActive());
        QCOMPARE(widget<QTimer>(QStringLiteral("TimReadMGR"))->interval(), 500);
        QVERIFY(!widget<QTimer>(QStringLiteral("TimerTestConnect"))->isActive());
        QCOMPARE(widget<QTimer>(QStringLiteral("TimerTestConnect"))->interval(), 200);

        // The five ids must be registered as soon as the window is open.
        // exitClosesAndReleasesTheHotKeys checks the other end, that closing gives the same five
        // back.
        for (int id : {14, 13, 12, 11, 10}) QVERIFY(window_->hotKeys().held(id));
        QVERIFY(!window_->about().isVisible());
    }

    void opensCentredAndSizedToItsContents() {
        // The available geometry leaves out desktop panels, and geometry() leaves out the window's
        // frame. A title bar or the rounding of a centre can therefore shift the result slightly,
        // so an offset of up to 4 pixels in either direction passes and 5 fails.
        const QRect screen = window_->screen()->availableGeometry();
        const QPoint offset = window_->geometry().center() - screen.center();
        QVERIFY2(std::abs(offset.x()) <= 4 && std::abs(offset.y()) <= 4,
                 qPrintable(QStringLiteral("off by %1,%2").arg(offset.x()).arg(offset.y())));
        // Sized to its contents: nothing squeezed below what the controls need.
        const QSize needed = window_->minimumSizeHint();
        QVERIFY(window_->width() >= needed.width() && window_->height() >= needed.height());
    }

    void withoutPortsTheListIsEmpty() {
        // Takes the place of the window that init() opened with two ports. An empty port list has
        // to open normally and leave the selected port at 0.
        QVERIFY(Open({}));
        QCOMPARE(widget<QComboBox>(QStringLiteral("SetCom"))->count(), 0);
        QCOMPARE(Inside(window_->core()).connection.SelectedPort, 0);
        QTest::mouseClick(widget<QPushButton>(QStringLiteral("ConnectCom")), Qt::LeftButton);
        QCOMPARE(widget<QPlainTextEdit>(QStringLiteral("InforF"))->toPlainText(), QString());
        // Nothing happened, so neither latching button stays pressed.
        QVERIFY(!widget<QPushButton>(QStringLiteral("ConnectCom"))->isChecked());
        // TstCom is hidden at start-up, and hot key 14 brings it out for the click below. The core
        // is called directly, since the way through the keyboard has its own tests.
        window_->core().HotKey(14);
        QTest::mouseClick(widget<QPushButton>(QStringLiteral("TstCom")), Qt::LeftButton);
        QVERIFY(!widget<QPushButton>(QStringLiteral("TstCom"))->isChecked());
        // The button's look is not enough: the session must not have entered the link test state
        // either, or the window would show one thing and the core do another.
        QVERIFY(!Inside(window_->core()).session.shown.HasState(vok::stLinkTest));
    }

    // One row for each named control. The kind is a class name for inherits(). An empty hint is a
    // real expectation, unlike an empty caption: the control must have no tooltip, so giving one
    // to a control means changing its row here.
    void everyControl_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hint");
        // The control's name also serves as the row's tag, so a failure names the control. Both
        // newRow() and fromLatin1() copy the characters, which is why the loops below may pass
        // pointers into byte arrays that go out of scope right after the call.
        auto row = [](const char* name, const char* kind, const QString& caption, const QString& hint = {}) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(kind) << caption << hint;
        };
        // Pages.
        row("Work", "QWidget", "Измерение");
        row("Mode", "QWidget", "Режим");
        row("Setting", "QWidget", "Уставки");
        row("Indic", "QWidget", "Выход");
        row("TabSheet1", "QWidget", "Интерфейс");
        // Header line.
        row("NameModeAll", "QLabel", "");
        row("DevNum", "QLabel", "0", "Номер текущего прибора");
        row("StaticTextDevSpd", "QLabel", "0", "Текущая скорость обмена с прибором");
        // Command group.
        row("WorkMode", "QGroupBox", "Команды");
        // For a list the caption is the text of its current item. This one depends on the ports
        // given in init(), so changing the first pair there changes this row.
        row("SetCom", "QComboBox", "COM1 (ttyS0)");
        row("ConnectCom", "QPushButton", "Подключить", "Старт подключения ВОК8150 к PC");
        row("Search", "QPushButton", "Поиск", "Поиск прибора на Com1 и Com2");
        row("ScanDevices", "QPushButton", "Найти прибор…", "Поиск прибора по адресам и скоростям");
        row("Panel_wMode", "QFrame", "");
        row("Read", "QPushButton", "Чтение", "Чтение конфигурации ");
        row("Write", "QPushButton", "Запись", "Запись конфигурации ");
        row("Source", "QPushButton", "Зав. уст.", "Записать заводские установки");
        row("Reset", "QPushButton", "Сброс", "Аналогичен выключению и включению питания");
        // Log area.
        row("Panel3", "QFrame", "");
        row("InforF", "QPlainTextEdit", "");
        row("ClearMemo", "QPushButton", "Удалить", "Удалить сообщения");
        row("ReadM", "QProgressBar", "");
        row("RealTime", "QLabel", "Текущее время");
        row("TstCom", "QPushButton", "TstCom");
        row("Exit", "QPushButton", "Выход");
        row("PanelEEtoMemo", "QFrame", "");
        row("EeToMemo", "QPushButton", "EE>M", "Вывод eeprom в Memo");
        row("EdToMemo", "QPushButton", "ED>M", "Вывод eeprom в Memo");
        row("BitBtn3", "QPushButton", "EE>D");
        row("BitBtn4", "QPushButton", "");
        row("StatusProg", "QStatusBar", "");
        // Measurement page.
        row("Start", "QPushButton", "Пуск");
        row("Stop", "QPushButton", "Стоп");
        row("MeasureLine", "QProgressBar", "");
        // The leading blanks belong to the value: four blanks and "0.0" make seven characters. The
        // comparison is exact, so trimming the text would fail the row.
        row("Display", "QLabel", "    0.0");
        row("mUnit", "QLabel", "Ом");
        // "Режим".
        row("SelMd", "QComboBox", "");
        row("ParRin", "QGroupBox", "Параметры входа при измерении сопротивления");
        row("SelSh", "QComboBox", "");
        row("PanelRlin", "QFrame", "");
        row("InRlin", "QLineEdit", "");
        row("PanelTc", "QGroupBox", "Параметры входа при термопарном измерении ");
        row("CoolJunk", "QCheckBox", "Компенсация температуры холодного спая");
        // "Уставки".
        row("Units", "QLabel", "");
        row("NameModeLim", "QLabel", "");
        row("IndB", "QComboBox", "");
        // Each number makes ten rows: two labels, two fields and six lists. For 3 these are
        // Chanel3, Reley3, sCh3, gCh3, r3Ch1 to r3Ch5 and r3ChA. Numbers 4 and 5 are listed as
        // well, because hidden controls must still exist under their names.
        for (int n = 1; n <= 5; ++n) {
            const QByteArray channel = "Chanel" + QByteArray::number(n);
            const QByteArray relay = "Reley" + QByteArray::number(n);
            row(channel.constData(), "QLabel", QStringLiteral("ПУ %1").arg(n));
            row(relay.constData(), "QLabel", QStringLiteral("Канал %1").arg(n));
            for (const char* kind : {"sCh", "gCh"}) {
                const QByteArray field = kind + QByteArray::number(n);
                row(field.constData(), "QLineEdit", QString());
            }
            for (const char* source : {"1", "2", "3", "4", "5", "A"}) {
                const QByteArray list = "r" + QByteArray::number(n) + "Ch" + source;
                row(list.constData(), "QComboBox", QString());
            }
        }
        // "Выход".
        row("Uf", "QComboBox", "");
        row("Ind", "QComboBox", "");
        row("MSqrt", "QComboBox", "");
        row("OutLm", "QComboBox", "");
        row("AnMd", "QComboBox", "");
        row("Icod", "QLineEdit", "");
        row("IndHLim", "QGroupBox", "Диапазон преобразования и отображения");
        row("Medt", "QComboBox", "");
        row("sRng", "QComboBox", "");
        row("RngIn", "QGroupBox", "Диапазон измерения");
        row("Dplo", "QLineEdit", "");
        row("Dphi", "QLineEdit", "");
        row("UnitMin", "QLabel", "");
        row("UnitMax", "QLabel", "");
        row("RngUE", "QGroupBox", "Условные единицы");
        row("Iolo", "QLineEdit", "");
        row("Iohi", "QLineEdit", "");
        row("RngOut", "QGroupBox", "Диапазон токового вых.");
        row("IoutMin", "QLabel", "");
        row("IoutMax", "QLabel", "");
        // "Интерфейс".
        row("SetDevice", "QGroupBox", "Параметры");
        row("DevAdr", "QComboBox", "1");
        row("DevSpd", "QComboBox", "19200");
        row("PswValue", "QLineEdit", QLatin1String(vok::settings::DefaultPassword));
        row("SetPasw", "QPushButton", "Запись", "Запись пароля в память прибора ( 0000..9999 )");
        row("DebugClb", "QFrame", "");
        // Pairs of object name and caption. The twelve buttons share one hint, so it is passed in
        // the loop and not kept in the table.
        const char* calibration[][2] = {{"cSt", "Start"}, {"cSp", "Stop"},       {"cu0", "U0"},
                                        {"cu1", "U1"},    {"cr0", "R0"},         {"cr1", "R1"},
                                        {"ci0", "I0"},    {"ci1", "I1"},         {"cio", "Iout"},
                                        {"nrd", "NoRdy"}, {"ReadPort", "RdCom"}, {"Ack", "Ack"}};
        for (const auto& button : calibration) {
            row(button[0], "QPushButton", QString::fromLatin1(button[1]),
                QStringLiteral("Вывод eeprom в Memo"));
        }
    }

    // Captions and hints; what the refresh writes from the image is left to the refresh's own
    // tests (an empty expected caption is not looked at).
    void everyControl() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, caption);
        QFETCH(QString, hint);
        // Looks for the widget itself before the control layer is asked, so a missing control
        // stops its row with its own name. findChild() searches all levels, and a control's page
        // or group makes no difference.
        QWidget* control = window_->findChild<QWidget*>(name);
        QVERIFY2(control, qPrintable(name));
        // inherits() accepts derived classes too. A QLabel would pass a row that says QFrame, and
        // any widget passes one that says QWidget, so those rows pin the kind only loosely.
        QVERIFY2(control->inherits(kind.toLatin1()), control->metaObject()->className());
        if (!caption.isEmpty())
            QCOMPARE(QString::fromStdString(window_->controls().text(name.toStdString())), caption);
        QCOMPARE(control->toolTip(), hint);
    }

    void actionlessButtonsOfTheDumpPanel() {
        QStringList captions;
        // The captions are gathered from the panel's own children, so the same text on a button
        // elsewhere in the window does not count. Apart from BpToMemo below, these buttons are
        // known to the test by caption alone.
        for (auto* button : widget(QStringLiteral("PanelEEtoMemo"))->findChildren<QPushButton*>())
            captions << button->text();
        for (const char* caption : {"BP>M", "EE==ED", "ES==EE", "ES==ED"})
            QVERIFY2(captions.contains(QLatin1String(caption)), caption);
        auto* dump = widget<QPushButton>(QStringLiteral("BpToMemo"));
        QTest::mouseClick(dump, Qt::LeftButton);  // nothing happens
        QCOMPARE(widget<QPlainTextEdit>(QStringLiteral("InforF"))->toPlainText(), QString());
    }

    // The caption is both the row's tag and the expected text. It is compared character for
    // character, so even the doubled blank after "чтения" counts, and a change of wording on the
    // form has to be made here as well.
    void labelsOfTheForm_data() {
        QTest::addColumn<QString>("caption");
        for (const char* caption : {"Диапазон измерения",
                                    "Тип датчика",
                                    "Схема подллючения резистора",
                                    "Компенсирующее сопротивление",
                                    "Пороговые устройства",
                                    "Устав.",
                                    "Гист.",
                                    "Датчик",
                                    "обрыва",
                                    "Точность индикации",
                                    "Нижнее табло",
                                    "Корнеизвлечение",
                                    "Диапазон",
                                    "Режим",
                                    "Значение",
                                    "Усреднение",
                                    "минимум",
                                    "максимум",
                                    "единиц",
                                    "соответствует",
                                    "Адрес",
                                    "Скорость",
                                    "Установка пароля",
                                    "Конфигурация",
                                    "При нажатии кнопки \"Пуск\" производится чтение конфигурации прибора",
                                    "После завершения чтения  появляется результат измерения",
                                    "Для остановки измерения нажмите кнопку \"Стоп\"",
                                    "Перед подключением проверьте адрес и скорость",
                                    "Выберите Com-порт к которому подключен прибор.",
                                    "Нажмите \"Подключить\". При подключенном приборе",
                                    "кнопка останется нажатой с надписью \"Отключить\""}) {
            QTest::newRow(caption) << QString::fromUtf8(caption);
        }
        // The word "group" is only in the tag, to tell these rows apart in the report. The lookup
        // treats them like the others.
        QTest::newRow("group Цифровой выход") << QStringLiteral("Цифровой выход");
        QTest::newRow("group Токовый выход") << QStringLiteral("Токовый выход");
    }

    void labelsOfTheForm() {
        QFETCH(QString, caption);
        bool found = false;
        // The earlier result comes first in each step, so a match is kept while the loops run on.
        // A caption may be found as a label or as a group title, and the test does not tell which.
        for (auto* label : window_->findChildren<QLabel*>()) found = found || label->text() == caption;
        for (auto* group : window_->findChildren<QGroupBox*>()) found = found || group->title() == caption;
        QVERIFY(found);
    }

    void menuHasAboutUnderHelp() {
        auto* about = widget<QAction>(QStringLiteral("About1"));
        QCOMPARE(about->text(), QStringLiteral("&О программе"));  // О underlined: chosen with the key О
        auto* menu = widget<QMenu>(QStringLiteral("Help1"));
        QCOMPARE(menu->title(), QStringLiteral("&Помощь"));
        // The lookup by name would find the action anywhere in the window, so its place in this
        // menu has to be checked separately.
        QVERIFY(menu->actions().contains(about));
    }

    // The order of the items matters as much as their texts. For sRng the index goes into the
    // image as it is: picking item 3 puts 3 into ED[6], so two swapped items would make the window
    // write the wrong mode.
    void listItems_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("SelMd") << "SelMd"
                               << QStringList{"Термосопротивление 50M  R100/R0=1.4260 (Cu65)",
                                              "Термосопротивление 53M  R100/R0=1.4260 (Cu63)",
                                              "Термосопротивление 100M  R100/R0=1.4260 (Cu61)",
                                              "Термосопротивление 50M  R100/R0=1.4280 (Cu85)",
                                              "Термосопротивление 53M  R100/R0=1.4280 (Cu83)",
                                              "Термосопротивление 100M  R100/R0=1.4280 (Cu81)",
                                              "Термосопротивление 50П  R100/R0=1.3910  (PtH5)",
                                              "Термосопротивление 100П  R100/R0=1.3910  (PtH1)",
                                              "Термосопротивление Pt100  R100/R0=1.3850  (Ptb1)",
                                              "Термопара ТЖК (J) (FC)",
                                              "Термопара ХК (L) (HE)",
                                              "Термопара ХА (K) (HA)",
                                              "Термопара ТПП (S) (PP)",
                                              "Термопара ТПР (B) (Pr)",
                                              "Термопара ТПВ (A-1) (BP)",
                                              "Напряжение 0...20 мВ (U20)",
                                              "Напряжение 0...50 мВ (U50)",
                                              "Напряжение 0...100 мВ (U100)",
                                              "Напряжение 0...1000 мВ (U1V)",
                                              "Входной ток 0...20 мА (I020)",
                                              "Входной ток 4...20 мА (I420)",
                                              "Входной ток 0...5 мА (I05)",
                                              "Сопротивление 0...320 Ом (R)"};
        QTest::newRow("SelSh") << "SelSh"
                               << QStringList{"2-проводная", "2-проводная с компенсацией", "3-проводная",
                                              "4-проводная"};
        QTest::newRow("MSqrt") << "MSqrt" << QStringList{"Выключено", "Включено"};
        QTest::newRow("OutLm") << "OutLm" << QStringList{"0...20 мА", "4...20 мА", "0...5 мА", "Выключено"};
        QTest::newRow("IndB") << "IndB" << QStringList{"Выкл.", "Вкл."};
        QTest::newRow("sRng") << "sRng"
                              << QStringList{"Входной полный", "Входной заданный", "Условный полный",
                                             "Условный заданный"};
        QTest::newRow("AnMd") << "AnMd" << QStringList{"Измермтельный", "Фиксированный"};
        QTest::newRow("Medt") << "Medt" << Numbers(1, 30);
        QTest::newRow("Uf") << "Uf" << QStringList{"0", "1", "2", "3"};
        QTest::newRow("Ind") << "Ind" << QStringList{"Выключена", "Уставка 1",       "Уставка 2",
                                                     "Уставка 3", "Тип вх. сигнала", "°C"};
        // Address 1 stands at index 0, so in this list the index is always one less than the
        // address. 255 is the last one offered.
        QTest::newRow("DevAdr") << "DevAdr" << Numbers(1, 255);
        QTest::newRow("DevSpd") << "DevSpd"
                                << QStringList{"2400", "4800", "9600", "19200", "38400", "57600", "115200"};
        const QStringList relay{"Выключен", "Прямая", "Инверсная"};
        // A sample of the thirty relay lists, taken from shown and hidden channels alike. Hidden
        // lists need their items too.
        for (const char* list : {"r1Ch1", "r1ChA", "r3Ch2", "r4Ch4", "r5Ch5", "r5ChA"}) {
            QTest::newRow(list) << QString::fromLatin1(list) << relay;
        }
    }

    void listItems() {
        QFETCH(QString, list);
        QFETCH(QStringList, items);
        auto* combo = widget<QComboBox>(list);
        QStringList shown;
        for (int i = 0; i < combo->count(); ++i) shown << combo->itemText(i);
        QCOMPARE(shown, items);
    }

    // Only SelSh and the port list (a typed device path) take typed text; a text that matches no
    // wiring item commits nothing.
    void onlyTheWiringListIsEditable() {
        for (auto* combo : window_->findChildren<QComboBox*>()) {
            QCOMPARE(combo->isEditable(), combo->objectName() == QLatin1String("SelSh") ||
                                              combo->objectName() == QLatin1String("SetCom"));
        }
        auto* scheme = widget<QComboBox>(QStringLiteral("SelSh"));
        const uint8_t before = instrument_->ED[2];
        scheme->lineEdit()->setText(QStringLiteral("5-проводная"));
        // Qt adds unknown text to an editable list on Return unless the insert policy forbids it.
        // The test therefore checks two things: the image byte is unchanged and the list still has
        // its four items.
        QTest::keyClick(scheme->lineEdit(), Qt::Key_Return);
        QCOMPARE(instrument_->ED[2], before);
        QCOMPARE(scheme->count(), 4);  // nothing inserted
    }

    // Six typed characters at most in the listed fields; what the window shows is never cut.
    void numericFieldLengths() {
        for (const char* name : {"InRlin", "sCh1", "sCh5", "gCh2", "Dplo", "Dphi"}) {
            auto* field = widget<QLineEdit>(QLatin1String(name));
            field->clear();
            QTest::keyClicks(field, QStringLiteral("1234567"));
            QCOMPARE(field->text(), QStringLiteral("123456"));
            // Seven characters, one more than may be typed: the value is -32768 tenths, the lowest
            // a signed 16-bit word can hold. QLineEdit's maxLength would cut text set by the
            // program as well, so the limit has to act on typing alone.
            window_->controls().setText(name, "-3276.8");
            QCOMPARE(field->text(), QStringLiteral("-3276.8"));
        }
        for (const char* name : {"Iolo", "Iohi", "Icod"}) {  // no limit (hidden or disabled at start)
            auto* field = widget<QLineEdit>(QLatin1String(name));
            // Hidden or disabled fields cannot be tried by typing, so their properties are read
            // instead. Both ways of limiting are looked at, a validator and a maximum length.
            QVERIFY(field->validator() == nullptr);
            QVERIFY(field->maxLength() > 6);
        }
    }

    // The service mode through the keyboard, the way a service engineer opens it.
    void hotKeysOpenAndCloseTheServicePanels() {
        // The two helpers are not opposites. Each asks for both panels, so if only one of them
        // were shown, both helpers would return false and the test would fail in either phase.
        const auto panelsShown = [this] { return visible("PanelEEtoMemo") && visible("DebugClb"); };
        const auto panelsHidden = [this] { return !visible("PanelEEtoMemo") && !visible("DebugClb"); };
        // Hot key 12 alone does nothing. It needs 13 pressed before it, and 13 by itself shows
        // nothing either, which the next step checks.
        HotKey(12);
        QVERIFY(panelsHidden());
        QCOMPARE(Inside(window_->core()).service.ServiceState, 0);

        HotKey(13);
        QVERIFY(panelsHidden());
        HotKey(12);
        QVERIFY(panelsShown());
        QVERIFY(Inside(window_->core()).service.trafficLog);
        // The whole value is compared, not single bits: with the panels open, exactly these two
        // states are set and nothing of the preparation by 13 is left over.
        QCOMPARE(Inside(window_->core()).service.ServiceState, vok::svPanelsShown | vok::svTrafficLog);

        HotKey(12);
        QVERIFY(panelsHidden());
        QVERIFY(!Inside(window_->core()).service.trafficLog);
        QCOMPARE(Inside(window_->core()).service.ServiceState, 0);
        // Closing has also used up the earlier 13, so a further 12 stays without effect. If it
        // opened the panels again, 12 alone would be enough after the first use.
        HotKey(12);
        QVERIFY(panelsHidden());
    }

    void hotKeys10And11ChangeNothingAnd14ShowsTstComForGood() {
        HotKey(10);
        HotKey(11);
        QCOMPARE(Inside(window_->core()).service.ServiceState, 0);
        QVERIFY(!visible("TstCom"));
        HotKey(14);
        QVERIFY(visible("TstCom"));
        QVERIFY(widget(QStringLiteral("TstCom"))->isVisible());
        // A second 14 must not work as a switch that hides the button again. The keys after it
        // open and close the service panels, which must not take the button with them.
        HotKey(14);
        HotKey(13);
        HotKey(12);
        HotKey(12);
        QVERIFY(visible("TstCom"));
    }

    void clockLine() {
        std::tm local{};
        // std::tm counts years from 1900 and months from 0, so 2024 is stored as 124 and January
        // as 0. Single-digit parts are chosen to show the leading zeros, and day 7 with month 1
        // would reveal the two being swapped.
        local.tm_year = 2024 - 1900;
        local.tm_mon = 0;
        local.tm_mday = 7;
        local.tm_hour = 9;
        local.tm_min = 5;
        local.tm_sec = 3;
        window_->core().ClockTick(local);
        QCOMPARE(text("RealTime"), QStringLiteral("09:05:03   07-01-2024"));
    }

    // The timer drives the clock from the computer's local time.
    void clockTicksOnItsOwn() {
        // The first tick is due after about a second. Five seconds leave room for a slow machine,
        // and the wait ends as soon as the caption changes.
        QTRY_VERIFY_WITH_TIMEOUT(text("RealTime") != QStringLiteral("Текущее время"), 5000);
        static const QRegularExpression line(
            QStringLiteral("^\\d\\d:\\d\\d:\\d\\d   (\\d\\d-\\d\\d-\\d{4})$"));
        const QRegularExpressionMatch match = line.match(text("RealTime"));
        QVERIFY2(match.hasMatch(), qPrintable(text("RealTime")));
        // Yesterday is accepted because midnight may pass between the tick and this line: a label
        // written at 23:59:59 on the 7th would otherwise be compared with the 8th.
        const QStringList today{QDate::currentDate().addDays(-1).toString(QStringLiteral("dd-MM-yyyy")),
                                QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy"))};
        QVERIFY(today.contains(match.captured(1)));
    }

    void passwordKeyFilter_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");
        // Counts the refused keys, one beep for each: "+1.2" loses the plus and the point, so it
        // gives "12" and 2. Keys that are let through must stay silent.
        QTest::addColumn<int>("beeps");
        QTest::newRow("digits") << "1234"
                                << "1234" << 0;
        QTest::newRow("a letter") << "12a"
                                  << "12" << 1;
        QTest::newRow("a Cyrillic letter") << "1ж2"
                                           << "12" << 1;
        QTest::newRow("minus") << "-5"
                               << "5" << 1;
        QTest::newRow("space") << "4 2"
                               << "42" << 1;
        QTest::newRow("plus and point") << "+1.2"
                                        << "12" << 2;
        // Here \b stands for the Backspace key, which the test sends as a key press. The filter
        // must let it through without a beep although it is no digit.
        QTest::newRow("backspace") << "123\b"
                                   << "12" << 0;
    }

    void passwordKeyFilter() {
        QFETCH(QString, typed);
        QFETCH(QString, result);
        QFETCH(int, beeps);
        auto* field = widget<QLineEdit>(QStringLiteral("PswValue"));
        field->setText(QString());
        field->setFocus();
        // The field keeps its four positions even when empty, so the cursor is put on the first
        // one before typing starts.
        field->setCursorPosition(0);
        // The counter belongs to the window and is not reset here, so the test compares the
        // difference and not the total.
        const int before = window_->controls().beepCount();
        // Qt's codes for letter keys are those of the capitals, hence toUpper() for the key, while
        // the text sent along keeps the case as typed: 'a' goes out as Key_A with the text "a".
        for (const QChar c : typed) {
            if (c == QLatin1Char('\b')) {
                QTest::keyClick(field, Qt::Key_Backspace);
            } else {
                // QTest's own typing knows Latin-1 only; a Cyrillic key is sent as its text.
                QTest::sendKeyEvent(
                    QTest::Click, field,
                    c.unicode() < 0x80 ? static_cast<Qt::Key>(c.toUpper().unicode()) : Qt::Key_unknown,
                    QString(c), Qt::NoModifier);
            }
        }
        QCOMPARE(field->text(), result);
        QCOMPARE(window_->controls().beepCount() - before, beeps);
    }

    void passwordFieldShowsUnfilledPositionsAsHashes() {
        auto* field = widget<QLineEdit>(QStringLiteral("PswValue"));
        field->setText(QStringLiteral("12"));
        // The hashes are only in displayText(). text() leaves them out, so code that reads the
        // field gets "12" and has to notice itself that two digits are missing.
        QCOMPARE(field->displayText(), QStringLiteral("12##"));
        field->setText(QStringLiteral("123456"));
        // The four positions also limit text set by the program, unlike in the numeric fields: of
        // "123456" the first four digits stay.
        QCOMPARE(field->text(), QStringLiteral("1234"));
    }

    // A password write that fails to convert shows the error box; the field keeps its text.
    void errorBoxFromAHandler() {
        auto* field = widget<QLineEdit>(QStringLiteral("PswValue"));
        field->setText(QString());
        // The closer has to exist before the click. A modal box runs its own event loop, so the
        // click would not return until someone closes the box. The closer also records the text of
        // each box it meets.
        ModalCloser closer;
        QTest::mouseClick(widget<QPushButton>(QStringLiteral("SetPasw")), Qt::LeftButton);
        QCOMPARE(closer.texts.size(), 1);
        QVERIFY(!closer.texts.first().isEmpty());
        QCOMPARE(field->text(), QString());
        // The window goes on.
        QTest::mouseClick(widget<QPushButton>(QStringLiteral("ClearMemo")), Qt::LeftButton);
        // The log was cleared just before, so the comparison below can be exact: one line and
        // nothing left over from the failed write.
        window_->controls().appendLog("still here");
        QCOMPARE(widget<QPlainTextEdit>(QStringLiteral("InforF"))->toPlainText(),
                 QStringLiteral("still here"));
    }

    // Four digits are required: three typed digits are no password and are not sent as one.
    void incompletePasswordIsRefused() {
        auto* field = widget<QLineEdit>(QStringLiteral("PswValue"));
        field->setText(QStringLiteral("123"));
        ModalCloser closer;
        QTest::mouseClick(widget<QPushButton>(QStringLiteral("SetPasw")), Qt::LeftButton);
        QCOMPARE(closer.texts.size(), 1);
        QCOMPARE(field->text(), QStringLiteral("123"));
        // The password is text and not a number: the leading zero has to survive, since "123" was
        // refused just above.
        field->setText(QStringLiteral("0123"));
        QCOMPARE(window_->controls().text("PswValue"), std::string("0123"));
    }

    // Entering fills the field from the image and selects it; Enter and leaving commit.
    void numericFieldEnterCommitAndLeave() {
        window_->activateWindow();
        // Focus events reach a field only while its window is active, and activation comes from
        // the desktop some time after the request, so the test has to wait for it.
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        // A field on a page that is not in front cannot take the focus, so the page holding Dphi
        // and Dplo is brought forward first.
        widget<QTabWidget>(QStringLiteral("PageControl1"))->setCurrentIndex(3);
        Pick("sRng", 1);  // "Входной заданный": the range is the operator's
        auto* upper = widget<QLineEdit>(QStringLiteral("Dphi"));
        auto* lower = widget<QLineEdit>(QStringLiteral("Dplo"));
        // Text that cannot come from the image: when it gives way to "320.0", entering must have
        // refilled the field.
        upper->setText(QStringLiteral("junk"));
        upper->setFocus(Qt::TabFocusReason);
        QCOMPARE(upper->text(), QStringLiteral("320.0"));
        QTRY_COMPARE(upper->selectedText(), QStringLiteral("320.0"));

        // The typed text replaces the selected value. Without the selection the digits would be
        // added to "320.0" and the committed number would be a different one.
        QTest::keyClicks(upper, QStringLiteral("25.5"));
        QTest::keyClick(upper, Qt::Key_Return);
        // The image holds tenths: 25.5 is stored as 255. Further down, 12 becomes 120 and comes
        // back as "12.0", so the field shows the stored value and not the typed text.
        QCOMPARE(instrument_->ReadRangeWord(36), 255);
        QCOMPARE(upper->text(), QStringLiteral("25.5"));
        // Return commits but does not leave the field, so the operator can go on typing. Leaving
        // is tried separately in the next step.
        QVERIFY(upper->hasFocus());

        upper->setText(QStringLiteral("12"));
        lower->setFocus(Qt::TabFocusReason);  // leaving commits
        QCOMPARE(instrument_->ReadRangeWord(36), 120);
        QCOMPARE(upper->text(), QStringLiteral("12.0"));
    }

    // Each attempt shows the format error once; focus that the box itself takes and gives back is
    // no leaving or entering of the field, so no box reopens itself.
    void formatErrorShowsOncePerAttempt() {
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        widget<QTabWidget>(QStringLiteral("PageControl1"))->setCurrentIndex(3);
        auto* upper = widget<QLineEdit>(QStringLiteral("Dphi"));
        auto* lower = widget<QLineEdit>(QStringLiteral("Dplo"));
        upper->setFocus(Qt::TabFocusReason);
        ModalCloser closer;
        // The selection is made explicitly so that "abc" replaces the value and does not end up
        // beside it.
        upper->selectAll();
        QTest::keyClicks(upper, QStringLiteral("abc"));
        QTest::keyClick(upper, Qt::Key_Return);
        QTRY_COMPARE(closer.texts, QStringList{QStringLiteral("Неверный формат числа")});
        // A second box would come only later, from the events that follow the closing of the
        // first. The count is therefore checked again once the queue has settled; checking at once
        // would miss it.
        QVERIFY(vok::test::Settle());
        QCOMPARE(closer.texts.size(), 1);
        QCOMPARE(upper->text(), QStringLiteral("abc"));  // kept for the operator to mend
        // 3200 is the 320.0 from before: refused text must not reach the image, neither on Return
        // nor, as checked at the end, on leaving.
        QCOMPARE(instrument_->ReadRangeWord(36), 3200);

        window_->activateWindow();  // as the desktop does when the box has gone
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        QVERIFY(vok::test::Settle());
        QCOMPARE(closer.texts.size(), 1);
        QVERIFY(upper->hasFocus());
        // Leaving the field with the bad text still in it is a new attempt, so here a second box
        // is right and the count goes from 1 to 2, but no further.
        lower->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(closer.texts.size(), 2);
        QVERIFY(vok::test::Settle());
        QCOMPARE(closer.texts.size(), 2);
        QCOMPARE(instrument_->ReadRangeWord(36), 3200);
    }

    // The operator's pick of sRng moves the output-range group into the conditional group's place.
    void rangeModeMovesTheOutputGroup() {
        widget<QTabWidget>(QStringLiteral("PageControl1"))->setCurrentIndex(3);
        Pick("sRng", 3);
        // The index of the item is stored unchanged, so item 3 of the list is the value 3 in the
        // image.
        QCOMPARE(instrument_->ED[6], 3);
        QApplication::processEvents();
        QVERIFY(widget(QStringLiteral("RngUE"))->isVisible());
        // With the conditional group shown, the output group stands to its right at 296. With it
        // hidden, the output group takes over its left edge, so the second check compares the two
        // positions and needs no number.
        QCOMPARE(widget(QStringLiteral("RngOut"))->x(), 296);
        QCOMPARE(text("Units"), QStringLiteral("Уставки в условных единицах"));
        Pick("sRng", 0);
        QApplication::processEvents();
        QVERIFY(!widget(QStringLiteral("RngUE"))->isVisible());
        QCOMPARE(widget(QStringLiteral("RngOut"))->x(), widget(QStringLiteral("RngUE"))->x());
        QVERIFY(widget(QStringLiteral("RngOut"))->isVisible());
    }

    void aboutShowsTheVersionAtEveryOpening() {
        QStringList versions;
        QStringList clockBefore;
        QStringList clockWhileOpen;
        QList<QWidget*> modals;
        auto* about = &window_->about();
        // Triggering the action does not return while the dialog is open, so whatever has to
        // happen meanwhile is done in this callback. It only collects values; the comparisons
        // follow after both openings.
        ModalCloser closer([&](QWidget* modal) {
            modals << modal;
            versions << about->findChild<QLabel*>(QStringLiteral("VersionAbout"))->text();
            // The main window's timers go on meanwhile.
            clockBefore << text("RealTime");
            // Checked after the box: a failure inside its handler would leave the box open.
            static_cast<void>(QTest::qWaitFor([&] { return text("RealTime") != clockBefore.last(); }, 20000));
            clockWhileOpen << text("RealTime");
            // Spoils the label on purpose. The second opening shows the version again only if it
            // is written each time and not just once when the dialog is built.
            about->findChild<QLabel*>(QStringLiteral("VersionAbout"))->setText(QStringLiteral("changed"));
            QTest::mouseClick(about->findChild<QPushButton*>(QStringLiteral("AboutOK")), Qt::LeftButton);
            if (about->isVisible()) about->reject();  // never leave the test hanging
        });
        widget<QAction>(QStringLiteral("About1"))->trigger();
        widget<QAction>(QStringLiteral("About1"))->trigger();
        // Both openings must use the same dialog object, the one that window_->about() gives, and
        // no other modal window may have come up.
        QCOMPARE(modals, (QList<QWidget*>{about, about}));
        QVERIFY(about->isModal());
        QCOMPARE(versions, (QStringList{QStringLiteral("v.1.14.0000"), QStringLiteral("v.1.14.0000")}));
        // Makes sure there are two entries in the list before the lines below index them.
        QCOMPARE(clockWhileOpen.size(), 2);
        QVERIFY(clockWhileOpen[0] != clockBefore[0]);
        QVERIFY(clockWhileOpen[1] != clockBefore[1]);
        QVERIFY(!about->isVisible());
    }

    void aboutWindowContents() {
        vok::TPAbout& about = window_->about();
        QCOMPARE(about.objectName(), QStringLiteral("PAbout"));
        QCOMPARE(about.windowTitle(), QStringLiteral("About"));
        QCOMPARE(about.findChild<QLabel*>(QStringLiteral("Label1"))->text(),
                 QStringLiteral("Конфигурирование"));
        QCOMPARE(about.findChild<QLabel*>(QStringLiteral("Label2"))->text(), QStringLiteral("Измерителей"));
        QCOMPARE(about.findChild<QLabel*>(QStringLiteral("Label3"))->text(), QStringLiteral("регуляторов"));
        QCOMPARE(about.findChild<QPushButton*>(QStringLiteral("AboutOK"))->text(), QStringLiteral("OK"));
        QVERIFY(!about.findChild<QLabel*>(QStringLiteral("WebAddress"))->text().isEmpty());
        auto* image = about.findChild<QWidget*>(QStringLiteral("ImageAbout"));
        QCOMPARE(image->size(), QSize(80, 73));
        auto* product = image->findChild<QLabel*>(QStringLiteral("ImageProduct"));
        auto* maker = image->findChild<QLabel*>(QStringLiteral("ImageMaker"));
        QVERIFY(!product->pixmap().isNull());
        QVERIFY(!maker->pixmap().isNull());
        // The two pictures cover exactly the same area, so which one is seen depends on their
        // stacking order alone. That order is checked next.
        QCOMPARE(product->geometry(), maker->geometry());
        // The maker's logo lies over the product's: it is the one seen.
        QCOMPARE(image->childAt(40, 36), maker);
    }

    void exitClosesAndReleasesTheHotKeys() {
        QTest::mouseClick(widget<QPushButton>(QStringLiteral("Exit")), Qt::LeftButton);
        QVERIFY(!window_->isVisible());
        // Closing hides the window but does not destroy it, so its hot keys can still be asked
        // about.
        for (int id : {14, 13, 12, 11, 10}) QVERIFY(!window_->hotKeys().held(id));
        // The same key that shows TstCom in an open window must do nothing after closing. The
        // registration list alone would not prove that the key press is ignored.
        HotKey(14);
        QVERIFY(!visible("TstCom"));
    }

    // The whole road's first step through the real serial code: the simulated instrument answers
    // on a pseudo-terminal, the window takes its connected look and reads the configuration.
    void connectsToTheSimulatedInstrument() {
        vok::test::SimOnPty line;
        // The simulated instrument has to be serving before the window opens its port, because the
        // click on ConnectCom starts the exchange at once. Created before the new window, it is
        // there for the whole exchange.
        QVERIFY2(line.Serve(), line.server.Error().c_str());
        QVERIFY(Open(line.Ports()));
        QCOMPARE(text("SetCom"), QStringLiteral("COM1 (демо-прибор)"));
        QTest::mouseClick(widget<QPushButton>(QStringLiteral("ConnectCom")), Qt::LeftButton);
        // There is no wait between the click and the checks: connecting and reading the
        // configuration are finished when the click returns, which the progress value of 100
        // confirms.
        QCOMPARE(text("ConnectCom"), QStringLiteral("Отключить"));
        QVERIFY(widget<QPushButton>(QStringLiteral("ConnectCom"))->isChecked());
        QVERIFY(visible("Panel_wMode"));
        QCOMPARE(text("DevNum"), QStringLiteral("1"));
        QCOMPARE(text("StaticTextDevSpd"), QStringLiteral("19200"));
        QCOMPARE(widget<QProgressBar>(QStringLiteral("ReadM"))->value(), 100);
        QVERIFY(widget<QPlainTextEdit>(QStringLiteral("InforF"))
                    ->toPlainText()
                    .startsWith(QStringLiteral("Поиск на Com1. Ждите!")));
        // The same button disconnects on the second click, and the caption and Panel_wMode have to
        // go back to how startUpState finds them.
        QTest::mouseClick(widget<QPushButton>(QStringLiteral("ConnectCom")), Qt::LeftButton);
        QCOMPARE(text("ConnectCom"), QStringLiteral("Подключить"));
        QVERIFY(!visible("Panel_wMode"));
        window_.reset();  // the port goes before the server it talks to
    }
};

int main(int argc, char** argv) {
    // Has to come before the application object, since Qt takes over the locale from the
    // environment when that object is built. LC_ALL outranks LANG and the single LC_ settings, so
    // none of those can bring a decimal comma back.
    qputenv("LC_ALL", "C.UTF-8");  // the point as decimal separator, whatever the machine's locale
    // Widgets may be created only once an application object exists, and it has to outlive them,
    // so it is declared before the test object that opens the windows.
    vok::Application application(argc, argv);
    TestMainWindow test;
    // qExec() returns a value other than zero when a test fails, and passing it on as the exit
    // code lets the test runner see the failure.
    return QTest::qExec(&test, argc, argv);
}
#include "tst_main_window.moc"
