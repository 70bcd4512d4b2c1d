// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Steps a window test takes while the window waits on the line: each is taken from the event loop
// the waiting window runs, one after another (a step returns true once it is done), whether the
// window is idle or in the middle of an exchange; and the paints a widget gets meanwhile.
#pragma once

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace vok::test {

class During : public QObject {
public:
    explicit During(std::vector<std::function<bool()>> steps) : steps_(std::move(steps)) {
        connect(&timer_, &QTimer::timeout, this, [this] {
            while (at_ < steps_.size() && steps_[at_]()) ++at_;
            if (Done()) timer_.stop();
        });
        timer_.start(5);
    }
    bool Done() const { return at_ == steps_.size(); }
    std::size_t At() const { return at_; }  // the step it waits at

private:
    std::vector<std::function<bool()>> steps_;
    std::size_t at_ = 0;
    QTimer timer_;
};

class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

}  // namespace vok::test
