// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "fixed_pitch_font.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QSet>
#include <QStringList>
#include <cmath>

#include "params/input_types.h"

namespace vok {

QString LogPaneCharacters() { return QStringLiteral(" 0123456789abcdefPC<>*"); }

// The units come from UnitText for codes 0 to InputTypeCount - 1, so the set follows that table
// without an edit here.
QString RangeCaptionCharacters() {
    QString characters = QStringLiteral(" -0123456789");
    for (int code = 0; code < InputTypeCount; ++code) {
        const std::string_view unit = UnitText(code);
        // Decoding as UTF-8 turns a non-ASCII letter into one character instead of several bytes;
        // the explicit size is needed because a string_view need not end in a null.
        for (const QChar c : QString::fromUtf8(unit.data(), static_cast<qsizetype>(unit.size()))) {
            if (!characters.contains(c)) characters += c;
        }
    }
    return characters;
}

bool EqualAdvances(const QFont& font, const QString& characters) {
    const QFontMetricsF metrics(font);
    // Must come before at(0), which an empty string does not have.
    if (characters.isEmpty()) return true;
    const qreal advance = metrics.horizontalAdvance(characters.at(0));
    for (const QChar c : characters) {
        // Each character is compared with the first: advances of 8.000 and 8.005 count as equal,
        // 8.00 and 8.02 do not.
        if (std::abs(metrics.horizontalAdvance(c) - advance) > 0.01) return false;
    }
    return true;
}

QFont FixedPitchFont(const QString& characters) {
    const QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (EqualAdvances(system, characters)) return system;
    QStringList candidates{QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono"),
                           QStringLiteral("Noto Sans Mono"),   QStringLiteral("Noto Mono"),
                           QStringLiteral("Consolas"),         QStringLiteral("Courier New")};
    for (const QString& family : QFontDatabase::families()) {
        // Families flagged fixed come after the named ones, which are tried whatever their flag
        // says.
        if (QFontDatabase::isFixedPitch(family) && !candidates.contains(family)) candidates << family;
    }
    for (const QString& family : candidates) {
        // For a missing family Qt would substitute another font and measure that instead.
        if (!QFontDatabase::hasFamily(family)) continue;
        QFont font(family);
        font.setPointSizeF(system.pointSizeF());
        font.setStyleHint(QFont::TypeWriter);
        if (EqualAdvances(font, characters)) return font;
    }
    return system;
}

}  // namespace vok
