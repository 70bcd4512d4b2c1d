// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// A value of the statistics beside the trend ("1234", "12.345 Ом", "09:05:03"), written by the core
// like any label, but painted without laying its text out anew at every poll: the glyphs of the
// digits come from a table, those of the unit are looked up once and kept, and the whole value is
// drawn as one run of glyphs. A text of other characters is painted as a plain label paints it.
#pragma once

#include <QGlyphRun>
#include <QHash>
#include <QLabel>
#include <QList>
#include <QPointF>
#include <QRawFont>

namespace vok {

class StatisticLabel : public QLabel {
    Q_OBJECT
public:
    explicit StatisticLabel(const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Glyphs {
        QList<quint32> indexes;
        QList<qreal> advances;
    };
    void PrepareFont();
    const Glyphs* Words(const QString& text);  // a unit, looked up once
    bool Number(QStringView number, Glyphs& glyphs) const;

    QRawFont raw_;
    QHash<char16_t, std::pair<quint32, qreal>> digits_;  // character: glyph index, advance
    QHash<QString, Glyphs> words_;                       // units
    QGlyphRun run_;                                      // reused from paint to paint
};

}  // namespace vok
