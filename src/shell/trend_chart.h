// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// TrendChart: the measured values of the running measurement against the clock, over the last
// 1, 10 or 60 minutes, with the value axis in the value's unit, the measuring range of ED as faint
// lines and the newest point in the colour of the bar MeasureLine.
//
// A small widget of our own over QPainter rather than Qt Charts: Qt Charts cannot be built for the
// Windows cross build here (only qtbase's sources can be had for it), and a widget that only
// paints is lighter at start-up as well. Everything it shows is derived at paint time from the
// measurement record (its ring buffer of points) and the axes' round ticks (app/trend_series.h);
// nothing is cached but the axes last painted, which tell whether a new point needs the whole
// chart repainted or only its newest piece of line.
#pragma once

#include <QPolygonF>
#include <QWidget>
#include <cstdint>
#include <optional>

#include "app/trend_series.h"

namespace vok {

class MeasurementRecord;

class TrendChart : public QWidget {
    Q_OBJECT
public:
    explicit TrendChart(QWidget* parent = nullptr);

    void SetRecord(const MeasurementRecord* record);
    void SetSpan(int64_t spanMs);
    int64_t Span() const { return spanMs_; }

    // After every poll: the newest piece of line, or the whole chart when an axis has moved.
    void PointAdded();
    void Cleared();

    QSize sizeHint() const override { return {360, 170}; }
    QSize minimumSizeHint() const override { return {150, 110}; }

    // Where things stand for the current size and points; public for the tests.
    struct Frame {
        TimeAxis time;
        AxisTicks values;
        QRectF plot;
        bool operator==(const Frame& other) const;
    };
    Frame Layout() const;
    QPointF Place(const Frame& frame, int64_t ms, double value) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::optional<double> Low() const;
    std::optional<double> High() const;
    QString UnitCaption() const;
    void PaintAxes(QPainter& painter, const Frame& frame, const QRect& area) const;
    void PaintLine(QPainter& painter, const Frame& frame, const QRect& area);

    const MeasurementRecord* record_ = nullptr;
    int64_t spanMs_ = 10 * 60'000;
    std::optional<Frame> painted_;  // the axes of the last full paint
    QPolygonF line_;                // reused from paint to paint
    mutable QString unitMeasured_;  // the unit caption whose width unitWidth_ is
    mutable int unitWidth_ = 0;
};

}  // namespace vok
