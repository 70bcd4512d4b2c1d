// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "app/configuration_file.h"

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <utility>

#include "params/input_types.h"
#include "params/shown_settings.h"
#include "view/report_line.h"

namespace vok {
namespace {

// Ordered keys for writing: the file reads in the order of the window. Reading builds no tree.
using Json = nlohmann::ordered_json;

// Two digits for each byte, so the 1024 bytes of ED make exactly 2048. HexImage reserves this
// length and ReadImage accepts no other.
constexpr std::size_t ImageHexDigits = 2 * std::tuple_size_v<Image>;

std::string Quoted(std::string_view text) { return "«" + std::string(text) + "»"; }

int LayoutOf(const TInstrument& in) { return in.IsLayout32() ? 32 : 16; }

// Lower-case digits, the high half of a byte first: the byte 167 (0xA7) becomes "a7".
std::string HexImage(const Image& image) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(ImageHexDigits);
    for (uint8_t byte : image) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// Takes both cases, although HexImage writes only lower case, so a file edited by hand still
// reads. -1 stands for any other character.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Returns an empty string on success and the problem otherwise. The length is checked first, which
// keeps text[2 * i + 1] inside the string. A bad digit stops the loop with the bytes before it
// already stored, so image may be used only when the result is empty.
std::string ReadImage(const std::string& text, Image& image) {
    if (text.size() != ImageHexDigits) {
        return Quoted("image") + ": нужно " + std::to_string(ImageHexDigits) +
               " шестнадцатеричных цифр (1024 байта), а в файле " + std::to_string(text.size());
    }
    for (std::size_t i = 0; i < image.size(); ++i) {
        const int high = HexDigit(text[2 * i]), low = HexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0) {
            return Quoted("image") + ": байт " + std::to_string(i) + " " + Quoted(text.substr(2 * i, 2)) +
                   " не шестнадцатеричное число";
        }
        // "fA" gives 15 << 4 | 10 = 250. Bytes are counted from 0 in the message above, so the
        // digits at 10 and 11 are byte 5.
        image[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return {};
}

// The reader: one pass of events over the text, keeping only what a configuration file has. The
// keys are looked up in fixed tables and nothing unknown is stored, so that the time stays linear
// in the size of the file whatever it holds (a tree of the whole text with ordered keys would cost
// the square of their number). What is wrong is noted and told after "format" and "version" have
// been checked, so that a file of another kind is named as such.
class FileReader : public nlohmann::json_sax<Json> {
public:
    // The top-level key read last. A value or a bracket that follows is routed by it together with
    // depth_.
    enum class Top { None, Format, Version, Firmware, Layout, Values, Image, Unknown };

    explicit FileReader(std::size_t size) : textSize(size) {}

    const std::size_t textSize;
    // The first error of the text, where the parser stops.
    std::size_t errorAt = 0;
    bool syntaxError = false;
    bool endOfInput = false;  // the error is that the text ended
    bool notAnObject = false;

    struct Scalar {
        bool seen = false;
        bool isString = false, isInteger = false;
        std::string text;     // a string, or the number as written
        int64_t integer = 0;  // when isInteger and it fits
        bool fits = false;
        // As the file has it: a string in quotes, a number as written.
        std::string Shown() const { return isString ? Json(text).dump() : text; }
    };
    // The top-level values as they came, whatever their type. Nothing is refused here for a wrong
    // type: ParseConfigurationText judges them in its own order once the whole text has been read.
    Scalar format, version, firmware, layout, image;
    bool valuesSeen = false, valuesIsObject = false;
    // Holds only settings that TakeSetting accepted. One with an unusable value is left out and
    // noted in problem, so the parse is refused for the real reason before the check for missing
    // settings is reached.
    std::map<std::string, SettingValue> values;
    std::string problem;  // the first problem of the keys and values, told after format and version

    // Neither a string nor an integer, so null fails the type check of whichever key it is given
    // to.
    bool null() override { return Value(ScalarOf("null")); }
    // The second argument of Value is 1 or 0 for a boolean and -1 for everything else. That is how
    // TakeSetting tells true from the number 1 or the string "true".
    bool boolean(bool b) override { return Value(ScalarOf(b ? "true" : "false"), b ? 1 : 0); }
    bool number_integer(number_integer_t n) override {
        Scalar s = ScalarOf(std::to_string(n));
        s.isInteger = true;
        s.integer = n;
        s.fits = true;
        return Value(s);
    }
    // The parser reports 3 here and -3 through number_integer. A number above INT64_MAX, such as
    // 9223372036854775808, keeps its digits in text for the message but has fits false, so integer
    // must not be relied on without looking at fits.
    bool number_unsigned(number_unsigned_t n) override {
        Scalar s = ScalarOf(std::to_string(n));
        s.isInteger = true;
        s.fits = n <= static_cast<number_unsigned_t>(INT64_MAX);
        s.integer = s.fits ? static_cast<int64_t>(n) : INT64_MAX;
        return Value(s);
    }
    // A number with a fraction or an exponent is not marked as an integer, even when its value is
    // whole: "version": 1.0 is refused. The text is kept as written, so the message shows what the
    // file has.
    bool number_float(number_float_t, const string_t& written) override { return Value(ScalarOf(written)); }
    bool string(string_t& text) override {
        Scalar s = ScalarOf(text);
        s.isString = true;
        return Value(s);
    }
    bool binary(binary_t&) override { return Value(ScalarOf("")); }
    bool start_object(std::size_t) override { return Open(true); }
    bool start_array(std::size_t) override { return Open(false); }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }
    // Only the first problem is told: the text of the others is never made, so that a file of
    // many unknown keys costs no more than their reading.
    bool key(string_t& name) override {
        // depth_ counts the open brackets around the key: 1 is a key of the file itself, 2 under
        // "values" is a setting. Keys at any other place are passed over, though their syntax is
        // still checked by the parser.
        if (depth_ == 1) {
            top_ = TopOf(name);
            // Unknown keys share one slot of seenTop_, so they are left out here: two different
            // unknown names are no repeat.
            const bool again = top_ != Top::Unknown && seenTop_[static_cast<std::size_t>(top_)];
            seenTop_[static_cast<std::size_t>(top_)] = true;
            if (!problem.empty()) return true;
            if (top_ == Top::Unknown) Note(Quoted(name) + ": такого ключа в файле конфигурации нет");
            if (again) Note("ключ " + Quoted(name) + " задан дважды");
        } else if (depth_ == 2 && top_ == Top::Values) {
            // setting_ is where the next value at this depth goes, and null means that the value
            // is skipped. It is set anew by every key here, so the value of an unknown or repeated
            // name never lands in the setting before it.
            setting_ = FindShownSetting(name);
            if (setting_ != nullptr && values.count(name) != 0) {
                if (problem.empty()) Note(Quoted(name) + ": задан дважды");
                setting_ = nullptr;
            } else if (setting_ == nullptr && problem.empty()) {
                Note(Quoted(name) + ": такого параметра в окне нет");
            }
            // The value comes in a later event, so the name is copied for it.
            if (setting_ != nullptr) settingName_ = name;
        }
        return true;
    }
    // at counts the characters read, the one in error included; past the end when the text ended.
    bool parse_error(std::size_t at, const std::string&, const nlohmann::detail::exception&) override {
        errorAt = at;
        syntaxError = true;
        endOfInput = at > textSize;
        return false;
    }

private:
    static Scalar ScalarOf(std::string text) {
        Scalar s;
        s.seen = true;
        s.text = std::move(text);
        return s;
    }
    static Top TopOf(const std::string& name) {
        static const std::pair<const char*, Top> names[] = {
            {"format", Top::Format}, {"version", Top::Version}, {"firmware", Top::Firmware},
            {"layout", Top::Layout}, {"values", Top::Values},   {"image", Top::Image}};
        for (const auto& [text, top] : names) {
            if (name == text) return top;
        }
        return Top::Unknown;
    }
    void Note(std::string text) {
        if (problem.empty()) problem = std::move(text);
    }
    Scalar* TopScalar() {
        switch (top_) {
            case Top::Format:
                return &format;
            case Top::Version:
                return &version;
            case Top::Firmware:
                return &firmware;
            case Top::Layout:
                return &layout;
            case Top::Image:
                return &image;
            default:
                return nullptr;
        }
    }
    // Puts a scalar where the last key says: depth 1 into a top-level field, depth 2 under
    // "values" into the setting, anything deeper nowhere. A text that is only a scalar, such as
    // 42, returns false, which stops the parser without a parse_error call; notAnObject then tells
    // why.
    bool Value(const Scalar& s, int boolean = -1) {
        if (depth_ == 0) {
            notAnObject = true;
            return false;
        }
        if (depth_ == 1) {
            if (Scalar* into = TopScalar()) {
                *into = s;
            } else if (top_ == Top::Values) {
                valuesSeen = true;  // and not an object
            }
        } else if (depth_ == 2 && top_ == Top::Values && setting_ != nullptr) {
            TakeSetting(s, boolean);
        }
        return true;
    }
    // Checks only what can be told without an instrument: the type, and for a list the item's
    // number. Either the setting enters values or a problem is noted, and never both. A number's
    // text is taken as it stands and is judged when the file is applied.
    void TakeSetting(const Scalar& s, int boolean) {
        const std::string& name = settingName_;
        SettingValue value;
        switch (setting_->kind) {
            case SettingKind::List: {
                if (!s.isInteger) return Note(Quoted(name) + ": нужен номер пункта списка, целое число");
                // A list of 12 items takes 0..11, so -1 and 12 are both refused, with the range in
                // the message.
                const auto items = static_cast<int64_t>(ListItems(setting_->control).size());
                if (!s.fits || s.integer < 0 || s.integer >= items) {
                    return Note(Quoted(name) + ": в списке нет пункта " + s.text + " (пункты 0.." +
                                std::to_string(items - 1) + ")");
                }
                value.index = static_cast<int>(s.integer);
                break;
            }
            case SettingKind::Check:
                if (boolean < 0) return Note(Quoted(name) + ": нужно true или false");
                value.checked = boolean == 1;
                break;
            case SettingKind::Number:
                // A bare 250.0 is refused and "250.0" is taken, because the setting is the text of
                // the window's field and not a numeric value.
                if (!s.isString)
                    return Note(Quoted(name) + ": нужно число в кавычках, как в окне, например \"250.0\"");
                value.text = s.text;
                break;
        }
        values.emplace(name, std::move(value));
    }
    // An object or array where a scalar belongs is recorded as "{…}" or "[…]". That is neither a
    // string nor an integer, so the usual type checks refuse it and can still show it. Only an
    // object may be the root; an array there stops the parser.
    bool Open(bool object) {
        if (depth_ == 0 && !object) {
            notAnObject = true;
            return false;
        }
        if (depth_ == 1 && top_ == Top::Values) {
            valuesSeen = true;
            valuesIsObject = object;
        } else if (depth_ == 1 && TopScalar() != nullptr) {
            *TopScalar() = ScalarOf(object ? "{…}" : "[…]");
        } else if (depth_ == 2 && top_ == Top::Values && setting_ != nullptr) {
            TakeSetting(ScalarOf(object ? "{…}" : "[…]"), -1);
            setting_ = nullptr;
        }
        ++depth_;
        return true;
    }
    bool Close() {
        --depth_;
        if (depth_ == 2) setting_ = nullptr;
        return true;
    }

    int depth_ = 0;
    Top top_ = Top::None;
    // One slot for each member of Top, indexed by its value. Another member of Top needs a longer
    // array.
    bool seenTop_[8]{};
    const ShownSetting* setting_ = nullptr;
    std::string settingName_;
};

}  // namespace

// 64 + 108 = 172 of the 1024 bytes. The address and speed bytes, 9 and 10, lie inside the first
// range, so a caller that must keep them has to treat them separately.
bool InWrittenRanges(std::size_t byte) { return byte <= 63 || (byte >= 144 && byte <= 251); }

// The image is the whole of ED, including bytes outside the written ranges, which
// ApplyConfiguration never takes from a file. A list is stored as its item's index and a number as
// the window's text, the same forms that TakeSetting demands on reading.
std::string ConfigurationText(const TInstrument& in) {
    Json values = Json::object();
    for (const ShownSetting& setting : ShownSettings()) {
        const SettingValue value = ReadSetting(in, setting);
        const std::string key(setting.control);
        switch (setting.kind) {
            case SettingKind::List:
                values[key] = value.index;
                break;
            case SettingKind::Check:
                values[key] = value.checked;
                break;
            case SettingKind::Number:
                values[key] = value.text;
                break;
        }
    }
    Json file = Json::object();
    file["format"] = ConfigFormat;
    file["version"] = ConfigFormatVersion;
    file["firmware"] = VersionText(in.Version);
    file["layout"] = LayoutOf(in);
    file["values"] = std::move(values);
    file["image"] = HexImage(in.ED);
    return file.dump(2) + "\n";
}

// The first failed check decides the message, so the order matters: syntax, format, version,
// missing keys, the type of each key, then the reader's noted problem, and missing settings last.
// A file with "firmware": 5 and an unknown key is told about firmware. A refused result may
// already hold a firmware, a layout or part of an image, so callers must look at ok first.
ParsedConfiguration ParseConfigurationText(std::string_view text) {
    ParsedConfiguration result;
    const auto refuse = [&result](std::string problem) {
        result.problem = std::move(problem);
        return result;
    };
    FileReader file(text.size());
    // The last argument makes anything after the closing bracket a syntax error. The returned bool
    // is not needed: the reader's flags tell a syntax error from a root that is no object.
    Json::sax_parse(text, &file, nlohmann::detail::input_format_t::json, true);
    if (file.syntaxError) {
        if (file.endOfInput) return refuse("текст обрывается раньше конца (файл повреждён)");
        return refuse("это не JSON: ошибка у символа " + std::to_string(file.errorAt) + " (файл повреждён)");
    }
    if (file.notAnObject) return refuse("в нём нет объекта с ключами конфигурации (файл повреждён)");

    // format and version first: what follows means something only in this format.
    if (!file.format.seen)
        return refuse("нет ключа " + Quoted("format") + ": это не файл конфигурации ВОК-8150");
    if (!file.format.isString || file.format.text != ConfigFormat)
        return refuse("это не файл конфигурации ВОК-8150 (" + Quoted("format") + ": " + file.format.Shown() +
                      ")");
    if (!file.version.seen) return refuse("нет ключа " + Quoted("version"));
    // Only the integer 1 passes. Shown keeps the quotes of a string, so "1" and 1 look different
    // in the message.
    if (!file.version.isInteger || !file.version.fits || file.version.integer != ConfigFormatVersion) {
        return refuse("версия формата " + file.version.Shown() +
                      " не поддерживается (программа читает версию " + std::to_string(ConfigFormatVersion) +
                      ")");
    }
    // Presence comes before type, so that a key left out is called missing and not wrongly typed.
    const std::pair<const char*, bool> present[] = {{"firmware", file.firmware.seen},
                                                    {"layout", file.layout.seen},
                                                    {"values", file.valuesSeen},
                                                    {"image", file.image.seen}};
    for (const auto& [key, seen] : present) {
        if (!seen) return refuse("нет ключа " + Quoted(key));
    }
    if (!file.firmware.isString)
        return refuse(Quoted("firmware") + ": нужна строка, например \"v.01.91.0003\"");
    // Any string will do: the firmware decides nothing and only appears in ApplyConfiguration's
    // message about the other layout.
    result.firmware = file.firmware.text;
    if (!file.layout.isInteger || !file.layout.fits ||
        (file.layout.integer != 16 && file.layout.integer != 32)) {
        return refuse(Quoted("layout") + ": раскладка памяти " + file.layout.Shown() +
                      " неизвестна (бывает 16 или 32)");
    }
    result.layout = static_cast<int>(file.layout.integer);
    if (!file.image.isString) return refuse(Quoted("image") + ": нужна строка шестнадцатеричных цифр");
    if (std::string problem = ReadImage(file.image.text, result.image); !problem.empty())
        return refuse(problem);
    if (!file.valuesIsObject) return refuse(Quoted("values") + ": нужен объект с параметрами окна");
    if (!file.problem.empty()) return refuse(file.problem);
    // Every shown setting is there: one left out would otherwise be the image's, unseen.
    for (const ShownSetting& setting : ShownSettings()) {
        if (file.values.count(std::string(setting.control)) == 0)
            return refuse("в " + Quoted("values") + " нет параметра " + Quoted(setting.control));
    }
    result.values = std::move(file.values);
    result.ok = true;
    return result;
}

// Builds the new ED in layers on a copy: the image, the link's address and speed, the settings,
// then the instrument's own bytes wherever the file gives none. Each layer overrides the one
// before, so their order cannot be changed freely. On a refusal the caller gets a problem and no
// usable ED.
OpenedConfiguration ApplyConfiguration(const ParsedConfiguration& file, const TInstrument& in,
                                       uint8_t address, uint8_t speedIndex) {
    OpenedConfiguration result;
    if (!file.ok) {
        result.problem = file.problem;
        return result;
    }
    if (file.layout != LayoutOf(in)) {
        result.problem = "конфигурация для прибора с " + std::to_string(file.layout) +
                         "-битной раскладкой памяти (" + file.firmware + "), а у прибора " +
                         VersionText(in.Version) + " раскладка " + std::to_string(LayoutOf(in)) + "-битная";
        return result;
    }
    TInstrument working = in;
    for (std::size_t i = 0; i < file.image.size(); ++i) {
        if (InWrittenRanges(i)) working.ED[i] = file.image[i];
    }
    // Must follow the image copy: bytes 9 and 10 are within the ranges just copied and would
    // otherwise hold the file's address and speed.
    working.ED[AddressByte] = address;
    working.ED[SpeedByte] = speedIndex;
    std::optional<std::string> problem =
        ApplySettings(working, file.values, &result.limited, &result.limitedFrom);
    // What the file does not give, in the units it puts in force, stays what ED held: the
    // instrument's own after a read.
    const std::array<bool, 1024> given = FileGivenBytes(working);
    // Byte 20, if not given, goes back to in.ED[20]; byte 100 was never taken from the file. The
    // address and speed are skipped because in.ED may hold values other than the arguments set
    // above.
    for (std::size_t i = 0; i < working.ED.size(); ++i) {
        if (InWrittenRanges(i) && !given[i] && i != AddressByte && i != SpeedByte) working.ED[i] = in.ED[i];
    }
    // Runs on the bytes as they will be returned, after the restoring loop, and only when
    // ApplySettings found nothing, so that its earlier problem is not overwritten.
    if (!problem) problem = CheckShownSettings(working, file.values);
    if (problem) {
        // The limits noted so far belong to settings that will not be put in force, so they are
        // dropped with the rest.
        result.problem = *problem;
        result.limited.clear();
        result.limitedFrom.clear();
        return result;
    }
    result.ok = true;
    result.ED = working.ED;
    return result;
}

// A parse failure needs no check here: ApplyConfiguration passes on the problem of a file that is
// not ok.
OpenedConfiguration OpenConfigurationText(std::string_view text, const TInstrument& in, uint8_t address,
                                          uint8_t speedIndex) {
    return ApplyConfiguration(ParseConfigurationText(text), in, address, speedIndex);
}

// Tries the file on a probe that has the file's own layout, so the layout comparison cannot be
// what refuses it. The address 1 and speed index 3 only fill the arguments, as the resulting ED is
// dropped. An empty string means that the file can be used.
std::string CheckConfiguration(const ParsedConfiguration& file) {
    if (!file.ok) return file.problem;
    TInstrument probe;
    probe.SelectLayout(file.layout == 32 ? Layout32Version : InitialVersion);
    const OpenedConfiguration opened = ApplyConfiguration(file, probe, 1, 3);
    return opened.ok ? std::string() : opened.problem;
}

}  // namespace vok
