// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "transfer/outcome.h"

#include <array>

#include "view/report_line.h"

namespace vok {

namespace {

struct OpenFailureResult {
    OpenFailure failure;
    Result result;
};

constexpr std::array<OpenFailureResult, 5> OpenFailureResults{{
    {OpenFailure::Missing, Result::PortMissing},
    {OpenFailure::Busy, Result::PortBusy},
    {OpenFailure::NoPermission, Result::PortNoPermission},
    {OpenFailure::NotSerial, Result::PortNotSerial},
    {OpenFailure::Other, Result::PortNotOpened},
}};

// "why" behind a colon, when there is a why.
std::string Because(const std::string& failure) { return failure.empty() ? failure : ": " + failure; }

// The byte-wise version of the report line: "v.01.50.0052".
std::string ReportedVersion(int32_t version) {
    const auto v = static_cast<uint32_t>(version);
    const unsigned d0 = v >> 8 & 0xFF, d1 = v & 0xFF, d2 = v >> 24, d3 = v >> 16 & 0xFF;
    return FormatLine("v.%02d.%02d.%02d%02d", d0, d1, d2, d3);
}

std::string ReportLineText(const Outcome& o) {
    const char* device = o.device.c_str();
    switch (o.result) {
        case Result::Done:
            return {};
        case Result::NotConnected:
            return "Прибор не подключен";
        case Result::DeviceGone:
            return "Связь с прибором потеряна";
        case Result::NoInstrument:
            return FormatLine("Прибор на Com%1d не обнаружен", o.port);
        case Result::OldFirmware:
            return "Версия прибора " + ReportedVersion(o.version) + " устарела";
        case Result::PortMissing:
            return FormatLine("Порт Com%d (%s) не найден", o.port, device);
        case Result::PortBusy:
            return FormatLine("Порт Com%d (%s) занят другой программой", o.port, device);
        case Result::PortNotSerial:
            return FormatLine("Порт Com%d (%s) не является последовательным портом", o.port, device);
        case Result::PortNoPermission:
#ifdef _WIN32
            return FormatLine("Нет доступа к порту Com%d (%s)", o.port, device);
#else
            return FormatLine(
                "Нет доступа к порту Com%d (%s): добавьте пользователя в группу dialout и войдите в систему "
                "заново",
                o.port, device);
#endif
        case Result::PortNotOpened:
            return FormatLine("Порт Com%d (%s) не открыт: %s", o.port, device, o.failure.c_str());
        case Result::WriteFailed:
            return "Ошибка записи конфигурации!";
        case Result::EchoMismatch:
            return "Ответ прибора не совпадает с запросом: " + o.failure;
        case Result::BufferEmpty:
            return "Буфер записи пуст: сначала выполните \"Запись\" или \"Зав. уст.\"";
        case Result::NotRead:
            return NotRead;
        case Result::ReadRefused:
            return "Чтение конфигурации отклонено: " + o.failure;
        case Result::Cancelled:
            return "Отменено оператором";
        case Result::PasswordUnknown:
            return "Прибор не ответил на запись пароля: записан ли пароль, неизвестно";
        case Result::RangeUnknown:
            return o.count == 1 ? "Прибор не ответил на запись первой части конфигурации: записана ли она, "
                                  "неизвестно"
                                : "Прибор не ответил на запись второй части конфигурации: записана ли она, "
                                  "неизвестно";
        case Result::CommitUnknown:
            return "Прибор не ответил на подтверждение записи: принята ли конфигурация, неизвестно";
        case Result::RestartUnknown:
            return "Прибор не ответил на команду перезапуска: перезапущен ли прибор, неизвестно";
        case Result::FactoryUnknown:
            return "Записаны ли заводские установки, неизвестно: прибор может быть на адресе 1, 19200 бит/с "
                   "или на своём адресе " +
                   o.failure + "; поиск там";
        case Result::WriteCut:
            return o.count == 1
                       ? "Запись прервана после первой части: в приборе может быть часть новых значений, "
                         "запись не подтверждена; выполните «Запись» снова"
                       : "Запись прервана перед подтверждением: в приборе могут быть новые значения, "
                         "запись не подтверждена; выполните «Запись» снова";
        case Result::AnswerRefused:
            return "Ответ прибора не принят: " + o.failure;
        case Result::HoldsNew:
            return "Проверка чтением: в приборе новая конфигурация";
        case Result::HoldsNewUncommitted:
            return "Проверка чтением: в приборе новые значения, но запись не подтверждена; выполните "
                   "«Запись» "
                   "снова";
        case Result::HoldsOld:
            return "Проверка чтением: в приборе прежняя конфигурация, запись не выполнена";
        case Result::HoldsNeither:
            return FormatLine(
                "Проверка чтением: в приборе ни прежняя, ни новая конфигурация (иначе, чем "
                "записано, байтов: %d); выполните «Запись» снова",
                o.count);
        case Result::ReadBackFailed:
            return "Проверка чтением не выполнена: что в приборе, неизвестно; конфигурация будет проверена "
                   "при "
                   "следующем чтении";
        case Result::FactoryNotFound:
            return "Прибор не найден ни на адресе 1, 19200 бит/с, ни на своём адресе " + o.failure;
        case Result::InstrumentNotFound:
            return "Прибор на " + o.device + " не обнаружен";
        case Result::PollsFailed:
            return "Опросов без ответа: " + std::to_string(o.failedPolls) + " из " + std::to_string(o.polls);
        case Result::MeasureNotStarted:
            return "Чтение конфигурации с прибора прервалось: прибор перестал отвечать; измерение не начато";
        case Result::CsvNotWritten:
            return "Файл " + o.file + " не записан" + Because(o.failure);
        case Result::OutputClosed:
            return "Стандартный вывод не принимает строк CSV (закрыт?): измерение прервано";
        case Result::LineLost:
            return "Опрос прибора на " + o.device + " прервался: связь с прибором потеряна";
        case Result::FileNotOpened:
            return "Файл " + o.file + " не открыт" + Because(o.failure);
        case Result::FileNotSaved:
            return "Файл " + o.file + " не сохранён" + Because(o.failure);
        case Result::FileNotCreated:
            return "Не удалось создать файл " + o.file + Because(o.failure);
        case Result::RecordingBrokeOff:
            return "Запись в файл " + o.file + " прервана" + Because(o.failure);
        case Result::LogBrokeOff:
            return "Запись журнала в файл " + o.file + " прервана" + Because(o.failure);
        case Result::RecoveryNotKept:
            return "Изменения не сохранены в папке " + o.file + Because(o.failure);
        case Result::RecoveryRefused:
            return "Папка " + o.file + " не используется для изменений, не записанных в прибор" +
                   Because(o.failure);
    }
    return {};
}

std::string CommandLineText(const Outcome& o, const std::string& where) {
    switch (o.result) {
        case Result::NoInstrument:
            return "прибор не отвечает " + where;
        case Result::OldFirmware:
            return "прибор " + where + " с прошивкой " + VersionText(o.version) +
                   " не поддерживается: программа работает с прошивкой " + VersionText(MinVersion) +
                   " и новее";
        case Result::PortMissing:
            return "порт " + o.device + " не найден";
        case Result::PortBusy:
            return "порт " + o.device + " занят другой программой";
        case Result::PortNoPermission:
            return "нет доступа к порту " + o.device;
        case Result::PortNotSerial:
            return o.device + " не является последовательным портом";
        case Result::PortNotOpened:
            return "порт " + o.device + " не открыт: " + o.failure;
        case Result::DeviceGone:
            return "связь с прибором потеряна";  // the window's words, inside a sentence
        case Result::EchoMismatch:
            return "ответ прибора не совпадает с запросом: " + o.failure;
        case Result::AnswerRefused:
            return "ответ прибора не принят: " + o.failure;
        case Result::PasswordUnknown:
        case Result::RangeUnknown:
        case Result::CommitUnknown:
        case Result::RestartUnknown: {
            // "Прибор не ответил ..." inside a sentence.
            const std::string text = ReportLineText(o);
            const std::string capital = "Прибор";
            return text.rfind(capital, 0) == 0 ? "прибор" + text.substr(capital.size()) : text;
        }
        // The measurement run's lines: the device by its path, as the run was asked for.
        case Result::InstrumentNotFound:
            return "прибор на " + o.device + " не обнаружен";
        case Result::PollsFailed:
            return "опросов без ответа: " + std::to_string(o.failedPolls) + " из " + std::to_string(o.polls);
        case Result::MeasureNotStarted:
            return "чтение конфигурации с прибора " + where +
                   " прервалось: прибор перестал отвечать; измерение не начато";
        case Result::CsvNotWritten:
            return "файл " + o.file + " не записан" + Because(o.failure);
        case Result::OutputClosed:
            return "стандартный вывод не принимает строк CSV (закрыт?): измерение прервано";
        case Result::LineLost:
            return "опрос прибора на " + o.device +
                   " прервался: " + CommandLineText(OutcomeOf(Result::DeviceGone), where);
        case Result::FileNotOpened:
            return "файл " + o.file + " не открыт" + Because(o.failure);
        case Result::FileNotSaved:
            return "файл " + o.file + " не сохранён" + Because(o.failure);
        default:
            return ReportLineText(o);
    }
}

}  // namespace

const char* const NotRead = "Конфигурация прибора не прочитана полностью: сначала выполните «Чтение»";

Result ResultOfOpenFailure(OpenFailure failure) {
    for (const OpenFailureResult& entry : OpenFailureResults) {
        if (entry.failure == failure) return entry.result;
    }
    return Result::PortNotOpened;
}

std::string OutcomeText(const Outcome& outcome, Wording wording, const std::string& where) {
    return wording == Wording::CommandLine ? CommandLineText(outcome, where) : ReportLineText(outcome);
}

std::string VersionText(int32_t version) {
    const auto v = static_cast<uint32_t>(version);
    return FormatLine("v.%02u.%02u.%04u", v >> 24, (v >> 16) & 0xFF, v & 0xFFFF);
}

}  // namespace vok
