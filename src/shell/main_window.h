// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The main window ("Ms"): the form, the core behind it, and the wiring of every event of the
// form, by the control's object name, to the core's operation that serves it.
//
// The window keeps only what needs the toolkit: the clock's local time, the password field's key
// filter, the focus events of the numeric fields, the hot keys and the About window.
//
// The About window, which nothing shows before the menu asks for it, is built on its first use.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "app/configurator.h"
#include "hot_keys.h"
#include "qt_controls.h"

namespace vok {

class LogPaneTools;
class TPAbout;
class ClickGuard;
class ExchangeGate;
class ScanDialog;
class FileMenu;

class TMs : public QMainWindow {
    Q_OBJECT
public:
    // device null: the platform's serial back-end.
    TMs(TInstrument& instrument, const std::vector<PortEntry>& ports,
        std::unique_ptr<SerialDevice> device = nullptr, QWidget* parent = nullptr);
    // ports is called once while the window is made, for the list its start-up fills SetCom from,
    // and again each time the operator opens the list (a fixed list gives the same entries).
    using PortSource = ::vok::PortSource;
    TMs(TInstrument& instrument, const PortSource& ports, std::unique_ptr<SerialDevice> device = nullptr,
        QWidget* parent = nullptr);
    ~TMs() override;

    Configurator& core() { return *core_; }
    QtControls& controls() { return *controls_; }
    HotKeys& hotKeys() { return *hotKeys_; }
    TPAbout& about();
    ScanDialog& scanDialog();
    FileMenu& fileMenu() { return *fileMenu_; }
    LogPaneTools& logTools() { return *logTools_; }
    ExchangeGate& gate() { return *gate_; }

    void Timer_RealTimerTimer();
    void About1Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Wire();
    void FitIntoScreen();
    void SplitForPages();
    void AllowForFrame();
    bool NumericFieldEvent(QObject* field, QEvent* event);
    void EnterField(QObject* field);
    bool LeaveField(QObject* field);
    bool PswValueKeyPress(QEvent* event);

    std::unique_ptr<QtControls> controls_;
    std::unique_ptr<Configurator> core_;
    std::unique_ptr<HotKeys> hotKeys_;
    ExchangeGate* gate_ = nullptr;  // before the core goes: its line thread works on the core's port
    TPAbout* about_ = nullptr;
    ScanDialog* scan_ = nullptr;
    FileMenu* fileMenu_ = nullptr;
    LogPaneTools* logTools_ = nullptr;
    QObject* password_ = nullptr;
    QObject* connectButton_ = nullptr;
    bool leavingAsked_ = false;  // the question before leaving an exchange is open
    // The numeric field last entered and not yet left: its commit is the one EditParam is for.
    QPointer<QObject> entered_;
    bool leaving_ = false;  // a commit is under way (its error box moves the focus about)
    ClickGuard* clickGuard_ = nullptr;
    QMetaObject::Connection focusWatch_;  // let go first: the base's end moves the focus
    QSize natural_;                       // the size the form asks for: every page whole
    bool framed_ = false;                 // the window manager's frame has been allowed for
    int frameChecks_ = 0;
};

}  // namespace vok
