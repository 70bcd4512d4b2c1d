// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Closing the modal boxes a test provokes, from the test itself: a timer watches for the next
// modal widget, records its text and closes it as a user pressing OK would.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>

namespace vok::test {

class ModalCloser : public QObject {
public:
    // onModal runs with every modal widget that appears while this object lives; by default the
    // box is recorded and accepted.
    explicit ModalCloser(std::function<void(QWidget*)> onModal = {}) : onModal_(std::move(onModal)) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
        timer_.start();
    }

    QStringList texts;  // message boxes seen, in order
    QStringList titles;
    QList<int> buttonCounts;  // buttons each box offered

private:
    void Poll() {
        QWidget* modal = QApplication::activeModalWidget();

        if (!modal) return;
        handled_.removeAll(QPointer<QWidget>());
        for (const QPointer<QWidget>& seen : handled_) {
            if (seen == modal) return;  // already being answered further up the stack
        }
        handled_ << modal;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            texts << box->text();
            titles << box->windowTitle();
            buttonCounts << static_cast<int>(box->buttons().size());
        }
        // Answered from a posted call, not inside this tick: a timer does not fire again while
        // its own slot runs, and an answer may wait for a further box.
        QMetaObject::invokeMethod(
            this,
            [this, box = QPointer<QWidget>(modal)] {
                if (!box) return;
                if (onModal_) {
                    onModal_(box);
                } else if (auto* dialog = qobject_cast<QDialog*>(box.data())) {
                    dialog->accept();
                }
                handled_.removeAll(box);  // answered: a reused window may open again
            },
            Qt::QueuedConnection);
    }

    std::function<void(QWidget*)> onModal_;
    QTimer timer_;
    QList<QPointer<QWidget>> handled_;
};

}  // namespace vok::test
