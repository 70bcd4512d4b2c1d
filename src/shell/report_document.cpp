// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "report_document.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QStringList>
#include <functional>
#include <vector>

// Lays out instrument reports and line summaries on A4 pages of a paged device, or as a PDF in
// memory. Draw runs the same layout code twice: without a painter to count the pages of each part,
// then with one, when the footers can name the totals. The row, field and heading helpers take a y
// in device units, ask Layout for room and return the y below what they drew, so each result must
// be passed to the next call. The font resource is initialised here, outside the namespace,
// because Q_INIT_RESOURCE declares a global function and does not work inside one.
static void InitReportFonts() { Q_INIT_RESOURCE(report_fonts); }

namespace vok {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

constexpr double MarginMm = 15;
// Kept free below the body: Footer puts its rule 2 mm and its text 3 mm under bottom_, which
// leaves 5 mm for one line of 7.5 points.
constexpr double FooterMm = 8;
const QString Blank = QStringLiteral("________________________________");

// Lays a sheet out from the top of a page down, starting new pages as it goes. Run once to count
// the pages and once to draw, so that every footer can say "из N".
class Layout {
public:
    // A null painter makes this a counting run. The device's page layout and resolution must be
    // set beforehand, since the scale, width and bottom are read once here. At 300 dpi a
    // millimetre is 300 / 25.4, about 11.8 units, and that vertical scale serves both axes.
    Layout(QPagedPaintDevice& device, QPainter* painter, int pages)
        : device_(device),
          painter_(painter),
          pages_(pages),
          mm_(device.logicalDpiY() / 25.4),
          width_(device.width()),
          bottom_(device.height() - FooterMm * mm_) {}

    double Mm(double mm) const { return mm * mm_; }
    double Width() const { return width_; }
    int Page() const { return page_; }

    QFont Font(double points, bool bold = false, bool italic = false) const {
        QFont font(ReportFontFamily());
        font.setPointSizeF(points);
        font.setBold(bold);
        font.setItalic(italic);
        return font;
    }

    // The height text takes in a column of this width.
    double Height(const QFont& font, double width, const QString& text) const {
        // Measured against the device, not the screen, so that the heights match what drawText
        // will take up there.
        const QFontMetricsF metrics(font, &device_);
        // An empty text still counts as one line, which gives a field left blank for handwriting
        // its height.
        if (text.isEmpty()) return metrics.height();
        // The rectangle's height of 1e6 is only a bound too large to matter; the width alone
        // decides the wrapping. Text uses the same flag and bound, so measured and drawn lines
        // break alike.
        return metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text).height();
    }

    void Text(const QFont& font, double x, double width, const QString& text, double y,
              Qt::Alignment align = Qt::AlignLeft) {
        // The counting run stops here, after the caller has measured and asked for room, so page
        // breaks fall in the same places in both runs.
        if (!painter_) return;
        painter_->setFont(font);
        painter_->setPen(Qt::black);
        painter_->drawText(QRectF(x, y, width, 1e6),
                           static_cast<int>(align | Qt::AlignTop) | Qt::TextWordWrap, text);
    }

    void Line(double x1, double y1, double x2, double y2, double widthMm = 0.2) {
        if (!painter_) return;
        painter_->setPen(QPen(Qt::black, Mm(widthMm)));
        painter_->drawLine(QPointF(x1, y1), QPointF(x2, y2));
    }

    void Shade(const QRectF& rect) {
        if (painter_) painter_->fillRect(rect, QColor(235, 235, 235));
    }

    void Picture(const QImage& image, const QRectF& rect) {
        if (painter_) painter_->drawImage(rect, image);
    }

    // Room for height below y, on this page or the next.
    double Need(double y, double height) {
        // At the top of a page a block stays put whatever its height, since another page would
        // offer no more room and would only leave this one empty.
        if (y + height <= bottom_ || y == 0) return y;
        return NewPage();
    }

    double NewPage() {
        // The footer must come before newPage, after which the painter draws on the following
        // page.
        Footer();
        if (painter_) device_.newPage();
        // Counted with or without a painter; the first run exists for this number.
        ++page_;
        return 0;
    }

    void Footer() {
        const QString text = QStringLiteral("%1 — страница %2 из %3")
                                 .arg(footer, QString::number(page_), QString::number(pages_));
        const QFont font = Font(7.5);
        Line(0, bottom_ + Mm(2), width_, bottom_ + Mm(2), 0.1);
        Text(font, 0, width_, text, bottom_ + Mm(3), Qt::AlignRight);
    }

    // Must be set before drawing starts, because NewPage prints it in the middle of the content.
    QString footer;

private:
    QPagedPaintDevice& device_;
    QPainter* painter_;
    int pages_;
    // Starts at 1 in each Layout, so the summary and each sheet are numbered separately, and the
    // value after drawing is that part's page count.
    int page_ = 1;
    double mm_;
    double width_;
    double bottom_;
};

// Label and value side by side; an empty value is a line to fill in by hand.
double Field(Layout& l, double y, const QString& label, const QString& value, double labelWidth) {
    const QFont font = l.Font(10);
    const QFont bold = l.Font(10, true);
    const double valueWidth = l.Width() - labelWidth;
    // The taller of the two wrapped texts sets the height, each measured in the font it is drawn
    // in. The 1.2 mm is the gap to the next field.
    const double h =
        std::max(l.Height(font, labelWidth, label), l.Height(bold, valueWidth, value)) + l.Mm(1.2);
    y = l.Need(y, h);
    l.Text(font, 0, labelWidth, label, y);
    l.Text(bold, labelWidth, valueWidth, value.isEmpty() ? Blank : value, y);
    return y + h;
}

// The mark, the caption, the value (with the reference's under it when they differ) and the unit.
struct Columns {
    double mark, caption, value, unit;
};

Columns ColumnsFor(const Layout& l) {
    // On a sheet 180 mm wide the mark takes 4 and the unit 15, and the remaining 161 is split into
    // 80.5 each for caption and value.
    Columns c{l.Mm(4), 0, 0, l.Mm(15)};
    const double rest = l.Width() - c.mark - c.unit;
    c.caption = rest * 0.5;
    c.value = rest - c.caption;
    return c;
}

double Row(Layout& l, double y, const Columns& c, const QString& mark, const QString& caption,
           const QString& value, const QString& unit, bool header) {
    const QFont font = l.Font(9, header);
    const double pad = l.Mm(0.8);
    // The widths measured must equal the widths drawn below, pad included, or a wrapped cell could
    // run past the row's rule. The mark is left out of the measurement.
    const double h = std::max({l.Height(font, c.caption - pad, caption), l.Height(font, c.value - pad, value),
                               l.Height(font, c.unit - pad, unit)}) +
                     2 * pad;
    y = l.Need(y, h);
    if (header) l.Shade(QRectF(0, y, l.Width(), h));
    double x = 0;
    l.Text(l.Font(9, true), x, c.mark, mark, y + pad, Qt::AlignHCenter);
    x += c.mark;
    l.Text(font, x, c.caption - pad, caption, y + pad);
    x += c.caption;
    l.Text(font, x, c.value - pad, value, y + pad);
    x += c.value;
    l.Text(font, x, c.unit - pad, unit, y + pad);
    l.Line(0, y + h, l.Width(), y + h, 0.1);
    return y + h;
}

QString WithReference(const std::string& value, const std::string& reference) {
    // The line break makes the cell at least two lines high; Height takes it into account, so Row
    // grows to fit.
    return Q(value) + QStringLiteral("\nв эталоне: ") + Q(reference);
}

// A heading never stands alone at the foot of a page: keep is the room it needs under it too.
double Heading(Layout& l, double y, const QString& text, double points, double before, double keepMm = 14) {
    const QFont font = l.Font(points, true);
    const double h = l.Height(font, l.Width(), text);
    // before is already in device units, while keepMm is in millimetres and converted here.
    y = l.Need(y, before + h + l.Mm(keepMm));
    // The gap above is dropped at the top of a page, where nothing precedes the heading.
    if (y > 0) y += before;
    l.Text(font, 0, l.Width(), text, y);
    return y + h + l.Mm(1);
}

double Signatures(Layout& l, double y, const QString& operatorName, double labelWidth);

double Sheet(Layout& l, const ReportSheet& sheet) {
    const InstrumentReport& r = sheet.content;
    double y = 0;
    const QFont title = l.Font(15, true);
    l.Text(title, 0, l.Width(), Q(r.title), y);
    y += l.Height(title, l.Width(), Q(r.title)) + l.Mm(1);
    l.Line(0, y, l.Width(), y, 0.4);
    y += l.Mm(3);

    const double labelWidth = l.Mm(45);
    y = Field(l, y, QStringLiteral("Дата и время"), Q(r.made), labelWidth);
    for (const auto& [label, value] : r.identity) y = Field(l, y, Q(label), Q(value), labelWidth);
    y = Field(l, y, QStringLiteral("Источник"), Q(r.source), labelWidth);
    if (r.referenceName) {
        y = Field(l, y, QStringLiteral("Эталон"), Q(*r.referenceName), labelWidth);
        y = Field(l, y, QStringLiteral("Сравнение"), Q(r.comparison), labelWidth);
    }

    const Columns c = ColumnsFor(l);
    const QString mark = Q(std::string(DiffersMark));
    for (const ReportPage& page : r.pages) {
        // 30 mm are kept under the heading instead of the default 14, because a column header and
        // perhaps a group title come before the first row of values.
        y = Heading(l, y, QStringLiteral("Страница «%1»").arg(Q(page.title)), 11.5, l.Mm(5), 30);
        y = Row(l, y, c, QString(), QStringLiteral("Параметр"), QStringLiteral("Значение"),
                QStringLiteral("Ед."), true);
        for (const ReportGroup& group : page.groups) {
            if (!group.title.empty()) y = Heading(l, y, Q(group.title), 9.5, l.Mm(1.5));
            for (const ReportRow& row : group.rows) {
                y = Row(l, y, c, row.differs ? mark : QString(), Q(row.caption),
                        row.differs ? WithReference(row.value, row.reference) : Q(row.value), Q(row.unit),
                        false);
            }
        }
    }
    if (!r.otherDifferences.empty()) {
        y = Heading(l, y, QStringLiteral("Прочие отличия от эталона"), 11.5, l.Mm(5));
        y = Row(l, y, c, QString(), QStringLiteral("Параметр"), QStringLiteral("Значение"), QString(), true);
        // The window member is printed as the value and the instrument member beneath it as the
        // reference's.
        for (const Difference& d : r.otherDifferences)
            y = Row(l, y, c, mark, Q(d.name), WithReference(d.window, d.instrument), QString(), false);
    }
    if (r.referenceName) {
        const QFont note = l.Font(8, false, true);
        y = l.Need(y, l.Mm(6));
        l.Text(note, 0, l.Width(),
               QStringLiteral("Знаком %1 отмечены значения, которые отличаются от эталона; значение эталона "
                              "стоит под значением прибора")
                   .arg(mark),
               y + l.Mm(1));
        y += l.Mm(6);
    }

    if (r.measurement) {
        y = Heading(l, y, QStringLiteral("Измерение"), 11.5, l.Mm(5));
        y = Field(l, y, QStringLiteral("Последнее значение"), Q(r.measurement->value), labelWidth);
        for (const auto& [caption, value] : r.measurement->lines) {
            QString label = Q(caption);
            // Captions may end in a colon, which the other labels on the sheet do not have, so one
            // is cut off.
            if (label.endsWith(QLatin1Char(':'))) label.chop(1);
            y = Field(l, y, label, Q(value), labelWidth);
        }
        // Also guards the division below, as a null image has zero width.
        if (!sheet.trend.isNull()) {
            const double w = l.Width();
            // The picture fills the sheet's width and keeps its proportions: 1200 by 400 pixels
            // become 180 by 60 mm.
            const double h = w * sheet.trend.height() / sheet.trend.width();
            y = l.Need(y, h + l.Mm(3));
            // 2 mm above the picture and 1 mm below it make up the 3 mm added to its height.
            l.Picture(sheet.trend, QRectF(0, y + l.Mm(2), w, h));
            y += h + l.Mm(3);
        }
    }

    // The signatures stay together, under everything else.
    return Signatures(l, y, Q(r.operatorName), labelWidth);
}

QString FooterOf(const InstrumentReport& r) {
    QString footer = QStringLiteral("ВОК-8150");
    if (!r.tag.empty()) footer += QStringLiteral(", ") + Q(r.tag);
    for (const auto& [label, value] : r.identity) {
        // The address is picked out by its label's exact text, so rewording that label where
        // identity is filled would silently drop it from the footer. With tag T1 and address 5 the
        // footer starts "ВОК-8150, T1, адрес 5".
        if (label == "Адрес") footer += QStringLiteral(", адрес ") + Q(value);
    }
    return footer + QStringLiteral(", ") + Q(r.made);
}

// A row of the summary's table: columns of the widths given (in mm), the texts wrapped in them.
double TableRow(Layout& l, double y, const std::vector<double>& widthsMm, const QStringList& texts,
                bool header) {
    const QFont font = l.Font(8, header);
    const double pad = l.Mm(0.8);
    double h = 0;
    // widthsMm must have an entry for each text, as both are read by the same index. Padding comes
    // off both sides: a 13 mm column wraps its text at 11.4 mm.
    for (qsizetype i = 0; i < texts.size(); ++i)
        h = std::max(h, l.Height(font, l.Mm(widthsMm[static_cast<std::size_t>(i)]) - 2 * pad, texts[i]));
    h += 2 * pad;
    y = l.Need(y, h);
    if (header) l.Shade(QRectF(0, y, l.Width(), h));
    double x = 0;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const double w = l.Mm(widthsMm[static_cast<std::size_t>(i)]);
        l.Text(font, x + pad, w - 2 * pad, texts[i], y + pad);
        x += w;
    }
    l.Line(0, y + h, l.Width(), y + h, 0.1);
    return y + h;
}

double Signatures(Layout& l, double y, const QString& operatorName, double labelWidth) {
    // Asked for in one piece so that the three fields do not part. The gaps take 8 + 6 + 6 = 20 mm
    // and three one-line fields a little over 5 mm each, about 36 in all; a taller block needs a
    // larger figure here.
    y = l.Need(y, l.Mm(40));
    y += l.Mm(8);
    y = Field(l, y, QStringLiteral("Оператор"), operatorName, labelWidth);
    y += l.Mm(6);
    // The empty value makes Field print a line to write on; an empty operator name above gets the
    // same.
    y = Field(l, y, QStringLiteral("Подпись"), QString(), labelWidth);
    y += l.Mm(6);
    return Field(l, y, QStringLiteral("Дата"), QString(), labelWidth);
}

double Summary(Layout& l, const LineSummary& s) {
    double y = 0;
    const QFont title = l.Font(15, true);
    l.Text(title, 0, l.Width(), Q(s.title), y);
    y += l.Height(title, l.Width(), Q(s.title)) + l.Mm(1);
    l.Line(0, y, l.Width(), y, 0.4);
    y += l.Mm(3);
    const double labelWidth = l.Mm(45);
    y = Field(l, y, QStringLiteral("Дата и время"), Q(s.made), labelWidth);
    for (const auto& [label, value] : s.identity) y = Field(l, y, Q(label), Q(value), labelWidth);
    y = Heading(l, y, QStringLiteral("Приборы линии"), 11.5, l.Mm(5), 20);
    // 180 mm: the width of A4 within the margins.
    const std::vector<double> widths{24, 13, 17, 24, 22, 59, 21};
    y = TableRow(l, y, widths,
                 {QStringLiteral("Метка"), QStringLiteral("Адрес"), QStringLiteral("Скорость"),
                  QStringLiteral("Прошивка"), QStringLiteral("Источник"), QStringLiteral("Состояние"),
                  QStringLiteral("Отличий от эталона")},
                 true);
    for (const LineSummaryRow& row : s.rows) {
        y = TableRow(l, y, widths,
                     {Q(row.tag), Q(row.address), Q(row.speed), Q(row.firmware), Q(row.source), Q(row.state),
                      Q(row.differences)},
                     false);
    }
    return Signatures(l, y, Q(s.operatorName), labelWidth);
}

QString SummaryFooter(const LineSummary& s) {
    QString footer = QStringLiteral("ВОК-8150, линия");
    if (!s.tag.empty()) footer += QStringLiteral(", ") + Q(s.tag);
    return footer + QStringLiteral(", ") + Q(s.made);
}

// The summary (when there is one) and each sheet from a page of its own; the pages each took.
void Lay(QPagedPaintDevice& device, QPainter* painter, const LineSummary* summary,
         std::span<const ReportSheet> sheets, const std::vector<int>& pages, std::vector<int>* counted) {
    // Index of the part being laid out. The second run reads its totals from pages by this index,
    // so both runs must go through the same parts in the same order.
    std::size_t at = 0;
    const auto part = [&](const QString& footer, const std::function<void(Layout&)>& draw) {
        // Beginning the painter has already opened the first page, so only later parts ask for
        // one.
        if (painter && at > 0) device.newPage();
        // While counting, the totals are not known yet; the 0 passed instead is never printed, as
        // that run has no painter.
        Layout layout(device, painter, pages.empty() ? 0 : pages[at]);
        layout.footer = footer;
        draw(layout);
        // NewPage writes the footer only of a page being left, so the last page of a part gets its
        // own here.
        layout.Footer();
        if (counted) counted->push_back(layout.Page());
        ++at;
    };
    if (summary) part(SummaryFooter(*summary), [&](Layout& l) { Summary(l, *summary); });
    for (const ReportSheet& sheet : sheets)
        part(FooterOf(sheet.content), [&](Layout& l) { Sheet(l, sheet); });
}

bool Draw(QPagedPaintDevice& device, const LineSummary* summary, std::span<const ReportSheet> sheets) {
    // Set before either run, because Layout reads the device's size. The bottom margin is 15 - 8 /
    // 2 = 11 mm, so of A4's 297 mm 271 can be drawn on, and 263 are left for the body above the
    // footer.
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(MarginMm, MarginMm, MarginMm, MarginMm - FooterMm / 2),
                                     QPageLayout::Millimeter));
    std::vector<int> pages;
    // Without a painter no page is started on the device, so this run leaves no trace in the
    // output.
    Lay(device, nullptr, summary, sheets, {}, &pages);
    QPainter painter;
    // On failure nothing has been drawn, and Pdf turns the false into an empty array.
    if (!painter.begin(&device)) return false;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    Lay(device, &painter, summary, sheets, pages, nullptr);
    return painter.end();
}

QByteArray Pdf(const LineSummary* summary, std::span<const ReportSheet> sheets, const QString& title) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) return {};
    {
        QPdfWriter writer(&buffer);
        // Has to precede Draw, as the resolution fixes the millimetre scale of the layout; it also
        // decides how finely text is positioned.
        writer.setResolution(300);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("vok8150-config"));
        if (!Draw(writer, summary, sheets)) return {};
    }
    // The inner block has ended the writer by now, so it no longer uses the buffer when that is
    // closed.
    buffer.close();
    return bytes;
}

}  // namespace

QString ReportFontFamily() {
    // The fonts are registered once, on the first call, and the name is reused afterwards. That
    // call needs a running QGuiApplication, as QFontDatabase does.
    static const QString family = [] {
        InitReportFonts();
        QString loaded;
        for (const QString& file :
             {QStringLiteral(":/fonts/DejaVuSans.ttf"), QStringLiteral(":/fonts/DejaVuSans-Bold.ttf"),
              QStringLiteral(":/fonts/DejaVuSans-Oblique.ttf")}) {
            const int id = QFontDatabase::addApplicationFont(file);
            // A file that cannot be loaded gives id -1 and an empty list and is passed over. The
            // first family found names the font; bold and italic are then requested through QFont.
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (loaded.isEmpty() && !families.isEmpty()) loaded = families.first();
        }
        // With no file loaded the usual name is returned, and Qt uses an installed font of that
        // name or substitutes another.
        return loaded.isEmpty() ? QStringLiteral("DejaVu Sans") : loaded;
    }();
    return family;
}

bool DrawReport(QPagedPaintDevice& device, std::span<const ReportSheet> sheets) {
    // The null summary makes Lay start directly with the first sheet. The caller's page layout on
    // the device is replaced by Draw.
    return Draw(device, nullptr, sheets);
}

QByteArray ReportPdf(std::span<const ReportSheet> sheets, const QString& title) {
    return Pdf(nullptr, sheets, title);
}

bool DrawLineReport(QPagedPaintDevice& device, const LineSummary& summary,
                    std::span<const ReportSheet> sheets) {
    return Draw(device, &summary, sheets);
}

QByteArray LineReportPdf(const LineSummary& summary, std::span<const ReportSheet> sheets) {
    // The summary's title serves both as its heading and as the title in the PDF's properties.
    return Pdf(&summary, sheets, Q(summary.title));
}

std::vector<ReportSheet> LineSheets(const LineReport& report) {
    std::vector<ReportSheet> sheets;
    // The null image makes Sheet leave out the trend picture, while the measurement's values are
    // still printed.
    for (const InstrumentReport& page : report.instruments) sheets.push_back({page, QImage()});
    return sheets;
}

}  // namespace vok
