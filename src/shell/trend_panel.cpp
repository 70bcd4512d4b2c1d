// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "trend_panel.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

#include "app/measurement_record.h"
#include "application.h"
#include "statistic_label.h"
#include "trend_chart.h"

namespace vok {

namespace {

struct SpanChoice {
    const char* caption;
    int64_t ms;
};
constexpr std::array<SpanChoice, 3> Spans{{{"1 мин", 60'000}, {"10 мин", 600'000}, {"60 мин", 3'600'000}}};
constexpr int DefaultSpan = 1;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// A label whose size never changes, so that a new text repaints the label only and never asks
// the window to lay itself out again.
QLabel* StatisticsLabel(QWidget* parent, const char* name, const std::string& text, int width) {
    auto* label = new StatisticLabel(Q(text), parent);
    label->setObjectName(QLatin1String(name));
    label->setFixedSize(width, label->sizeHint().height());
    // Opaque: a new text repaints the label alone, not the group and the page behind it.
    label->setAutoFillBackground(true);
    return label;
}

}  // namespace

QString ChooseFileToSave(QWidget* parent, const QString& caption, const QString& filter,
                         const QString& suggestedName) {
    return QFileDialog::getSaveFileName(parent, caption, QDir::home().filePath(suggestedName), filter);
}

TrendPanel::TrendPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TrendPanel"));
    // Opaque, in the colour of the page it sits on: the page is repainted whole whenever the
    // measured value changes its width, and an opaque panel is left out of that repaint, so that
    // a poll repaints only what changed in the panel.
    setAutoFillBackground(true);

    auto* spans = new QComboBox(this);
    spans->setObjectName(QStringLiteral("TrendSpan"));
    for (const SpanChoice& span : Spans) spans->addItem(QString::fromUtf8(span.caption));
    spans->setCurrentIndex(DefaultSpan);
    auto* record = new QPushButton(QStringLiteral("Запись в файл…"), this);
    record->setObjectName(QStringLiteral("RecordCsv"));
    record->setToolTip(QStringLiteral("Записывать каждое измерение в файл CSV до нажатия \"Стоп\""));
    record->setCheckable(true);
    record->setAutoDefault(false);

    chart_ = new TrendChart(this);
    chart_->SetSpan(Spans[DefaultSpan].ms);

    // No group box: its frame has a colour of its own, which the opaque labels would not match.
    auto* statistics = new QWidget(this);
    statistics->setObjectName(QStringLiteral("TrendStats"));
    // The values sized once for the widest the core writes there.
    const QFontMetrics metrics(statistics->font());
    int width = 0;
    for (const char* widest : {"-8888.888 °C", "-8888.888 мВ", "00000000", "00:00:00"})
        width = std::max(width, metrics.horizontalAdvance(QString::fromUtf8(widest)) + 4);
    auto* column = new QGridLayout(statistics);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new QLabel(QStringLiteral("Статистика"), statistics), 0, 0, 1, 2);
    int row = 1;
    for (const StatisticLine& line : LinesOf(MeasurementStatistics{}, TInstrument{}, {})) {
        column->addWidget(new QLabel(QString::fromUtf8(line.caption), statistics), row, 0);
        column->addWidget(StatisticsLabel(statistics, line.control, line.value, width), row, 1);
        ++row;
    }
    column->setRowStretch(row, 1);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Интервал"), this));
    top->addWidget(spans);
    // Beside the span, not at the far right: a narrow window (a large scaling) scrolls the page's
    // right part away, and no command may need a sideways scroll.
    top->addWidget(record);
    top->addStretch();
    auto* body = new QHBoxLayout;
    body->addWidget(chart_, 1);
    body->addWidget(statistics);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addLayout(body, 1);

    connect(spans, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < static_cast<int>(Spans.size())) chart_->SetSpan(Spans[index].ms);
    });
    connect(record, &QAbstractButton::clicked, this, [this] { Guarded([this] { ToggleCsvRecording(); }); });
    chooseFile_ = [](QWidget* owner, const QString& caption) {
        const QString name =
            QDateTime::currentDateTime().toString(QStringLiteral("'измерение-'yyyyMMdd-HHmmss'.csv'"));
        return ChooseFileToSave(owner, caption, QStringLiteral("CSV (*.csv)"), name);
    };
}

void TrendPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::StyleChange) TakePageColour();
}

void TrendPanel::showEvent(QShowEvent* event) {
    TakePageColour();
    QWidget::showEvent(event);
}

// The colour the style fills the page of a tab widget with, as the style paints it.
void TrendPanel::TakePageColour() {
    QWidget* tabs = parentWidget();
    while (tabs && !qobject_cast<QTabWidget*>(tabs)) tabs = tabs->parentWidget();
    if (!tabs) return;
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(tabs);
    frame.rect = QRect(0, 0, 48, 48);
    frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, tabs);
    QImage sample(frame.rect.size(), QImage::Format_ARGB32_Premultiplied);
    sample.fill(tabs->palette().color(QPalette::Window));
    QPainter painter(&sample);
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &painter, tabs);
    painter.end();
    const QColor page = sample.pixelColor(frame.rect.center());
    if (palette().color(QPalette::Window) == page) return;
    QPalette colours = palette();
    colours.setColor(QPalette::Window, page);
    setPalette(colours);
}

void TrendPanel::Attach(MeasurementRecord& record) {
    record_ = &record;
    chart_->SetRecord(&record);
    record.changed = [this](bool cleared) {
        if (cleared) {
            chart_->Cleared();
        } else {
            chart_->PointAdded();
        }
    };
}

void TrendPanel::ToggleCsvRecording() {
    if (record_ == nullptr) return;
    if (record_->Recording()) {
        record_->StopRecording();
        return;
    }
    const QString path = chooseFile_(window(), QStringLiteral("Запись измерений в файл"));
    if (path.isEmpty()) {
        findChild<QPushButton*>(QStringLiteral("RecordCsv"))->setChecked(false);
        return;
    }
    record_->StartRecording(path.toStdString());
}

}  // namespace vok
