// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The commissioning report, read back out of its PDF with poppler's pdftotext: from the real main
// window against the simulated instrument ("Файл" → "Отчёт…", its dialog, the file dialog), from a
// file opened into the window, with a reference's differences marked, refused for an image not
// read whole, with the last measurement and its trend; printed through a printer; and from the
// program's batch, written whole or not at all. The pages are rendered (pdftoppm) into the test
// log folder, Testing/Temporary/report-pages of the build, to be looked at.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

#include "app/configuration_file.h"
#include "e2e_rig.h"
#include "modal_closer.h"
#include "params/shown_settings.h"
#include "report_document.h"
#include "report_window.h"
#include "simulator.h"
#include "simulator_server.h"

using vok::test::E2eRig;
using vok::test::ModalCloser;

namespace {

struct Run {
    int status = -1;
    QString out;
    QString err;
};

// A poppler tool's standard output; empty when it failed.
QString Poppler(const QString& tool, const QStringList& arguments, int* status = nullptr) {
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
    }
    if (status) *status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The text of the PDF, each line with blanks between its columns collapsed to one.
QString PdfText(const QString& pdf) {
    QString text =
        Poppler(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    text.replace(blanks, QStringLiteral(" "));
    return text;
}

QStringList PdfLines(const QString& pdf) {
    QStringList lines;
    for (QString line : PdfText(pdf).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (!line.isEmpty()) lines << line;
    }
    return lines;
}

// The report's pages as PNG files in the test log folder, named after the case.
void RenderPages(const QString& pdf, const QString& name) {
    const QString folder =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../../Testing/Temporary/report-pages");
    QDir().mkpath(folder);
    int status = -1;
    Poppler(QStringLiteral("pdftoppm"),
            {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"), pdf,
             folder + QLatin1Char('/') + name},
            &status);
    QCOMPARE(status, 0);
}

// The text the window shows in a shown setting's control: a list's item, the box's mark, a field.
QString WindowText(E2eRig& r, const vok::ShownSetting& s) {
    QWidget* w = r.widget<QWidget>(QString::fromUtf8(s.control.data(), static_cast<int>(s.control.size())));
    if (auto* list = qobject_cast<QComboBox*>(w)) return list->currentText();
    if (auto* box = qobject_cast<QCheckBox*>(w))
        return box->isChecked() ? QStringLiteral("да") : QStringLiteral("нет");
    if (auto* field = qobject_cast<QLineEdit*>(w)) return field->text();
    return QStringLiteral("(no control %1)").arg(QString::fromUtf8(s.control.data()));
}

QString Q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

// The line of the report that holds a setting: its caption followed by its value.
QString LineOf(const QStringList& lines, const QString& caption) {
    for (const QString& line : lines) {
        if (line.startsWith(caption + QLatin1Char(' ')) ||
            line.startsWith(QStringLiteral("≠ ") + caption + QLatin1Char(' ')))
            return line;
    }
    return {};
}

}  // namespace

class TestReport : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<E2eRig> rig_;
    QTemporaryDir folder_;
    E2eRig& rig() { return *rig_; }

    bool Connect() {
        if (!rig().click("ConnectCom")) return false;
        return rig().shown().HasState(vok::stConnected) && rig().shown().HasState(vok::stConfigRead);
    }

    void Choose(const char* name) {
        QMenu* menu = rig().widget<QMenu>("File1");
        menu->popup(rig().window->mapToGlobal(QPoint(10, 10)));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QAction* item = rig().window->findChild<QAction*>(QLatin1String(name));
        QVERIFY(item != nullptr);
        QVERIFY(item->isEnabled());
        menu->hide();
        item->trigger();
    }

    struct Answers {
        QString tag, operatorName, reference;
        const char* button = "ReportSave";
        QString pdf;  // typed into the file dialog
        QStringList boxes;
        QString tagShown, operatorShown;  // what the dialog offered
        bool printDialogSeen = false;
    };

    // Fills the report's dialog, answers the file dialog; message boxes recorded and closed.
    std::function<void(QWidget*)> Answer(Answers& a) {
        return [&a](QWidget* modal) {
            if (modal->objectName() == QLatin1String("ReportDialog")) {
                auto* tag = modal->findChild<QLineEdit*>(QStringLiteral("ReportTag"));
                auto* name = modal->findChild<QLineEdit*>(QStringLiteral("ReportOperator"));
                a.tagShown = tag->text();
                a.operatorShown = name->text();
                if (!a.tag.isNull()) tag->setText(a.tag);
                if (!a.operatorName.isNull()) name->setText(a.operatorName);
                modal->findChild<QLineEdit*>(QStringLiteral("ReportReference"))->setText(a.reference);
                modal->findChild<QAbstractButton*>(QLatin1String(a.button))->click();
            } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(a.pdf);
                static_cast<QDialog*>(files)->accept();
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                a.boxes << box->text();
                box->accept();
            } else if (auto* print = qobject_cast<QPrintDialog*>(modal)) {
                a.printDialogSeen = true;
                print->reject();
            } else if (auto* other = qobject_cast<QDialog*>(modal)) {
                other->reject();
            }
        };
    }

    void Report(Answers& a) {
        ModalCloser dialogs(Answer(a));
        Choose("Report1");
    }

    // Every shown setting's caption with the window's own text of it, and its unit.
    void HoldsEveryShownSetting(const QStringList& lines) {
        for (const vok::ShownSetting& s : vok::ShownSettings()) {
            const QString caption = Q(s.caption);
            const QString line = LineOf(lines, caption);
            QVERIFY2(!line.isEmpty(), qPrintable(caption));
            const QString value = WindowText(rig(), s);
            QVERIFY2(line.contains(QLatin1Char(' ') + value),
                     qPrintable(line + QStringLiteral(" / ") + value));
            const QString unit = QString::fromStdString(vok::SettingUnit(rig().rec(), s.control));
            if (!unit.isEmpty()) QVERIFY2(line.endsWith(unit), qPrintable(line));
        }
    }

private slots:
    void initTestCase() {
        for (const char* tool : {"pdftotext", "pdftoppm", "pdffonts", "pdfimages"}) {
            QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty(),
                     "poppler-utils is missing: scripts/install-deps.sh test installs it");
        }
    }
    void init() {
        qputenv("XDG_STATE_HOME", folder_.filePath(QStringLiteral("state")).toUtf8());
        qputenv("XDG_CONFIG_HOME", folder_.filePath(QStringLiteral("config")).toUtf8());
        rig_ = std::make_unique<E2eRig>();
    }
    void cleanup() { rig_.reset(); }

    void theMenuOffersIt() {
        QAction* report = rig().window->findChild<QAction*>(QStringLiteral("Report1"));
        QVERIFY(report != nullptr);
        QCOMPARE(report->text(), QStringLiteral("О&тчёт…"));
    }

    // The simulated instrument's image as the window shows it, with the identity and the
    // source; the tag and the operator's name are offered again next time.
    void ofTheInstrumentRead() {
        E2eRig& r = rig();
        QVERIFY(Connect());
        Answers a;
        a.tag = QStringLiteral("TIC-101 печь 3");
        a.operatorName = QStringLiteral("Иванов И. И.");
        a.pdf = folder_.filePath(QStringLiteral("прибор.pdf"));
        Report(a);
        QVERIFY2(QFile::exists(a.pdf), qPrintable(r.reports().join(QLatin1Char('\n'))));
        QCOMPARE(r.reports().last(), QStringLiteral("Отчёт сохранён в файл ") + a.pdf);
        const QStringList lines = PdfLines(a.pdf);
        HoldsEveryShownSetting(lines);
        const QString text = lines.join(QLatin1Char('\n'));
        QVERIFY(text.contains(QStringLiteral("Протокол конфигурации прибора ВОК-8150")));
        QVERIFY(lines.contains(QStringLiteral("Источник Конфигурация прочитана из прибора")));
        QVERIFY(lines.contains(QStringLiteral("Позиция (тег) TIC-101 печь 3")));
        QVERIFY(lines.contains(QStringLiteral("Оператор Иванов И. И.")));
        QVERIFY(lines.contains(QStringLiteral("Адрес 1")));
        QVERIFY(lines.contains(QStringLiteral("Скорость 19200 бит/с")));
        QVERIFY(lines.contains(QStringLiteral("Порт ") + r.widget<QComboBox>("SetCom")->currentText()));
        QVERIFY(lines.contains(QStringLiteral("Версия прошивки ") +
                               QString::fromStdString(vok::VersionText(r.rec().Version))));
        QVERIFY(text.contains(QStringLiteral("Подпись ____")));
        QVERIFY(!text.contains(QStringLiteral("эталон")));
        static const QRegularExpression when(
            QStringLiteral("^Дата и время \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d$"));
        QVERIFY(!lines.filter(when).isEmpty());
        // The fonts go with the document.
        const QString fonts = Poppler(QStringLiteral("pdffonts"), {a.pdf});
        QVERIFY2(fonts.contains(QStringLiteral("DejaVuSans")), qPrintable(fonts));
        for (const QString& row : fonts.split(QLatin1Char('\n')).mid(2)) {
            if (!row.trimmed().isEmpty()) QVERIFY2(row.contains(QStringLiteral(" yes ")), qPrintable(row));
        }
        RenderPages(a.pdf, QStringLiteral("instrument"));

        Answers again;
        again.button = "ReportCancel";
        Report(again);
        QCOMPARE(again.tagShown, QStringLiteral("TIC-101 печь 3"));
        QCOMPARE(again.operatorShown, QStringLiteral("Иванов И. И."));
    }

    // A file opened into the window: its values, its name as the source.
    void ofAFileOpened() {
        E2eRig& r = rig();
        QVERIFY(Connect());
        vok::TInstrument edited = r.rec();
        edited.ED[12] = 3;  // Uf
        edited.ED[2] = 1;   // SelSh: 2-проводная с компенсацией
        const QString file = folder_.filePath(QStringLiteral("печь 3.vokcfg.json"));
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(QByteArray::fromStdString(vok::ConfigurationText(edited)));
        }
        {
            ModalCloser open([&](QWidget* modal) {
                if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                    files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(file);
                    static_cast<QDialog*>(files)->accept();
                }
            });
            Choose("Open1");
        }
        QCOMPARE(r.widget<QComboBox>("Uf")->currentText(), QStringLiteral("3"));
        Answers a;
        a.pdf = folder_.filePath(QStringLiteral("файл.pdf"));
        Report(a);
        const QStringList lines = PdfLines(a.pdf);
        HoldsEveryShownSetting(lines);
        QVERIFY(lines.contains(QStringLiteral("Источник Конфигурация открыта из файла печь 3.vokcfg.json")));
        QCOMPARE(LineOf(lines, QStringLiteral("Точность индикации")), QStringLiteral("Точность индикации 3"));
        RenderPages(a.pdf, QStringLiteral("file"));
    }

    // In conditional units the set points are the conditional entries and their unit "единиц",
    // as the page "Уставки" shows them.
    void inConditionalUnits() {
        E2eRig& r = rig();
        vok::sim::Memory memory = r.line.simulator.GetMemory();
        memory[vok::RangeModeByte] = 2;  // sRng: Условный полный
        r.line.simulator.SetMemory(memory);
        QVERIFY(Connect());
        QCOMPARE(r.widget<QComboBox>("sRng")->currentText(), QStringLiteral("Условный полный"));
        QVERIFY(r.widget<QLineEdit>("sCh1")->text() !=
                QStringLiteral("250.0"));  // not the input units' entry
        Answers a;
        a.pdf = folder_.filePath(QStringLiteral("условные.pdf"));
        Report(a);
        const QStringList lines = PdfLines(a.pdf);
        HoldsEveryShownSetting(lines);
        QVERIFY(LineOf(lines, QStringLiteral("ПУ 1: уставка")).endsWith(QStringLiteral(" единиц")));
    }

    // The differing settings carry the mark and the reference's value; the rest none.
    void comparedWithAReference() {
        E2eRig& r = rig();
        QVERIFY(Connect());
        vok::TInstrument reference = r.rec();
        reference.ED[12] = 2;   // Uf: 1 in the instrument
        reference.ED[144] = 2;  // Канал 1: ПУ 1 Инверсная
        const QString file = folder_.filePath(QStringLiteral("эталон.vokcfg.json"));
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(QByteArray::fromStdString(vok::ConfigurationText(reference)));
        }
        const QString uf = r.widget<QComboBox>("Uf")->currentText();
        const QString channel = r.widget<QComboBox>("r1Ch1")->currentText();
        QVERIFY(uf != QStringLiteral("2") && channel != QStringLiteral("Инверсная"));
        Answers a;
        a.reference = file;
        a.pdf = folder_.filePath(QStringLiteral("сравнение.pdf"));
        Report(a);
        const QStringList lines = PdfLines(a.pdf);
        HoldsEveryShownSetting(lines);
        // The reference's value stands on the line under the value.
        const auto under = [&lines](const QString& line) { return lines.value(lines.indexOf(line) + 1); };
        QCOMPARE(LineOf(lines, QStringLiteral("Точность индикации")),
                 QStringLiteral("≠ Точность индикации %1").arg(uf));
        QCOMPARE(under(LineOf(lines, QStringLiteral("Точность индикации"))), QStringLiteral("в эталоне: 2"));
        QCOMPARE(LineOf(lines, QStringLiteral("Канал 1: ПУ 1")),
                 QStringLiteral("≠ Канал 1: ПУ 1 %1").arg(channel));
        QCOMPARE(under(LineOf(lines, QStringLiteral("Канал 1: ПУ 1"))),
                 QStringLiteral("в эталоне: Инверсная"));
        QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^≠ "))).size(), 2);
        QCOMPARE(lines.filter(QStringLiteral("в эталоне:")).size(), 2);
        QVERIFY(lines.contains(QStringLiteral("Эталон эталон.vokcfg.json")));
        QVERIFY(lines.contains(QStringLiteral("Сравнение Отличий от эталона эталон.vokcfg.json: 2")));
        RenderPages(a.pdf, QStringLiteral("reference"));

        // A reference that cannot be used is named, and nothing is saved.
        Answers broken;
        broken.reference = folder_.filePath(QStringLiteral("нет.vokcfg.json"));
        broken.pdf = folder_.filePath(QStringLiteral("не будет.pdf"));
        Report(broken);
        QTRY_COMPARE(broken.boxes.size(), 1);
        QVERIFY2(broken.boxes[0].startsWith(QStringLiteral("Эталон ") + broken.reference +
                                            QStringLiteral(" не открыт")),
                 qPrintable(broken.boxes[0]));
        QVERIFY(!QFile::exists(broken.pdf));
    }

    // Not read whole: refused with "Запись"'s own line, and no dialog opens.
    void refusedForAnImageNotRead() {
        E2eRig& r = rig();
        QCOMPARE(r.rec().EdFrom, vok::EditedFrom::None);
        Answers a;
        a.pdf = folder_.filePath(QStringLiteral("нельзя.pdf"));
        Report(a);
        QTest::qWait(100);
        QVERIFY(a.tagShown.isNull());  // the dialog never came
        QCOMPARE(r.reports().last(), QString::fromStdString(vok::OutcomeText(vok::Result::NotRead)));
        QVERIFY(!QFile::exists(a.pdf));
    }

    // After measuring: the last value as the display showed it, the statistics and the trend.
    void withTheLastMeasurement() {
        E2eRig& r = rig();
        r.line.simulator.SetMemory(
            vok::sim::WithFirmwareVersion(vok::FactoryImage32, r.line.simulator.Version()));
        QVERIFY(Connect());
        QVERIFY(r.click("Start"));
        r.widget<QTimer>("TimReadMGR")->stop();
        for (const int32_t v : {120000, 160500, 158250}) {
            r.line.simulator.SetMeasuredValue(v);
            r.core().PollMeasurement();
            QApplication::processEvents();
        }
        const QString display = r.widget<QLabel>("Display")->text().trimmed();
        QVERIFY(r.click("Stop"));
        Answers a;
        a.pdf = folder_.filePath(QStringLiteral("измерение.pdf"));
        Report(a);
        const QStringList lines = PdfLines(a.pdf);
        QVERIFY2(lines.contains(QStringLiteral("Последнее значение ") + display + QStringLiteral(" Ом")),
                 qPrintable(lines.join(QLatin1Char('\n'))));
        QVERIFY(lines.contains(QStringLiteral("Опросов 3")));
        const QString images = Poppler(QStringLiteral("pdfimages"), {QStringLiteral("-list"), a.pdf});
        QCOMPARE(images.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 3);  // the header and one image
        RenderPages(a.pdf, QStringLiteral("measurement"));
    }

    // "Печать…" opens the system's print dialog; the same drawing goes to a printer.
    void printed() {
        E2eRig& r = rig();
        QVERIFY(Connect());
        Answers a;
        a.button = "ReportPrint";
        Report(a);
        QTRY_VERIFY(a.printDialogSeen);

        const vok::WindowReport collected = vok::CollectWindowReport(
            r.window.get(), r.core(), QString(), QStringLiteral("T-1"), QString(), QString());
        QVERIFY(collected.report);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString pdf = folder_.filePath(QStringLiteral("печать.pdf"));
        printer.setOutputFileName(pdf);
        const vok::ReportSheet sheet{*collected.report, QImage()};
        QVERIFY(vok::DrawReport(printer, {&sheet, 1}));
        const QStringList lines = PdfLines(pdf);
        HoldsEveryShownSetting(lines);
        QVERIFY(lines.contains(QStringLiteral("Позиция (тег) T-1")));
    }

    // The program's batch: after --save, of a --load file, with --compare; the PDF written whole
    // or not at all.
    void batch() {
        rig_.reset();  // the batch talks to a simulator of its own
        vok::sim::Simulator simulator;
        vok::sim::SimulatorServer server(simulator);
        QVERIFY(server.Start({}));
        const QString port = QString::fromStdString(server.Path());
        const auto run = [&](const QStringList& arguments) {
            QProcess process;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.remove(QStringLiteral("DISPLAY"));
            environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
            environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
            process.setProcessEnvironment(environment);
            process.start(QStringLiteral(VOK_CONFIG_PROGRAM), arguments);
            Run result;
            if (!process.waitForFinished(60000)) process.kill();
            process.waitForFinished();
            result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
            result.out = QString::fromUtf8(process.readAllStandardOutput());
            result.err = QString::fromUtf8(process.readAllStandardError());
            return result;
        };
        const QString saved = folder_.filePath(QStringLiteral("batch.vokcfg.json"));
        const QString pdf = folder_.filePath(QStringLiteral("batch.pdf"));
        Run r =
            run({"--port", port, "--save", saved, "--report", pdf, "--tag", "FIC-7", "--operator", "Петров"});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out.split(QLatin1Char('\n')).last(), QString());
        QVERIFY2(r.out.endsWith(QStringLiteral("Отчёт сохранён в файл ") + pdf + QLatin1Char('\n')),
                 qPrintable(r.out));
        QStringList lines = PdfLines(pdf);
        QVERIFY(lines.contains(QStringLiteral("Источник Конфигурация прочитана из прибора")));
        QVERIFY(lines.contains(QStringLiteral("Порт ") + port));
        QVERIFY(lines.contains(QStringLiteral("Позиция (тег) FIC-7")));
        QVERIFY(lines.contains(QStringLiteral("Оператор Петров")));
        vok::TInstrument in;
        in.SelectLayout(simulator.Version());
        in.ED = simulator.GetMemory();
        for (const vok::ShownSetting& s : vok::ShownSettings()) {
            const QString line = LineOf(lines, Q(s.caption));
            QVERIFY2(line.contains(QLatin1Char(' ') + QString::fromStdString(vok::SettingText(in, s, '.'))),
                     qPrintable(line));
        }
        RenderPages(pdf, QStringLiteral("batch"));

        // Of the file, without the instrument, compared with a reference that differs in one setting.
        vok::TInstrument reference = in;
        reference.ED[13] = 4;  // Ind: Тип вх. сигнала
        const QString referenceFile = folder_.filePath(QStringLiteral("ref.vokcfg.json"));
        {
            QFile out(referenceFile);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(QByteArray::fromStdString(vok::ConfigurationText(reference)));
        }
        const QString ofFile = folder_.filePath(QStringLiteral("of file.pdf"));
        const uint64_t requests = simulator.Stats().requests;
        r = run({"--load", saved, "--report", ofFile, "--compare", referenceFile});
        QCOMPARE(r.status, 0);
        lines = PdfLines(ofFile);
        QVERIFY(lines.contains(QStringLiteral("Источник Конфигурация открыта из файла batch.vokcfg.json")));
        QVERIFY(lines.contains(QStringLiteral("Порт —")));
        QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^≠ "))),
                 QStringList{QStringLiteral("≠ Нижнее табло %1")
                                 .arg(QString::fromStdString(
                                     vok::SettingText(in, *vok::FindShownSetting("Ind"), '.')))});
        QVERIFY(lines.contains(QStringLiteral("в эталоне: Тип вх. сигнала")));
        QVERIFY(lines.contains(QStringLiteral("Сравнение Отличий от эталона ref.vokcfg.json: 1")));
        QCOMPARE(simulator.Stats().requests, requests);

        // Nothing is written where it cannot be: a folder stays a folder, a missing folder stays
        // missing, and the instrument is not asked first.
        const QString folderPdf = folder_.filePath(QStringLiteral("folder.pdf"));
        QVERIFY(QDir().mkdir(folderPdf));
        for (const QString& target : {folderPdf, folder_.filePath(QStringLiteral("нет/x.pdf"))}) {
            r = run({"--port", port, "--save", saved, "--report", target});
            QCOMPARE(r.status, 73);
            QCOMPARE(r.err.count(QLatin1Char('\n')), 1);
            QCOMPARE(simulator.Stats().requests, requests);
            r = run({"--load", saved, "--report", target});
            QCOMPARE(r.status, 73);
        }
        QVERIFY(QFileInfo(folderPdf).isDir());
        QVERIFY(QDir(folderPdf).isEmpty());
        QVERIFY(!QFileInfo::exists(folder_.filePath(QStringLiteral("нет"))));

        // A report that fails leaves the PDF before it whole, and no temporary file beside it.
        const QByteArray before = [&] {
            QFile f(pdf);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        r = run({"--load", folder_.filePath(QStringLiteral("none.vokcfg.json")), "--report", pdf});
        QCOMPARE(r.status, 66);
        r = run({"--load", saved, "--report", pdf, "--compare",
                 folder_.filePath(QStringLiteral("none.vokcfg.json"))});
        QCOMPARE(r.status, 66);
        vok::sim::Faults silent;
        silent.noAnswer = true;
        simulator.SetFaults(silent);
        r = run({"--port", port, "--save", saved, "--report", pdf});
        QCOMPARE(r.status, 69);
        simulator.SetFaults({});
        QFile after(pdf);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), before);
        const QStringList left = QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden);
        for (const QString& name : left) QVERIFY2(!name.contains(QStringLiteral("tmp")), qPrintable(name));

        // What the command line refuses.
        for (const QStringList& arguments :
             {QStringList{"--report", pdf}, QStringList{"--port", port, "--compare", saved, "--tag", "x"},
              QStringList{"--port", port, "--load", saved, "--report", pdf},
              QStringList{"--load", saved, "--write", "--port", port, "--report", pdf},
              QStringList{"--port", port, "--save", pdf, "--report", pdf}}) {
            r = run(arguments);
            QCOMPARE(r.status, 64);
        }
    }
};

QTEST_MAIN(TestReport)
#include "tst_report.moc"
