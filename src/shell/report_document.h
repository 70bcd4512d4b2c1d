// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The commissioning report drawn on A4: onto a PDF (saved by the window and the batch alike) or a
// printer. What it says is app/report_content.h's; this only lays it out, page by page, with the
// report's own font (DejaVu Sans, built into the program, so that the PDF embeds the same glyphs
// on Linux and Windows and shows its Cyrillic on any reader).
//
// A document is a list of sheets, each an instrument starting on a page of its own, so that a
// report of a line of instruments is more sheets and a summary page in the same document.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <span>
#include <vector>

#include "app/report_content.h"
#include "app/report_instrument_line.h"

class QPagedPaintDevice;

namespace vok {

struct ReportSheet {
    InstrumentReport content;
    QImage trend;  // the measurement's trend as the window draws it; null for none
};

// The family of the report's font, loaded from the program's resources on first use. Needs a
// QGuiApplication.
QString ReportFontFamily();

// Draws the sheets on device, which is set to A4 with the report's margins first; false when
// the device cannot be painted on.
bool DrawReport(QPagedPaintDevice& device, std::span<const ReportSheet> sheets);

// The PDF of the sheets; empty when it could not be made.
QByteArray ReportPdf(std::span<const ReportSheet> sheets, const QString& title);

// The report of a line: its summary page, then the sheets, each from a page of its own.
bool DrawLineReport(QPagedPaintDevice& device, const LineSummary& summary,
                    std::span<const ReportSheet> sheets);
QByteArray LineReportPdf(const LineSummary& summary, std::span<const ReportSheet> sheets);

// The sheets of a line's report, without trends.
std::vector<ReportSheet> LineSheets(const LineReport& report);

}  // namespace vok
