// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "trend_chart.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/measurement_record.h"
#include "store/local_time.h"

namespace vok {

namespace {

constexpr int DotRadius = 3;

QString TickText(const AxisTicks& ticks, int i) {
    double value = ticks.At(i);
    if (std::abs(value) < ticks.step / 2) value = 0;  // no "-0.0"
    return QString::number(value, 'f', ticks.decimals);
}

// The palette's own greys (Mid, Dark) may lie next to the base in a dark palette, where a grid
// drawn in them all but vanishes; a share of the way from the base to the text stands out in
// light and dark palettes alike.
QColor Between(const QColor& base, const QColor& ink, double share) {
    const auto mix = [share](int from, int to) {
        return static_cast<int>(std::lround(from + (to - from) * share));
    };
    return QColor(mix(base.red(), ink.red()), mix(base.green(), ink.green()), mix(base.blue(), ink.blue()));
}

// wanted, moved toward the text until its grey differs from the base's by at least levels.
QColor StandingOut(const QColor& wanted, const QColor& base, const QColor& text, int levels) {
    QColor colour = wanted;
    for (double share = 0.1; share <= 1.0 && std::abs(qGray(colour.rgb()) - qGray(base.rgb())) < levels;
         share += 0.1)
        colour = Between(wanted, text, share);
    return colour;
}

}  // namespace

bool TrendChart::Frame::operator==(const Frame& other) const {
    return time.startMs == other.time.startMs && time.endMs == other.time.endMs &&
           time.stepMs == other.time.stepMs && values.low == other.values.low &&
           values.high == other.values.high && values.step == other.values.step && plot == other.plot;
}

TrendChart::TrendChart(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TrendChart"));
    setAttribute(Qt::WA_OpaquePaintEvent);  // every pixel is painted: no background fill first
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TrendChart::SetRecord(const MeasurementRecord* record) {
    record_ = record;
    Cleared();
}

void TrendChart::SetSpan(int64_t spanMs) {
    spanMs_ = spanMs;
    Cleared();
}

void TrendChart::Cleared() {
    painted_.reset();
    update();
}

void TrendChart::PointAdded() {
    if (!isVisible()) {
        painted_.reset();  // painted in full when shown again
        return;
    }
    const TrendSeries& series = record_->Series();
    const Frame frame = Layout();
    if (!painted_ || !(*painted_ == frame) || series.Size() < 2) {
        update();
        return;
    }
    // The axes stand still: only the piece from the point before to the newest one changes.
    const TrendPoint& before = series.At(series.Size() - 2);
    const TrendPoint& newest = series.Newest();
    const QPointF was = Place(frame, before.ms, before.value);
    const QPointF is = Place(frame, newest.ms, newest.value);
    // A steady value half a second later often lands on the same pixel: nothing to paint then.
    if (before.gap == newest.gap && was.toPoint() == is.toPoint()) return;
    // The piece from the point before (whose dot goes) to the newest one (whose dot comes), within
    // the plot: the numbers and times around it stay as they are.
    const int margin = DotRadius + 2;
    const double top = before.gap ? is.y() : std::min(was.y(), is.y());
    const double bottom = before.gap ? is.y() : std::max(was.y(), is.y());
    const QRect piece(
        QPoint(static_cast<int>(std::floor(was.x())) - margin, static_cast<int>(std::floor(top)) - margin),
        QPoint(static_cast<int>(std::ceil(is.x())) + margin, static_cast<int>(std::ceil(bottom)) + margin));
    update(piece.intersected(frame.plot.toAlignedRect()));
}

std::optional<double> TrendChart::Low() const {
    return record_ ? std::optional<double>(record_->RangeLimits().first) : std::nullopt;
}

std::optional<double> TrendChart::High() const {
    return record_ ? std::optional<double>(record_->RangeLimits().second) : std::nullopt;
}

QString TrendChart::UnitCaption() const {
    const std::string unit = record_ ? record_->Unit() : std::string();
    return unit.empty() ? QStringLiteral("усл. ед.") : QString::fromStdString(unit);
}

TrendChart::Frame TrendChart::Layout() const {
    // Runs twice a poll: widths from the width of a digit, never by shaping the texts themselves.
    const QFontMetrics metrics = fontMetrics();
    const int digit = metrics.horizontalAdvance(QLatin1Char('0'));
    const int top = metrics.height() * 3 / 2 + 2;  // the unit above the top tick's number
    const int bottom = metrics.height() + 4;
    const int right = digit * 4 + 2;  // half of "00:00:00"
    const int plotHeight = std::max(height() - top - bottom, 10);

    Frame frame;
    static const TrendSeries none;
    const TrendSeries& series = record_ ? record_->Series() : none;
    const int64_t newest = series.Empty() ? LocalMilliseconds(LocalTimeOf(std::chrono::system_clock::now()))
                                          : series.Newest().ms;
    // Room for the times below: "00:00:00" and a gap, over the width the numbers leave.
    frame.time = TimeAxisFor(spanMs_, newest, (width() - 8 * digit) / (10 * digit));
    const int maxTicks = std::clamp(plotHeight / (metrics.height() * 2), 2, 8);
    frame.values = ValueAxisFor(series, series.FirstAtOrAfter(frame.time.startMs), Low(), High(), maxTicks);
    qsizetype longest = 0;
    for (int i = 0; i < frame.values.Count(); ++i)
        longest = std::max(longest, TickText(frame.values, i).size());
    const QString unit = UnitCaption();
    if (unit != unitMeasured_) {
        unitMeasured_ = unit;
        unitWidth_ = metrics.horizontalAdvance(unit);
    }
    const int left = std::max(digit * static_cast<int>(longest), unitWidth_) + 6;
    frame.plot = QRectF(left, top, std::max(width() - left - right, 10), plotHeight);
    return frame;
}

QPointF TrendChart::Place(const Frame& frame, int64_t ms, double value) const {
    const double span = static_cast<double>(frame.time.endMs - frame.time.startMs);
    const double x =
        frame.plot.left() + static_cast<double>(ms - frame.time.startMs) / span * frame.plot.width();
    const double range = frame.values.high - frame.values.low;
    const double y = frame.plot.bottom() - (value - frame.values.low) / range * frame.plot.height();
    return {x, y};
}

void TrendChart::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    painted_.reset();
}

void TrendChart::paintEvent(QPaintEvent* event) {
    const Frame frame = Layout();
    const QRect area = event->rect();
    if (area.contains(rect())) {
        painted_ = frame;
    } else if (!painted_ || !(*painted_ == frame)) {
        update();  // a piece painted over different axes would not join: all of it, next
    }
    QPainter painter(this);
    painter.fillRect(area, palette().color(QPalette::Base));
    PaintAxes(painter, frame, area);
    if (record_) PaintLine(painter, frame, area);
}

// Everything is drawn only where it meets the area: a poll's repaint is a strip a few pixels wide,
// and lines across the whole plot or texts shaped for nothing would cost more than the strip.
void TrendChart::PaintAxes(QPainter& painter, const Frame& frame, const QRect& area) const {
    const QFontMetrics metrics = fontMetrics();
    const int digit = metrics.horizontalAdvance(QLatin1Char('0'));
    const QRectF& plot = frame.plot;
    const QRectF strip = plot.intersected(QRectF(area).adjusted(-1, -1, 1, 1));
    const QColor text = palette().color(QPalette::Text);
    // Hair lines (width 0) take the rasterizer's fast path.
    const QColor base = palette().color(QPalette::Base);
    const QPen grid(Between(base, text, 0.25), 0);
    const auto across = [&](double y) {  // a line across the plot, where it meets the area
        if (!strip.isEmpty() && y >= area.top() - 1 && y <= area.bottom() + 1)
            painter.drawLine(QPointF(strip.left(), y), QPointF(strip.right(), y));
    };

    // Value ticks: a faint line across and the number at the left.
    for (int i = 0; i < frame.values.Count(); ++i) {
        const double y = Place(frame, frame.time.startMs, frame.values.At(i)).y();
        painter.setPen(grid);
        across(y);
        const QRectF label(0, y - metrics.height() / 2.0, plot.left() - 4, metrics.height());
        if (label.intersects(area)) {
            painter.setPen(text);
            painter.drawText(label, Qt::AlignRight | Qt::AlignVCenter, TickText(frame.values, i));
        }
    }
    // Time ticks at round clock times, the time below.
    const double half = digit * 4 + 2;  // "00:00:00"
    for (int64_t tick = frame.time.FirstTick(); tick <= frame.time.endMs; tick += frame.time.stepMs) {
        const double x = Place(frame, tick, frame.values.low).x();
        painter.setPen(grid);
        if (x >= area.left() - 1 && x <= area.right() + 1 && !strip.isEmpty())
            painter.drawLine(QPointF(x, strip.top()), QPointF(x, strip.bottom()));
        const QRectF label(x - half, plot.bottom() + 2, 2 * half, metrics.height());
        if (label.intersects(area)) {
            painter.setPen(text);
            painter.drawText(label, Qt::AlignCenter,
                             QString::fromStdString(ClockTimeOfLocalMilliseconds(tick)));
        }
    }
    const QRectF caption(0, 0, plot.left() - 4, metrics.height());
    if (caption.intersects(area)) {
        painter.setPen(text);
        painter.drawText(caption, Qt::AlignRight | Qt::AlignVCenter, UnitCaption());
    }
    // The measuring range, faint and dashed, so the line stays in front; the dashes keep their
    // places along the whole line, wherever the piece drawn begins.
    if (record_) {
        QPen limit(StandingOut(palette().color(QPalette::Highlight), base, text, 80), 0, Qt::DashLine);
        limit.setDashOffset(strip.left() - plot.left());
        painter.setPen(limit);
        for (const std::optional<double>& value : {Low(), High()})
            across(Place(frame, frame.time.startMs, *value).y());
    }
    painter.setPen(QPen(Between(base, text, 0.5), 0));
    painter.drawRect(plot);
}

void TrendChart::PaintLine(QPainter& painter, const Frame& frame, const QRect& area) {
    const TrendSeries& series = record_->Series();
    if (series.Empty()) return;
    painter.save();
    painter.setClipRect(frame.plot.intersected(QRectF(area)));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::Text), 1));

    // Only the points that can touch the area, and one more on each side for the joining pieces.
    const double msPerPixel = static_cast<double>(frame.time.endMs - frame.time.startMs) / frame.plot.width();
    const auto timeAt = [&](double x) {
        return frame.time.startMs + static_cast<int64_t>((x - frame.plot.left()) * msPerPixel);
    };
    std::size_t first = series.FirstAtOrAfter(timeAt(area.left() - DotRadius));
    if (first > 0) --first;
    std::size_t last = series.FirstAtOrAfter(timeAt(area.right() + DotRadius));
    last = std::min(last + 1, series.Size());

    // One polyline per run of numbers: a gap breaks the line, it never falls to a made-up value.
    const auto flush = [&] {
        if (line_.size() == 1) painter.drawPoint(line_.front());
        if (line_.size() > 1) painter.drawPolyline(line_);
        line_.clear();
    };
    for (std::size_t i = first; i < last; ++i) {
        const TrendPoint& point = series.At(i);
        if (point.gap) {
            flush();
        } else {
            line_.append(Place(frame, point.ms, point.value));
        }
    }
    flush();

    const TrendPoint& newest = series.Newest();
    if (!newest.gap) {
        const QColor bar = palette().color(QPalette::Highlight);
        painter.setPen(bar.darker(130));
        painter.setBrush(bar);
        painter.drawEllipse(Place(frame, newest.ms, newest.value), DotRadius, DotRadius);
    }
    painter.restore();
}

}  // namespace vok
