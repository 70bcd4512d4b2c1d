// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The main window on a screen of 1024 x 600 pixels (offscreen, one screen of that size): it opens
// whole on it with every page whole; squeezed further, every control of every page can still be
// scrolled into view; the splitter trades the log pane's height for the pages'.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "application.h"
#include "main_window.h"
#include "offscreen_screen.h"
#include "own_window.h"

using vok::TMs;

class TestSmallScreen : public QObject, vok::test::OwnWindow {
    Q_OBJECT
private:
    QRect OnScreen(QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

    // Named controls of the current page that cannot be brought whole into the pages' view.
    QStringList Unreachable() {
        auto* scroll = widget<QScrollArea>("PagesScroll");
        QWidget* page = widget<QTabWidget>("PageControl1")->currentWidget();
        QStringList missing;
        for (QWidget* control : page->findChildren<QWidget*>()) {
            if (control->objectName().isEmpty() || control->objectName().startsWith(QLatin1String("qt_")) ||
                !control->isVisibleTo(window_.get()))
                continue;
            scroll->ensureWidgetVisible(control, 0, 0);
            QApplication::processEvents();
            // A control taller or wider than the view (the measurement bar) fills it.
            const QRect inView(control->mapTo(scroll->viewport(), QPoint(0, 0)), control->size());
            const QRect shown = inView.intersected(scroll->viewport()->rect());
            if (shown.size() != control->size().boundedTo(scroll->viewport()->size()))
                missing << control->objectName();
        }
        return missing;
    }

private slots:
    void init() { QVERIFY(Open()); }
    void cleanup() { Close(); }

    // Frame, menu bar and status bar on the screen, every page whole, the log pane below them.
    void opensWholeOnTheScreen() {
        const QRect screen = window_->screen()->availableGeometry();
        QCOMPARE(screen.size(), QSize(1024, 600));
        QTRY_VERIFY(screen.contains(window_->frameGeometry()));
        QVERIFY(screen.contains(OnScreen(window_->menuBar())));
        QVERIFY(screen.contains(OnScreen(widget("StatusProg"))));
        auto* pages = widget<QTabWidget>("PageControl1");
        for (int page = 0; page < pages->count(); ++page) {
            pages->setCurrentIndex(page);
            QApplication::processEvents();
            QVERIFY(!widget<QScrollArea>("PagesScroll")->verticalScrollBar()->isVisible());
            QCOMPARE(Unreachable(), QStringList());
        }
        QCOMPARE(pages->height(), pages->sizeHint().height());
        QVERIFY(widget("InforF")->height() >= 3 * widget("InforF")->fontMetrics().lineSpacing());
        QVERIFY(screen.contains(OnScreen(widget("Exit"))));
        QVERIFY(screen.contains(OnScreen(widget("ReadM"))));
    }

    // Smaller still (a task bar, a smaller screen): the pages scroll, and whatever a page holds
    // can be brought into view, the service panel too.
    void everyControlReachableWhenSqueezed_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1024 x 560 less a frame") << QSize(991, 530);
        QTest::newRow("800 x 480") << QSize(790, 450);
    }

    void everyControlReachableWhenSqueezed() {
        QFETCH(QSize, size);
        window_->core().HotKey(13);
        window_->core().HotKey(12);  // the service panel on "Интерфейс"
        window_->resize(size);
        QApplication::processEvents();
        QCOMPARE(window_->size(), size);
        auto* pages = widget<QTabWidget>("PageControl1");
        for (int page = 0; page < pages->count(); ++page) {
            pages->setCurrentIndex(page);
            QApplication::processEvents();
            const QStringList missing = Unreachable();
            QVERIFY2(missing.isEmpty(), qPrintable(pages->tabText(page) + QStringLiteral(": ") +
                                                   missing.join(QStringLiteral(", "))));
        }
        for (const char* outside : {"Exit", "ClearMemo", "ReadM", "StatusProg"})
            QVERIFY2(window_->rect().contains(
                         QRect(widget(outside)->mapTo(window_.get(), QPoint(0, 0)), widget(outside)->size())),
                     outside);
    }

    // The operator drags the splitter up: the log pane grows, the pages scroll; dragged down
    // again, the pages take the room back and the log pane keeps three lines at least.
    void splitterTradesTheLogPaneForThePages() {
        window_->resize(991, 500);
        QApplication::processEvents();
        auto* split = widget<QSplitter>("LogSplitter");
        auto* scroll = widget<QScrollArea>("PagesScroll");
        const int logBefore = split->sizes().at(1);
        split->setSizes({0, split->height()});
        QApplication::processEvents();
        QVERIFY(split->sizes().at(1) > logBefore);
        QVERIFY(scroll->verticalScrollBar()->isVisible());
        split->setSizes({split->height(), 0});
        QApplication::processEvents();
        // The pages take all the log pane leaves (the trend grows with its page).
        QVERIFY(split->sizes().at(1) <= logBefore);
        QVERIFY(widget("InforF")->height() >= 3 * widget("InforF")->fontMetrics().lineSpacing());
    }
};

int main(int argc, char** argv) {
    QTemporaryDir dir;
    vok::test::UseOffscreenScreen(dir, "small", 1024, 600);
    vok::Application application(argc, argv);
    TestSmallScreen test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_small_screen.moc"
