// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "exchange_gate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>

#include "app/configurator.h"

namespace vok {

LineThread::~LineThread() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void LineThread::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return quit_ || job_ != nullptr; });
        if (job_ == nullptr) return;
        const std::function<void()>* job = job_;
        job_ = nullptr;
        lock.unlock();
        std::exception_ptr error;
        try {
            (*job)();
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        error_ = error;
        done_ = true;
        // A queued call: the loop may not be running yet, and is woken once it is.
        if (loop_ != nullptr) QMetaObject::invokeMethod(loop_, &QEventLoop::quit, Qt::QueuedConnection);
        finished_.notify_one();
    }
}

void LineThread::Run(const std::function<void()>& blocking) {
    if (exchanging_) return;
    exchanging_ = true;
    // Started with the first exchange: a window that never talks to an instrument has none.
    if (!thread_.joinable()) thread_ = std::thread([this] { Work(); });
    std::unique_lock lock(mutex_);
    done_ = false;
    job_ = &blocking;
    wake_.notify_one();
    if (!finished_.wait_for(lock, QuietWait, [this] { return done_; })) {
        QEventLoop loop;
        loop_ = &loop;
        lock.unlock();
        if (Waiting) Waiting();
        bool longWait = false;
        QTimer show;
        show.setSingleShot(true);
        QObject::connect(&show, &QTimer::timeout, &loop, [&] {
            longWait = true;
            loop.quit();
        });
        show.start(BusyAfter - QuietWait);
        loop.exec();
        lock.lock();
        if (longWait && !done_) {
            lock.unlock();
            if (LongWait) LongWait();
            loop.exec();
            lock.lock();
        }
        // The job may have ended just as the loop left for the busy look.
        finished_.wait(lock, [this] { return done_; });
        loop_ = nullptr;
    }
    std::exception_ptr error = error_;
    error_ = nullptr;
    lock.unlock();
    exchanging_ = false;
    if (Ended) Ended();
    if (error) std::rethrow_exception(error);
}

namespace {

bool IsInput(QEvent::Type type) {
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Until the busy look, the operator's input to the controls that reach the core waits for the
// exchange, as it always did: a short exchange (a poll, a link-test step) gets it afterwards, in
// its order. Once the window shows that it is busy, what waited is dropped, as a click on a
// disabled control is. Esc cancels at once; input anywhere else (the log pane, the tabs, "Выход")
// is taken now.
class HeldInput : public QObject {
public:
    HeldInput(ExchangeGate& gate, const QWidget* window, std::function<bool(const QWidget*)> gated)
        : gate_(gate), window_(window), gated_(std::move(gated)) {}

    void Start() {
        if (active_) return;
        active_ = true;
        qApp->installEventFilter(this);
    }
    // The exchange is over (replay) or the window now shows that it is busy (drop).
    void Stop(bool replay) {
        if (!active_) return;
        active_ = false;
        qApp->removeEventFilter(this);
        std::vector<Held> held;
        held.swap(held_);
        if (!replay) return;
        for (Held& h : held) {
            if (h.receiver) QCoreApplication::postEvent(h.receiver, h.event.release());
        }
    }

    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (!IsInput(event->type())) return false;
        const auto* widget = qobject_cast<const QWidget*>(receiver);
        if (widget == nullptr) return false;
        // In the main window; a dialog (the scan's) takes its Esc itself.
        const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
        if (key && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && widget->window() == window_) {
            if (event->type() == QEvent::KeyPress) gate_.Cancel();
            return true;
        }
        if (!gated_(widget)) return false;
        held_.push_back({receiver, std::unique_ptr<QEvent>(event->clone())});
        return true;
    }

private:
    struct Held {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
    };

    ExchangeGate& gate_;
    const QWidget* window_;
    std::function<bool(const QWidget*)> gated_;
    bool active_ = false;
    std::vector<Held> held_;
};

namespace {

// What the busy look disables: every control that would start an exchange or change what one
// works on. The tab bar, the log pane, "Удалить" and "Выход" stay.
// TstCom stands alone, its enabling the core's; a click on it while busy is refused all the same.
const char* const BusyContainers[] = {"WorkMode", "PanelEEtoMemo"};

}  // namespace

ExchangeGate::ExchangeGate(QMainWindow* window, Configurator& core)
    : QObject(window), window_(window), core_(core) {
    setObjectName(QStringLiteral("ExchangeGate"));
    core_.SetLineRunner(&line_);
    held_ =
        std::make_unique<HeldInput>(*this, window, [this](const QWidget* widget) { return Gated(widget); });
    line_.Waiting = [this] { held_->Start(); };
    line_.LongWait = [this] {
        held_->Stop(false);
        ShowBusy(true);
    };
    line_.Ended = [this] {
        held_->Stop(true);
        if (!late_.empty() && !lateQueued_) {
            lateQueued_ = true;
            QMetaObject::invokeMethod(this, &ExchangeGate::RunLateTicks, Qt::QueuedConnection);
        }
        // An exchange outside any operation (none is known to run one) ends its own look.
        if (depth_ == 0) EndOperation();
    };
    cancel_ = window->findChild<QPushButton*>(QStringLiteral("CancelExchange"));
    if (cancel_) connect(cancel_, &QAbstractButton::clicked, this, &ExchangeGate::Cancel);
    settle_ = new QTimer(this);
    settle_->setInterval(SettleEvery);
    connect(settle_, &QTimer::timeout, this, [this] {
        if (!core_.LineSettling()) {
            settle_->stop();
            return;
        }
        if (Exchanging() || OperationRunning()) return;
        // Never waits: a step of no more than the bytes that have come.
        Guarded([this] { core_.SettleSoFar(); });
    });
    escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    escape_->setContext(Qt::WindowShortcut);
    escape_->setEnabled(false);
    connect(escape_, &QShortcut::activated, this, &ExchangeGate::Cancel);
}

// The line's thread must not outlive the port it works on: cancel, and wait for it.
ExchangeGate::~ExchangeGate() {
    held_->Stop(false);
    core_.CancelExchange();
    core_.SetLineRunner(nullptr);
}

bool ExchangeGate::Gated(const QWidget* widget) const {
    if (widget->window() != window_) return false;
    // "Стоп" acts at once, during a poll too (it cancels the poll).
    if (widget->objectName() == QLatin1String("Stop")) return false;
    for (const QWidget* at = widget; at != nullptr && at != window_; at = at->parentWidget()) {
        const QString& name = at->objectName();
        if (at == window_->menuBar() || name == QLatin1String("TstCom")) return true;
        for (const char* container : BusyContainers) {
            if (name == QLatin1String(container)) return true;
        }
        if (auto* pages = qobject_cast<const QTabWidget*>(
                at->parentWidget() ? at->parentWidget()->parentWidget() : nullptr);
            pages && pages->objectName() == QLatin1String("PageControl1") &&
            pages->indexOf(const_cast<QWidget*>(at)) >= 0)
            return true;
    }
    return false;
}

ExchangeGate* ExchangeGate::Of(const QWidget* widget) {
    for (const QWidget* at = widget ? widget->window() : nullptr; at != nullptr;
         at = at->parentWidget() ? at->parentWidget()->window() : nullptr) {
        if (auto* gate = at->findChild<ExchangeGate*>(QString(), Qt::FindDirectChildrenOnly)) return gate;
    }
    return nullptr;
}

void ExchangeGate::Tick(QTimer* timer, const std::function<void()>& handler) {
    if (!Exchanging()) {
        Exclusive(handler);
        return;
    }
    for (const LateTick& tick : late_) {
        if (tick.timer == timer) return;  // one late tick at most, as a timer has
    }
    // Stopped until the exchange is over: a timer of interval 0 would spin the wait's loop.
    timer->stop();
    late_.push_back({timer, handler});
}

void ExchangeGate::TimerChanged(QTimer* timer) {
    late_.erase(std::remove_if(late_.begin(), late_.end(),
                               [timer](const LateTick& tick) { return tick.timer == timer; }),
                late_.end());
}

void ExchangeGate::RunLateTicks() {
    lateQueued_ = false;
    std::vector<LateTick> due;
    due.swap(late_);
    for (const LateTick& tick : due) {
        // Started again with its late tick, unless the core has started or stopped it meanwhile.
        if (!tick.timer || tick.timer->isActive()) continue;
        tick.timer->start();
        Tick(tick.timer, tick.handler);
    }
}

void ExchangeGate::Cancel() {
    if (Exchanging() || OperationRunning()) {
        core_.CancelExchange();
        return;
    }
    // Between two polls or link-test steps: the run ends as if its exchange had been cancelled.
    if (core_.CancelReachesRun()) Exclusive([this] { core_.CancelBetweenExchanges(); });
}

void ExchangeGate::AfterOperation(std::function<void()> fn) {
    if (!Exchanging() && !OperationRunning()) {
        fn();
        return;
    }
    after_.push_back(std::move(fn));
}

void ExchangeGate::EndOperation() {
    Guarded([this] { core_.OperationEnded(); });
    ShowBusy(false);
    ShowCancel();
    if (core_.LineSettling() && !settle_->isActive()) settle_->start();
    std::vector<std::function<void()>> after;
    after.swap(after_);
    for (const auto& fn : after) fn();
}

void ExchangeGate::ShowBusy(bool busy) {
    if (busy == busy_) return;
    busy_ = busy;
    if (busy) {
        focus_ = QApplication::focusWidget();
        QApplication::setOverrideCursor(Qt::BusyCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
    // The containers only: the core's own enabling of the controls in them is kept underneath.
    // The page of "Стоп" keeps it: a poll that waits can be stopped.
    if (auto* pages = window_->findChild<QTabWidget*>(QStringLiteral("PageControl1"))) {
        for (int i = 0; i < pages->count(); ++i) {
            QWidget* page = pages->widget(i);
            auto* stop = page->findChild<QWidget*>(QStringLiteral("Stop"));
            if (stop == nullptr) {
                page->setEnabled(!busy);
                continue;
            }
            if (busy) {
                for (QWidget* at = stop; at != page; at = at->parentWidget()) {
                    for (QObject* sibling : at->parentWidget()->children()) {
                        auto* widget = qobject_cast<QWidget*>(sibling);
                        if (widget == nullptr || widget == at || widget->isWindow() ||
                            widget->testAttribute(Qt::WA_ForceDisabled))
                            continue;
                        widget->setEnabled(false);
                        besideStop_.emplace_back(widget);
                    }
                }
            } else {
                for (const QPointer<QWidget>& widget : besideStop_) {
                    if (widget) widget->setEnabled(true);
                }
                besideStop_.clear();
            }
        }
    }
    for (const char* name : BusyContainers) {
        if (auto* widget = window_->findChild<QWidget*>(QLatin1String(name))) widget->setEnabled(!busy);
    }
    if (QMenuBar* menu = window_->menuBar()) menu->setEnabled(!busy);
    ShowCancel();
    // Back where the operator was: the busy look had taken the focus off a disabled control.
    if (!busy && focus_ && focus_->isEnabled() && focus_->isVisible()) focus_->setFocus(Qt::OtherFocusReason);
    if (!busy) focus_.clear();
}

void ExchangeGate::ShowCancel() {
    const bool running = core_.CancelReachesRun();
    // Once shown in a measurement or link test, "Отмена" stays to its end: a click that comes just
    // as a poll's busy look ends still finds it.
    cancelShownInRun_ = running && (cancelShownInRun_ || busy_);
    if (cancel_) cancel_->setVisible(busy_ || cancelShownInRun_);
    escape_->setEnabled(busy_ || running);
}

}  // namespace vok
