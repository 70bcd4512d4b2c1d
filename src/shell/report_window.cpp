// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "report_window.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "report_document.h"
#include "store/file_store.h"
#include "store/local_time.h"
#include "transfer/outcome.h"
#include "trend_chart.h"

namespace vok {
namespace {

// Takes the operator from the report dialog to a saved PDF or a printout. MakeWindowReport runs
// ReportDialog, has the tag and the operator's name remembered, lets CollectWindowReport gather
// the content and the trend from the core and the window, and passes the result as one sheet to
// SaveReport or PrintReport. PrintLineReport does the printing half for a line, whose sheets come
// ready in a LineReport. Failures reach the operator through the core's messages, or go back to
// the caller as a problem text.
const QString TagKey = QStringLiteral("report/tag");
const QString OperatorKey = QStringLiteral("report/operator");

// The organization and application names are given here, so the store does not depend on what
// QCoreApplication is called. The constructor of ReportDialog and Remember must both come through
// here to meet the same values.
QSettings UserSettings() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("vok8150"),
                     QStringLiteral("vok8150-config"));
}

// Goes through UTF-16 because a path made from narrow text on Windows is read in the system's code
// page, which can spoil Cyrillic file names.
std::filesystem::path PathOf(const QString& name) { return std::filesystem::path(name.toStdU16String()); }

QString Q(const std::string& text) { return QString::fromStdString(text); }

QLineEdit* Edit(QWidget* parent, const QString& name, const QString& text) {
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    edit->setMinimumWidth(320);
    return edit;
}

QPushButton* Button(QDialogButtonBox* box, const QString& text, const QString& name,
                    QDialogButtonBox::ButtonRole role) {
    QPushButton* button = box->addButton(text, role);
    button->setObjectName(name);
    return button;
}

// The trend as the window's chart draws it, over the same span, in a light palette for paper.
QImage TrendPicture(QMainWindow* window, const MeasurementRecord& record) {
    // A separate chart that is never shown, so the palette, font and size set below leave the one
    // in the window as it is.
    TrendChart chart;
    chart.SetRecord(&record);
    // With no chart in the window the new one keeps the span it has by itself.
    if (const auto* shown = window->findChild<TrendChart*>()) chart.SetSpan(shown->Span());
    QPalette paper;
    // setColor without a colour group sets the role for active, inactive and disabled alike, so it
    // does not matter which state a chart that is never shown is drawn in.
    for (const QPalette::ColorRole role : {QPalette::Base, QPalette::Window}) paper.setColor(role, Qt::white);
    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText})
        paper.setColor(role, Qt::black);
    paper.setColor(QPalette::Highlight, QColor(0, 90, 200));
    chart.setPalette(paper);
    chart.setFont(QFont(ReportFontFamily(), 9));
    chart.resize(900, 280);
    constexpr int Scale = 2;
    // Twice the chart's size in pixels, 1800 by 560 for 900 by 280, for sharper lines on paper.
    // The pixel ratio set next keeps the painter in the chart's own units; without it the drawing
    // would fill only the top left quarter.
    QImage image(chart.size() * Scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(Scale);
    // A new QImage holds undefined pixels, so it is filled before anything is drawn on it.
    image.fill(Qt::white);
    chart.render(&image);
    return image;
}

// An empty name means the operator cancelled, which ends the matter without a message. Otherwise
// exactly one line is shown: the saved file's, or the reason it was not saved.
void SaveReport(QMainWindow* window, Configurator& core, const ReportSheet& sheet) {
    const QString name =
        AskReportFile(window, QStringLiteral("Отчёт ВОК-8150 адрес %1.pdf").arg(core.Address()));
    if (name.isEmpty()) return;
    const QByteArray pdf = ReportPdf({&sheet, 1}, Q(sheet.content.title));
    // This text stands when ReportPdf returns nothing: the && below then skips WriteWholeFile,
    // which is otherwise handed problem for its own reason.
    std::string problem = "PDF не получился";
    // The size is passed along because a PDF is binary: a view made from the pointer alone would
    // end at the first zero byte.
    if (!pdf.isEmpty() &&
        WriteWholeFile(PathOf(name), std::string_view(pdf.constData(), static_cast<std::size_t>(pdf.size())),
                       problem)) {
        core.ShowReportLine("Отчёт сохранён в файл " + PathText(PathOf(name)));
        return;
    }
    core.ShowMessage("Отчёт " + PathText(PathOf(name)) + " не сохранён: " + problem);
}

void PrintReport(QMainWindow* window, Configurator& core, const ReportSheet& sheet) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(Q(sheet.content.title));
    // Set before the dialog is made, so that it opens with A4 already chosen.
    printer.setPageSize(QPageSize(QPageSize::A4));
    QPrintDialog dialog(&printer, window);
    dialog.setObjectName(QStringLiteral("ReportPrintDialog"));
    if (dialog.exec() != QDialog::Accepted) return;
    if (DrawReport(printer, {&sheet, 1})) {
        // The name is read after the dialog, so it is that of the printer the operator chose
        // there.
        core.ShowReportLine("Отчёт отправлен на печать: " + printer.printerName().toStdString());
    } else {
        core.ShowMessage("Отчёт не напечатан: принтер не принял его");
    }
}

}  // namespace

// The documents folder the system names need not exist, and then the dialog starts in the home
// folder. The result is a full path, or an empty string on cancel.
QString AskReportFile(QWidget* parent, const QString& name) {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QFileDialog dialog(parent, QStringLiteral("Сохранить отчёт"),
                       QDir(documents).exists() ? documents : QDir::homePath(),
                       QStringLiteral("Документ PDF (*.pdf);;Все файлы (*)"));
    dialog.setObjectName(QStringLiteral("ReportFileDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Added only to a name typed without a suffix: "report" becomes "report.pdf", while
    // "report.txt" stays as it is.
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.selectFile(name);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

// Cancelling gives nullopt. Otherwise the printer's name comes back even when drawing failed, and
// only problem tells the two apart, so the caller has to pass it in empty: it is not cleared here.
std::optional<QString> PrintLineReport(QWidget* parent, const LineReport& report, QString& problem) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(Q(report.summary.title));
    printer.setPageSize(QPageSize(QPageSize::A4));
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("ReportPrintDialog"));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const std::vector<ReportSheet> sheets = LineSheets(report);
    if (!DrawLineReport(printer, report.summary, sheets)) problem = QStringLiteral("принтер не принял его");
    return printer.printerName();
}

// One dialog serves both the window and the line. The tag and the operator's name start from the
// stored values, while the reference starts empty each time.
ReportDialog::ReportDialog(QWidget* parent, bool forLine) : QDialog(parent) {
    setObjectName(QStringLiteral("ReportDialog"));
    setWindowTitle(forLine ? QStringLiteral("Отчёт о линии приборов")
                           : QStringLiteral("Отчёт о конфигурации"));
    const QSettings settings = UserSettings();
    tag_ = Edit(this, QStringLiteral("ReportTag"), settings.value(TagKey).toString());
    operator_ = Edit(this, QStringLiteral("ReportOperator"), settings.value(OperatorKey).toString());
    reference_ = Edit(this, QStringLiteral("ReportReference"), QString());
    reference_->setPlaceholderText(QStringLiteral("без сравнения"));
    auto* choose = new QPushButton(QStringLiteral("&Выбрать…"), this);
    choose->setObjectName(QStringLiteral("ReportReferenceChoose"));
    connect(choose, &QPushButton::clicked, this, [this] { ChooseReference(); });
    auto* referenceRow = new QHBoxLayout;
    referenceRow->addWidget(reference_, 1);
    referenceRow->addWidget(choose);

    auto* form = new QFormLayout;
    form->addRow(forLine ? QStringLiteral("О&бъект (тег):") : QStringLiteral("&Позиция (тег):"), tag_);
    form->addRow(QStringLiteral("&Оператор:"), operator_);
    if (forLine) {
        // Each instrument is compared with its own reference of the line.
        reference_->hide();
        choose->hide();
        // The row was not added to the form, so no layout owns it and it is deleted here. Deleting
        // a layout leaves its widgets alone: the field and the button still belong to the dialog,
        // and are hidden because they would otherwise show outside any layout. reference() stays
        // usable.
        delete referenceRow;
    } else {
        form->addRow(QStringLiteral("&Эталон для сравнения:"), referenceRow);
    }

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* save = Button(buttons, QStringLiteral("&Сохранить PDF…"), QStringLiteral("ReportSave"),
                               QDialogButtonBox::AcceptRole);
    QPushButton* print = Button(buttons, QStringLiteral("Пе&чать…"), QStringLiteral("ReportPrint"),
                                QDialogButtonBox::AcceptRole);
    Button(buttons, QStringLiteral("Отмена"), QStringLiteral("ReportCancel"), QDialogButtonBox::RejectRole);
    save->setDefault(true);
    // Save and print share AcceptRole, so the box's accepted signal could not tell them apart.
    // Each button therefore sets choice_ itself, before accept() lets the caller's exec() return.
    connect(save, &QPushButton::clicked, this, [this] {
        choice_ = Choice::Save;
        accept();
    });
    connect(print, &QPushButton::clicked, this, [this] {
        choice_ = Choice::Print;
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

// Blanks around the text are dropped here and in the two methods below, so a field holding only
// blanks counts as empty; for the reference that means no comparison.
QString ReportDialog::tag() const { return tag_->text().trimmed(); }
QString ReportDialog::operatorName() const { return operator_->text().trimmed(); }
QString ReportDialog::reference() const { return reference_->text().trimmed(); }

// Called by MakeWindowReport only after the dialog is accepted, so cancelling keeps the values of
// the report before.
void ReportDialog::Remember() const {
    QSettings settings = UserSettings();
    settings.setValue(TagKey, tag());
    settings.setValue(OperatorKey, operatorName());
}

void ReportDialog::ChooseReference() {
    QFileDialog dialog(this, QStringLiteral("Эталон для сравнения"), QFileInfo(reference()).absolutePath(),
                       QStringLiteral("Конфигурация ВОК-8150 (*.vokcfg.json);;Все файлы (*)"));
    dialog.setObjectName(QStringLiteral("ReferenceDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Cancelling leaves the path already in the field.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        reference_->setText(dialog.selectedFiles().first());
}

// Reads the core and the window and changes neither the dialog nor the stored settings. The result
// holds either a report or, when the reference cannot be loaded, a problem; trend stays null when
// there is no measurement to report.
WindowReport CollectWindowReport(QMainWindow* window, Configurator& core, const QString& openedFile,
                                 const QString& tag, const QString& operatorName, const QString& reference) {
    WindowReport collected;
    const TInstrument& in = core.Record();
    ReportRequest request;
    // A pointer to the core's own record, not a copy, so the request is used up within this call.
    request.instrument = &in;
    request.source = in.EdFrom == EditedFrom::File ? ReportSource::File : ReportSource::Instrument;
    // Only the file's name goes into the report, without its folder; a dash stands for no file.
    request.fileName = openedFile.isEmpty() ? std::string("—") : PathText(PathOf(openedFile).filename());
    // The instrument's identity as the window has it: the port entry, "Адрес" and "Скорость"; the
    // firmware once an instrument has answered.
    const bool instrumentKnown = core.Connected() || in.EdFrom == EditedFrom::Read;
    // For a configuration opened from a file with no connection, port and firmware are left unset,
    // since no instrument has confirmed them. Address and speed below are filled in either case.
    if (instrumentKnown) {
        if (const auto* ports = window->findChild<QComboBox*>(QStringLiteral("SetCom")))
            request.identity.port = ports->currentText().toStdString();
        request.identity.firmware = VersionText(in.Version);
    }
    request.identity.address = core.Address();
    request.identity.speed = core.SpeedText();
    request.made = LocalCalendarNow();
    request.tag = tag.toStdString();
    request.operatorName = operatorName.toStdString();
    request.separator = core.DecimalSeparator();
    if (!reference.isEmpty()) {
        // A negative index means the core has no speed to give, and the byte at ED[10] of the
        // record is used instead: -1 takes ED[10], 3 stays 3.
        const int speed = core.SpeedIndex();
        LoadedReference loaded = LoadReference(PathOf(reference), in, core.Address(),
                                               static_cast<uint8_t>(speed >= 0 ? speed : in.ED[10]));
        if (!loaded.reference) {
            collected.problem = Q(loaded.problem);
            return collected;
        }
        request.reference = std::move(loaded.reference);
    }
    request.measurement = ReportMeasurementOf(core.Measured(), in);
    // The picture is drawn only when the measurement made it into the request, so the sheet has no
    // trend without its figures.
    if (request.measurement) collected.trend = TrendPicture(window, core.Measured());
    collected.report = MakeInstrumentReport(request);
    return collected;
}

void MakeWindowReport(QMainWindow* window, Configurator& core, const QString& openedFile) {
    // The same refusal, on the report line, as "Запись" gives.
    if (!core.EditedWritable()) return;
    ReportDialog dialog(window);
    if (dialog.exec() != QDialog::Accepted) return;
    dialog.Remember();
    WindowReport collected = CollectWindowReport(window, core, openedFile, dialog.tag(),
                                                 dialog.operatorName(), dialog.reference());
    // The problem is written to follow other words, so its first letter is raised to stand alone:
    // "нет файла" becomes "Нет файла". The check for empty text guards the access to its first
    // character.
    if (!collected.report) {
        QString problem = collected.problem;
        if (!problem.isEmpty()) problem[0] = problem[0].toUpper();
        core.ShowMessage(problem.toStdString());
        return;
    }
    // The report and the trend are moved out, so collected must not be read below this line.
    const ReportSheet sheet{std::move(*collected.report), std::move(collected.trend)};
    if (dialog.choice() == ReportDialog::Choice::Print) {
        PrintReport(window, core, sheet);
    } else {
        SaveReport(window, core, sheet);
    }
}

}  // namespace vok
