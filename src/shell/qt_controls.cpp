// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "qt_controls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QValidator>
#include <QtGlobal>

namespace vok {

namespace {

QString ToQ(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string FromQ(const QString& text) { return text.toUtf8().toStdString(); }

// The tab widget whose page this widget is (the page's parent is the tab widget's stack).
QTabWidget* TabsOfPage(QWidget* widget) {
    QWidget* stack = widget->parentWidget();
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    return tabs && tabs->indexOf(widget) >= 0 ? tabs : nullptr;
}

// The window the box was over takes the keyboard back once the box is answered, so the operator
// types on where they were. The window manager is not left to do it: it may give the activation
// to another window, and on X11 a box answered before the window manager had focused it leaves
// the X focus on the window while Qt, which counted the box active, has no active window at all.
void TakeBackActivation(QWidget* window) {
    if (window->isVisible()) window->activateWindow();
}

}  // namespace

QtControls::QtControls(QWidget* root) : root_(root) {}

QObject* QtControls::find(std::string_view name) const {
    auto it = cache_.find(name);
    if (it != cache_.end() && it->second) return it->second;
    const QString wanted = ToQ(name);
    QObject* found = root_->objectName() == wanted ? root_ : root_->findChild<QObject*>(wanted);
    if (!found) {
        if (unknown_.insert(std::string(name)).second)
            qWarning("No control named %s", std::string(name).c_str());
        return nullptr;
    }
    cache_[std::string(name)] = found;
    return found;
}

template <class T>
T* QtControls::get(std::string_view name) const {
    return qobject_cast<T*>(find(name));
}

void QtControls::setText(std::string_view control, std::string_view text) {
    QWidget* widget = get<QWidget>(control);
    if (!widget) return;
    const QString value = ToQ(text);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        // The validator judges what the operator types; the value shown is the image's, whole.
        const QValidator* validator = edit->validator();
        edit->setValidator(nullptr);
        edit->setText(value);
        edit->setValidator(validator);
    } else if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
        spin->setValue(value.toInt());
    } else if (auto* list = qobject_cast<QComboBox*>(widget)) {
        if (list->isEditable()) {
            list->setEditText(value);
        } else {
            list->setCurrentIndex(list->findText(value));
        }
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(value);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(value);
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        group->setTitle(value);
    } else if (auto* pane = qobject_cast<QPlainTextEdit*>(widget)) {
        pane->setPlainText(value);
    } else if (QTabWidget* tabs = TabsOfPage(widget)) {
        tabs->setTabText(tabs->indexOf(widget), value);
    } else {
        widget->setWindowTitle(value);
    }
}

std::string QtControls::text(std::string_view control) const {
    QWidget* widget = get<QWidget>(control);
    if (!widget) return {};
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        // A masked field with required positions left unfilled reads with its '#' placeholders,
        // so that it is no number: the password field never sends three digits as four.
        if (!edit->inputMask().isEmpty() && !edit->hasAcceptableInput()) return FromQ(edit->displayText());
        return FromQ(edit->text());
    }
    if (auto* list = qobject_cast<QComboBox*>(widget)) return FromQ(list->currentText());
    if (auto* spin = qobject_cast<QSpinBox*>(widget)) return FromQ(QString::number(spin->value()));
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return FromQ(button->text());
    if (auto* label = qobject_cast<QLabel*>(widget)) return FromQ(label->text());
    if (auto* group = qobject_cast<QGroupBox*>(widget)) return FromQ(group->title());
    if (auto* pane = qobject_cast<QPlainTextEdit*>(widget)) return FromQ(pane->toPlainText());
    if (QTabWidget* tabs = TabsOfPage(widget)) return FromQ(tabs->tabText(tabs->indexOf(widget)));
    return FromQ(widget->windowTitle());
}

void QtControls::setIndex(std::string_view control, int index) {
    if (auto* list = get<QComboBox>(control)) list->setCurrentIndex(index < list->count() ? index : -1);
    if (auto* rows = get<QListWidget>(control)) rows->setCurrentRow(index < rows->count() ? index : -1);
}

int QtControls::index(std::string_view control) const {
    if (auto* rows = get<QListWidget>(control)) return rows->currentRow();
    auto* list = get<QComboBox>(control);
    return list ? list->currentIndex() : -1;
}

void QtControls::setItems(std::string_view control, const std::vector<std::string>& items) {
    if (auto* rows = get<QListWidget>(control)) {
        rows->clear();
        for (const std::string& item : items) rows->addItem(ToQ(item));
        return;
    }
    auto* list = get<QComboBox>(control);
    if (!list) return;
    list->clear();
    for (const std::string& item : items) list->addItem(ToQ(item));
    list->setCurrentIndex(-1);
    // A list sized to its items may have grown; before the window is shown no layout above it
    // hears of that by itself, and the window would take the list's old width.
    if (!list->isVisible()) {
        for (QWidget* w = list; w != nullptr; w = w->parentWidget()) {
            w->updateGeometry();
            if (w->layout()) w->layout()->invalidate();
        }
    }
}

void QtControls::setChecked(std::string_view control, bool checked) {
    if (auto* box = get<QAbstractButton>(control)) box->setChecked(checked);
}

bool QtControls::checked(std::string_view control) const {
    auto* box = get<QAbstractButton>(control);
    return box && box->isChecked();
}

void QtControls::setDown(std::string_view control, bool down) {
    auto* button = get<QAbstractButton>(control);
    if (!button) return;
    if (button->isCheckable()) {
        button->setChecked(down);
    } else {
        button->setDown(down);
    }
}

void QtControls::setVisible(std::string_view control, bool visible) {
    if (auto* widget = get<QWidget>(control)) widget->setVisible(visible);
}

bool QtControls::visible(std::string_view control) const {
    auto* widget = get<QWidget>(control);
    return widget && !widget->isHidden();
}

void QtControls::setEnabled(std::string_view control, bool enabled) {
    if (auto* widget = get<QWidget>(control)) widget->setEnabled(enabled);
}

bool QtControls::enabled(std::string_view control) const {
    auto* widget = get<QWidget>(control);
    return widget && !widget->testAttribute(Qt::WA_ForceDisabled);
}

// The groups of a page without a layout move by their left edge; a control's own place is where
// the form laid it out, noted when it first leaves it.
void QtControls::setInPlaceOf(std::string_view control, std::string_view other) {
    auto* widget = get<QWidget>(control);
    if (!widget) return;
    const auto own = ownLefts_.try_emplace(std::string(control), widget->x()).first;
    int x = own->second;
    if (!other.empty()) {
        auto* place = get<QWidget>(other);
        if (!place) return;
        x = place->x();
    }
    widget->move(x, widget->y());
}

int QtControls::left(std::string_view control) const {
    auto* widget = get<QWidget>(control);
    return widget ? widget->x() : 0;
}

// A bar ignores values outside its range; a value above the top shows a full bar instead.
void QtControls::setPosition(std::string_view control, int position) {
    if (auto* bar = get<QProgressBar>(control))
        bar->setValue(qBound(bar->minimum(), position, bar->maximum()));
}

QLabel* QtControls::panel(int panel) const {
    if (panel < 1 || panel > 4) return nullptr;
    auto* bar = get<QStatusBar>("StatusProg");
    return bar ? bar->findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(panel)) : nullptr;
}

void QtControls::setStatus(int number, std::string_view text) {
    if (QLabel* label = panel(number)) label->setText(ToQ(text));
}

std::string QtControls::status(int number) const {
    QLabel* label = panel(number);
    return label ? FromQ(label->text()) : std::string();
}

// The report line must be on screen before the blocking exchange that follows it.
void QtControls::repaintStatus() {
    if (auto* bar = get<QStatusBar>("StatusProg")) bar->repaint();
}

void QtControls::appendLog(std::string_view line) {
    if (auto* pane = get<QPlainTextEdit>("InforF")) pane->appendPlainText(ToQ(line));
    if (lineAppended) lineAppended(line);
}

void QtControls::clearLog() {
    if (auto* pane = get<QPlainTextEdit>("InforF")) pane->clear();
}

void QtControls::startTimer(std::string_view timer, int intervalMs) {
    if (auto* clock = get<QTimer>(timer)) {
        clock->setInterval(intervalMs);
        clock->start();
        if (timerChanged) timerChanged(clock);
    }
}

void QtControls::stopTimer(std::string_view timer) {
    if (auto* clock = get<QTimer>(timer)) {
        clock->stop();
        if (timerChanged) timerChanged(clock);
    }
}

bool QtControls::timerActive(std::string_view timer) const {
    auto* clock = get<QTimer>(timer);
    return clock && clock->isActive();
}

void QtControls::messageBox(std::string_view text) {
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), ToQ(text), QMessageBox::Ok,
                    root_->window());
    box.setObjectName(QStringLiteral("MessageBox"));
    box.exec();
    TakeBackActivation(root_->window());
}

bool QtControls::question(std::string_view text) {
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), ToQ(text),
                    QMessageBox::NoButton, root_->window());
    box.setObjectName(QStringLiteral("QuestionBox"));
    QPushButton* yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
    yes->setObjectName(QStringLiteral("QuestionYes"));
    QPushButton* no = box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
    no->setObjectName(QStringLiteral("QuestionNo"));
    // Enter and Escape both keep what there is.
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    TakeBackActivation(root_->window());
    return box.clickedButton() == yes;
}

int QtControls::choose(std::string_view text, const std::vector<std::string>& buttons) {
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), ToQ(text),
                    QMessageBox::NoButton, root_->window());
    box.setObjectName(QStringLiteral("ChoiceBox"));
    std::vector<QPushButton*> made;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        // The last button is the one that changes nothing: Enter and Escape take it.
        const bool last = i + 1 == buttons.size();
        QPushButton* button =
            box.addButton(ToQ(buttons[i]), last ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
        button->setObjectName(QStringLiteral("Choice%1").arg(i));
        made.push_back(button);
    }
    if (!made.empty()) {
        box.setDefaultButton(made.back());
        box.setEscapeButton(made.back());
    }
    box.exec();
    TakeBackActivation(root_->window());
    for (std::size_t i = 0; i < made.size(); ++i) {
        if (box.clickedButton() == made[i]) return static_cast<int>(i);
    }
    return -1;
}

void QtControls::beep() {
    ++beeps_;
    QApplication::beep();
}

char QtControls::decimalSeparator() const {
    return QLocale::system().decimalPoint() == QStringLiteral(",") ? ',' : '.';
}

}  // namespace vok
