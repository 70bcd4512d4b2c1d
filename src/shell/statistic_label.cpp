// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "statistic_label.h"

#include <QEvent>
#include <QPainter>

namespace vok {

namespace {

// What the numbers of the statistics are made of.
const QString NumberCharacters = QStringLiteral("0123456789.-:—");

}  // namespace

// The glyphs are prepared here once, then again on each font change; paintEvent puts each text
// together from them instead of having QLabel lay it out.
StatisticLabel::StatisticLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    PrepareFont();
}

void StatisticLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) PrepareFont();
}

// Glyph indexes belong to one font, so both caches are emptied first. With no valid raw font they
// stay empty and paintEvent leaves the drawing to QLabel.
void StatisticLabel::PrepareFont() {
    words_.clear();
    digits_.clear();
    raw_ = QRawFont::fromFont(font());
    if (!raw_.isValid()) return;
    run_.setRawFont(raw_);
    const QList<quint32> indexes = raw_.glyphIndexesForString(NumberCharacters);
    const QList<QPointF> advances = raw_.advancesForGlyphIndexes(indexes);
    for (qsizetype i = 0; i < NumberCharacters.size() && i < indexes.size(); ++i) {
        // A character the font lacks is left out, which makes Number fail on it.
        if (indexes[i] != 0) digits_.insert(NumberCharacters[i].unicode(), {indexes[i], advances[i].x()});
    }
}

// Looks each text up once and keeps failures too, as an entry without indexes that gives nullptr.
// Empty text is valid and gives an empty entry. The pointer leads into words_, so use it before
// the next call.
const StatisticLabel::Glyphs* StatisticLabel::Words(const QString& text) {
    auto it = words_.find(text);
    if (it == words_.end()) {
        Glyphs glyphs;
        glyphs.indexes = raw_.glyphIndexesForString(text);
        for (const QPointF& advance : raw_.advancesForGlyphIndexes(glyphs.indexes))
            glyphs.advances.append(advance.x());
        // A character the font lacks (index 0) would show as a box; the plain label falls back.
        if (glyphs.indexes.size() != text.size() || glyphs.indexes.contains(0u)) glyphs.indexes.clear();
        it = words_.insert(text, glyphs);
    }
    return it->indexes.isEmpty() && !text.isEmpty() ? nullptr : &*it;
}

// On false glyphs may be partly filled and must be dropped.
bool StatisticLabel::Number(QStringView number, Glyphs& glyphs) const {
    for (const QChar c : number) {
        const auto glyph = digits_.constFind(c.unicode());
        if (glyph == digits_.constEnd()) return false;
        glyphs.indexes.append(glyph->first);
        glyphs.advances.append(glyph->second);
    }
    return true;
}

void StatisticLabel::paintEvent(QPaintEvent* event) {
    // "number unit": the number runs to the first blank.
    const QString shown = text();
    // "12.5 mA" splits at 4 into "12.5" and " mA"; the blank stays with the unit and makes the
    // gap.
    qsizetype to = shown.indexOf(QLatin1Char(' '));
    if (to < 0) to = shown.size();
    Glyphs line;
    const Glyphs* unit = raw_.isValid() ? Words(shown.mid(to)) : nullptr;
    if (!unit || !Number(QStringView(shown).left(to), line)) {
        QLabel::paintEvent(event);
        return;
    }
    line.indexes.append(unit->indexes);
    line.advances.append(unit->advances);
    QList<QPointF> positions;
    positions.reserve(line.advances.size());
    qreal x = 0;
    // Each glyph starts where the one before ends: advances 7, 7, 3 give 0, 7, 14.
    for (const qreal advance : line.advances) {
        positions.append(QPointF(x, 0));
        x += advance;
    }
    run_.setGlyphIndexes(line.indexes);
    run_.setPositions(positions);
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QRect box = contentsRect();
    const qreal height = raw_.ascent() + raw_.descent();
    // Centred by height, with y at the baseline: box 20, ascent 12, descent 4 give 2 + 12 = 14
    // below the top.
    painter.drawGlyphRun(QPointF(box.left(), box.top() + (box.height() - height) / 2 + raw_.ascent()), run_);
}

}  // namespace vok
