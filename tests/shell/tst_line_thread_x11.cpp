// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The window beside the line on a real X server with a window manager (Openbox): while a
// connection attempt waits on a silent line the window answers the window manager's ping
// (_NET_WM_PING), so desktops never take it for hung, and an expose left by a window moved off
// it is repainted. The old window did neither before the whole time-out had passed.
#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <functional>
#include <memory>
#include <vector>

#include "application.h"
#include "during.h"
#include "e2e_rig.h"
#include "exchange_gate.h"
#include "x_session.h"

// clang-format off
// Last: Xlib's macros would break the Qt headers above.
#include "support/wm_ping.h"
// clang-format on

using vok::test::During;
using vok::test::E2eRig;
using vok::test::PaintCounter;
using vok::test::XServerWait;
using vok::test::XSession;

namespace {

bool toolsMissing = false;

}  // namespace

class TestLineThreadX11 : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (toolsMissing) QSKIP("Xvfb or openbox is not installed");
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    }

    void answersThePingAndRepaintsDuringASilentWait() {
        E2eRig rig;
        QTRY_VERIFY_WITH_TIMEOUT(rig.window->isActiveWindow(), XServerWait);
        rig.line.ChangeFaults([](vok::sim::Faults& f) { f.noAnswer = true; });
        auto* log = rig.widget<QPlainTextEdit>("InforF");
        PaintCounter painted(log->viewport());
        std::unique_ptr<vok::test::WmPinger> pinger;
        std::unique_ptr<QWidget> cover;
        int paintsBefore = 0;
        std::size_t answeredWhenBusy = 0;
        auto busy = [&] {
            return rig.window->gate().Exchanging() && rig.widget("CancelExchange")->isVisible();
        };
        During during({
            [&] { return busy(); },
            [&] {
                pinger = std::make_unique<vok::test::WmPinger>(rig.window->winId(),
                                                               std::chrono::milliseconds(100));
                return true;
            },
            // Three pings answered while the exchange still waits.
            [&] { return pinger->Answered().size() >= 3; },
            [&] {
                answeredWhenBusy = busy() ? pinger->Answered().size() : 0;
                // A window over the log pane, then gone: the server asks for the picture again.
                cover = std::make_unique<QWidget>(nullptr,
                                                  Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
                cover->setGeometry(QRect(log->mapToGlobal(QPoint(0, 0)), log->size()));
                cover->show();
                return true;
            },
            [&] { return cover->windowHandle() && cover->windowHandle()->isExposed(); },
            [&] {
                paintsBefore = painted.paints;
                cover->hide();
                return true;
            },
            [&] { return painted.paints > paintsBefore; },
            [&] {
                QTest::mouseClick(rig.widget<QAbstractButton>("CancelExchange"), Qt::LeftButton);
                return true;
            },
        });
        QVERIFY(rig.click("ConnectCom"));
        QVERIFY2(during.Done(), qPrintable(QStringLiteral("stopped at step %1").arg(during.At())));
        QVERIFY(answeredWhenBusy >= 3);
        QCOMPARE(rig.panel(4), QStringLiteral("Отменено оператором"));
    }
};

int main(int argc, char** argv) {
    XSession session;
    toolsMissing =
        !vok::test::OpenDesktop(session, QStringLiteral("1024x768"),
                                {QStringLiteral("Xvfb"), QStringLiteral("openbox"), QStringLiteral("xprop")});
    int status = 0;
    {
        vok::Application application(argc, argv);
        TestLineThreadX11 test;
        status = QTest::qExec(&test, argc, argv);
    }
    return status;
}
#include "tst_line_thread_x11.moc"
