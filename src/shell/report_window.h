// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// "Файл" → "Отчёт…": the commissioning report of the configuration in the window. Refused, as
// "Запись" refuses it, while the window holds no configuration read whole or opened from a file.
// Its dialog asks for the object's tag, the operator's name (both remembered with QSettings, like
// the connection) and an optional reference file, then saves the PDF through the file dialog
// ("Сохранить PDF…") or prints it through the system's print dialog ("Печать…").
#pragma once

#include <QDialog>
#include <QImage>
#include <QString>
#include <optional>

#include "app/configurator.h"
#include "app/report_content.h"
#include "app/report_instrument_line.h"

class QLineEdit;
class QMainWindow;

namespace vok {

class ReportDialog : public QDialog {
    Q_OBJECT
public:
    enum class Choice { None, Save, Print };
    // forLine: the line panel's, for the object the line serves; no reference (each instrument
    // has its own).
    explicit ReportDialog(QWidget* parent, bool forLine = false);

    Choice choice() const { return choice_; }
    QString tag() const;
    QString operatorName() const;
    QString reference() const;
    // The tag and the operator's name, kept for the next report.
    void Remember() const;

private:
    void ChooseReference();

    QLineEdit* tag_;
    QLineEdit* operator_;
    QLineEdit* reference_;
    Choice choice_ = Choice::None;
};

// The file dialog for a report's PDF, starting in the documents folder with name; empty when
// cancelled.
QString AskReportFile(QWidget* parent, const QString& name);

// The line's report on the printer the system's print dialog chooses: the printer's name, or
// nothing when cancelled; problem says why it did not print.
std::optional<QString> PrintLineReport(QWidget* parent, const LineReport& report, QString& problem);

// The report of what the window holds; openedFile is the name of the file last opened into it.
// Nothing when the image is refused (the report line says why) or the operator cancels.
void MakeWindowReport(QMainWindow* window, Configurator& core, const QString& openedFile);

// The content of the window's report, as the dialog's answers ask for it; the problem of a
// reference that cannot be used instead.
struct WindowReport {
    std::optional<InstrumentReport> report;
    QImage trend;
    QString problem;
};
WindowReport CollectWindowReport(QMainWindow* window, Configurator& core, const QString& openedFile,
                                 const QString& tag, const QString& operatorName, const QString& reference);

}  // namespace vok
