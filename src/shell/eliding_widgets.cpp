// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "eliding_widgets.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolTip>
#include <algorithm>

namespace vok {

namespace {

// The whole text as the hint while it is cut, no hint otherwise.
bool ShowWholeText(QWidget* widget, QEvent* event, bool elided, const QString& text) {
    if (event->type() != QEvent::ToolTip) return false;
    if (elided) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text, widget);
    } else {
        QToolTip::hideText();
        event->ignore();
    }
    return true;
}

}  // namespace

QRect ElidingLabel::textRect() const {
    return contentsRect().marginsRemoved(QMargins(margin(), margin(), margin(), margin()));
}

bool ElidingLabel::elided() const { return fontMetrics().horizontalAdvance(text()) > textRect().width(); }

void ElidingLabel::paintEvent(QPaintEvent* event) {
    // The sunken frame only: QLabel would paint the whole text, which is elided below instead.
    QFrame::paintEvent(event);  // NOLINT(bugprone-parent-virtual-call)
    QPainter painter(this);
    const QRect rect = textRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, rect.width());
    style()->drawItemText(&painter, rect, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shown, foregroundRole());
}

bool ElidingLabel::event(QEvent* event) {
    return ShowWholeText(this, event, elided(), text()) || QLabel::event(event);
}

int ElidingComboBox::textWidth() const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this).width();
}

bool ElidingComboBox::elided() const { return fontMetrics().horizontalAdvance(currentText()) > textWidth(); }

void ElidingComboBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideRight, textWidth());
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

bool ElidingComboBox::event(QEvent* event) {
    return ShowWholeText(this, event, elided(), currentText()) || QComboBox::event(event);
}

// The open list is as wide as its longest entry needs, even where the button is narrower.
void ElidingComboBox::showPopup() {
    int widest = width();
    const QFontMetrics metrics(view()->font());
    for (int i = 0; i < count(); ++i) {
        widest = std::max(widest, metrics.horizontalAdvance(itemText(i)) + 4 * metrics.averageCharWidth());
    }
    view()->setMinimumWidth(widest);
    QComboBox::showPopup();
}

}  // namespace vok
