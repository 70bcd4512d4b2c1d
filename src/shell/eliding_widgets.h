// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// A status-bar panel and a drop-down list of fixed width whose text may be longer than they are:
// the end gives way to "…", and the whole text is the hint while part of it is hidden.
#pragma once

#include <QComboBox>
#include <QLabel>

namespace vok {

class ElidingLabel : public QLabel {
public:
    using QLabel::QLabel;
    bool elided() const;  // the text does not show whole

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QRect textRect() const;
};

// The port list: long device names are cut on the button, and shown whole in the open list.
class ElidingComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    bool elided() const;  // the current text does not show whole

    void showPopup() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    int textWidth() const;
};

}  // namespace vok
