// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The main window on a real X server of 1024 x 600 pixels with a window manager (Openbox), where
// the window manager's activation moves the focus: the caption the server holds, the window
// fitting the screen with its frame, typing into the fields with boxes in between and a click
// back from another window, each checked in ED, and a held service combination.
#include <QAbstractButton>
#include <QDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QtTest>
#include <memory>

#include "application.h"
#include "build_settings.h"
#include "e2e_rig.h"
#include "modal_closer.h"
#include "settle.h"
#include "support/inside.h"
#include "x_key_log.h"
#include "x_session.h"

// clang-format off
// Last: Xlib's macros (None, KeyPress, FocusIn, ...) would break the Qt headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
// clang-format on

using vok::test::E2eRig;
using vok::test::Inside;
using vok::test::ModalCloser;
using vok::test::XServerWait;
using vok::test::XSession;

namespace {

bool toolsMissing = false;

// A text property of a window as the X server holds it, UTF-8 or Latin-1 as stored.
QString WindowProperty(unsigned long window, const char* name) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return {};
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    QString text;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
        data) {
        const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(count));
        text = type == XInternAtom(display, "UTF8_STRING", False) ? QString::fromUtf8(bytes)
                                                                  : QString::fromLatin1(bytes);
        XFree(data);
    }
    XCloseDisplay(display);
    return text;
}

// Whether the X server gives the keyboard to this window (or to a window inside it): what the
// window manager has done, not what Qt expects of its own activation request.
bool HasXFocus(unsigned long window) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    bool inside = false;
    for (Window w = focus; w != 0 && !inside;) {
        inside = w == window;
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, w, &root, &parent, &children, &count)) break;
        if (children) XFree(children);
        w = parent == root ? 0 : parent;
    }
    XCloseDisplay(display);
    return inside;
}

// A click of the mouse at the middle of a widget, through the X server.
bool ClickAt(QWidget* widget) {
    const QPoint at = widget->mapToGlobal(QPoint(widget->width() / 2, widget->height() / 2));
    return XSession::Xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                              QStringLiteral("click"), QStringLiteral("1")});
}

bool TypeKeys(const QString& text) { return XSession::Xdotool({QStringLiteral("type"), text}); }
bool Key(const QString& key) { return XSession::Xdotool({QStringLiteral("key"), key}); }

}  // namespace

class TestWindowX11 : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<E2eRig> rig_;
    E2eRig& rig() { return *rig_; }
    QLineEdit* field(const char* name) { return rig().widget<QLineEdit>(name); }
    int32_t Entry(int entry) { return rig().rec().ReadSetPoint(entry); }

    // A box is answered as an operator answers it: once the window manager has given it the
    // keyboard. Answered sooner, within a millisecond of its mapping, the X focus never left the
    // main window, Qt (which counted the box active from its own activation request) is left with
    // no active window, and no focus event comes to mend it: no hand can do that, only a test.
    static void AnswerOnceFocused(QWidget* modal) {
        const QPointer<QWidget> box(modal);
        // Qt counts the box active from its own request at once; the X server's focus says when
        // the window manager has really given it the keyboard.
        if (!QTest::qWaitFor([&] { return !box || (box->isActiveWindow() && HasXFocus(box->winId())); },
                             XServerWait))
            qWarning("the window manager never focused the box; answered all the same");
        if (auto* dialog = qobject_cast<QDialog*>(box.data())) dialog->accept();
    }

    // The n-th box answered; the main window has its activation back.
    void AfterBox(const ModalCloser& closer, int n) {
        QTRY_COMPARE_WITH_TIMEOUT(closer.texts.size(), n, XServerWait);
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget() == nullptr, XServerWait);
        QTRY_VERIFY_WITH_TIMEOUT(rig().window->isActiveWindow(), XServerWait);
    }

private slots:
    void initTestCase() {
        if (toolsMissing) QSKIP("Xvfb, xdotool, openbox or xprop is not installed");
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    }

    void init() {
        rig_ = std::make_unique<E2eRig>();
        QTRY_VERIFY_WITH_TIMEOUT(rig().window->isActiveWindow(), XServerWait);
        QTRY_VERIFY_WITH_TIMEOUT(!rig().window->windowHandle()->frameMargins().isNull(),
                                 XServerWait);  // framed by Openbox
        QVERIFY(rig().click("ConnectCom"));
        QVERIFY(rig().shown().HasState(vok::stConfigRead));
    }

    void cleanup() { rig_.reset(); }

    // The caption as the server has it: the title bar and the task bar read it from there.
    void captionIsExact() {
        const unsigned long window = rig().window->winId();
        QCOMPARE(WindowProperty(window, "_NET_WM_NAME"), QStringLiteral("Конфигуратор ВОК-8150"));
        QCOMPARE(QApplication::applicationDisplayName(), QStringLiteral("Lak"));
        ModalCloser closer(AnswerOnceFocused);
        rig().window->controls().messageBox("Запись завершена!");
        QCOMPARE(closer.titles, QStringList{QStringLiteral("Lak")});
    }

    // Frame, menu and status bar on the 1024 x 600 screen; the pages whole, the log pane below.
    void fitsTheSmallScreen() { TMsFits(); }

    // "Уставки": abc, Enter, the box; a click into gCh1 brings the box again and leaves the
    // focus in sCh1; what is typed then goes there. Mended, gCh1 takes its own value.
    void setPointAfterAFormatError() {
        ModalCloser closer(AnswerOnceFocused);
        const int32_t setPoint = Entry(10), hysteresis = Entry(15);
        rig().ShowPageOf(field("sCh1"));
        QVERIFY(ClickAt(field("sCh1")));
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), field("sCh1"), XServerWait);
        QTRY_COMPARE_WITH_TIMEOUT(field("sCh1")->selectedText(), field("sCh1")->text(), XServerWait);
        QVERIFY(TypeKeys(QStringLiteral("abc")));
        QVERIFY(Key(QStringLiteral("Return")));
        AfterBox(closer, 1);
        QVERIFY(ClickAt(field("gCh1")));
        AfterBox(closer, 2);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), field("sCh1"), XServerWait);
        QVERIFY(TypeKeys(QStringLiteral("5")));
        QVERIFY(Key(QStringLiteral("Return")));
        AfterBox(closer, 3);
        QCOMPARE(Entry(10), setPoint);
        QCOMPARE(Entry(15), hysteresis);

        QVERIFY(Key(QStringLiteral("ctrl+a")));
        QVERIFY(TypeKeys(QStringLiteral("5")));
        QVERIFY(Key(QStringLiteral("Return")));
        QTRY_COMPARE_WITH_TIMEOUT(Entry(10), 50, XServerWait);
        QVERIFY(ClickAt(field("gCh1")));
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), field("gCh1"), XServerWait);
        QTRY_COMPARE_WITH_TIMEOUT(field("gCh1")->selectedText(), field("gCh1")->text(), XServerWait);
        QVERIFY(TypeKeys(QStringLiteral("2")));
        QVERIFY(Key(QStringLiteral("Return")));
        QTRY_COMPARE_WITH_TIMEOUT(Entry(15), 20, XServerWait);
        QCOMPARE(Entry(10), 50);
        QCOMPARE(closer.texts.size(), 3);
    }

    // "Выход", "Входной заданный": abc into Dphi, a click into Dplo and a Tab, both refused;
    // then Dplo left without typing keeps its value, and typed into stores its own.
    void upperRangeAfterAFormatError() {
        ModalCloser closer(AnswerOnceFocused);
        QVERIFY(rig().pick("sRng", 1));
        const int32_t low = rig().rec().ReadRangeWord(32), high = rig().rec().ReadRangeWord(36);
        rig().ShowPageOf(field("Dphi"));
        QVERIFY(ClickAt(field("Dphi")));
        QTRY_COMPARE_WITH_TIMEOUT(field("Dphi")->selectedText(), field("Dphi")->text(), XServerWait);
        QVERIFY(TypeKeys(QStringLiteral("abc")));
        QVERIFY(Key(QStringLiteral("Return")));
        AfterBox(closer, 1);
        QVERIFY(ClickAt(field("Dplo")));
        AfterBox(closer, 2);
        QVERIFY(Key(QStringLiteral("Tab")));
        AfterBox(closer, 3);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), field("Dphi"), XServerWait);
        QCOMPARE(rig().rec().ReadRangeWord(32), low);
        QCOMPARE(rig().rec().ReadRangeWord(36), high);

        QVERIFY(Key(QStringLiteral("ctrl+a")));
        QVERIFY(TypeKeys(QStringLiteral("750")));
        QVERIFY(Key(QStringLiteral("Return")));
        QTRY_COMPARE_WITH_TIMEOUT(rig().rec().ReadRangeWord(36), 7500, XServerWait);
        QVERIFY(ClickAt(field("Dplo")));
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), field("Dplo"), XServerWait);
        QVERIFY(Key(QStringLiteral("Tab")));
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() != field("Dplo"), XServerWait);
        QCOMPARE(rig().rec().ReadRangeWord(32), low);
        QCOMPARE(rig().rec().ReadRangeWord(36), 7500);
        QVERIFY(ClickAt(field("Dplo")));
        QTRY_COMPARE_WITH_TIMEOUT(field("Dplo")->selectedText(), field("Dplo")->text(), XServerWait);
        QVERIFY(TypeKeys(QStringLiteral("5")));
        QVERIFY(Key(QStringLiteral("Return")));
        QTRY_COMPARE_WITH_TIMEOUT(rig().rec().ReadRangeWord(32), 50, XServerWait);
        QCOMPARE(rig().rec().ReadRangeWord(36), 7500);
        QCOMPARE(closer.texts.size(), 3);
    }

    // A value typed into sCh1, another window clicked, then a click straight into gCh1: sCh1
    // keeps what was typed into it, gCh1 what is typed into it now; both written as they are.
    void clickBackFromAnotherWindow() {
        ModalCloser closer(AnswerOnceFocused);
        rig().ShowPageOf(field("sCh1"));
        QVERIFY(ClickAt(field("sCh1")));
        QTRY_COMPARE_WITH_TIMEOUT(field("sCh1")->selectedText(), field("sCh1")->text(), XServerWait);
        QVERIFY(TypeKeys(QStringLiteral("7")));

        QWidget other;
        other.setWindowTitle(QStringLiteral("another window"));
        other.setGeometry(40, 40, 200, 100);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        QVERIFY(ClickAt(&other));
        QTRY_VERIFY_WITH_TIMEOUT(other.isActiveWindow(), XServerWait);

        QVERIFY(ClickAt(field("gCh1")));
        QTRY_VERIFY_WITH_TIMEOUT(rig().window->isActiveWindow(), XServerWait);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), field("gCh1"), XServerWait);
        QTRY_COMPARE_WITH_TIMEOUT(Entry(10), 70, XServerWait);
        QTRY_COMPARE_WITH_TIMEOUT(field("gCh1")->selectedText(), field("gCh1")->text(), XServerWait);
        QVERIFY(TypeKeys(QStringLiteral("3")));
        QVERIFY(Key(QStringLiteral("Return")));
        QTRY_COMPARE_WITH_TIMEOUT(Entry(15), 30, XServerWait);
        QCOMPARE(Entry(10), 70);
        QCOMPARE(closer.texts, QStringList());
        QVERIFY(rig().click("Write"));
        const vok::sim::Memory memory = rig().line.simulator.GetMemory();
        for (const int entry : {10, 15}) {
            const auto at =
                static_cast<std::size_t>(rig().rec().SetPointOffset[static_cast<std::size_t>(entry)]);
            QCOMPARE(memory[at], rig().rec().ED[at]);
            QCOMPARE(memory[at + 1], rig().rec().ED[at + 1]);
        }
    }

    // Hot key 13, then hot key 12 held past the key-repeat delay: the panels open and stay open.
    void heldCombinationLeavesThePanelsOpen() {
        const auto combination = [](char letter) {
            return QStringLiteral("ctrl+alt+shift+%1").arg(QChar(letter).toLower());
        };
        QVERIFY(Key(combination(vok::settings::HotKey13)));
        QTRY_VERIFY_WITH_TIMEOUT((Inside(rig().core()).service.ServiceState & vok::svArmed) != 0,
                                 XServerWait);
        vok::test::XKeyLog log;
        QVERIFY(XSession::Xdotool({QStringLiteral("keydown"), combination(vok::settings::HotKey12)}));
        QTRY_VERIFY_WITH_TIMEOUT(log.Repeated(), XServerWait);  // held until the server repeats it
        QVERIFY(XSession::Xdotool({QStringLiteral("keyup"), combination(vok::settings::HotKey12)}));
        // A key of its own pressed after it: the server delivers in order, so once that has come,
        // so has every repeat, and the hot keys they gave have run.
        const std::size_t keys = log.Keys();
        QVERIFY(Key(QStringLiteral("Shift_R")));
        QTRY_COMPARE_WITH_TIMEOUT(log.Keys(), keys + 1, XServerWait);
        QVERIFY(vok::test::Settle());
        QVERIFY(rig().widget("DebugClb")->isVisibleTo(rig().window.get()));
        QVERIFY(rig().widget("PanelEEtoMemo")->isVisibleTo(rig().window.get()));
        QVERIFY(Inside(rig().core()).service.trafficLog);
    }

private:
    void TMsFits() {
        const QRect screen = rig().window->screen()->geometry();
        QCOMPARE(screen.size(), QSize(1024, 600));
        QTRY_VERIFY2(screen.contains(rig().window->frameGeometry()),
                     qPrintable(QStringLiteral("frame %1,%2 %3x%4")
                                    .arg(rig().window->frameGeometry().x())
                                    .arg(rig().window->frameGeometry().y())
                                    .arg(rig().window->frameGeometry().width())
                                    .arg(rig().window->frameGeometry().height())));
        for (QWidget* bar : {static_cast<QWidget*>(rig().window->menuBar()), rig().widget("StatusProg")}) {
            const QRect global(bar->mapToGlobal(QPoint(0, 0)), bar->size());
            QVERIFY2(screen.contains(global), qPrintable(bar->objectName()));
        }
        // The layout settles once the window manager's frame has been allowed for; until then
        // the pages may still scroll for a moment.
        auto* pages = rig().widget<QTabWidget>("PageControl1");
        QTRY_COMPARE_WITH_TIMEOUT(pages->height(), pages->sizeHint().height(),
                                  XServerWait);  // every row shows
        auto* scroll = rig().widget<QScrollArea>("PagesScroll");
        QTRY_VERIFY_WITH_TIMEOUT(!scroll->verticalScrollBar()->isVisible(), XServerWait);
        QVERIFY(rig().widget("InforF")->height() >= 3 * rig().widget("InforF")->fontMetrics().lineSpacing());
    }
};

int main(int argc, char** argv) {
    XSession session;
    toolsMissing = !vok::test::OpenDesktop(session, QStringLiteral("1024x600"),
                                           {QStringLiteral("Xvfb"), QStringLiteral("xdotool"),
                                            QStringLiteral("openbox"), QStringLiteral("xprop")});
    int status = 0;
    {
        vok::Application application(argc, argv);
        TestWindowX11 test;
        status = QTest::qExec(&test, argc, argv);
    }
    return status;
}
#include "tst_window_x11.moc"
