// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMetaObject>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <exception>

#include "about_window.h"
#include "app/service_mode.h"
#include "application.h"
#include "exchange_gate.h"
#include "file_menu.h"
#include "keyboard_access.h"
#include "log_pane.h"
#include "main_form.h"
#include "params/input_types.h"
#include "params/numeric_entry.h"
#include "port_combo_box.h"
#include "scan_dialog.h"
#include "store/local_time.h"
#include "trend_panel.h"

namespace vok {

namespace {

std::string Name(const QObject* object) { return object->objectName().toStdString(); }

// Focus that comes and goes with a message box, a menu, the menu bar's keyboard mode (Alt) or
// another application is no entering or leaving of the field: committing there would reopen the
// format error box in a loop, and entering again would overwrite what the operator typed.
bool RealFocusChange(const QEvent* event) {
    const Qt::FocusReason reason = static_cast<const QFocusEvent*>(event)->reason();
    return reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason &&
           reason != Qt::MenuBarFocusReason;
}

}  // namespace

// After a leave of a numeric field was refused, the mouse press that caused the leave must not
// act either: a click on "Запись" would write the old value while the field shows the typed text.
// Armed once the error box has closed, it swallows the press that is still on its way, or
// disarms itself at the next pass of the event loop when the leave came from the keyboard.
class ClickGuard : public QObject {
public:
    using QObject::QObject;

    void Arm() {
        if (armed_) return;
        armed_ = true;
        qApp->installEventFilter(this);
        QMetaObject::invokeMethod(this, &ClickGuard::Disarm, Qt::QueuedConnection);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
            return false;
        Disarm();
        return true;
    }

private:
    void Disarm() {
        if (!armed_) return;
        armed_ = false;
        qApp->removeEventFilter(this);
    }

    bool armed_ = false;
};

TMs::TMs(TInstrument& instrument, const std::vector<PortEntry>& ports, std::unique_ptr<SerialDevice> device,
         QWidget* parent)
    : TMs(instrument, PortSource([ports] { return ports; }), std::move(device), parent) {}

TMs::TMs(TInstrument& instrument, const PortSource& ports, std::unique_ptr<SerialDevice> device,
         QWidget* parent)
    : QMainWindow(parent) {
    BuildMainForm(this);
    controls_ = std::make_unique<QtControls>(this);
    core_ = std::make_unique<Configurator>(instrument, *controls_, *controls_, std::move(device));
    gate_ = new ExchangeGate(this, *core_);
    controls_->timerChanged = [this](QTimer* timer) {
        if (gate_) gate_->TimerChanged(timer);
    };
    hotKeys_ = MakeHotKeys(this, [this](int id) { Guarded([&] { core_->HotKey(id); }); });
    Wire();

    core_->SetPortSource(ports);
    core_->Start(ports(), [this] { hotKeys_->registerAll(); });
    findChild<QTimer*>(QStringLiteral("Timer_RealTimer"))->start();

    clickGuard_ = new ClickGuard(this);
    adjustSize();
    // adjustSize can leave out a pixel or two of what the form asks for, which the pages' view
    // would then lack: a sideways scroll bar for two pixels.
    natural_ = size().expandedTo(sizeHint());
    AllowSmallScreens(this);
    FitIntoScreen();
}

// Centred on the screen at the form's own size, or as much of it as the screen leaves beside the
// window manager's frame (known once the window is shown; until then none is allowed for).
void TMs::FitIntoScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QRect room = available.marginsRemoved(frame);
    resize(natural_.boundedTo(room.size()).expandedTo(minimumSizeHint()));
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), room));
    if (isVisible()) SplitForPages();
}

// The splitter has its height once the window's layout has run for the first showing.
void TMs::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (event->spontaneous()) return;
    SplitForPages();
    QTimer::singleShot(0, this, &TMs::AllowForFrame);
}

// The pages whole where the log pane can still have its least height; the log pane the rest.
void TMs::SplitForPages() {
    auto* split = findChild<QSplitter*>(QStringLiteral("LogSplitter"));
    auto* scroll = findChild<QScrollArea*>(QStringLiteral("PagesScroll"));
    const int total = split->height() - split->handleWidth();
    int pages = std::max(scroll->widget()->sizeHint().height(), split->widget(0)->sizeHint().height());
    if (scroll->width() < scroll->widget()->minimumSizeHint().width())
        pages += scroll->horizontalScrollBar()->sizeHint().height();
    const int log = split->widget(1)->minimumSizeHint().height();
    const int top = std::clamp(total - log, 0, pages);
    split->setSizes({top, total - top});
}

// Once the window manager has framed the window (its frame is known a little after the window
// is shown), a frame that leaves the screen shrinks the window to fit.
void TMs::AllowForFrame() {
    if (framed_ || !isVisible()) return;
    if (!windowHandle() || windowHandle()->frameMargins().isNull()) {
        if (++frameChecks_ < 50) QTimer::singleShot(100, this, &TMs::AllowForFrame);
        return;
    }
    framed_ = true;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen && !screen->availableGeometry().contains(frameGeometry())) FitIntoScreen();
}

// The fields and the focus signal go with the window's base; they must not call back into a
// half-destroyed TMs.
TMs::~TMs() {
    delete gate_;
    gate_ = nullptr;
    disconnect(focusWatch_);
    for (auto* field : findChildren<QLineEdit*>()) field->removeEventFilter(this);
}

// Every handler that reaches the core goes through the gate: refused while an exchange is under
// way, timer ticks kept for once it is over.
void TMs::Wire() {
    Configurator& core = *core_;
    ExchangeGate& gate = *gate_;
    auto click = [this, &gate](const char* name, auto handler) {
        auto* button = findChild<QAbstractButton*>(QLatin1String(name));
        connect(button, &QAbstractButton::clicked, this, [&gate, handler] { gate.Exclusive(handler); });
    };
    click("ConnectCom", [&core] { core.ToggleConnection(); });
    click("Read", [&core] { core.ReadConfiguration(); });
    click("Write", [&core] { core.WriteEdited(); });
    click("Source", [&core] { core.WriteFactoryConfiguration(); });
    click("Reset", [&core] { core.RestartInstrument(); });
    click("Start", [&core] { core.StartMeasurement(); });
    // "Стоп" during a poll cancels it, and measuring ends with it as between two polls.
    connect(findChild<QAbstractButton*>(QStringLiteral("Stop")), &QAbstractButton::clicked, this,
            [&gate, &core] {
                if (gate.Exchanging())
                    core.CancelForStop();
                else
                    gate.Exclusive([&core] { core.StopMeasurement(); });
            });
    click("SetPasw", [this, &core] { core.WritePassword(controls_->text("PswValue")); });
    click("ReadPort", [&core] { core.ReadServiceReply(); });
    click("Ack", [&core] { core.ReadServiceReply(); });
    click("EeToMemo", [&core] { core.DumpInstrumentImage(); });
    click("EdToMemo", [&core] { core.DumpEditedImage(); });
    click("BitBtn3", [&core] { core.WriteFullImage(); });
    click("TstCom", [&core] { core.ToggleLinkTest(); });
    // Only the window's own: the log pane and the closing go on during an exchange.
    connect(findChild<QAbstractButton*>(QStringLiteral("ClearMemo")), &QAbstractButton::clicked, this,
            [&core] { Guarded([&] { core.ClearLog(); }); });
    connect(findChild<QAbstractButton*>(QStringLiteral("Exit")), &QAbstractButton::clicked, this,
            [this] { close(); });
    for (const QString& name : CalibrationButtons) {
        auto* button = findChild<QAbstractButton*>(name);
        const std::string sender = name.toStdString();
        connect(button, &QAbstractButton::clicked, this,
                [&gate, &core, sender] { gate.Exclusive([&] { core.SendCalibration(sender); }); });
    }
    auto* coldJunction = findChild<QCheckBox*>(QStringLiteral("CoolJunk"));
    connect(coldJunction, &QAbstractButton::clicked, this,
            [&gate, &core](bool checked) { gate.Exclusive([&] { core.MarkBox("CoolJunk", checked); }); });

    // activated: the operator's own pick only; selections made by the core raise nothing.
    for (const ListBindingEntry& binding : ListBindings()) {
        auto* list = findChild<QComboBox*>(
            QString::fromUtf8(binding.name.data(), static_cast<qsizetype>(binding.name.size())));
        const std::string sender(binding.name);
        connect(list, &QComboBox::activated, this, [&gate, &core, sender](int index) {
            gate.Exclusive([&] { core.ChooseItem(sender, index); });
        });
    }
    auto pick = [this, &gate](const char* name, auto handler) {
        connect(findChild<QComboBox*>(QLatin1String(name)), &QComboBox::activated, this,
                [&gate, handler](int index) { gate.Exclusive([&] { handler(index); }); });
    };
    // Item i of DevAdr is address i + 1, of DevSpd speed index i, of SetCom port entry i.
    pick("DevAdr", [&core](int index) { core.ChooseAddress(static_cast<uint8_t>(index + 1)); });
    pick("DevSpd", [&core](int index) { core.ChooseSpeed(index); });
    pick("SetCom", [&core](int index) { core.ChoosePort(index); });
    auto* portList = findChild<PortComboBox*>(QStringLiteral("SetCom"));
    connect(portList, &PortComboBox::aboutToShowPopup, this,
            [&gate, &core] { gate.Exclusive([&] { core.RefreshPorts(); }); });
    connect(portList->lineEdit(), &QLineEdit::returnPressed, this, [&gate, &core, portList] {
        gate.Exclusive([&] { core.EnterPort(portList->currentText().toStdString()); });
    });
    click("ScanDevices", [this] { scanDialog().OpenForScan(); });

    // Text typed into the wiring list that names no scheme commits nothing; on Enter or leaving,
    // the list shows the scheme the image holds again instead of keeping the text.
    auto* scheme = findChild<QComboBox*>(QStringLiteral("SelSh"));
    connect(scheme->lineEdit(), &QLineEdit::editingFinished, this, [&core, scheme] {
        if (scheme->findText(scheme->currentText(), Qt::MatchFixedString) < 0) core.ShowList("SelSh");
    });

    for (const NumericField& field : NumericFields()) {
        findChild<QLineEdit*>(QString::fromUtf8(field.name.data(), static_cast<qsizetype>(field.name.size())))
            ->installEventFilter(this);
    }
    // The focus may also reach another control of the window by activation alone, with no
    // focus-out of the field that Qt calls a leaving: the field entered is left all the same.
    // Not while an exchange runs (the log pane can take the focus then): the field is left at the
    // next move of the focus, before a click on "Запись" acts.
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (!entered_ || leaving_ || !now || now == entered_ || now->window() != this ||
            qobject_cast<QMenuBar*>(now) || (gate_ && gate_->Exchanging()))
            return;
        LeaveField(entered_);
    });
    password_ = findChild<QLineEdit*>(QStringLiteral("PswValue"));
    password_->installEventFilter(this);
    // A double click on the latching button is one click: one connection, not one and its end.
    connectButton_ = findChild<QAbstractButton*>(QStringLiteral("ConnectCom"));
    connectButton_->installEventFilter(this);

    // The clock is the window's own and ticks on during an exchange.
    connect(findChild<QTimer*>(QStringLiteral("Timer_RealTimer")), &QTimer::timeout, this,
            [this] { Guarded([this] { Timer_RealTimerTimer(); }); });
    auto tick = [this, &gate](const char* name, std::function<void()> handler) {
        auto* timer = findChild<QTimer*>(QLatin1String(name));
        connect(timer, &QTimer::timeout, this, [&gate, timer, handler] { gate.Tick(timer, handler); });
    };
    tick("TimReadMGR", [&core] { core.PollMeasurement(); });
    tick("TimerTestConnect", [&core] { core.LinkTestStep(); });

    connect(findChild<QAction*>(QStringLiteral("About1")), &QAction::triggered, this,
            [this] { Guarded([this] { About1Click(); }); });
    fileMenu_ = new FileMenu(this, core);
    SetUpKeyboardAccess(this);

    findChild<TrendPanel*>(QStringLiteral("TrendPanel"))->Attach(core.Measured());
    logTools_ = new LogPaneTools(this, *controls_, core.LogCopy());
}

void TMs::Timer_RealTimerTimer() { core_->ClockTick(LocalCalendarNow()); }

void TMs::About1Click() { about().exec(); }

// Created hidden once and reused by every opening, as if it had been made at start; it only waits
// for the first one, so that its logos cost the start-up neither time nor memory.
TPAbout& TMs::about() {
    if (!about_) about_ = new TPAbout(this);
    return *about_;
}

// Built at the first "Найти прибор…", like the About window, so that it costs the start-up nothing.
ScanDialog& TMs::scanDialog() {
    if (!scan_) scan_ = new ScanDialog(*core_, this);
    return *scan_;
}

// FormCloseQuery: unwritten edits are asked about; then the hot keys go. During an operation the
// operator is asked first, with the exchange going on meanwhile; leaving cancels it and the close
// comes once the operation is over. Staying leaves it untouched.
void TMs::closeEvent(QCloseEvent* event) {
    if (gate_->Exchanging() || gate_->OperationRunning()) {
        event->ignore();
        if (leavingAsked_) return;
        leavingAsked_ = true;
        const bool leave = controls_->choose("Идёт обмен с прибором. Прервать его и выйти?",
                                             {"Прервать и выйти", "Отмена"}) == 0;
        leavingAsked_ = false;
        if (!leave) return;
        core_->LeaveAfterCancel();
        gate_->Cancel();
        gate_->AfterOperation(
            [this] { QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection); });
        return;
    }
    if (!core_->MayClose()) {
        event->ignore();
        return;
    }
    hotKeys_->releaseAll();
    event->accept();
}

// A handler that ends at an error takes the event with it: the field does not get it.
bool TMs::eventFilter(QObject* watched, QEvent* event) {
    if (watched == connectButton_) return event->type() == QEvent::MouseButtonDblClick;
    // The busy look takes the focus from a field: no commit while an exchange runs; the field is
    // left when the focus next moves on.
    if (gate_ == nullptr || gate_->Exchanging()) return false;
    bool taken = true;
    Guarded(
        [&] { taken = watched == password_ ? PswValueKeyPress(event) : NumericFieldEvent(watched, event); });
    return taken;
}

// Entering and leaving follow the focus, with two mends over Qt's focus events. A focus-in that
// Qt drops while a message box is open comes back later by window activation only, so any focus
// into a field that is not the one entered enters it, whatever the reason; the field that was
// entered and never left is left first. And focus that goes with a message box, a menu or
// another application is neither entering nor leaving (see RealFocusChange).
bool TMs::NumericFieldEvent(QObject* field, QEvent* event) {
    switch (event->type()) {
        case QEvent::FocusIn: {
            // The field finishes its own focus handling first, so an error raised by the handler
            // leaves no field half in focus.
            field->event(event);
            if (leaving_ || field == entered_) return true;
            if (entered_ && !LeaveField(entered_)) return true;
            EnterField(field);
            return true;
        }
        case QEvent::FocusOut: {
            field->event(event);
            if (leaving_ || field != entered_ || !RealFocusChange(event)) return true;
            LeaveField(field);
            return true;
        }
        case QEvent::KeyPress: {
            // A key in a field that was never entered: enter it before the key can commit.
            if (field != entered_ && !leaving_) {
                if (entered_ && !LeaveField(entered_)) return true;
                EnterField(field);
                // The key types over the value, as after a focus-in.
                static_cast<QLineEdit*>(field)->selectAll();
            }
            const int key = static_cast<QKeyEvent*>(event)->key();
            const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
            core_->FieldKey(Name(field), enter ? KeyEnter : key, controls_->text(Name(field)));
            return false;  // the key goes on to the field
        }
        default:
            return false;
    }
}

void TMs::EnterField(QObject* field) {
    entered_ = field;
    core_->EnterField(Name(field));
    QMetaObject::invokeMethod(static_cast<QLineEdit*>(field), &QLineEdit::selectAll, Qt::QueuedConnection);
}

// Commits the field; when its text is no number the error box is shown, the focus goes back to
// the field and the click that would have taken it elsewhere does not act. False when refused.
bool TMs::LeaveField(QObject* field) {
    leaving_ = true;
    const bool left = Guarded([&] { core_->LeaveField(Name(field), controls_->text(Name(field))); });
    if (!left) {
        auto* edit = static_cast<QLineEdit*>(field);
        if (edit->isVisible() && edit->isEnabled()) edit->setFocus(Qt::OtherFocusReason);
        clickGuard_->Arm();
    }
    leaving_ = false;
    if (left && entered_ == field) entered_ = nullptr;
    return left;
}

// Characters only, as typed: keys that type nothing (arrows, Delete) are the field's own, and Tab
// moves the focus on, as from any other field.
bool TMs::PswValueKeyPress(QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Delete || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab ||
        key->text().isEmpty())
        return false;
    const char32_t typed = key->text().toUcs4().value(0);
    if (PasswordKeyAccepted(typed)) return false;
    controls_->beep();
    return true;
}

}  // namespace vok
