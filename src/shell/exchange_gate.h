// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The window beside the line: the blocking part of every exchange runs on the line's own thread
// (LineThread) while the window goes on painting, ticking its clock and answering the window
// manager, and the gate (ExchangeGate) keeps a second exchange from starting meanwhile.
//
// An exchange first runs for QuietWait with the window's thread simply waiting for it, so a short
// exchange costs the window nothing and behaves as it always did. Beyond that the window's events
// are handled: it paints, ticks its clock, answers the window manager, takes input to the log
// pane, and Esc cancels; input to the controls that reach the core waits (as before, it acts once
// the exchange is over). Beyond BusyAfter the window takes the busy look: the busy pointer, those
// controls disabled (what waited for them is dropped), "Отмена" beside the progress bar. The look
// lasts to the end of the operation.
//
// Every handler of the window that reaches the core runs through Exclusive(): refused while an
// exchange is under way (a click that came through does nothing), and the end of the outermost
// one ends the operation (after a cancel, its report). A timer's tick that falls due during an
// exchange is not queued up: it is kept once and runs when the exchange is over, as a late tick
// (the timer stands still meanwhile).
#pragma once

#include <QObject>
#include <QPointer>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "application.h"
#include "link/exchange_runner.h"

class QEventLoop;
class QMainWindow;
class QPushButton;
class QShortcut;
class QTimer;

namespace vok {

class Configurator;
class HeldInput;

// How long the window's thread waits for an exchange before it handles its events meanwhile,
// and how long before the window shows that it is busy.
inline constexpr std::chrono::milliseconds QuietWait{20};
inline constexpr std::chrono::milliseconds BusyAfter{250};
// How often the line's settling after a cancel is taken on while the window is idle.
inline constexpr std::chrono::milliseconds SettleEvery{50};

class LineThread final : public ExchangeRunner {
public:
    LineThread() = default;
    ~LineThread() override;
    LineThread(const LineThread&) = delete;
    LineThread& operator=(const LineThread&) = delete;

    // On the window's thread; returns when the blocking part has ended. Never nested: a call
    // while one runs does nothing (the gate keeps that from happening).
    void Run(const std::function<void()>& blocking) override;
    bool Exchanging() const { return exchanging_; }

    // On the window's thread: the exchange has waited QuietWait, the window's events are handled
    // from now; it has waited BusyAfter; and it has ended.
    std::function<void()> Waiting;
    std::function<void()> LongWait;
    std::function<void()> Ended;

private:
    void Work();

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    const std::function<void()>* job_ = nullptr;
    bool done_ = false;
    bool quit_ = false;
    std::exception_ptr error_;
    QEventLoop* loop_ = nullptr;  // the window's loop waiting for the job, to be woken
    bool exchanging_ = false;
};

class ExchangeGate : public QObject {
    Q_OBJECT
public:
    // Gives the core's port this gate's line thread; the window's widgets are found by name.
    ExchangeGate(QMainWindow* window, Configurator& core);
    ~ExchangeGate() override;

    // The gate of the window a widget belongs to (a dialog: of its parent's window); null if none.
    static ExchangeGate* Of(const QWidget* widget);

    bool Exchanging() const { return line_.Exchanging(); }
    bool OperationRunning() const { return depth_ > 0; }

    // Runs a handler of the window that may reach the line, as Guarded does; false when it was
    // refused (an exchange is under way) or ended at an error.
    template <class Handler>
    bool Exclusive(Handler&& handler) {
        if (Exchanging()) return false;
        ++depth_;
        const bool ran = Guarded(handler);
        if (--depth_ == 0) EndOperation();
        return ran;
    }
    // The tick of timer: runs at once through Exclusive, or once after the exchange under way.
    void Tick(QTimer* timer, const std::function<void()>& handler);
    // The core has started or stopped the timer: its late tick, if one waits, is void.
    void TimerChanged(QTimer* timer);

    // "Отмена" and Esc: the exchange under way ends at once, and the rest of its operation fails.
    void Cancel();
    // Runs fn now, or once the operation under way has ended.
    void AfterOperation(std::function<void()> fn);

private:
    struct LateTick {
        QPointer<QTimer> timer;
        std::function<void()> handler;
    };

    void EndOperation();
    void ShowBusy(bool busy);
    // Esc stands while the window is busy and for the whole of a measurement or a link test, so
    // that a press between two of its exchanges acts too; "Отмена" while busy, and in a run from
    // its first busy look on.
    void ShowCancel();
    // Input to the widget reaches the core: it waits for the exchange.
    bool Gated(const QWidget* widget) const;
    void RunLateTicks();

    QMainWindow* window_;
    Configurator& core_;
    LineThread line_;
    std::unique_ptr<HeldInput> held_;
    int depth_ = 0;
    bool busy_ = false;
    bool lateQueued_ = false;
    std::vector<LateTick> late_;
    std::vector<std::function<void()>> after_;
    QPushButton* cancel_ = nullptr;
    QShortcut* escape_ = nullptr;
    // While the line owes the settling of a cancelled request: what has come of its answer is
    // taken (and said) beside the window, with no exchange of the operator's under way.
    QTimer* settle_ = nullptr;
    // The control the operator started the exchange from, to have the focus again after it.
    QPointer<QWidget> focus_;
    bool cancelShownInRun_ = false;
    // Disabled beside "Стоп" on its page for the busy look, enabled again after it.
    std::vector<QPointer<QWidget>> besideStop_;
};

}  // namespace vok
