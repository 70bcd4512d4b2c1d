// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The commissioning report of one instrument as a document holds it, without any drawing: its
// identity, where the configuration came from, every shown setting with its caption, value and
// unit under the page and group of the window that shows it, the differences from a reference
// file, the last measurement, and the fields the operator signs. The window and the batch fill a
// ReportRequest; the shell draws the InstrumentReport it gives (shell/report_document.h).
//
// The values are the shown settings' own texts (params/shown_settings.h), so the report and the
// window cannot disagree. A document for a line of instruments is a list of InstrumentReport, a
// page each, with a summary page of its own.
#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "params/instrument.h"
#include "params/shown_settings.h"

namespace vok {

class MeasurementRecord;

enum class ReportSource { Instrument, File };

// The instrument as the report names it.
struct ReportIdentity {
    std::string port;      // "COM1 (ttyUSB0)", "/dev/ttyUSB0"; empty: no line (a file's report)
    int address = 0;       // 1..255
    std::string speed;     // "19200"; empty when the speed has no item
    std::string firmware;  // "v.01.91.0003"; empty when unknown
};

// A reference file's configuration as opening it over this instrument would make it.
struct ReportReference {
    std::string name;  // the file's name, as the report shows it
    Image image{};
};

// The last measurement: the value as the display showed it and the statistics since "Пуск".
struct ReportMeasurement {
    std::string value;                                       // "250.5 °C"; "—" with no good poll
    std::vector<std::pair<std::string, std::string>> lines;  // {"Минимум:", "249.8 °C"}, ...
};

struct ReportRequest {
    const TInstrument* instrument = nullptr;  // its ED and layout are reported
    ReportSource source = ReportSource::Instrument;
    std::string fileName;  // ReportSource::File: the file's name
    ReportIdentity identity;
    std::tm made{};  // local time the report is made
    std::string tag;
    std::string operatorName;
    std::optional<ReportReference> reference;
    std::optional<ReportMeasurement> measurement;
    char separator = '.';  // the decimal separator of the window's fields
};

struct ReportRow {
    std::string control;  // "sCh1"
    std::string caption;  // "ПУ 1: уставка"
    std::string value;    // as the window shows it
    std::string unit;     // "°C", "Ом", "единиц"; empty when the window shows none
    bool differs = false;
    std::string reference{};  // the reference's value when it differs
};

struct ReportGroup {
    std::string title;  // a group box of the page; empty for controls outside any
    std::vector<ReportRow> rows;
};

struct ReportPage {
    std::string title;  // the window's page: "Режим", "Уставки", "Выход"
    std::vector<ReportGroup> groups;
};

struct InstrumentReport {
    std::string title;
    std::vector<std::pair<std::string, std::string>> identity;  // {"Адрес", "1"}, ...
    std::string made;                                           // "07.01.2024 09:05:03"
    std::string source;  // "Конфигурация прочитана из прибора", "… открыта из файла …"
    std::vector<ReportPage> pages;
    std::optional<std::string> referenceName;
    std::string comparison;  // "Отличий от эталона: 2", "Совпадает с эталоном"; empty without one
    std::vector<Difference> otherDifferences;  // of the reference beyond the shown settings
    std::optional<ReportMeasurement> measurement;
    std::string tag;
    std::string operatorName;
};

// The mark the report puts beside a setting that differs from the reference.
inline constexpr std::string_view DiffersMark = "≠";

// Why no report can be made of in's ED, as "Запись" refuses it; nullopt when it can.
std::optional<std::string> ReportRefusal(const TInstrument& in);

// The unit the window shows beside a setting, for ED.
std::string SettingUnit(const TInstrument& in, std::string_view control);

// The window's page and group of every shown setting, in the order the report lists them.
struct SettingPlace {
    std::string_view page;
    std::string_view group;
    std::string_view control;
};
std::vector<SettingPlace> ReportPlaces();

InstrumentReport MakeInstrumentReport(const ReportRequest& request);

// A reference file opened as "Открыть…" would open it over in at the link's address and speed;
// the problem text instead when it cannot be used.
struct LoadedReference {
    std::optional<ReportReference> reference;
    std::string problem;
    bool unreadable = false;  // the file could not be read at all (else: it cannot be used)
};
LoadedReference LoadReference(const std::filesystem::path& file, const TInstrument& in, uint8_t address,
                              uint8_t speedIndex);

// The measurement to report when one ran since the connection; nullopt when none did.
std::optional<ReportMeasurement> ReportMeasurementOf(const MeasurementRecord& record, const TInstrument& in);

// "07.01.2024 09:05:03"
std::string ReportTime(const std::tm& when);

}  // namespace vok
