// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "app/configuration_file.h"

#include <map>
#include <nlohmann/json.hpp>

#include "params/shown_settings.h"
#include "view/report_line.h"

namespace vok {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::size_t AddressByte = 9;
constexpr std::size_t SpeedByte = 10;
constexpr std::size_t ImageHexDigits = 2 * std::tuple_size_v<Image>;

std::string Quoted(std::string_view text) { return "«" + std::string(text) + "»"; }

// Where the text stops being JSON: a SAX pass that only keeps the position of the error.
class ErrorPosition : public nlohmann::json_sax<Json> {
public:
    std::size_t position = 0;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t at, const std::string&, const nlohmann::detail::exception&) override {
        position = at;
        return false;
    }
};

std::string NotJson(std::string_view text) {
    ErrorPosition error;
    Json::sax_parse(text, &error, nlohmann::detail::input_format_t::json, false);
    if (error.position >= text.size()) return "текст обрывается раньше конца (файл повреждён)";
    return "это не JSON: ошибка у символа " + std::to_string(error.position) + " (файл повреждён)";
}

int LayoutOf(const TInstrument& in) { return in.IsLayout32() ? 32 : 16; }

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

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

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
        image[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return {};
}

// The values of the file by the kind of their setting; a value of the wrong type is named.
std::string ReadValues(const Json& values, std::map<std::string, SettingValue>& out) {
    for (auto it = values.begin(); it != values.end(); ++it) {
        const ShownSetting* setting = FindShownSetting(it.key());
        if (setting == nullptr) return Quoted(it.key()) + ": такого параметра в окне нет";
        SettingValue value;
        const Json& v = it.value();
        switch (setting->kind) {
            case SettingKind::List:
                if (!v.is_number_integer())
                    return Quoted(it.key()) + ": нужен номер пункта списка, целое число";
                if (v.get<int64_t>() < -1 || v.get<int64_t>() > 255)
                    return Quoted(it.key()) + ": в списке нет пункта " + v.dump();
                value.index = v.get<int>();
                break;
            case SettingKind::Check:
                if (!v.is_boolean()) return Quoted(it.key()) + ": нужно true или false";
                value.checked = v.get<bool>();
                break;
            case SettingKind::Number:
                if (!v.is_string())
                    return Quoted(it.key()) + ": нужно число в кавычках, как в окне, например \"250.0\"";
                value.text = v.get<std::string>();
                break;
        }
        out.emplace(it.key(), std::move(value));
    }
    return {};
}

const Json* Member(const Json& file, const char* key) {
    auto it = file.find(key);
    return it != file.end() ? &*it : nullptr;
}

}  // namespace

bool InWrittenRanges(std::size_t byte) { return byte <= 63 || (byte >= 144 && byte <= 251); }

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

ParsedConfiguration ParseConfigurationText(std::string_view text) {
    ParsedConfiguration result;
    const auto refuse = [&result](std::string problem) {
        result.problem = std::move(problem);
        return result;
    };
    const Json file = Json::parse(text, nullptr, false);
    if (file.is_discarded()) return refuse(NotJson(text));
    if (!file.is_object()) return refuse("в нём нет объекта с ключами конфигурации (файл повреждён)");

    // format and version first: what follows means something only in this format.
    const Json* format = Member(file, "format");
    if (format == nullptr)
        return refuse("нет ключа " + Quoted("format") + ": это не файл конфигурации ВОК-8150");
    if (!format->is_string() || format->get<std::string>() != ConfigFormat) {
        return refuse("это не файл конфигурации ВОК-8150 (" + Quoted("format") + ": " + format->dump() + ")");
    }
    const Json* version = Member(file, "version");
    if (version == nullptr) return refuse("нет ключа " + Quoted("version"));
    if (!version->is_number_integer() || version->get<int64_t>() != ConfigFormatVersion) {
        return refuse("версия формата " + version->dump() + " не поддерживается (программа читает версию " +
                      std::to_string(ConfigFormatVersion) + ")");
    }
    for (const char* key : {"firmware", "layout", "values", "image"}) {
        if (Member(file, key) == nullptr) return refuse("нет ключа " + Quoted(key));
    }
    const Json& firmware = *Member(file, "firmware");
    if (!firmware.is_string())
        return refuse(Quoted("firmware") + ": нужна строка, например \"v.01.91.0003\"");
    result.firmware = firmware.get<std::string>();
    const Json& layout = *Member(file, "layout");
    if (!layout.is_number_integer() || (layout.get<int64_t>() != 16 && layout.get<int64_t>() != 32)) {
        return refuse(Quoted("layout") + ": раскладка памяти " + layout.dump() +
                      " неизвестна (бывает 16 или 32)");
    }
    result.layout = layout.get<int>();
    const Json& image = *Member(file, "image");
    if (!image.is_string()) return refuse(Quoted("image") + ": нужна строка шестнадцатеричных цифр");
    if (std::string problem = ReadImage(image.get<std::string>(), result.image); !problem.empty())
        return refuse(problem);
    const Json& values = *Member(file, "values");
    if (!values.is_object()) return refuse(Quoted("values") + ": нужен объект с параметрами окна");
    if (std::string problem = ReadValues(values, result.values); !problem.empty()) return refuse(problem);
    result.ok = true;
    return result;
}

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
    working.ED[AddressByte] = address;
    working.ED[SpeedByte] = speedIndex;
    if (auto problem = ApplySettings(working, file.values, &result.limited)) {
        result.problem = *problem;
        result.limited.clear();
        return result;
    }
    result.ok = true;
    result.ED = working.ED;
    return result;
}

OpenedConfiguration OpenConfigurationText(std::string_view text, const TInstrument& in, uint8_t address,
                                          uint8_t speedIndex) {
    return ApplyConfiguration(ParseConfigurationText(text), in, address, speedIndex);
}

std::string CheckConfiguration(const ParsedConfiguration& file) {
    if (!file.ok) return file.problem;
    TInstrument probe;
    probe.SelectLayout(file.layout == 32 ? Layout32Version : InitialVersion);
    const OpenedConfiguration opened = ApplyConfiguration(file, probe, 1, 3);
    return opened.ok ? std::string() : opened.problem;
}

}  // namespace vok
