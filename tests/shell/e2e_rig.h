// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The real main window (offscreen) in front of the simulated instrument on a pseudo-terminal,
// talking through the real POSIX serial code, for tests that drive the window as an operator
// does: clicks on the widgets themselves, keys typed into the fields and lists, the hot keys as
// key combinations.
//
// Two records let a test see both ends of the line: a recording device between the COM port and
// the real device keeps every opening (speed, time-outs) and every frame written, and the
// simulator's trace keeps every frame it received and every answer it sent.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTabWidget>
#include <QtTest>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/recording_device.h"
#include "find_named.h"
#include "hot_keys.h"
#include "link/com_port.h"
#include "link/tcp_device.h"
#include "main_window.h"
#include "params/instrument.h"
#include "simulator.h"
#include "support/inside.h"
#include "support/sim_on_pty.h"

namespace vok::test {

using Bytes = std::vector<uint8_t>;

// "01 03 00 5e": the bytes as the traffic log writes them.
inline QString HexOf(const Bytes& bytes) {
    QStringList parts;
    for (const uint8_t b : bytes) parts << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0'));
    return parts.join(QLatin1Char(' '));
}

// CRC-16/MODBUS computed here bit by bit, apart from the product's table.
inline uint16_t ModbusCrc(const uint8_t* bytes, std::size_t count) {
    uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < count; ++i) {
        crc = static_cast<uint16_t>(crc ^ bytes[i]);
        for (int bit = 0; bit < 8; ++bit) {
            crc =
                (crc & 1) != 0 ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
        }
    }
    return crc;
}

// A Modbus request with its CRC appended, low byte first.
inline Bytes Framed(Bytes frame) {
    const uint16_t crc = ModbusCrc(frame.data(), frame.size());
    frame.push_back(static_cast<uint8_t>(crc));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    return frame;
}

struct SimConfig {
    uint8_t address = 1;
    int32_t version = sim::DefaultVersion;
    uint8_t speedIndex = sim::DefaultSpeedIndex;
    bool matchSpeed = false;  // heard only at its own speed, as on a wire
};

// The simulated instrument on its pseudo-terminal, with what it received and sent, in order.
class SimLine : public SimOnPty {
public:
    explicit SimLine(const SimConfig& config = {})
        : SimOnPty(config.address, config.version, config.speedIndex) {
        sim::ServeOptions options;
        options.trace = [this](std::string_view line) { Record(line); };
        options.baud = SpeedTable[config.speedIndex];
        options.matchSpeed = config.matchSpeed;
        started_ = Serve(options);
    }
    // The server's thread traces into this line's lists: it stops before they go.
    ~SimLine() { server.Stop(); }
    SimLine(const SimLine&) = delete;
    SimLine& operator=(const SimLine&) = delete;

    bool Started() const { return started_; }

    // Frames in hexadecimal as traced: "01 03 00 5e 00 02 a5 d9"; the start code of a calibration
    // start frame reads "**".
    QStringList Received() const {
        std::lock_guard lock(mutex_);
        return received_;
    }
    QStringList Answers() const {
        std::lock_guard lock(mutex_);
        return answers_;
    }
    int ReceivedCount() const {
        std::lock_guard lock(mutex_);
        return static_cast<int>(received_.size());
    }
    int AnswerCount() const {
        std::lock_guard lock(mutex_);
        return static_cast<int>(answers_.size());
    }
    void ForgetTraffic() {
        std::lock_guard lock(mutex_);
        received_.clear();
        answers_.clear();
    }

private:
    void Record(std::string_view line) {
        const QString hex =
            QString::fromLatin1(line.substr(4).data(), static_cast<qsizetype>(line.size() - 4));
        std::lock_guard lock(mutex_);
        (line.rfind("in", 0) == 0 ? received_ : answers_) << hex;
    }

    bool started_ = false;
    mutable std::mutex mutex_;
    QStringList received_;
    QStringList answers_;
};

// The window over one simulated line, as the program builds it with --port (and able to reach
// tcp:// entries as the program is).
class E2eRig {
public:
    explicit E2eRig(const SimConfig& config = {})
        : line(config), record(std::make_shared<RecordingDevice::Record>()) {
        if (!line.Started()) qFatal("the simulator did not start: %s", line.server.Error().c_str());
        window = std::make_unique<TMs>(
            *instrument, line.Ports(),
            std::make_unique<RecordingDevice>(MakeLineDevice(MakePlatformSerialDevice()), record));
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get())) qFatal("the window was not shown");
        Activate();
    }
    ~E2eRig() {
        window.reset();  // the port goes before the line it talks to
    }

    template <class T = QWidget>
    T* widget(const QString& name) const {
        return vok::test::FindNamed<T>(*window, name);
    }

    TInstrument& rec() { return *instrument; }
    Instrument& shown() { return Inside(window->core()).session.shown; }
    Configurator& core() { return window->core(); }

    QString text(const char* name) const { return QString::fromStdString(window->controls().text(name)); }
    QString panel(int n) const {
        return widget<QLabel>(qPrintable(QStringLiteral("StatusPanel%1").arg(n)))->text();
    }
    int bar(const char* name) const { return widget<QProgressBar>(name)->value(); }

    // Every line of the log pane.
    QStringList log() const {
        const QString all = widget<QPlainTextEdit>("InforF")->toPlainText();
        return all.isEmpty() ? QStringList{} : all.split(QLatin1Char('\n'));
    }
    // The report lines: the traffic log's lines and the dumps' lines left out.
    QStringList reports() const {
        QStringList lines;
        static const QRegularExpression dumpLine(QStringLiteral("^[0-9a-f]{4}  "));
        for (const QString& entry : log()) {
            if (!entry.isEmpty() && !entry.startsWith(QLatin1String("PC ")) &&
                !dumpLine.match(entry).hasMatch())
                lines << entry;
        }
        return lines;
    }
    QStringList trafficLines(const char* prefix) const {
        QStringList lines;
        for (const QString& entry : log()) {
            if (entry.startsWith(QLatin1String(prefix))) lines << entry;
        }
        return lines;
    }

    // The page that holds the widget comes to the front, as the operator must bring it.
    void ShowPageOf(QWidget* w) {
        for (QWidget* child = w; child != nullptr; child = child->parentWidget()) {
            QWidget* stack = child->parentWidget();
            auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
            if (tabs && tabs->indexOf(child) >= 0) {
                tabs->setCurrentWidget(child);
                return;
            }
        }
    }

    void Activate() {
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get())) qWarning("the window did not become active");
    }

    // A click of the left mouse button, refused (false) when the operator could not make it: the
    // button hidden or disabled.
    [[nodiscard]] bool click(const char* name) {
        auto* button = widget<QAbstractButton>(name);
        ShowPageOf(button);
        if (!button->isVisible() || !button->isEnabled()) {
            qWarning("%s cannot be clicked: %s", name, button->isVisible() ? "disabled" : "hidden");
            return false;
        }
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }

    // The operator's pick in a drop-down list with one key (Up, Down, Home, End), which moves
    // the selection and raises activated as a pick with the mouse does.
    [[nodiscard]] bool pickByKey(const char* name, Qt::Key key) {
        auto* list = widget<QComboBox>(name);
        ShowPageOf(list);
        if (!list->isVisible() || !list->isEnabled()) {
            qWarning("%s cannot be picked from: %s", name, list->isVisible() ? "disabled" : "hidden");
            return false;
        }
        QTest::keyClick(list, key);
        return true;
    }

    // A pick of an exact item, as the mouse makes it in the open list.
    [[nodiscard]] bool pick(const char* name, int index) {
        auto* list = widget<QComboBox>(name);
        ShowPageOf(list);
        if (!list->isVisible() || !list->isEnabled() || index < 0 || index >= list->count()) {
            qWarning("%s cannot be picked from", name);
            return false;
        }
        list->setCurrentIndex(index);
        emit list->activated(index);
        return true;
    }

    // Enters the field, types the text over its selected contents and presses Enter.
    [[nodiscard]] bool typeInto(const char* name, const QString& typed) {
        auto* field = widget<QLineEdit>(name);
        ShowPageOf(field);
        if (!field->isVisible() || !field->isEnabled()) {
            qWarning("%s cannot be typed into", name);
            return false;
        }
        Activate();
        field->setFocus(Qt::TabFocusReason);
        // Entering fills the field from the image and selects the whole text, through the queue.
        if (!QTest::qWaitFor([&] { return field->hasFocus() && field->selectedText() == field->text(); },
                             5000)) {
            qWarning("%s did not take the focus with its text selected", name);
            return false;
        }
        QTest::keyClicks(field, typed);
        QTest::keyClick(field, Qt::Key_Return);
        return true;
    }

    // A hot key as the service engineer presses it: its modifier set and its letter.
    void hotKey(int id) {
        for (const HotKeyCombination& key : HotKeyTable()) {
            if (key.id != id) continue;
            const Qt::KeyboardModifiers modifiers =
                key.alt ? Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier
                        : Qt::ControlModifier | Qt::ShiftModifier;
            QTest::keyClick(window.get(), static_cast<Qt::Key>(Qt::Key_A + (key.letter - 'A')), modifiers);
        }
        QApplication::processEvents();  // hot keys arrive through the queue
    }
    void openServiceMode() {
        hotKey(13);
        hotKey(12);
    }

    const std::vector<Bytes>& written() const { return record->frames; }
    const std::vector<RecordingDevice::Opening>& openings() const { return record->openings; }

    // The free look of the connection controls, as a list of what differs (empty when all hold).
    QStringList freeLookDifferences() const {
        QStringList wrong;
        auto* connect = widget<QAbstractButton>("ConnectCom");
        if (connect->text() != QStringLiteral("Подключить"))
            wrong << QStringLiteral("ConnectCom caption ") + connect->text();
        if (connect->isChecked()) wrong << QStringLiteral("ConnectCom pressed");
        for (const char* name : {"TstCom", "SetCom", "DevSpd", "DevAdr"}) {
            if (!widget(name)->isEnabled()) wrong << QLatin1String(name) + QStringLiteral(" disabled");
        }
        if (!widget("Panel_wMode")->isHidden()) wrong << QStringLiteral("Panel_wMode shown");
        if (text("DevNum") != QStringLiteral("0")) wrong << QStringLiteral("DevNum ") + text("DevNum");
        if (text("StaticTextDevSpd") != QStringLiteral("0"))
            wrong << QStringLiteral("StaticTextDevSpd ") + text("StaticTextDevSpd");
        if ((Inside(window->core()).session.shown.state & stDisconnectMask) != 0)
            wrong << QStringLiteral("state flags left");
        if (instrument->Port != 0) wrong << QStringLiteral("port held");
        return wrong;
    }
    QStringList connectedLookDifferences(const QString& speed, int address) const {
        QStringList wrong;
        auto* connect = widget<QAbstractButton>("ConnectCom");
        if (connect->text() != QStringLiteral("Отключить"))
            wrong << QStringLiteral("ConnectCom caption ") + connect->text();
        if (!connect->isChecked()) wrong << QStringLiteral("ConnectCom released");
        for (const char* name : {"TstCom", "SetCom", "DevSpd", "DevAdr"}) {
            if (widget(name)->isEnabled()) wrong << QLatin1String(name) + QStringLiteral(" enabled");
        }
        if (widget("Panel_wMode")->isHidden()) wrong << QStringLiteral("Panel_wMode hidden");
        if (text("DevNum") != QString::number(address)) wrong << QStringLiteral("DevNum ") + text("DevNum");
        if (text("StaticTextDevSpd") != speed)
            wrong << QStringLiteral("StaticTextDevSpd ") + text("StaticTextDevSpd");
        if (!Inside(window->core()).session.shown.HasState(stConnected | stIdentified))
            wrong << QStringLiteral("not connected");
        return wrong;
    }

    SimLine line;
    std::shared_ptr<RecordingDevice::Record> record;
    std::unique_ptr<TInstrument> instrument = std::make_unique<TInstrument>();
    std::unique_ptr<TMs> window;
};

// A function-3 request as the master builds it.
inline Bytes ReadRequest(uint8_t address, uint16_t start, uint16_t quantity) {
    return Framed({address, 0x03, static_cast<uint8_t>(start >> 8), static_cast<uint8_t>(start),
                   static_cast<uint8_t>(quantity >> 8), static_cast<uint8_t>(quantity)});
}

}  // namespace vok::test
