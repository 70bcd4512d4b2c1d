// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// "Линия приборов" (LinePanel): a window of its own for the instruments of one RS-485 line. The
// table LineTable holds each instrument's tag, address, speed, firmware, reference, the state of
// its last operation with a progress bar, and its last measured value; instruments are added by
// address and speed or from the scan's finds. The operations run on the selected rows (all rows
// when none is selected), one instrument after another (app/instrument_line.h): "Прочитать и
// сохранить…" into a folder, "Сравнить" with the references, "Записать образец", "Новый адрес…"
// for a factory-fresh instrument, "Измерять все" and "Отчёт…" (the commissioning report of the
// instruments, each read for it). The line file (port, instruments, tags,
// references) opens and saves through "Открыть…" and "Сохранить…".
//
// Every exchange runs on the panel's own line thread (exchange_gate.h): the window goes on
// painting and answering while an instrument is talked to, and "Отмена" (LineCancel) ends the
// exchange under way and the rest of the run. While the main window is connected on the same
// port, or exchanging, the panel sends nothing: one line carries one exchange at a time.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "app/instrument_line.h"
#include "app/report_instrument_line.h"
#include "exchange_gate.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTimer;

namespace vok {

class BetweenExchanges;
class Configurator;

class LinePanel : public QWidget {
    Q_OBJECT
public:
    // core: the main window's, for its port list, its scan's finds and its connection; may be
    // null (a panel alone). device: the line's device (null: the platform's).
    LinePanel(QWidget* parent, Configurator* core, std::unique_ptr<SerialDevice> device = nullptr);
    ~LinePanel() override;

    InstrumentLine& Line() { return line_; }

    // What the buttons do once a file or folder has been chosen (the tests call these).
    bool OpenLine(const QString& file);
    bool SaveLine(const QString& file);
    void ReadInto(const QString& folder);
    // "Отчёт…": every selected instrument read anew, then the line's report of what was read
    // into pdf (written whole); each row's state says what the report holds of it. False when
    // no report was written.
    bool ReportInto(const QString& pdf, const QString& tag, const QString& operatorName);
    void StartMeasuring(const QString& csv);  // csv empty: no recording
    void StopMeasuring();
    void TakeScanFinds();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Build();
    void Refill();
    void ShowRow(std::size_t index);
    std::vector<std::size_t> Selected() const;
    void SetRunning(bool running);
    // False, with a message, when the line cannot be used now (no port, the main window on it).
    bool MayRun();
    template <class Operation>
    void RunOperation(Operation&& operation);
    void ShowDifferences();
    void Say(const QString& text);

    void AddInstrument();
    void RemoveSelected();
    void ChooseReference();
    void ChooseAndOpenLine();
    void ChooseAndSaveLine();
    void ChooseFolderAndRead();
    void CompareSelected();
    void WriteSelected();
    void GiveNewAddress();
    void ToggleMeasuring();
    void MakeReport();
    // The selected instruments read into a folder of the run's own and the report of them; none
    // when the line could not be used.
    std::optional<LineReport> ReadForReport(const QString& tag, const QString& operatorName);

    Configurator* core_;
    InstrumentLine line_;
    LineThread thread_;
    std::unique_ptr<BetweenExchanges> runner_;  // the line's runner: thread_, and the window between
    int seenAtOne_ = 0;                         // instruments the scan heard at address 1, 19200 bit/s
    bool closeWhenDone_ = false;
    bool filling_ = false;

    QComboBox* port_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLineEdit* tag_ = nullptr;
    QSpinBox* address_ = nullptr;
    QComboBox* speed_ = nullptr;
    QCheckBox* stopOnFailure_ = nullptr;
    QCheckBox* recordCsv_ = nullptr;
    QPushButton* measure_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QLabel* state_ = nullptr;
    QTimer* rounds_ = nullptr;
    QTimer* progress_ = nullptr;
    std::vector<QWidget*> operations_;  // disabled while a run is under way
    QString lastFolder_;
};

}  // namespace vok
