// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The font of texts laid out in columns with blanks: the log pane (traffic log, dumps) and the
// range captions NameModeAll and NameModeLim.
//
// Qt's fixed-pitch flag does not decide it: Qt 6.4 reports Noto Sans Mono as proportional although
// its glyphs share one advance, and a font flagged fixed may lack a glyph that a wider fallback
// font then draws. A font is taken when every character the texts use has the same advance.
#pragma once

#include <QFont>
#include <QString>

namespace vok {

// Characters of the traffic log ("PC > 08   01 03 ... ** ") and of the dumps ("0000  16 00 ...").
QString LogPaneCharacters();
// Characters of the range captions: digits, sign, blanks and every unit text.
QString RangeCaptionCharacters();

// Whether every character of characters has the same advance in font.
bool EqualAdvances(const QFont& font, const QString& characters);

// The system's fixed-pitch font when its advances are equal for these characters; otherwise the
// first installed monospaced family, at the same size, whose advances are.
QFont FixedPitchFont(const QString& characters);

}  // namespace vok
