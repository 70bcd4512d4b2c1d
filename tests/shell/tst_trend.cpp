// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The page "Измерение" with its trend, statistics and CSV recording, and the log pane's limit,
// saving and time-stamped copy, through the real main window against the simulated instrument.
#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "app/measurement_record.h"
#include "application.h"
#include "build_settings.h"
#include "e2e_rig.h"
#include "log_pane.h"
#include "support/inside.h"
#include "trend_chart.h"
#include "trend_panel.h"

using vok::test::E2eRig;
using vok::test::Inside;

namespace {

// The lines of a text file whose every line ends in lineEnd (CR LF in a CSV file, RFC 4180).
QStringList FileLines(const QString& path, const QString& lineEnd = QStringLiteral("\n")) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {QStringLiteral("<cannot open %1>").arg(path)};
    const QString text = QString::fromUtf8(file.readAll());
    if (!text.endsWith(lineEnd)) return {QStringLiteral("<no line end at the end>")};
    return text.chopped(lineEnd.size()).split(lineEnd);
}

// The rectangles of the paint events a widget receives.
class PaintSpy : public QObject {
public:
    explicit PaintSpy(QWidget* widget) { widget->installEventFilter(this); }
    QList<QRect> rects;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) rects << static_cast<QPaintEvent*>(event)->rect();
        return false;
    }
};

bool Dark(QRgb pixel) { return qGray(pixel) < 90; }

}  // namespace

class TestTrend : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<E2eRig> rig_;
    QTemporaryDir dir_;
    E2eRig& rig() { return *rig_; }

    vok::TrendPanel* panel() { return rig().widget<vok::TrendPanel>("TrendPanel"); }
    vok::TrendChart* chart() { return rig().widget<vok::TrendChart>("TrendChart"); }
    QString label(const char* name) { return rig().widget<QLabel>(name)->text(); }

    // Connects, shows the page and starts measuring; the ticks are then the test's own.
    bool StartMeasuring() {
        if (!rig().click("ConnectCom") || !rig().shown().HasState(vok::stConfigRead)) return false;
        if (!rig().click("Start")) return false;
        rig().widget<QTimer>("TimReadMGR")->stop();
        QApplication::processEvents();
        return rig().shown().HasState(vok::stMeasuring);
    }
    void Poll(int32_t v) {
        rig().line.simulator.SetMeasuredValue(v);
        rig().core().PollMeasurement();
        QApplication::processEvents();
    }

    // The record's clock made the test's own, so that the times of the points are what the test
    // says and not what a loaded machine makes of a wait: each poll then comes half a second
    // after the one before, and Later moves the clock on.
    std::chrono::system_clock::time_point now_;
    void OwnClock() {
        now_ = std::chrono::system_clock::now();
        Inside(rig().core()).measurementRecord.SetClock([this] { return now_; });
    }
    void Later(std::chrono::milliseconds ms) { now_ += ms; }
    void PollLater(int32_t v) {
        Later(std::chrono::milliseconds(500));
        Poll(v);
    }

private slots:
    void init() {
        rig_ = std::make_unique<E2eRig>();
        // The factory range 0.0..320.0 Ом, read at Start.
        rig().line.simulator.SetMemory(
            vok::sim::WithFirmwareVersion(vok::FactoryImage32, rig().line.simulator.Version()));
    }
    void cleanup() {
        QVERIFY2(rig().window->controls().unknownNames().empty(),
                 "the core asked for a control the form lacks");
        rig_.reset();
    }

    // Known values in, known statistics and points out; a value the display shows as no number
    // breaks the line instead of drawing a spike, and the newest point has the bar's colour.
    void trendAndStatisticsOfKnownValues() {
        QVERIFY(StartMeasuring());
        OwnClock();
        vok::TrendChart* trend = chart();
        QVERIFY(trend->isVisible());
        QVERIFY(rig().pick("TrendSpan", 0));  // one minute: half a second is a few pixels
        QCOMPARE(label("StatPolls"), QStringLiteral("0"));
        const int32_t values[] = {100000, 100000, 9999000, 100000, 250000, 40000};
        for (const int32_t v : values) PollLater(v);

        QCOMPARE(label("StatMin"), QStringLiteral("40.00 Ом"));
        QCOMPARE(label("StatMax"), QStringLiteral("250.0 Ом"));
        QCOMPARE(label("StatMean"), QStringLiteral("118.0 Ом"));
        QCOMPARE(label("StatPolls"), QStringLiteral("6"));
        QCOMPARE(label("StatFailed"), QStringLiteral("0"));
        QVERIFY(
            QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(label("StatLast")).hasMatch());

        const vok::TrendSeries& series = Inside(rig().core()).measurementRecord.Series();
        QCOMPARE(series.Size(), std::size_t{6});
        QVERIFY(series.At(2).gap);
        const QImage image = trend->grab().toImage();
        const vok::TrendChart::Frame frame = trend->Layout();
        // The axis shows the measuring range and the values.
        QCOMPARE(frame.values.low, 0.0);
        QVERIFY(frame.values.high >= 320.0);
        // The newest point in the colour of the bar.
        // Looked for inside the dot rather than at its rounded centre, which may fall on the
        // plot's edge or the dot's own outline.
        const QPoint newest = trend->Place(frame, series.Newest().ms, series.Newest().value).toPoint();
        const QColor bar = trend->palette().color(QPalette::Highlight);
        int inBarColour = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                inBarColour += image.pixelColor(newest + QPoint(dx, dy)) == bar ? 1 : 0;
        QVERIFY2(
            inBarColour >= 4,
            qPrintable(QStringLiteral("%1 pixels of the bar's colour at the newest point").arg(inBarColour)));
        // At the gap's time no line crosses the plot, at no height: no spike to 0.000 or 9999.
        const int gapX = qRound(trend->Place(frame, series.At(2).ms, 0).x());
        const QRect plot = frame.plot.toRect();
        int dark = 0;
        for (int y = plot.top() + 2; y < plot.bottom() - 1; ++y) dark += Dark(image.pixel(gapX, y)) ? 1 : 0;
        QCOMPARE(dark, 0);
        // Where the values stand the line is drawn.
        const QPoint first = trend->Place(frame, series.At(0).ms, 100.0).toPoint();
        QVERIFY(Dark(image.pixel(first)) || Dark(image.pixel(first + QPoint(0, 1))) ||
                Dark(image.pixel(first - QPoint(0, 1))));
    }

    // Between ticks of the time axis a poll repaints only the newest piece of line, and what
    // is on the screen then equals the whole chart painted afresh.
    void aPollRepaintsOnlyTheNewestPiece() {
        QVERIFY(StartMeasuring());
        OwnClock();
        vok::TrendChart* trend = chart();
        PollLater(100000);
        PollLater(120000);
        PaintSpy spy(trend);
        // Within one tick of the axis: polls half a second apart do not move it.
        for (int i = 0; i < 4; ++i) {
            if (trend->Layout().time.endMs - Inside(rig().core()).measurementRecord.Series().Newest().ms <
                2000) {
                Later(std::chrono::milliseconds(2100));  // past the tick
                PollLater(110000);
            }
            spy.rects.clear();
            PollLater(130000 + 10000 * i);
            QVERIFY(!spy.rects.isEmpty());
            for (const QRect& r : spy.rects) QVERIFY2(r.width() < 30, qPrintable(QString::number(r.width())));
        }
        QImage shown = trend->screen()->grabWindow(rig().window->winId()).toImage();
        shown = shown.copy(QRect(trend->mapTo(rig().window.get(), QPoint(0, 0)), trend->size()));
        const QImage fresh = trend->grab().toImage().convertToFormat(shown.format());
        QCOMPARE(shown.size(), fresh.size());
        // Alike but for the odd edge pixel of a smoothed line cut at the strip's border: a dot left
        // behind or a piece of line missing would differ in many pixels and by much.
        int differ = 0;
        for (int y = 0; y < fresh.height(); ++y) {
            for (int x = 0; x < fresh.width(); ++x) {
                const QRgb a = shown.pixel(x, y), b = fresh.pixel(x, y);
                const int most = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                           std::abs(qBlue(a) - qBlue(b))});
                differ += most > 48 ? 1 : 0;
            }
        }
        QVERIFY2(differ <= 2, qPrintable(QString::number(differ)));
        // Start clears: the whole chart is painted anew.
        spy.rects.clear();
        QVERIFY(rig().click("Start"));
        rig().widget<QTimer>("TimReadMGR")->stop();
        QApplication::processEvents();
        QVERIFY(!spy.rects.isEmpty());
        QCOMPARE(spy.rects.last(), trend->rect());
        QVERIFY(Inside(rig().core()).measurementRecord.Series().Empty());
    }

    void aFailedPollIsAGapAndACountedFailure() {
        QVERIFY(StartMeasuring());
        Poll(100000);
        rig().line.ChangeFaults([](vok::sim::Faults& f) { f.exceptions[0x0031] = 4; });
        Poll(100000);
        QCOMPARE(label("StatPolls"), QStringLiteral("2"));
        QCOMPARE(label("StatFailed"), QStringLiteral("1"));
        QCOMPARE(label("StatMin"), QStringLiteral("100.0 Ом"));
        QVERIFY(Inside(rig().core()).measurementRecord.Series().Newest().gap);
        QVERIFY(!rig().shown().HasState(vok::stMeasuring));  // the failed poll ended the mode
    }

    // A larger window gives the page, and the chart on it, more room both ways.
    void theChartGrowsWithTheWindow() {
        rig().ShowPageOf(chart());
        QApplication::processEvents();
        const QSize before = chart()->size();
        rig().window->resize(rig().window->size() + QSize(400, 300));
        QApplication::processEvents();
        const QSize after = chart()->size();
        QVERIFY2(after.width() >= before.width() + 150 && after.height() >= before.height() + 100,
                 qPrintable(QStringLiteral("%1x%2 -> %3x%4")
                                .arg(before.width())
                                .arg(before.height())
                                .arg(after.width())
                                .arg(after.height())));
    }

    // The grid and the dashed range lines stand out from the chart's base in a light palette and
    // in a dark one whose own greys (Mid, Dark) and highlight lie close to the base.
    void gridAndRangeVisibleInDarkAndLight_data() {
        QTest::addColumn<QPalette>("colours");
        QTest::newRow("light") << QApplication::style()->standardPalette();
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
        dark.setColor(QPalette::WindowText, Qt::white);
        dark.setColor(QPalette::Base, QColor(0x23, 0x23, 0x23));
        dark.setColor(QPalette::Text, Qt::white);
        dark.setColor(QPalette::Mid, QColor(0x2b, 0x2b, 0x2b));
        dark.setColor(QPalette::Dark, QColor(0x1a, 0x1a, 0x1a));
        dark.setColor(QPalette::Highlight, QColor(0x2a, 0x3a, 0x55));
        QTest::newRow("dark") << dark;
    }
    void gridAndRangeVisibleInDarkAndLight() {
        QFETCH(QPalette, colours);
        QVERIFY(StartMeasuring());
        Poll(100000);
        vok::TrendChart* trend = chart();
        trend->setPalette(colours);
        const QImage image = trend->grab().toImage();
        const vok::TrendChart::Frame frame = trend->Layout();
        const int base = qGray(colours.color(QPalette::Base).rgb());
        // The most a row of the plot near y differs from the base, in grey levels.
        const auto contrast = [&](double y) {
            int most = 0;
            for (int row = qFloor(y) - 1; row <= qCeil(y) + 1; ++row) {
                for (int x = qCeil(frame.plot.left()) + 2; x < qFloor(frame.plot.right()) - 2; ++x)
                    most = std::max(most, std::abs(qGray(image.pixel(x, row)) - base));
            }
            return most;
        };
        int grids = 0;
        for (int i = 0; i < frame.values.Count(); ++i) {
            const double value = frame.values.At(i);
            if (value == 0.0 || value == 320.0 || value == 100.0) continue;  // the range, the line
            const double y = trend->Place(frame, frame.time.startMs, value).y();
            if (y < frame.plot.top() + 2 || y > frame.plot.bottom() - 2) continue;
            QVERIFY2(contrast(y) >= 40,
                     qPrintable(QStringLiteral("grid at %1: %2").arg(value).arg(contrast(y))));
            ++grids;
        }
        QVERIFY(grids >= 1);
        for (const double limit : {0.0, 320.0}) {
            const double y = trend->Place(frame, frame.time.startMs, limit).y();
            QVERIFY2(contrast(y) >= 70,
                     qPrintable(QStringLiteral("range at %1: %2").arg(limit).arg(contrast(y))));
        }
    }

    void controlsOnTheirPages() {
        QWidget* work = rig().widget("Work");
        for (const char* name : {"TrendPanel", "TrendChart", "TrendSpan", "RecordCsv", "TrendStats",
                                 "StatMin", "StatMax", "StatMean", "StatPolls", "StatFailed", "StatLast"})
            QVERIFY2(work->isAncestorOf(rig().widget(name)), name);
        QVERIFY(rig().widget("Panel3")->isAncestorOf(rig().widget("RecordTraffic")));
        // The copy of the log is a service tool: hidden until the service panels open.
        QVERIFY(rig().widget("RecordTraffic")->isHidden());
        rig().openServiceMode();
        QVERIFY(!rig().widget("RecordTraffic")->isHidden());
        rig().hotKey(12);
        QVERIFY(rig().widget("RecordTraffic")->isHidden());
    }

    void spansOneTenSixtyMinutes() {
        auto* spans = rig().widget<QComboBox>("TrendSpan");
        QCOMPARE(spans->currentText(), QStringLiteral("10 мин"));
        QCOMPARE(chart()->Span(), int64_t{600'000});
        QVERIFY(rig().pick("TrendSpan", 0));
        QCOMPARE(chart()->Span(), int64_t{60'000});
        QVERIFY(rig().pick("TrendSpan", 2));
        QCOMPARE(chart()->Span(), int64_t{3'600'000});
        const vok::TimeAxis axis = chart()->Layout().time;
        QCOMPARE(axis.endMs - axis.startMs, int64_t{3'600'000});
        QVERIFY(axis.stepMs >= 600'000);  // ten minutes at the least between the times below
    }

    // "Запись в файл…" asks for the file, each poll is a line, and Stop ends it.
    void recordCsvUntilStop() {
        const QString path = dir_.filePath(QStringLiteral("измерение.csv"));
        int asked = 0;
        QString answer;
        panel()->SetFileChooser([&](QWidget*, const QString&) {
            ++asked;
            return answer;
        });
        auto* button = rig().widget<QAbstractButton>("RecordCsv");
        QCOMPARE(button->text(), QStringLiteral("Запись в файл…"));
        QVERIFY(StartMeasuring());
        QVERIFY(rig().click("RecordCsv"));  // cancelled
        QCOMPARE(asked, 1);
        QVERIFY(!button->isChecked());
        QVERIFY(!Inside(rig().core()).measurementRecord.Recording());

        answer = path;
        QVERIFY(rig().click("RecordCsv"));
        QVERIFY(button->isChecked());
        Poll(100000);
        Poll(9999000);
        Poll(-5000);
        QVERIFY(rig().click("Stop"));
        QVERIFY(!button->isChecked());
        const QStringList lines = FileLines(path, QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0], QStringLiteral("Время,Значение,Единица,Состояние"));
        QVERIFY2(lines[1].endsWith(QStringLiteral(",100.0,Ом,OK")), qPrintable(lines[1]));
        QVERIFY2(lines[2].endsWith(QStringLiteral(",,Ом,не число")), qPrintable(lines[2]));
        QVERIFY2(lines[3].endsWith(QStringLiteral(",-5.000,Ом,OK")), qPrintable(lines[3]));
        QCOMPARE(rig().reports().last(), QStringLiteral("Запись в файл завершена, строк: 3"));
        QCOMPARE(rig().panel(4), QStringLiteral("Останов измерения"));
    }

    // The pane keeps exactly the newest lines, at least LogPaneLines of them; the oldest leave
    // first, a step at a time.
    void thePaneKeepsTheNewestLines() {
        const int limit = vok::settings::LogPaneLines;
        const int step = vok::LogPaneTrimStep;
        int appended = 0;
        const auto append = [&](int count) {
            for (int i = 0; i < count; ++i)
                rig().window->controls().appendLog(QStringLiteral("строка %1").arg(++appended).toStdString());
            QApplication::processEvents();
        };
        const auto expectNewest = [&](int count) {
            const QStringList lines = rig().log();
            QCOMPARE(lines.size(), count);
            for (int i = 0; i < count; ++i)
                QCOMPARE(lines[i], QStringLiteral("строка %1").arg(appended - count + 1 + i));
        };
        append(limit + step);  // full, and the step more it may hold
        expectNewest(limit + step);
        append(1);  // one more: the oldest leave down to the limit
        expectNewest(limit);
        append(37);
        expectNewest(limit + 37);
        // A day of lines: never fewer than the limit, never more than a step over it.
        for (int round = 0; round < 5; ++round) {
            append(step / 2 + 13);
            const int count = static_cast<int>(rig().log().size());
            QVERIFY(count >= limit && count <= limit + step);
            expectNewest(count);
        }
        QVERIFY(!rig().widget<QPlainTextEdit>("InforF")->isUndoRedoEnabled());
    }

    void saveLogFromTheContextMenu() {
        QVERIFY(rig().click("ConnectCom"));
        const QStringList before = rig().log();
        QVERIFY(!before.isEmpty());
        const QString path = dir_.filePath(QStringLiteral("журнал.txt"));
        rig().window->logTools().SetFileChooser([&](const QString&, const QString&) { return path; });
        std::unique_ptr<QMenu> menu(rig().window->logTools().ContextMenu(QPoint(5, 5)));
        auto* save = menu->findChild<QAction*>(QStringLiteral("SaveLog"));
        QVERIFY(save);
        QCOMPARE(save->text(), QStringLiteral("Сохранить журнал…"));
        QVERIFY(save->isEnabled());
        save->trigger();
        QCOMPARE(FileLines(path), before);
        QCOMPARE(rig().reports().last(), QStringLiteral("Журнал сохранён в файл %1").arg(path));
    }

    // In service mode every line the pane receives goes into the file behind its time stamp, as
    // it comes; closing the service mode ends the copy.
    void timeStampedTrafficLog() {
        const QString path = dir_.filePath(QStringLiteral("обмен.log"));
        rig().window->logTools().SetFileChooser([&](const QString&, const QString&) { return path; });
        auto* button = rig().widget<QAbstractButton>("RecordTraffic");
        QVERIFY(button->isHidden() || !button->isVisible());
        rig().openServiceMode();
        QVERIFY(button->isVisible());
        QVERIFY(rig().click("RecordTraffic"));
        QVERIFY(button->isChecked());
        QVERIFY(rig().click("ConnectCom"));
        QVERIFY(rig().shown().HasState(vok::stConfigRead));
        rig().hotKey(12);  // the service mode closes, and the copy with it
        QVERIFY(!button->isChecked());
        QVERIFY(!Inside(rig().core()).logRecording.Running());

        const QStringList lines = FileLines(path);
        const QRegularExpression stamped(
            QStringLiteral("^(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3})  (.*)$"));
        QStringList texts;
        QString previous;
        for (const QString& line : lines) {
            const QRegularExpressionMatch match = stamped.match(line);
            QVERIFY2(match.hasMatch(), qPrintable(line));
            QVERIFY2(match.captured(1) >= previous, qPrintable(line));  // in the order they came
            previous = match.captured(1);
            texts << match.captured(2);
        }
        QCOMPARE(texts.first(), QStringLiteral("Журнал записывается в файл %1").arg(path));
        QVERIFY(texts.contains(QStringLiteral("Поиск на Com1. Ждите!")));
        QVERIFY(texts.contains(QStringLiteral("PC > 08   01 03 00 5e 00 02 a5 d9 ")));
        QCOMPARE(texts.filter(QRegularExpression(QStringLiteral("^PC > "))).size(), 9);
        QCOMPARE(texts.filter(QRegularExpression(QStringLiteral("^PC < "))).size(), 18);
        QCOMPARE(texts.last(), QStringLiteral("Запись журнала в файл %1 завершена").arg(path));
        // The file holds what the pane holds, in the same order.
        const QStringList pane = rig().log();
        QCOMPARE(pane.mid(pane.indexOf(texts.first())), texts);
    }
};

int main(int argc, char** argv) {
    qputenv("LC_ALL", "C.UTF-8");
    vok::Application application(argc, argv);
    TestTrend test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_trend.moc"
