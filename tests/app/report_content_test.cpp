// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The commissioning report's content: every shown setting once, under the window's page and group,
// with the window's own text and unit; the differences from a reference file marked; the refusal of
// an image not read whole; the last measurement of the simulated instrument.
#include "app/report_content.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "app/configuration_file.h"
#include "app/report_batch.h"
#include "app/sim_fixture.h"
#include "params/input_types.h"
#include "params/numeric_entry.h"
#include "store/file_store.h"

namespace vok {
namespace {

// Builds an instrument without any line: the layout is selected, then the factory image becomes
// the edited image ED. EdFrom is set by hand because nothing was read here, and ReportRefusal
// decides by it. Tests that need another state overwrite ED or EdFrom afterwards.
TInstrument Instrument32() {
    TInstrument in;
    in.SelectLayout(Layout32Version);
    in.ED = FactoryImage32;
    in.EdFrom = EditedFrom::Read;
    return in;
}

// Flattens pages, groups and rows in report order into copies, so the result stays valid after the
// report is gone. Page and group titles are dropped; tests that need them look at report.pages.
std::vector<ReportRow> Rows(const InstrumentReport& report) {
    std::vector<ReportRow> rows;
    for (const ReportPage& page : report.pages)
        for (const ReportGroup& group : page.groups)
            rows.insert(rows.end(), group.rows.begin(), group.rows.end());
    return rows;
}

// The request keeps the address of the instrument, not a copy, so pass a named object that
// outlives it. A temporary would also bind to this parameter and leave the pointer dangling.
ReportRequest RequestFor(const TInstrument& in) {
    ReportRequest request;
    request.instrument = &in;
    request.identity = {"COM1 (ttyUSB0)", 7, "9600", "v.01.91.0003"};
    request.made = std::tm{};
    // std::tm counts years from 1900 and months from 0, so 124 and 0 mean January 2024. With the
    // fields below the report must print "07.01.2024 09:05:03".
    request.made.tm_year = 124;
    request.made.tm_mon = 0;
    request.made.tm_mday = 7;
    request.made.tm_hour = 9;
    request.made.tm_min = 5;
    request.made.tm_sec = 3;
    request.tag = "TIC-101";
    request.operatorName = "Иванов И. И.";
    return request;
}

TEST(ReportContent, EverySettingOnceUnderTheWindowsPagesInTheTablesOrderOfPlaces) {
    const std::vector<SettingPlace> places = ReportPlaces();
    // Multisets compare counts as well as names: a control placed twice on the pages gives 2
    // against 1 and fails, where a plain set would hide it.
    std::multiset<std::string_view> placed;
    for (const SettingPlace& p : places) placed.insert(p.control);
    std::multiset<std::string_view> shown;
    for (const ShownSetting& s : ShownSettings()) shown.insert(s.control);
    EXPECT_EQ(placed, shown);
    // Every one has a page of the window: none fell through to the catch-all.
    for (const SettingPlace& p : places) {
        EXPECT_TRUE(p.page == "Режим" || p.page == "Уставки" || p.page == "Выход") << p.control;
    }
}

TEST(ReportContent, RowsHoldTheWindowsCaptionsTextsAndUnits) {
    // The expected text is formatted with the same separator as the request, so a report that
    // ignored request.separator would fail in one of the two passes.
    for (const char separator : {'.', ','}) {
        TInstrument in = Instrument32();
        in.ED[0] = 11;  // ХА (K): °C, a thermocouple
        ReportRequest request = RequestFor(in);
        request.separator = separator;
        const InstrumentReport report = MakeInstrumentReport(request);
        const std::vector<ReportRow> rows = Rows(report);
        // Fatal, since rows[0] is read below and a missing row would otherwise go unnoticed by the
        // loop, which checks just the rows that are there.
        ASSERT_EQ(rows.size(), ShownSettings().size());
        for (const ReportRow& row : rows) {
            const ShownSetting& s = *FindShownSetting(row.control);
            EXPECT_EQ(row.caption, s.caption);
            EXPECT_EQ(row.value, SettingText(in, s, separator));
            // The request carries no reference, so no row may be marked as different.
            EXPECT_FALSE(row.differs);
        }
        ASSERT_EQ(report.pages.size(), 3u);
        EXPECT_EQ(report.pages[0].title, "Режим");
        EXPECT_EQ(report.pages[0].groups[1].title, ParRinCaption);
        EXPECT_EQ(report.pages[1].title, "Уставки");
        EXPECT_EQ(report.pages[2].title, "Выход");
        // A literal instead of SettingText: the loop above would still pass if the report and
        // SettingText were wrong in the same way.
        EXPECT_EQ(rows[0].value, "Термопара ХА (K) (HA)");
    }
}

TEST(ReportContent, UnitsFollowTheInputTypeAndTheConditionalScale) {
    TInstrument in = Instrument32();
    // One input type with the units expected of it: range is checked at Dplo and Dphi, setPoint at
    // sCh2 and gCh3. They part in the conditional case: type 19 keeps "мА" for the range while the
    // set points turn to "единиц".
    struct Case {
        uint8_t type;
        bool conditional;
        std::string range, setPoint;
    };
    for (const Case& c : {Case{11, false, "°C", "°C"}, Case{15, false, "мВ", "мВ"},
                          Case{19, true, "мА", "единиц"}, Case{22, false, "Ом", "Ом"}}) {
        in.ED[0] = c.type;
        // Written on each pass, the 0 included, because all cases share one instrument: the
        // conditional mode of type 19 would otherwise still be on for type 22.
        in.ED[RangeModeByte] = c.conditional ? ConditionalUnits : 0;
        EXPECT_EQ(SettingUnit(in, "Dplo"), c.range);
        EXPECT_EQ(SettingUnit(in, "Dphi"), c.range);
        EXPECT_EQ(SettingUnit(in, "sCh2"), c.setPoint);
        EXPECT_EQ(SettingUnit(in, "gCh3"), c.setPoint);
        // These three do not depend on the case: their units stay the same for each type and scale
        // tried, and SelMd has an empty one.
        EXPECT_EQ(SettingUnit(in, "Iolo"), "единиц");
        EXPECT_EQ(SettingUnit(in, "InRlin"), "Ом");
        EXPECT_EQ(SettingUnit(in, "SelMd"), "");
    }
}

TEST(ReportContent, IdentitySourceAndTime) {
    TInstrument in = Instrument32();
    ReportRequest request = RequestFor(in);
    InstrumentReport report = MakeInstrumentReport(request);
    EXPECT_EQ(report.source, "Конфигурация прочитана из прибора");
    EXPECT_EQ(report.made, "07.01.2024 09:05:03");
    // Compared as a whole, so the order of the lines counts too. The request gave the speed as
    // "9600"; the report adds the unit.
    const std::vector<std::pair<std::string, std::string>> identity{{"Позиция (тег)", "TIC-101"},
                                                                    {"Порт", "COM1 (ttyUSB0)"},
                                                                    {"Адрес", "7"},
                                                                    {"Скорость", "9600 бит/с"},
                                                                    {"Версия прошивки", "v.01.91.0003"}};
    EXPECT_EQ(report.identity, identity);
    EXPECT_EQ(report.operatorName, "Иванов И. И.");
    EXPECT_TRUE(report.comparison.empty());

    request.source = ReportSource::File;
    request.fileName = "печь 3.vokcfg.json";
    // An empty port does not remove its line: the value becomes a dash and the lines after it keep
    // their places, which is why index 1 is still the port.
    request.identity.port.clear();
    report = MakeInstrumentReport(request);
    EXPECT_EQ(report.source, "Конфигурация открыта из файла печь 3.vokcfg.json");
    EXPECT_EQ(report.identity[1].second, "—");
}

TEST(ReportContent, RefusedUnlessReadWholeOrOpened) {
    TInstrument in = Instrument32();
    in.EdFrom = EditedFrom::None;
    // Fatal, because the next line dereferences the refusal. A returned text means that no report
    // may be made; an empty result means that it may.
    ASSERT_TRUE(ReportRefusal(in));
    EXPECT_EQ(*ReportRefusal(in), OutcomeText(Result::NotRead));
    in.EdFrom = EditedFrom::Read;
    EXPECT_FALSE(ReportRefusal(in));
    in.EdFrom = EditedFrom::File;
    EXPECT_FALSE(ReportRefusal(in));
}

TEST(ReportContent, DifferencesFromTheReferenceAreMarkedWithItsValues) {
    TInstrument in = Instrument32();
    ReportRequest request = RequestFor(in);
    ReportReference reference{"эталон.vokcfg.json", in.ED};
    // Adding 1 modulo 4 gives a scheme within 0..3 that cannot equal the old one: 0 becomes 1, and
    // 3 becomes 4 % 4 = 0.
    reference.image[2] = static_cast<uint8_t>((in.ED[2] + 1) % 4);  // SelSh: another scheme
    // A second instrument holds the reference image, so that WriteSetPoint encodes the changed set
    // point and SettingText can later give the texts expected in the reference column.
    TInstrument other = in;
    other.ED = reference.image;
    other.WriteSetPoint(10, other.ReadSetPoint(10) + 125);
    // Copies the set point's new bytes back into the reference. This has to come before byte 20 is
    // flipped, as it replaces the whole image.
    reference.image = other.ED;
    // XOR with 0xFF inverts all eight bits, so the byte differs whatever the factory value is.
    reference.image[20] ^= 0xFF;  // a byte no setting shows
    request.reference = reference;
    const InstrumentReport report = MakeInstrumentReport(request);

    std::set<std::string> marked;
    for (const ReportRow& row : Rows(report)) {
        if (!row.differs) continue;
        marked.insert(row.control);
        EXPECT_EQ(row.reference, SettingText(other, *FindShownSetting(row.control), '.')) << row.control;
        // A marked row must also look different to the reader: two equal texts beside a mark would
        // explain nothing.
        EXPECT_NE(row.reference, row.value) << row.control;
    }
    EXPECT_EQ(marked, (std::set<std::string>{"SelSh", "sCh1"}));
    ASSERT_EQ(report.otherDifferences.size(), 1u);
    EXPECT_EQ(report.otherDifferences[0].name, "Байт 20");
    // The count adds the marked rows to the bytes that belong to no setting: SelSh and sCh1 make
    // 2, byte 20 makes 3.
    EXPECT_EQ(report.comparison, "Отличий от эталона эталон.vokcfg.json: 3");
    EXPECT_EQ(report.referenceName, "эталон.vokcfg.json");

    // With an identical image the comparison says so in words instead of giving a count of 0.
    request.reference = ReportReference{"тот же", in.ED};
    EXPECT_EQ(MakeInstrumentReport(request).comparison, "Совпадает с эталоном тот же");
}

class ReferenceFile : public ::testing::Test {
protected:
    // Runs after each test, also after a fatal assertion. remove_all accepts a folder that was
    // never created.
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::filesystem::path Write(const std::string& name, const std::string& text) {
        std::filesystem::create_directories(folder);
        const std::filesystem::path file = folder / name;
        // The stream is a temporary, destroyed at the end of the statement, so the text is flushed
        // and the file closed before its path is handed on. Binary mode keeps the bytes as given.
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
    // The process id keeps test processes running at the same time out of each other's folder.
    // Tests within one process share the name, one after another.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vok-report-" + std::to_string(::getpid()));
};

TEST_F(ReferenceFile, OpenedAsOpeningItWouldAtTheLinksAddressAndSpeed) {
    TInstrument in = Instrument32();
    TInstrument saved = in;
    saved.ED[2] = 2;
    // Address 42 in the file differs from the 7 passed to LoadReference, so the check of byte 9
    // can tell which of the two won.
    saved.ED[9] = 42;
    const LoadedReference loaded =
        LoadReference(Write("ref.vokcfg.json", ConfigurationText(saved)), in, 7, 2);
    ASSERT_TRUE(loaded.reference) << loaded.problem;
    EXPECT_EQ(loaded.reference->name, "ref.vokcfg.json");
    EXPECT_EQ(loaded.reference->image[2], 2);
    EXPECT_EQ(loaded.reference->image[9], 7);  // the link's, as a file never changes it
    EXPECT_EQ(loaded.reference->image[10], 2);

    // A lone brace is a file that exists but cannot be parsed. The problem has to name the file,
    // since the reference is then empty.
    const LoadedReference broken = LoadReference(Write("bad.vokcfg.json", "{"), in, 7, 2);
    EXPECT_FALSE(broken.reference);
    EXPECT_NE(broken.problem.find("bad.vokcfg.json не открыт"), std::string::npos) << broken.problem;
    const LoadedReference missing = LoadReference(folder / "none.vokcfg.json", in, 7, 2);
    EXPECT_FALSE(missing.reference);
    EXPECT_FALSE(missing.problem.empty());
}

TEST_F(ReferenceFile, TheBatchReportsAFileAtItsOwnAddressAndSpeedAndRefusesWhatItCannotUse) {
    TInstrument in = Instrument32();
    // No address or speed is set in the first request, so the 37 and the 9600 expected below can
    // come just from bytes 9 and 10 of the file's image.
    in.ED[9] = 37;
    in.ED[10] = 2;  // 9600
    const std::filesystem::path file = Write("печь.vokcfg.json", ConfigurationText(in));
    BatchReportRequest request;
    request.configuration = file;
    request.tag = "TIC-7";
    BatchReport made = MakeBatchReport(request);
    ASSERT_TRUE(made.report) << made.result.error;
    EXPECT_EQ(made.report->source, "Конфигурация открыта из файла печь.vokcfg.json");
    EXPECT_EQ(made.report->identity[1].second, "—");
    EXPECT_EQ(made.report->identity[2].second, "37");
    EXPECT_EQ(made.report->identity[3].second, "9600 бит/с");
    EXPECT_EQ(made.report->identity[4].second, VersionText(in.Version));

    // After --save: the link's identity, the image the instrument sent.
    request.source = ReportSource::Instrument;
    request.port = "/dev/ttyUSB0";
    request.address = 37;
    request.speedIndex = 2;
    made = MakeBatchReport(request);
    ASSERT_TRUE(made.report);
    EXPECT_EQ(made.report->source, "Конфигурация прочитана из прибора");
    EXPECT_EQ(made.report->identity[1].second, "/dev/ttyUSB0");

    struct Case {
        std::optional<std::filesystem::path> configuration, reference;
        int status;
    };
    const std::filesystem::path damaged = Write("damaged.vokcfg.json", "{\"format\": \"vok8150-config\"");
    // The first two cases fail on the configuration. The last two pair a good configuration with a
    // bad reference, so the status must come from the reference: a reference that cannot be used
    // refuses the whole report instead of being left out.
    for (const Case& c : {Case{folder / "none.vokcfg.json", std::nullopt, exit_status::NoFile},
                          Case{damaged, std::nullopt, exit_status::BadFile},
                          Case{file, folder / "none.vokcfg.json", exit_status::NoFile},
                          Case{file, damaged, exit_status::BadFile}}) {
        request.configuration = *c.configuration;
        request.reference = c.reference;
        made = MakeBatchReport(request);
        EXPECT_FALSE(made.report);
        EXPECT_EQ(made.result.status, c.status) << made.result.error;
        EXPECT_FALSE(made.result.error.empty());
    }
}

TEST_F(ReferenceFile, AReportIsWrittenWholeAndNeverOverAFolderOrAPipe) {
    // A folder with the name of a report: the ending alone must not make a target acceptable.
    std::filesystem::create_directories(folder / "a folder.pdf");
    EXPECT_EQ(CheckReportTarget(folder / "a folder.pdf").status, exit_status::CannotSave);
    EXPECT_EQ(CheckReportTarget(folder / "missing" / "r.pdf").status, exit_status::CannotSave);
    EXPECT_EQ(WriteReport(folder / "missing" / "r.pdf", "%PDF").status, exit_status::CannotSave);
    EXPECT_EQ(WriteReport(folder / "a folder.pdf", "%PDF").status, exit_status::CannotSave);
    EXPECT_TRUE(std::filesystem::is_directory(folder / "a folder.pdf"));
    // Nobody reads this pipe, and opening a pipe for writing normally waits for a reader, so a
    // write that did not look at the kind of target first would hang the test.
    const std::filesystem::path pipe = folder / "pipe.pdf";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(CheckReportTarget(pipe).status, exit_status::CannotSave);
    EXPECT_EQ(WriteReport(pipe, "%PDF").status, exit_status::CannotSave);  // refused, not blocked on
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));

    const std::filesystem::path good = folder / "r.pdf";
    EXPECT_EQ(CheckReportTarget(good).status, exit_status::Ok);
    const BatchResult written = WriteReport(good, "%PDF-1.4 whole");
    EXPECT_EQ(written.status, exit_status::Ok);
    EXPECT_EQ(written.output, std::vector<std::string>{"Отчёт сохранён в файл " + PathText(good)});
    std::ifstream in(good, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "%PDF-1.4 whole");
    std::size_t files = 0;
    // Counts the direct entries of the folder. A total of 3 also shows that the refused writes did
    // not create the folder "missing".
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++files;
    EXPECT_EQ(files, 3u);  // the folder, the pipe and the report: no temporary file left
}

class ReportOfAMeasurement : public test::SimFixture {};

TEST_F(ReportOfAMeasurement, TheLastGoodValueAsTheDisplayShowedItAndTheStatistics) {
    // The memory is set before Connect, so the instrument already has this image when the
    // configurator first talks to it.
    simulator.SetMemory(sim::WithFirmwareVersion(FactoryImage32, simulator.Version()));  // 0..320 Ом
    Connect();
    EXPECT_FALSE(ReportMeasurementOf(app->measurementRecord, instrument));
    app->StartMeasurement();
    simulator.SetMeasuredValue(160500);
    app->PollMeasurement();
    // Taken before the second poll, because the report must give the text of the good value,
    // whatever the display shows after the gap.
    const std::string shown = controls.text("Display");
    simulator.SetMeasuredValue(9999000);  // no number: a gap, the value before stays the last
    app->PollMeasurement();
    const std::optional<ReportMeasurement> m = ReportMeasurementOf(app->measurementRecord, instrument);
    ASSERT_TRUE(m);
    std::string trimmed = shown;
    // The display text may be padded with spaces on the left; the report gives the value without
    // them and adds the unit.
    trimmed.erase(0, trimmed.find_first_not_of(' '));
    EXPECT_EQ(m->value, trimmed + " Ом");
    ASSERT_EQ(m->lines.size(), 6u);
    // Both polls count, the one that brought no number included.
    EXPECT_EQ(m->lines[3], (std::pair<std::string, std::string>{"Опросов:", "2"}));
}

}  // namespace
}  // namespace vok
