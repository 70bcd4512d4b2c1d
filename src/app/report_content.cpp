// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "app/report_content.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>

#include "app/configuration_file.h"
#include "app/measurement.h"
#include "app/measurement_record.h"
#include "params/input_types.h"
#include "store/file_store.h"
#include "transfer/outcome.h"

namespace vok {
namespace {

constexpr std::string_view ModePage = "Режим";
constexpr std::string_view SettingPage = "Уставки";
constexpr std::string_view OutputPage = "Выход";

// The window's pages and group boxes, in the order the window shows them. A shown setting this
// table misses still gets into the report, under "Прочие параметры".
constexpr std::array<SettingPlace, 35> Places{{
    {ModePage, "", "SelMd"},
    {ModePage, ParRinCaption, "SelSh"},
    {ModePage, ParRinCaption, "InRlin"},
    {ModePage, PanelTcCaption, "CoolJunk"},
    {SettingPage, "Пороговые устройства", "sCh1"},
    {SettingPage, "Пороговые устройства", "gCh1"},
    {SettingPage, "Пороговые устройства", "sCh2"},
    {SettingPage, "Пороговые устройства", "gCh2"},
    {SettingPage, "Пороговые устройства", "sCh3"},
    {SettingPage, "Пороговые устройства", "gCh3"},
    {SettingPage, "Пороговые устройства", "IndB"},
    {SettingPage, "Каналы", "r1Ch1"},
    {SettingPage, "Каналы", "r1Ch2"},
    {SettingPage, "Каналы", "r1Ch3"},
    {SettingPage, "Каналы", "r1ChA"},
    {SettingPage, "Каналы", "r2Ch1"},
    {SettingPage, "Каналы", "r2Ch2"},
    {SettingPage, "Каналы", "r2Ch3"},
    {SettingPage, "Каналы", "r2ChA"},
    {SettingPage, "Каналы", "r3Ch1"},
    {SettingPage, "Каналы", "r3Ch2"},
    {SettingPage, "Каналы", "r3Ch3"},
    {SettingPage, "Каналы", "r3ChA"},
    {OutputPage, "Цифровой выход", "Uf"},
    {OutputPage, "Цифровой выход", "Ind"},
    {OutputPage, "Токовый выход", "MSqrt"},
    {OutputPage, "Токовый выход", "OutLm"},
    {OutputPage, "Токовый выход", "AnMd"},
    {OutputPage, "Токовый выход", "Icod"},
    {OutputPage, "Диапазон преобразования и отображения", "Medt"},
    {OutputPage, "Диапазон преобразования и отображения", "sRng"},
    {OutputPage, "Диапазон преобразования и отображения", "Dplo"},
    {OutputPage, "Диапазон преобразования и отображения", "Dphi"},
    {OutputPage, "Диапазон преобразования и отображения", "Iolo"},
    {OutputPage, "Диапазон преобразования и отображения", "Iohi"},
}};

// ReportPlaces puts settings that the table misses here, after the table's own rows and with an
// empty group title.
constexpr std::string_view OtherPage = "Прочие параметры";

bool Conditional(const TInstrument& in) { return (in.ED[RangeModeByte] & ConditionalUnits) != 0; }

// The length test matters: "sCh1" and "gCh3" match, while a longer name with the same start does
// not.
bool IsSetPointField(std::string_view control) {
    return control.size() == 4 && (control.substr(0, 3) == "sCh" || control.substr(0, 3) == "gCh");
}

// Where a row of the report goes: its page and group, made on first use so the order is the
// table's.
ReportGroup& RowsAt(std::vector<ReportPage>& pages, std::string_view page, std::string_view group) {
    // Pages and groups are found by title, so rows with equal titles gather in one group even when
    // they are not neighbours. The returned reference is good only until the next call, which may
    // grow either vector and move its elements; use it at once, as MakeInstrumentReport does.
    auto p = std::find_if(pages.begin(), pages.end(), [&](const ReportPage& x) { return x.title == page; });
    if (p == pages.end()) {
        pages.push_back({std::string(page), {}});
        // push_back may reallocate, so the iterator is taken anew from the end instead of reusing
        // the old one.
        p = pages.end() - 1;
    }
    auto g = std::find_if(p->groups.begin(), p->groups.end(),
                          [&](const ReportGroup& x) { return x.title == group; });
    if (g == p->groups.end()) {
        p->groups.push_back({std::string(group), {}});
        g = p->groups.end() - 1;
    }
    return *g;
}

// Pads to two digits, 5 to "05", for the day, month and clock fields of ReportTime.
std::string Two(int n) {
    char text[12];  // room for any int, which is what GCC checks
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

}  // namespace

std::optional<std::string> ReportRefusal(const TInstrument& in) {
    if (in.EdFrom == EditedFrom::None) return OutcomeText(Result::NotRead);
    return std::nullopt;
}

// The input unit follows ED[0], so it changes with the configuration reported. Dplo and Dphi keep
// that unit in either mode, while the set point fields switch to "единиц" when the conditional
// units bit is set. A control not named here has no unit and gets an empty string.
std::string SettingUnit(const TInstrument& in, std::string_view control) {
    const std::string input(UnitText(in.ED[0]));
    if (control == "Dplo" || control == "Dphi") return input;
    if (control == "Iolo" || control == "Iohi") return "единиц";
    if (IsSetPointField(control)) return Conditional(in) ? "единиц" : input;
    if (control == "InRlin") return "Ом";
    return {};
}

// Starts from the table, appends shown settings it does not place, then drops rows whose control
// is no longer a shown setting. Table order is kept throughout, and it decides the order of pages,
// groups and rows in the report. The final filter also lets MakeInstrumentReport dereference
// FindShownSetting without a check.
std::vector<SettingPlace> ReportPlaces() {
    std::vector<SettingPlace> places(Places.begin(), Places.end());
    for (const ShownSetting& s : ShownSettings()) {
        const bool placed = std::any_of(Places.begin(), Places.end(),
                                        [&](const SettingPlace& p) { return p.control == s.control; });
        if (!placed) places.push_back({OtherPage, "", s.control});
    }
    // Only what the table of shown settings holds: a row of Places that it dropped goes too.
    places.erase(std::remove_if(places.begin(), places.end(),
                                [](const SettingPlace& p) { return FindShownSetting(p.control) == nullptr; }),
                 places.end());
    return places;
}

std::string ReportTime(const std::tm& when) {
    // std::tm counts months from 0 and years from 1900, so tm_mon 0 and tm_year 124 print as
    // "01.2024".
    return Two(when.tm_mday) + "." + Two(when.tm_mon + 1) + "." + std::to_string(when.tm_year + 1900) + " " +
           Two(when.tm_hour) + ":" + Two(when.tm_min) + ":" + Two(when.tm_sec);
}

// request.instrument must not be null. The differences are collected by control first, then each
// shown setting becomes a row and picks up its difference, if it has one.
InstrumentReport MakeInstrumentReport(const ReportRequest& request) {
    const TInstrument& in = *request.instrument;
    InstrumentReport report;
    report.title = "Протокол конфигурации прибора ВОК-8150";
    const ReportIdentity& id = request.identity;
    const std::string none = "—";
    // An empty tag stays blank, while an empty port, speed or firmware prints as "—". A report
    // made from a file therefore shows "—" for its port.
    report.identity = {
        {"Позиция (тег)", request.tag.empty() ? std::string() : request.tag},
        {"Порт", id.port.empty() ? none : id.port},
        {"Адрес", std::to_string(id.address)},
        {"Скорость", id.speed.empty() ? none : id.speed + " бит/с"},
        {"Версия прошивки", id.firmware.empty() ? none : id.firmware},
    };
    report.made = ReportTime(request.made);
    report.source = request.source == ReportSource::Instrument
                        ? std::string("Конфигурация прочитана из прибора")
                        : "Конфигурация открыта из файла " + request.fileName;
    report.tag = request.tag;
    report.operatorName = request.operatorName;
    report.measurement = request.measurement;

    // Stays empty without a reference, so no row is then marked as differing. std::less<> lets the
    // map be searched with a key that is not a std::string.
    std::map<std::string, Difference, std::less<>> differing;
    if (request.reference) {
        report.referenceName = request.reference->name;
        // The reference image goes first and the instrument's ED second. Swapping them would put
        // the instrument's own values in the rows' reference column.
        for (Difference& d : CompareImages(in, request.reference->image, in.ED, request.separator)) {
            // A difference without a control has no row to be shown in, so it goes to a list of
            // its own.
            if (d.control.empty()) {
                report.otherDifferences.push_back(std::move(d));
            } else {
                // The key is copied out because d itself is moved into the map by the same call.
                std::string control = d.control;
                differing.emplace(std::move(control), std::move(d));
            }
        }
        // Both kinds count: two differing settings and one other difference give "Отличий от
        // эталона …: 3". Count before the rows are built or after, but not before the loop above
        // has ended.
        const std::size_t count = differing.size() + report.otherDifferences.size();
        report.comparison =
            count == 0 ? "Совпадает с эталоном " + request.reference->name
                       : "Отличий от эталона " + request.reference->name + ": " + std::to_string(count);
    }

    for (const SettingPlace& place : ReportPlaces()) {
        const ShownSetting& s = *FindShownSetting(place.control);
        ReportRow row{std::string(s.control), std::string(s.caption), SettingText(in, s, request.separator),
                      SettingUnit(in, s.control)};
        if (auto d = differing.find(s.control); d != differing.end()) {
            row.differs = true;
            row.reference = d->second.instrument;  // the first image compared is the reference's
        }
        // The page and group are created here when their first row arrives, so a group without
        // shown settings never appears.
        RowsAt(report.pages, place.page, place.group).rows.push_back(std::move(row));
    }
    return report;
}

// On failure reference stays empty and problem holds the line to print. unreadable separates a
// file that could not be read from one that was read but refused, and MakeBatchReport chooses its
// exit status by it.
LoadedReference LoadReference(const std::filesystem::path& file, const TInstrument& in, uint8_t address,
                              uint8_t speedIndex) {
    LoadedReference loaded;
    const std::string name = PathText(file);
    std::string text, problem;
    if (!ReadWholeFile(file, text, problem)) {
        loaded.problem = "эталон " + name + " не открыт: " + problem;
        loaded.unreadable = true;
        return loaded;
    }
    const OpenedConfiguration opened = OpenConfigurationText(text, in, address, speedIndex);
    if (!opened.ok) {
        loaded.problem = "эталон " + name + " не открыт: " + opened.problem;
        return loaded;
    }
    // The report names the reference by file name alone, while the problem lines above give the
    // path as passed. The image kept is the one opened over in, not the raw content of the file.
    loaded.reference = ReportReference{PathText(file.filename()), opened.ED};
    return loaded;
}

std::optional<ReportMeasurement> ReportMeasurementOf(const MeasurementRecord& record, const TInstrument& in) {
    const MeasurementStatistics& statistics = record.Statistics();
    // No polls means no measurement section at all. Polls that left only gaps still give one, with
    // "—" as the value and the statistic lines below it.
    if (statistics.Polls() == 0) return std::nullopt;
    const std::string unit = record.Unit();
    ReportMeasurement measurement;
    measurement.value = "—";
    const TrendSeries& series = record.Series();
    // Walks back from the newest point to the last one that is not a gap. i runs from Size() down
    // to 1 and is used as i - 1, so the unsigned index cannot wrap and an empty series is skipped.
    for (std::size_t i = series.Size(); i > 0; --i) {
        const TrendPoint& point = series.At(i - 1);
        if (point.gap) continue;
        // FormatMeasured is given thousandths: 250.5 becomes 250500. Rounding rather than
        // truncating keeps a value stored slightly below 249.8 from turning into 249799.
        const auto raw = static_cast<int32_t>(std::lround(point.value * 1000.0));
        std::string shown = FormatMeasured(raw, in).display;
        // Removes leading padding, "  250.5" to "250.5". If the text is only spaces,
        // find_first_not_of returns npos and erase clears it.
        shown.erase(0, shown.find_first_not_of(' '));
        measurement.value = unit.empty() ? shown : shown + " " + unit;
        break;
    }
    for (const StatisticLine& line : LinesOf(statistics, in, unit))
        measurement.lines.emplace_back(line.caption, line.value);
    return measurement;
}

}  // namespace vok
