// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The main window on the screens and scalings operators use (offscreen, one screen of that size,
// Qt scaled as by the display's scaling setting): it opens whole on the screen, and every command
// (every button of the command group, of the log area and of each page, with the connected look
// and the service panels shown, and every menu) can be reached without scrolling sideways; the
// pages may scroll up and down. Each screen runs in a process of its own, as the scaling is fixed
// when the application starts.
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QFile>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "application.h"
#include "main_window.h"
#include "offscreen_screen.h"
#include "own_window.h"

using vok::TMs;

namespace {

struct Screen {
    const char* name;
    int width;
    int height;
    const char* scale;
};
constexpr Screen Screens[] = {
    {"1280x1024 at 125 %", 1280, 1024, "1.25"}, {"1280x1024 at 150 %", 1280, 1024, "1.5"},
    {"1280x1024 at 200 %", 1280, 1024, "2"},    {"1366x768 at 125 %", 1366, 768, "1.25"},
    {"1024x600 at 100 %", 1024, 600, "1"},
};

}  // namespace

class TestScaledWindow : public QObject, vok::test::OwnWindow {
    Q_OBJECT
public:
    explicit TestScaledWindow(const Screen& screen) : screen_(screen) {}

private:
    const Screen& screen_;

    // The part of w that its ancestors up to the window leave in view, in the window's pixels.
    QRect Shown(const QWidget* w) const {
        QRect shown(w->mapTo(window_.get(), QPoint(0, 0)), w->size());
        for (const QWidget* up = w->parentWidget(); up && up != window_.get(); up = up->parentWidget())
            shown &= QRect(up->mapTo(window_.get(), QPoint(0, 0)), up->size());
        return shown & window_->rect();
    }

    // The commands of the current page, the command group and the log area that cannot be seen
    // whole with the pages scrolled fully left: scrolled up or down to each, as the operator may.
    QStringList OutOfReach() {
        auto* scroll = widget<QScrollArea>("PagesScroll");
        QStringList missing;
        for (QAbstractButton* button : window_->findChildren<QAbstractButton*>()) {
            if (button->objectName().isEmpty() || !button->isVisibleTo(window_.get())) continue;
            if (scroll->widget()->isAncestorOf(button)) {
                const QPoint at = button->mapTo(scroll->widget(), QPoint(0, 0));
                scroll->verticalScrollBar()->setValue(at.y());
                scroll->horizontalScrollBar()->setValue(0);
                QApplication::processEvents();
            }
            if (Shown(button).size() != button->size())
                missing << QStringLiteral("%1 (%2,%3 %4x%5 in %6x%7)")
                               .arg(button->objectName())
                               .arg(button->mapTo(window_.get(), QPoint(0, 0)).x())
                               .arg(button->mapTo(window_.get(), QPoint(0, 0)).y())
                               .arg(button->width())
                               .arg(button->height())
                               .arg(window_->width())
                               .arg(window_->height());
        }
        return missing;
    }

private slots:
    void init() { QVERIFY(Open()); }
    void cleanup() { Close(); }

    void opensWholeOnTheScreen() {
        const QRect screen = window_->screen()->availableGeometry();
        const double scale = QString::fromLatin1(screen_.scale).toDouble();
        QVERIFY(std::abs(screen.width() - screen_.width / scale) <= 1.0);
        QTRY_VERIFY2(screen.contains(window_->frameGeometry()), qPrintable(QStringLiteral("%1x%2 on %3x%4")
                                                                               .arg(window_->width())
                                                                               .arg(window_->height())
                                                                               .arg(screen.width())
                                                                               .arg(screen.height())));
        QVERIFY(window_->menuBar()->isVisible());
        for (QAction* menu : window_->menuBar()->actions())
            QVERIFY2(window_->menuBar()->rect().contains(window_->menuBar()->actionGeometry(menu)),
                     qPrintable(menu->text()));
        QCOMPARE(Shown(widget("StatusProg")).size(), widget("StatusProg")->size());
        QVERIFY(widget("InforF")->height() >= 3 * widget("InforF")->fontMetrics().lineSpacing());
    }

    // Connected, with the service panels open: the most the window ever shows.
    void everyCommandWithinReach() {
        window_->controls().setVisible("Panel_wMode", true);
        window_->controls().setVisible("TstCom", true);
        window_->core().HotKey(13);
        window_->core().HotKey(12);
        QApplication::processEvents();
        auto* pages = widget<QTabWidget>("PageControl1");
        QStringList missing;
        for (int page = 0; page < pages->count(); ++page) {
            pages->setCurrentIndex(page);
            QApplication::processEvents();
            for (const QString& name : OutOfReach())
                missing << pages->tabText(page) + QStringLiteral(": ") + name;
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral("; "))));
    }
};

int main(int argc, char** argv) {
    int failed = 0;
    for (const Screen& screen : Screens) {
        std::fflush(stdout);
        const pid_t child = fork();
        if (child < 0) qFatal("fork failed");
        if (child == 0) {
            QTemporaryDir dir;
            vok::test::UseOffscreenScreen(dir, "scaled", screen.width, screen.height);
            qputenv("QT_SCALE_FACTOR", screen.scale);
            std::printf("==== %s\n", screen.name);
            vok::Application application(argc, argv);
            TestScaledWindow test(screen);
            const int status = QTest::qExec(&test, argc, argv);
            std::fflush(stdout);
            std::_Exit(status == 0 ? 0 : 1);
        }
        int status = 0;
        if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
    }
    return failed == 0 ? 0 : 1;
}
#include "tst_scaled_window.moc"
