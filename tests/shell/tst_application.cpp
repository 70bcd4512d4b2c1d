// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The standard error box: an error raised in any event handler is shown with its message, the
// handler ends there and the program goes on.
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <stdexcept>

#include "application.h"
#include "modal_closer.h"
#include "view/controls.h"

using vok::test::ModalCloser;

class TestApplication : public QObject {
    Q_OBJECT
private slots:
    void handlerErrorsShowTheirMessage_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("HandlerError") << 0 << QStringLiteral("Неверный формат числа");
        QTest::newRow("std::exception") << 1 << QStringLiteral("out of range");
        QTest::newRow("no message") << 2 << QString();
    }

    void handlerErrorsShowTheirMessage() {
        QFETCH(int, kind);
        QFETCH(QString, message);
        QPushButton button;
        int before = 0;
        int after = 0;
        QObject::connect(&button, &QPushButton::clicked, [&] {
            ++before;
            if (kind == 0) throw vok::HandlerError(message.toStdString());
            if (kind == 1) throw std::out_of_range(message.toStdString());
            throw 42;
            ++after;  // never reached: the handler ends at the error
        });
        ModalCloser closer;
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(closer.texts, QStringList{message});
        QCOMPARE(closer.buttonCounts, QList<int>{1});
        QCOMPARE(closer.titles, QStringList{QStringLiteral("Lak")});
        QCOMPARE(before, 1);
        QCOMPARE(after, 0);

        // The program goes on: the same button raises again, another one works.
        int clicks = 0;
        QPushButton other;
        QObject::connect(&other, &QPushButton::clicked, [&] { ++clicks; });
        other.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        QTest::mouseClick(&other, Qt::LeftButton);
        QCOMPARE(closer.texts.size(), 2);
        QCOMPARE(before, 2);
        QCOMPARE(clicks, 1);
    }

    // Timer ticks and event filters are handlers as well.
    void errorsFromATimerAndAnEventFilter() {
        ModalCloser closer;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [] { throw vok::HandlerError("tick failed"); });
        timer.start(0);
        QTRY_COMPARE(closer.texts, QStringList{QStringLiteral("tick failed")});

        struct Filter : QObject {
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::KeyPress) throw vok::HandlerError("key refused");
                return false;
            }
        } filter;
        QLineEdit field;
        field.installEventFilter(&filter);
        field.show();
        QTest::keyClick(&field, Qt::Key_A);
        QCOMPARE(closer.texts.size(), 2);
        QCOMPARE(closer.texts.last(), QStringLiteral("key refused"));
        QCOMPARE(field.text(), QString());  // the key never reached the field
    }

    // An error raised while an error box is open (a timer of the window) gets a box of its own.
    void anErrorDuringAnErrorBox() {
        QTimer tick;
        tick.setSingleShot(true);
        QObject::connect(&tick, &QTimer::timeout, [] { throw vok::HandlerError("second"); });
        ModalCloser* closer = nullptr;
        ModalCloser watcher([&](QWidget* modal) {
            if (closer->texts.size() == 1) {
                tick.start(0);
                QTRY_COMPARE(closer->texts.size(), 2);  // the second box came and went meanwhile
            }
            static_cast<QDialog*>(modal)->accept();
        });
        closer = &watcher;
        QTimer first;
        first.setSingleShot(true);
        QObject::connect(&first, &QTimer::timeout, [] { throw vok::HandlerError("first"); });
        first.start(0);
        QTRY_COMPARE(QApplication::activeModalWidget() == nullptr && watcher.texts.size() == 2, true);
        QCOMPARE(watcher.texts, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    }
};

int main(int argc, char** argv) {
    vok::Application application(argc, argv);
    TestApplication test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_application.moc"
