// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "app/line_plan.h"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>

#include "link/com_port.h"
#include "store/file_store.h"
#include "view/report_line.h"

namespace vok {
namespace {

using Json = nlohmann::ordered_json;

// The file is two levels of objects in an array in an object; anything deeper is no line file,
// and is not built (a nesting of a million brackets fits in 1 MiB).
constexpr int DeepestNesting = 3;

std::string Quoted(std::string_view text) { return "«" + std::string(text) + "»"; }

// Joins the speeds for error messages; the separator is added only once the list has text, so it
// never starts with a comma.
std::string SpeedList() {
    std::string list;
    for (uint32_t speed : SpeedTable) list += (list.empty() ? "" : ", ") + std::to_string(speed);
    return list;
}

// Returns the position in SpeedTable, 3 for 19200, or -1 when the speed is not in the table. The
// parameter stays 64 bits wide because the value comes straight from the file: narrowed to 32
// bits, 4294986496 would pass for 19200.
int SpeedIndexOf(int64_t speed) {
    const auto* found = std::find(SpeedTable.begin(), SpeedTable.end(), speed);
    return found == SpeedTable.end() ? -1 : static_cast<int>(found - SpeedTable.begin());
}

// What the parse found beside the values: a key twice in one object, a nesting too deep.
struct Watch {
    // Used as a stack, so the same key in two sibling objects, such as "tag" in two instruments,
    // is no duplicate.
    std::vector<std::set<std::string>> keys;  // per open object
    std::string duplicate;
    bool tooDeep = false;
};

// Sets problem only on failure, and as a fragment without a subject: the callers put the
// instrument's number and the key in front of it. An empty tag passes.
bool TagUsable(const std::string& tag, std::string& problem) {
    if (tag.size() > LongestTag) {
        problem = "длиннее " + std::to_string(LongestTag) + " байт";
        return false;
    }
    for (const char c : tag) {
        // Without the cast, on a platform where char is signed, the bytes of Cyrillic letters in
        // UTF-8 would be negative, fall below 0x20 and be refused as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            problem = "в нём управляющий символ";
            return false;
        }
    }
    return true;
}

// Takes the zero-based index and shows it counted from one, so index 0 is reported as "прибор 1".
std::string InstrumentProblem(std::size_t index, const std::string& what) {
    return "прибор " + std::to_string(index + 1) + ": " + what;
}

// One entry of "instruments"; empty when it is good.
std::string TakeInstrument(const Json& entry, std::size_t index, PlannedInstrument& out) {
    if (!entry.is_object()) return InstrumentProblem(index, "нужен объект с ключами прибора");
    static const std::array<const char*, 4> keys{"tag", "address", "speed", "reference"};
    // Unknown keys are looked for before missing ones, so a misspelt "adress" is reported by the
    // name that stands in the file and not as a missing "address".
    for (const auto& item : entry.items()) {
        const std::string& key = item.key();
        if (std::find_if(keys.begin(), keys.end(), [&key](const char* k) { return key == k; }) == keys.end())
            return InstrumentProblem(index, "неизвестный ключ " + Quoted(key));
    }
    // Needed before the lookups below: operator[] on a const Json has no defined result for a key
    // that is absent.
    for (const char* key : keys) {
        if (!entry.contains(key)) return InstrumentProblem(index, "нет ключа " + Quoted(key));
    }
    const Json& tag = entry["tag"];
    if (!tag.is_string())
        return InstrumentProblem(index, Quoted("tag") + ": нужна строка, например \"TE-101\"");
    out.tag = tag.get<std::string>();
    if (std::string why; !TagUsable(out.tag, why))
        return InstrumentProblem(index, Quoted("tag") + ": " + why);
    const Json& address = entry["address"];
    // The range is checked on the 64-bit value, before the cast to uint8_t, which would turn 259
    // into address 3. A number written as 3.0 is not an integer to the JSON library and is refused
    // too.
    if (!address.is_number_integer() || address.get<int64_t>() < 1 || address.get<int64_t>() > 255)
        return InstrumentProblem(
            index, Quoted("address") + ": нужно число от 1 до 255, а в файле " + address.dump());
    out.address = static_cast<uint8_t>(address.get<int64_t>());
    const Json& speed = entry["speed"];
    // The type is tested first, so text or a fraction gives -1 like a speed outside the table, and
    // one message serves both cases.
    const int speedIndex = speed.is_number_integer() ? SpeedIndexOf(speed.get<int64_t>()) : -1;
    if (speedIndex < 0)
        return InstrumentProblem(
            index, Quoted("speed") + ": скорость " + speed.dump() + " не из ряда " + SpeedList());
    out.speedIndex = speedIndex;
    const Json& reference = entry["reference"];
    if (!reference.is_string())
        return InstrumentProblem(index, Quoted("reference") + ": нужна строка, имя файла или \"\"");
    out.reference = reference.get<std::string>();
    // A JSON string can carry a zero character as an escape, and system calls that take a C string
    // would end the file name there.
    if (out.reference.find('\0') != std::string::npos)
        return InstrumentProblem(index, Quoted("reference") + ": в имени файла нулевой символ");
    return {};
}

// Bytes from 0x80 up are let through, so Cyrillic letters in UTF-8 stay whole in a file name.
bool ForbiddenInName(unsigned char c) {
    return c < 0x20 || c == 0x7F ||
           std::string_view("/\\:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

// Does no checking of its own; SaveLinePlan runs CheckInstruments first, so speedIndex is within
// the table by then. The ordered JSON type writes the keys in the order they are set here.
std::string LinePlanText(const LinePlan& plan) {
    Json file;
    file["format"] = LineFormat;
    file["version"] = LineFormatVersion;
    file["port"] = plan.port;
    // Made an array explicitly: a default Json is null, and a plan without instruments would then
    // be written as null, which ParseLinePlanText refuses.
    Json instruments = Json::array();
    for (const PlannedInstrument& in : plan.instruments) {
        Json entry;
        entry["tag"] = in.tag;
        entry["address"] = in.address;
        entry["speed"] = SpeedOfIndex(in.speedIndex);
        entry["reference"] = in.reference;
        instruments.push_back(std::move(entry));
    }
    file["instruments"] = std::move(instruments);
    // Text that is not UTF-8 (a tag typed in another code page) is saved with replacement
    // characters rather than refused midway.
    return file.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

// Checks from the outside in: JSON syntax, format and version, the top-level keys, each
// instrument, and last the instruments against one another. The first problem ends it. A refused
// result may already hold the port and some instruments, so plan counts only when ok is true.
ParsedLinePlan ParseLinePlanText(std::string_view text) {
    ParsedLinePlan result;
    const auto refuse = [&result](std::string problem) {
        result.problem = std::move(problem);
        return result;
    };
    Watch watch;
    // The root object starts at depth 0, the instruments array at 1, an instrument at 2, and its
    // keys and values come at 3. An object nested inside an instrument starts at 3 as well, but
    // its first key comes at 4 and trips the limit; an empty one gets through here and fails the
    // type checks in TakeInstrument.
    const Json::parser_callback_t callback = [&watch](int depth, Json::parse_event_t event, Json& parsed) {
        if (depth > DeepestNesting) {
            watch.tooDeep = true;
            return false;
        }
        switch (event) {
            case Json::parse_event_t::object_start:
                watch.keys.emplace_back();
                break;
            case Json::parse_event_t::object_end:
                if (!watch.keys.empty()) watch.keys.pop_back();
                break;
            case Json::parse_event_t::key:
                // The parsed object keeps one value per key, so a repeated key can be noticed only
                // while parsing. The first one found is kept for the message.
                if (!watch.keys.empty() && !watch.keys.back().insert(parsed.get<std::string>()).second &&
                    watch.duplicate.empty())
                    watch.duplicate = parsed.get<std::string>();
                break;
            default:
                break;
        }
        return true;
    };
    // The last argument turns exceptions off: malformed text gives a discarded value, tested
    // below.
    const Json file = Json::parse(text, callback, false);
    // Asked first because the callback drops what lies too deep, and the remaining tree could
    // otherwise look complete or fail with a misleading message.
    if (watch.tooDeep) return refuse("вложенность глубже, чем бывает в файле линии (файл повреждён)");
    if (file.is_discarded()) return refuse("это не JSON или текст оборван (файл повреждён)");
    if (!file.is_object()) return refuse("в нём нет объекта с ключами линии (файл повреждён)");
    if (!watch.duplicate.empty()) return refuse("ключ " + Quoted(watch.duplicate) + " задан дважды");

    if (!file.contains("format"))
        return refuse("нет ключа " + Quoted("format") + ": это не файл линии ВОК-8150");
    // The type test must come first, since get<std::string>() throws on a value that is not a
    // string. The same order is kept for the other keys.
    if (!file["format"].is_string() || file["format"].get<std::string>() != LineFormat)
        return refuse("это не файл линии ВОК-8150 (" + Quoted("format") + ": " + file["format"].dump() + ")");
    if (!file.contains("version")) return refuse("нет ключа " + Quoted("version"));
    // Compared before the unknown keys are looked for, so a file of another version is refused for
    // its version and not for a key that version may have added.
    if (!file["version"].is_number_integer() || file["version"].get<int64_t>() != LineFormatVersion)
        return refuse("версия формата " + file["version"].dump() +
                      " не поддерживается (программа читает версию " + std::to_string(LineFormatVersion) +
                      ")");
    for (const auto& [key, value] : file.items()) {
        if (key != "format" && key != "version" && key != "port" && key != "instruments")
            return refuse("неизвестный ключ " + Quoted(key));
    }
    for (const char* key : {"port", "instruments"}) {
        if (!file.contains(key)) return refuse("нет ключа " + Quoted(key));
    }
    if (!file["port"].is_string())
        return refuse(Quoted("port") + ": нужна строка, например \"/dev/ttyUSB0\"");
    result.plan.port = file["port"].get<std::string>();
    if (result.plan.port.find('\0') != std::string::npos)
        return refuse(Quoted("port") + ": в имени порта нулевой символ");
    const Json& instruments = file["instruments"];
    if (!instruments.is_array()) return refuse(Quoted("instruments") + ": нужен список приборов");
    if (instruments.size() > LargestLine)
        return refuse(Quoted("instruments") + ": приборов больше " + std::to_string(LargestLine) +
                      ", столько адресов на линии нет");
    for (std::size_t i = 0; i < instruments.size(); ++i) {
        PlannedInstrument in;
        if (std::string problem = TakeInstrument(instruments[i], i, in); !problem.empty())
            return refuse(problem);
        result.plan.instruments.push_back(std::move(in));
    }
    // TakeInstrument sees one entry at a time; an address used twice shows only when the whole
    // list is compared.
    if (std::string problem = CheckInstruments(result.plan.instruments); !problem.empty())
        return refuse(problem);
    result.ok = true;
    return result;
}

// Shared by opening and saving, so a plan that breaks these rules is neither loaded nor written.
std::string CheckInstruments(const std::vector<PlannedInstrument>& instruments) {
    std::array<std::size_t, 256> at{};  // index + 1 of the instrument holding each address
    for (std::size_t i = 0; i < instruments.size(); ++i) {
        const PlannedInstrument& in = instruments[i];
        if (in.address < 1)
            return InstrumentProblem(i, "адрес 0 — широковещательный, у прибора его не бывает");
        if (in.speedIndex < 0 || static_cast<std::size_t>(in.speedIndex) >= SpeedTable.size())
            return InstrumentProblem(i, "скорость не из ряда " + SpeedList());
        if (std::string why; !TagUsable(in.tag, why)) return InstrumentProblem(i, Quoted("tag") + ": " + why);
        // Zero means the address is free, which is why index + 1 is stored. With address 5 at
        // indexes 0 and 2, at[5] is 1 when the third is reached, and the message names instruments
        // 1 and 3.
        if (at[in.address] != 0) {
            // Two instruments answering at one address garble each other's answers.
            return FormatLine("приборы %d и %d на одном адресе %d: на линии так они портят ответы друг друга",
                              static_cast<int>(at[in.address]), static_cast<int>(i + 1), in.address);
        }
        at[in.address] = i + 1;
    }
    return {};
}

// plan is assigned only after the whole file has passed, so a failed open leaves the caller's plan
// as it was.
bool OpenLinePlan(const std::filesystem::path& file, LinePlan& plan, std::string& problem) {
    std::string text;
    if (!ReadWholeFile(file, text, problem)) {
        // The store's words are the configuration file's.
        const std::string_view its = "для файла конфигурации";
        // A problem without this phrase is passed on unchanged.
        if (const std::size_t at = problem.find(its); at != std::string::npos)
            problem.replace(at, its.size(), "для файла линии");
        return false;
    }
    ParsedLinePlan parsed = ParseLinePlanText(text);
    if (!parsed.ok) {
        problem = parsed.problem;
        return false;
    }
    plan = std::move(parsed.plan);
    return true;
}

// The check comes before the write, so a refused plan does not touch a file already there.
bool SaveLinePlan(const std::filesystem::path& file, const LinePlan& plan, std::string& problem) {
    if (std::string refused = CheckInstruments(plan.instruments); !refused.empty()) {
        problem = refused;
        return false;
    }
    return WriteWholeFile(file, LinePlanText(plan), problem);
}

// An empty reference stays an empty path. Joined to the folder it would become the folder itself
// and no longer read as "none". For /plant/a.vokline.json, "te-101.vokcfg.json" gives
// /plant/te-101.vokcfg.json.
std::filesystem::path ReferencePath(const std::filesystem::path& lineFile, const std::string& reference) {
    const std::filesystem::path given = PathFromText(reference);
    if (reference.empty() || given.is_absolute()) return given;
    return lineFile.parent_path() / given;
}

// On failure addresses keeps what was taken before the bad item, so the result must be used only
// when true is returned. Empty text is refused, because it counts as one empty item.
bool ParseAddressList(std::string_view text, std::vector<uint8_t>& addresses, std::string& problem) {
    addresses.clear();
    std::array<bool, 256> taken{};
    // At most three digits are read, so value cannot pass 999 and overflow. Signs and blanks are
    // refused; leading zeros are accepted, "007" being 7.
    const auto number = [](std::string_view digits, int& value) {
        if (digits.empty() || digits.size() > 3) return false;
        value = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + (c - '0');
        }
        return value >= 1 && value <= 255;
    };
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const std::string_view item =
            text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
        const std::size_t dash = item.find('-');
        int low = 0, high = 0;
        // A single address becomes a range of one, with high set to low. "9-7" fails the last
        // comparison, and "1-2-3" fails because "2-3" after the first dash is not all digits.
        const bool good =
            dash == std::string_view::npos
                ? number(item, low) && (high = low, true)
                : number(item.substr(0, dash), low) && number(item.substr(dash + 1), high) && low <= high;
        if (!good) {
            problem = "«" + std::string(item) + "» не адрес от 1 до 255 и не промежуток адресов вида 7-9";
            return false;
        }
        // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop for a
        // range ending at 255 would not finish.
        for (int a = low; a <= high; ++a) {
            // Catches overlapping ranges as well: "3,1-5" adds 3, 1 and 2, then stops at the
            // second 3.
            if (taken[static_cast<std::size_t>(a)]) {
                problem = FormatLine("адрес %d указан дважды", a);
                return false;
            }
            taken[static_cast<std::size_t>(a)] = true;
            addresses.push_back(static_cast<uint8_t>(a));
        }
        // Tested after the item is handled, so the last one is not lost. After a trailing comma
        // start equals the text's length, the next item is empty, and "3," is refused.
        if (comma == std::string_view::npos) return true;
        start = comma + 1;
    }
}

std::string SavedFileName(const PlannedInstrument& instrument, const std::tm& when) {
    std::string tag;
    for (const char c : instrument.tag) tag += ForbiddenInName(static_cast<unsigned char>(c)) ? '_' : c;
    // A leading dot would hide the file; trailing dots and blanks Windows drops from a name.
    if (!tag.empty() && tag.front() == '.') tag.front() = '_';
    while (!tag.empty() && (tag.back() == '.' || tag.back() == ' ')) tag.pop_back();
    // std::tm counts years from 1900 and months from 0, so 127, 0 and 5 are printed as 2027-01-05.
    // The address keeps apart the files of instruments that share a tag or have none.
    const std::string rest =
        FormatLine("адрес-%d_%04d-%02d-%02d-%02d%02d%02d", instrument.address, when.tm_year + 1900,
                   when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
    // A tag of blanks alone has been trimmed to nothing by now, and the name then starts with the
    // address, without a stray "_".
    return (tag.empty() ? rest : tag + "_" + rest) + std::string(".vokcfg.json");
}

std::string InstrumentName(const PlannedInstrument& instrument) {
    return instrument.tag.empty() ? FormatLine("адрес %d", instrument.address) : instrument.tag;
}

}  // namespace vok
