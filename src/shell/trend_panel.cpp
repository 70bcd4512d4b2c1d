#include "trend_panel.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

#include "app/measurement_record.h"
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
    auto* label = new QLabel(Q(text), parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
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

    auto* statistics = new QGroupBox(QStringLiteral("Статистика"), this);
    statistics->setObjectName(QStringLiteral("TrendStats"));
    // Sized once for the widest texts the core writes there.
    const QFontMetrics metrics(statistics->font());
    int width = 0;
    for (const char* widest : {"Последнее измерение: 00:00:00", "Неудачных опросов: 00000000",
                               "Максимум: -8888.888 усл. ед.", "Максимум: -8888.888 °C"})
        width = std::max(width, metrics.horizontalAdvance(QString::fromUtf8(widest)) + 4);
    const StatisticsTexts empty = TextsOf(MeasurementStatistics{}, TInstrument{}, {});
    auto* column = new QVBoxLayout(statistics);
    column->addWidget(StatisticsLabel(statistics, "StatMin", empty.min, width));
    column->addWidget(StatisticsLabel(statistics, "StatMax", empty.max, width));
    column->addWidget(StatisticsLabel(statistics, "StatMean", empty.mean, width));
    column->addWidget(StatisticsLabel(statistics, "StatPolls", empty.polls, width));
    column->addWidget(StatisticsLabel(statistics, "StatFailed", empty.failed, width));
    column->addWidget(StatisticsLabel(statistics, "StatLast", empty.last, width));
    column->addStretch();

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Интервал"), this));
    top->addWidget(spans);
    top->addStretch();
    top->addWidget(record);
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
    connect(record, &QAbstractButton::clicked, this, [this] { RecordCsvClick(); });
    chooseFile_ = [](QWidget* owner, const QString& caption) {
        const QString name =
            QDateTime::currentDateTime().toString(QStringLiteral("'измерение-'yyyyMMdd-HHmmss'.csv'"));
        return ChooseFileToSave(owner, caption, QStringLiteral("CSV (*.csv)"), name);
    };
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

void TrendPanel::RecordCsvClick() {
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
