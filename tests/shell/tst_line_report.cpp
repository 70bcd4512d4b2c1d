// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The report of a line of instruments, read back out of its PDF with pdftotext: three simulated
// instruments on one pseudo-terminal, the one at address 5 silent. From the program (--line FILE
// --report, an --address list) and from the line panel's "Отчёт…" (offscreen): the summary page
// with a row per instrument, each instrument's page with its identity and every setting as the
// report of one gives it, the silent one's page and row saying it was not read, the exit status
// the worst of the instruments', and no PDF where none can be made.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "app/batch_runner.h"
#include "app/report_batch.h"
#include "command_line.h"
#include "find_named.h"
#include "line_panel.h"
#include "modal_closer.h"
#include "run_program.h"
#include "simulator.h"
#include "simulator_server.h"
#include "store/file_store.h"

namespace exit_status = vok::exit_status;

namespace {

using vok::test::Run;

// The program runs as a process of its own and reaches the simulators through the pseudo-terminal.
// Three minutes leave room for the time-outs of silent instruments.
Run Program(const QStringList& arguments) { return vok::test::RunProgram(arguments, 180000); }

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The PDF's pages as pdftotext gives them, each line with the blanks between its columns
// collapsed to one.
QStringList PdfPages(const QString& pdf) {
    // Needs pdftotext on the path. A program that does not start or takes over a minute gives an
    // empty list, so callers check the number of pages or take the first with value(0), which
    // gives an empty text instead of failing.
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!process.waitForFinished(60000)) return {};
    QString text = QString::fromUtf8(process.readAllStandardOutput());
    // Only blanks and tabs are collapsed. Line ends stay, since Lines() splits at them, and form
    // feeds stay, since the pages are split at them.
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    text.replace(blanks, QStringLiteral(" "));
    // pdftotext ends each page with a form feed, the last one too, so the split leaves an empty
    // piece at the end. The loop below removes it, or the page count would be one too high.
    QStringList pages = text.split(QLatin1Char('\f'));
    while (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

// Blank lines are dropped and the others trimmed, so first() is a page's title and last() its
// footer, wherever the layout puts them.
QStringList Lines(const QString& text) {
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty()) lines << line.trimmed();
    }
    return lines;
}

// The pages of the instrument at address (their footers name it), as lines.
QStringList InstrumentPages(const QStringList& pages, int address) {
    QStringList lines;
    // The word before the number and the comma after it make the match exact: "адрес 3," is found
    // neither in "адрес 13," nor in "адрес 30,".
    const QString footer = QStringLiteral("адрес %1,").arg(address);
    for (const QString& page : pages) {
        const QStringList own = Lines(page);
        // Only the last line is looked at, so the summary page, which names the addresses in its
        // table, is not taken for an instrument's page. The pages found are joined into one list,
        // as the settings may run over several.
        if (!own.isEmpty() && own.last().contains(footer)) lines << own;
    }
    return lines;
}

// Compares whole lines, not parts of them, so a value with anything added before or after it does
// not pass.
bool HasLine(const QStringList& lines, const QString& line) { return lines.contains(line); }

// Every setting of the instrument's own report (its image saved alone) on its pages: the caption
// followed by the value on one line.
QString MissingSetting(const QStringList& lines, const std::string& saved, int address) {
    // The expected captions and values come from the program's own report of one instrument, built
    // in memory from its saved image, so no list of settings has to be kept here. The result is
    // empty when all are found, otherwise it names the first one missing.
    vok::BatchReportRequest one;
    one.configuration = saved;
    one.source = vok::ReportSource::Instrument;
    one.address = address;
    const vok::BatchReport made = vok::MakeBatchReport(one);
    if (!made.report) return QStringLiteral("no report of %1").arg(Q(saved));
    int rows = 0;
    for (const vok::ReportPage& page : made.report->pages) {
        for (const vok::ReportGroup& group : page.groups) {
            for (const vok::ReportRow& row : group.rows) {
                ++rows;
                const QString caption = Q(row.caption) + QLatin1Char(' ');
                const bool found = std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
                    // A setting that differs from the reference is printed with this mark before
                    // its caption. The report built here has no reference and so no marks, and
                    // without removing it such a row would count as missing.
                    const QString bare = line.startsWith(QStringLiteral("≠ ")) ? line.mid(2) : line;
                    // The value has to follow its caption directly. The blank added to the caption
                    // keeps a longer caption with the same beginning from matching.
                    return bare.startsWith(caption) && bare.mid(caption.size()).startsWith(Q(row.value));
                });
                if (!found) return Q(row.caption) + QStringLiteral(" = ") + Q(row.value);
            }
        }
    }
    // Guards against an empty success: a report with few rows or none would have nothing missing,
    // so 30 rows or fewer count as a failure too.
    return rows > 30 ? QString() : QStringLiteral("only %1 settings").arg(rows);
}

// Set only after the images a test needs have been saved, since SavedAlone() has to get answers
// from its instrument.
vok::sim::Faults Silent() {
    vok::sim::Faults f;
    f.noAnswer = true;
    return f;
}

}  // namespace

// The tests share the line that init() builds anew for each of them, and a folder that stays for
// the whole class, so files of an earlier test may still lie in it. The program and the panels
// reach the simulators only through the port, while the tests read the counts and set faults on
// the simulators directly.
class TestLineReport : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<vok::sim::Simulator> three, five, seven;
    std::unique_ptr<vok::sim::SimulatorServer> server;
    QTemporaryDir folder;
    QString port;

    // The image of the instrument at address saved alone, with the test time-outs.
    std::string SavedAlone(int address) {
        // The name depends on the address alone, so a second call for the same instrument writes
        // the same file again.
        const std::string file =
            folder.filePath(QStringLiteral("alone-%1.vokcfg.json").arg(address)).toStdString();
        const vok::BatchResult saved =
            vok::BatchRunner({server->Path(), static_cast<uint8_t>(address), 3, true}).Save(file);
        // Failure is an empty string, and the tests check for it before they rely on the image.
        return saved.status == exit_status::Ok ? file : std::string();
    }

    // A line file of the three, TE-103 and TE-107 with a reference whose sCh1 is 300.0.
    QString LineFile() {
        // A failed save is not checked here, since opening its file fails next and gives the
        // caller an empty name.
        const std::string alone = SavedAlone(3);
        QFile file(Q(alone));
        if (!file.open(QIODevice::ReadOnly)) return {};
        QString text = QString::fromUtf8(file.readAll());
        file.close();
        text.replace("\"sCh1\": \"250.0\"", "\"sCh1\": \"300.0\"");
        // Written beside the line file, because the line file names it without a folder.
        QFile reference(folder.filePath("ref.vokcfg.json"));
        if (!reference.open(QIODevice::WriteOnly)) return {};
        reference.write(text.toUtf8());
        reference.close();
        QFile line(folder.filePath("cabinet.vokline.json"));
        if (!line.open(QIODevice::WriteOnly)) return {};
        // Only %1 is replaced, by the port of this run. The rows at 3 and 5 name the reference,
        // which differs from instrument 3 in one setting. Speeds are given in bit/s here, not as
        // the index that BatchRunner takes.
        line.write(QStringLiteral(R"({"format": "vok8150-line", "version": 1, "port": "%1", "instruments": [
            {"tag": "TE-103", "address": 3, "speed": 19200, "reference": "ref.vokcfg.json"},
            {"tag": "TE-105", "address": 5, "speed": 19200, "reference": "ref.vokcfg.json"},
            {"tag": "TE-107", "address": 7, "speed": 19200, "reference": ""}]})")
                       .arg(port)
                       .toUtf8());
        // The content reaches the disk when the QFile is destroyed on return, so the caller can
        // open the file by this name at once.
        return line.fileName();
    }

private slots:
    void init() {
        three = std::make_unique<vok::sim::Simulator>(3);
        five = std::make_unique<vok::sim::Simulator>(5);
        seven = std::make_unique<vok::sim::Simulator>(7);
        server = std::make_unique<vok::sim::SimulatorServer>(*three);
        server->Attach(*five);
        server->Attach(*seven);
        QVERIFY(server->Start({}));
        QVERIFY(folder.isValid());
        // Kept as a QString because it goes into the line file and the arguments, and is looked
        // for in the PDF.
        port = Q(server->Path());
    }
    // The panels of these tests are local and already gone at this point. Without the server the
    // simulators are just objects, and init() replaces them.
    void cleanup() { server.reset(); }

    // A row with an error expects that text exactly, and its batch is not compared. A row without
    // one expects the named batch, which tells that the report alone makes a "report" run, while
    // with --save it stays a "save".
    void parse_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("batch");
        QTest::addColumn<QString>("error");
        const QString none;
        QTest::newRow("line report") << QStringList{"--line", "l.json", "--report", "r.pdf"} << "report"
                                     << none;
        // Here --compare stands without a file: each instrument is compared with the reference its
        // own row in the line file names.
        QTest::newRow("line report, tag, operator, each its reference")
            << QStringList{"--line", "l.json",     "--report", "r.pdf",    "--tag",
                           "T",      "--operator", "O",        "--compare"}
            << "report" << none;
        QTest::newRow("line save and report")
            << QStringList{"--line", "l.json", "--save", "d", "--report", "r.pdf"} << "save" << none;
        // A list may mix single addresses and ranges. It takes the place of the line file, so the
        // port has to be given, which the next row checks.
        QTest::newRow("list report") << QStringList{"--port",  "p",        "--address",
                                                    "3,5,7-9", "--report", "r.pdf"}
                                     << "report" << none;
        QTest::newRow("list report needs a port")
            << QStringList{"--address", "3,5", "--report", "r.pdf"} << "report"
            << "для --report нужен ровно один --port PATH";
        QTest::newRow("line write report")
            << QStringList{"--line", "l.json", "--write", "--report", "r.pdf"} << "write"
            << "--report на линии не сочетается с --write: отчёт делается по "
               "чтению приборов (с --save DIR их файлы сохраняются)";
        QTest::newRow("one instrument still needs save or load")
            << QStringList{"--port", "p", "--report", "r.pdf"} << ""
            << "--report нужен вместе с --save FILE или --load FILE";
        // A compare does not leave an image behind, so for one instrument it does not replace
        // --save or --load as the source of the report.
        QTest::newRow("one instrument's compare is no save")
            << QStringList{"--port", "p", "--compare", "c", "--report", "r.pdf"} << ""
            << "--report нужен вместе с --save FILE или --load FILE";
    }
    void parse() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, batch);
        QFETCH(QString, error);
        // Only parsing is tested. None of the files named in the rows exists, and the rows without
        // an error still have to pass.
        const vok::CommandLine line = vok::ParseCommandLine(arguments);
        QCOMPARE(line.error, error);
        // With an error nothing is run, so what the batch holds then does not matter.
        if (error.isEmpty()) QCOMPARE(line.batch, batch);
    }

    void helpNamesTheLineReport() {
        const Run help = Program({"--help"});
        QCOMPARE(help.status, 0);
        QVERIFY(help.out.contains("[--save DIR] --report FILE.pdf"));
        // The line end is part of the check, which fixes where the help text breaks this line.
        QVERIFY(help.out.contains("a summary page and\n"));
    }

    // The line file's three, the one at 5 silent: a summary, a page each, the status of the silent one.
    void lineReportHoldsEveryInstrumentAndTheSummary() {
        const QString lineFile = LineFile();
        QVERIFY(!lineFile.isEmpty());
        // Both images are saved before the run and while the instruments answer. They are what the
        // pages of the PDF are compared with further down.
        const std::string alone3 = SavedAlone(3), alone7 = SavedAlone(7);
        QVERIFY(!alone3.empty() && !alone7.empty());
        five->SetFaults(Silent());
        const QString pdf = folder.filePath("линия.pdf");
        const Run run = Program(
            {"--line", lineFile, "--report", pdf, "--tag", "Котельная", "--operator", "Иванов И. И."});
        // Two of three were read, yet the status is that of the silent one, so a script notices
        // the gap although the PDF was made.
        QVERIFY2(run.status == exit_status::NoAnswer, qPrintable(run.out + run.err));
        QVERIFY2(
            run.out.contains("TE-103: в отчёте: конфигурация прочитана из прибора, отличий от эталона: 1"),
            qPrintable(run.out));
        // The line end right after the text shows that no count of differences follows, unlike in
        // the line of TE-103.
        QVERIFY2(run.out.contains("TE-107: в отчёте: конфигурация прочитана из прибора\n"),
                 qPrintable(run.out));
        QVERIFY2(run.out.contains("Отчёт сохранён в файл"), qPrintable(run.out));
        // The instrument that was not read is reported on the error output, the others on the
        // standard one.
        QVERIFY2(
            run.err.contains("TE-105: в отчёте: конфигурация не прочитана — ") && run.err.contains("адрес 5"),
            qPrintable(run.err));
        // No file of the read is left behind: they were the run's own.
        QCOMPARE(QDir(folder.path()).entryList({"TE-*"}, QDir::Files).size(), 0);

        const QStringList pages = PdfPages(pdf);
        // One summary page and at least one page for each of the three, the silent one included,
        // make four. The check also lets pages.first() below be used.
        QVERIFY2(pages.size() >= 4, qPrintable(QString::number(pages.size())));
        const QStringList summary = Lines(pages.first());
        QCOMPARE(summary.first(), QStringLiteral("Протокол конфигурации линии приборов ВОК-8150"));
        for (const char* line : {"Объект (тег) Котельная", "Линия cabinet.vokline.json",
                                 "Приборов 3, прочитано 2", "Оператор Иванов И. И."})
            QVERIFY2(HasLine(summary, line), line);
        QVERIFY(HasLine(summary, QStringLiteral("Порт ") + port));
        // In the order of the columns: tag, address, speed, firmware, source, state, differences.
        // The 1 is sCh1, with 250.0 in the instrument and 300.0 in the reference.
        QVERIFY2(HasLine(summary, "TE-103 3 19200 v.01.91.0003 прибор готово 1"),
                 qPrintable(summary.join('\n')));
        QVERIFY2(HasLine(summary, "TE-107 7 19200 v.01.91.0003 прибор готово —"),
                 qPrintable(summary.join('\n')));
        // Only the beginning of the row is fixed, as the reason for the failure may follow it.
        const auto silentRow = std::find_if(summary.begin(), summary.end(), [](const QString& l) {
            return l.startsWith("TE-105 5 19200 — не прочитан сбой");
        });
        QVERIFY2(silentRow != summary.end(), qPrintable(summary.join('\n')));

        // The silent one is left out here, as it has no settings to compare, and is checked on its
        // own below.
        for (const auto& [address, alone] : {std::pair{3, alone3}, std::pair{7, alone7}}) {
            const QStringList own = InstrumentPages(pages, address);
            QVERIFY2(!own.isEmpty(), qPrintable(QString::number(address)));
            // The title is that of a single instrument's report, since a page in the line's report
            // has to look as it does alone.
            QCOMPARE(own.first(), QStringLiteral("Протокол конфигурации прибора ВОК-8150"));
            for (const QString& line :
                 {QStringLiteral("Позиция (тег) TE-10%1").arg(address),
                  QStringLiteral("Адрес %1").arg(address), QStringLiteral("Порт ") + port,
                  QStringLiteral("Скорость 19200 бит/с"), QStringLiteral("Версия прошивки v.01.91.0003"),
                  QStringLiteral("Источник Конфигурация прочитана из прибора"),
                  QStringLiteral("Оператор Иванов И. И.")})
                QVERIFY2(HasLine(own, line), qPrintable(line + " | " + own.join('\n')));
            const QString missing = MissingSetting(own, alone, address);
            QVERIFY2(missing.isEmpty(), qPrintable(missing));
        }
        const QStringList own3 = InstrumentPages(pages, 3);
        QVERIFY2(HasLine(own3, "Сравнение Отличий от эталона ref.vokcfg.json: 1"),
                 qPrintable(own3.join('\n')));
        // The marked row shows 250.0, the value in the instrument, and not the 300.0 of the
        // reference.
        QVERIFY(HasLine(own3, "≠ ПУ 1: уставка 250.0 °C"));

        const QStringList silent = InstrumentPages(pages, 5);
        // An instrument that was not read still gets its page, so that its absence shows. The tag
        // comes from the line file, while the firmware version can only come from the instrument
        // and stays a dash.
        QVERIFY(!silent.isEmpty());
        QVERIFY(HasLine(silent, "Позиция (тег) TE-105"));
        QVERIFY(HasLine(silent, "Версия прошивки —"));
        QVERIFY2(std::any_of(
                     silent.begin(), silent.end(),
                     [](const QString& l) { return l.startsWith("Источник Конфигурация не прочитана: "); }),
                 qPrintable(silent.join('\n')));
        // Not a setting of any instrument on it.
        QVERIFY(!silent.join('\n').contains("Страница «Режим»"));
        // The page must not show values from another source, such as the reference, which would
        // look like a reading.
        QVERIFY(!silent.join('\n').contains("ПУ 1: уставка"));
    }

    // Every instrument answers: status 0, --save DIR keeps the files; a report that cannot be
    // written asks no instrument; a line none of which answers gives no PDF.
    void statusIsTheWorstAndNoPartialReport() {
        const QString pdf = folder.filePath("list.pdf");
        const QString saved = folder.filePath("saved");
        // All three answer here, so the status is Ok. The list gives only addresses, and for that
        // reason messages and rows below begin with the address and have no tag.
        const Run good = Program({"--port", port, "--address", "3,5,7", "--save", saved, "--report", pdf});
        QCOMPARE(good.status, exit_status::Ok);
        // With --save the files of the read stay in the folder named. Without it the run removes
        // them, as the previous test checks.
        QCOMPARE(QDir(saved).entryList(QDir::Files).size(), 3);
        QVERIFY2(good.out.contains("адрес 5: в отчёте: конфигурация прочитана из прибора"),
                 qPrintable(good.out));
        const QStringList summary = Lines(PdfPages(pdf).value(0));
        QVERIFY2(HasLine(summary, "Линия список адресов") && HasLine(summary, "Приборов 3, прочитано 3"),
                 qPrintable(summary.join('\n')));
        QVERIFY(HasLine(summary, "5 19200 v.01.91.0003 прибор готово —"));

        const uint64_t asked = three->Stats().requests;
        // The folder "no" does not exist, so the PDF cannot be written. The unchanged count of
        // requests shows that this is found out before the line is asked, and not after a long
        // read.
        const Run nowhere =
            Program({"--port", port, "--address", "3,5", "--report", folder.filePath("no/r.pdf")});
        QCOMPARE(nowhere.status, exit_status::CannotSave);
        QCOMPARE(three->Stats().requests, asked);

        three->SetFaults(Silent());
        five->SetFaults(Silent());
        const QString none = folder.filePath("none.pdf");
        // Only the two silent ones are listed. Instrument 7 would answer, and then there would be
        // a report.
        const Run silent = Program({"--port", port, "--address", "3,5", "--report", none});
        QCOMPARE(silent.status, exit_status::NoAnswer);
        QVERIFY2(silent.err.contains("не сохранён: ни один прибор не прочитан"), qPrintable(silent.err));
        QVERIFY(!QFile::exists(none));
        // The pattern and the hidden files are there to catch a temporary or partly written file
        // beside the PDF, not only the PDF itself.
        QCOMPARE(QDir(folder.path()).entryList({"none.pdf*"}, QDir::Files | QDir::Hidden).size(), 0);
    }

    // "Отчёт…" of the panel: the rows read anew, each row's state saying what the report holds.
    void panelReportsTheRowsRead() {
        vok::LinePanel panel(nullptr, nullptr);
        panel.Line().shortTimeouts = true;
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QVERIFY(vok::test::FindNamed<QPushButton>(panel, QLatin1String("LineReport")) != nullptr);
        QVERIFY(panel.OpenLine(LineFile()));
        // With the stop left on, the run would end at TE-105, and TE-107 would not be read. The 2
        // instruments read that are expected below need both neighbours.
        vok::test::FindNamed<QCheckBox>(panel, QLatin1String("LineStopOnFailure"))->setChecked(false);
        five->SetFaults(Silent());
        // An earlier read of the silent one saved it: that image is not the report's.
        QVERIFY(!SavedAlone(3).empty());
        // The row of TE-105 is given an image that really exists and can be read, the one of
        // instrument 3. If the report fell back on it, settings would appear on the page of the
        // silent instrument, which the check near the end would find.
        panel.Line().instruments[1].saved = folder.filePath("alone-3.vokcfg.json").toStdU16String();
        const QString pdf = folder.filePath("panel.pdf");
        QVERIFY(panel.ReportInto(pdf, QStringLiteral("Котельная"), QStringLiteral("Петров")));
        auto* state = vok::test::FindNamed<QLabel>(panel, QLatin1String("LineState"));
        QVERIFY2(state->text().contains("приборов 3, прочитано 2"), qPrintable(state->text()));
        auto* table = vok::test::FindNamed<QTableWidget>(panel, QLatin1String("LineTable"));
        // The state cell itself has only a short word, so what the report holds for the row is
        // read from its tooltip.
        QVERIFY2(table->item(0, 5)->toolTip().startsWith("в отчёте: конфигурация прочитана из прибора"),
                 qPrintable(table->item(0, 5)->toolTip()));
        QVERIFY2(table->item(1, 5)->toolTip().startsWith("в отчёте: конфигурация не прочитана — "),
                 qPrintable(table->item(1, 5)->toolTip()));
        // The row's own earlier save is kept; the run's folder is gone.
        QCOMPARE(Q(vok::PathText(panel.Line().instruments[1].saved)), folder.filePath("alone-3.vokcfg.json"));

        const QStringList pages = PdfPages(pdf);
        const QStringList summary = Lines(pages.value(0));
        QVERIFY(HasLine(summary, "Объект (тег) Котельная"));
        QVERIFY(HasLine(summary, "Оператор Петров"));
        QVERIFY(std::any_of(summary.begin(), summary.end(),
                            [](const QString& l) { return l.startsWith("TE-105 5 19200 — не прочитан"); }));
        const QStringList silent = InstrumentPages(pages, 5);
        QVERIFY(!silent.join('\n').contains("ПУ 1: уставка"));
        // Instrument 7 is saved after the report here. The report only reads, so the image is the
        // same as before it.
        const QString missing = MissingSetting(InstrumentPages(pages, 7), SavedAlone(7), 7);
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
    }

    // The button as the operator uses it: the report's dialog (the object's tag, the operator,
    // no reference of its own), then the file dialog; "Печать…" goes to the system's print
    // dialog after the read.
    void panelButtonSavesOrPrints() {
        vok::LinePanel panel(nullptr, nullptr);
        panel.Line().shortTimeouts = true;
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QVERIFY(panel.OpenLine(LineFile()));
        const QString pdf = folder.filePath("button.pdf");
        // The lambda below holds this variable by reference, so changing it later decides which
        // button the same handler presses the second time.
        const char* button = "ReportSave";
        // Both start with the value that fails the check, so a dialog that never appears is not
        // taken for a success.
        bool referenceShown = true, printDialogSeen = false;
        QString title;
        // The clicks below wait inside modal dialogs, so this handler has to answer them in the
        // meantime. The order of its branches matters: the file and print dialogs are QDialogs as
        // well and have to be recognised before the last branch.
        vok::test::ModalCloser dialogs([&](QWidget* modal) {
            if (modal->objectName() == QLatin1String("ReportDialog")) {
                title = modal->windowTitle();
                referenceShown = modal->findChild<QLineEdit*>(QStringLiteral("ReportReference"))->isVisible();
                modal->findChild<QLineEdit*>(QStringLiteral("ReportTag"))->setText(QStringLiteral("Цех 2"));
                modal->findChild<QLineEdit*>(QStringLiteral("ReportOperator"))
                    ->setText(QStringLiteral("Сидоров"));
                modal->findChild<QAbstractButton*>(QLatin1String(button))->click();
            } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                // fileNameEdit is the name of the input field inside Qt's own file dialog. A
                // native dialog of the platform would have no such child.
                files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(pdf);
                // accept() is protected in QFileDialog and public in QDialog, hence the cast. The
                // call is virtual, so the file dialog's own version still runs.
                static_cast<QDialog*>(files)->accept();
            } else if (auto* print = qobject_cast<QPrintDialog*>(modal)) {
                printDialogSeen = true;
                // Rejected, so that the test never prints.
                print->reject();
            } else if (auto* other = qobject_cast<QDialog*>(modal)) {
                // An unexpected dialog, such as an error message, is closed too. Left open it
                // would block the click for good, while this way a later check fails.
                other->reject();
            }
        });
        auto* report = vok::test::FindNamed<QPushButton>(panel, QLatin1String("LineReport"));
        report->click();
        QCOMPARE(title, QStringLiteral("Отчёт о линии приборов"));
        // Each row of a line has its own reference, so the field for a single one is hidden in
        // this dialog.
        QVERIFY(!referenceShown);
        // The file is complete when click() returns, because the dialogs and the read run inside
        // it.
        const QStringList summary = Lines(PdfPages(pdf).value(0));
        QVERIFY2(HasLine(summary, "Объект (тег) Цех 2") && HasLine(summary, "Приборов 3, прочитано 3"),
                 qPrintable(summary.join('\n')));
        QVERIFY(HasLine(summary, "Оператор Сидоров"));

        const uint64_t asked = seven->Stats().requests;
        button = "ReportPrint";
        report->click();
        QVERIFY(printDialogSeen);
        // Instrument 7 was asked again, so printing makes its own read and does not reuse the
        // images of the saved report.
        QVERIFY(seven->Stats().requests > asked);  // read for the report before the printer was chosen
    }
};

// The panel tests need a QApplication, which this macro makes before it runs the slots one after
// another.
QTEST_MAIN(TestLineReport)
#include "tst_line_report.moc"
