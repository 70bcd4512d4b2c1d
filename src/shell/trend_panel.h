// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The free area of the page "Измерение": the trend TrendChart with its span list TrendSpan
// ("1 мин", "10 мин", "60 мин"), the statistics since Start in TrendStats (the labels
// StatMin .. StatLast, written by the core), and the latching button RecordCsv
// ("Запись в файл…"), which asks for a CSV file and records every poll into it until Stop.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

namespace vok {

class MeasurementRecord;
class TrendChart;

class TrendPanel : public QWidget {
    Q_OBJECT
public:
    explicit TrendPanel(QWidget* parent = nullptr);

    // Draws from the record and forwards the button to it; called once the core exists.
    void Attach(MeasurementRecord& record);

    TrendChart* Chart() const { return chart_; }

    // Asks for the file to save into; an empty name when the operator cancels. The save dialog
    // unless a test puts its own.
    using FileChooser = std::function<QString(QWidget* parent, const QString& caption)>;
    void SetFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ToggleCsvRecording();
    void TakePageColour();

    MeasurementRecord* record_ = nullptr;
    TrendChart* chart_ = nullptr;
    FileChooser chooseFile_;
};

// The save dialog for a file of the given kind ("CSV (*.csv)"); an empty name when cancelled.
QString ChooseFileToSave(QWidget* parent, const QString& caption, const QString& filter,
                         const QString& suggestedName);

}  // namespace vok
