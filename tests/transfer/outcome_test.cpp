// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The one place the outcomes of the core's operations get their Russian texts: every result in
// both wordings, exactly as the window's report line and the command line have always said them.

#include "transfer/outcome.h"

#include <gtest/gtest.h>

#include <string>

namespace vok {
namespace {

// Fills in every detail an outcome can carry, whatever the result, so the expected texts show
// which details each result uses and which it leaves out. A text that took the wrong field, say
// the file for the device, would differ visibly, as no two fields read alike.
Outcome On(Result result) {
    Outcome o = OutcomeOf(result);
    o.port = 3;
    o.device = "/dev/ttyUSB0";
    o.failure = "ошибка ввода-вывода";
    // Read as 01, 0x50 (80) and 0x0051 (81), this is v.01.80.0081 on the command line. The report
    // line for OldFirmware puts the low half first, 00 and 81, then 01 and 80, which gives
    // v.00.81.0180.
    o.version = 0x01500051;
    o.file = "/tmp/замер.csv";
    o.polls = 10;
    o.failedPolls = 2;
    return o;
}

TEST(Outcome, EveryResultHasItsTextInBothWordings) {
    // The command line's description of the place, handed to OutcomeText by the caller. It appears
    // whole in the texts for NoInstrument, OldFirmware and MeasureNotStarted; others, such as
    // LineLost and InstrumentNotFound, name just the device that the outcome itself carries.
    const std::string where = "на /dev/ttyUSB0 (адрес 1, 19200 бит/с)";
    // A result is tested only if it has a row here, so one added to the enumeration needs its two
    // texts added as well. The wordings often differ by more than the first letter: for
    // PortMissing the report line gives both Com3 and the device, the command line the device
    // alone. The row for PortNoPermission depends on the platform, since the advice about the
    // dialout group belongs to the report line outside Windows; its command-line text is the same
    // on both.
    const struct {
        Result result;
        const char* reportLine;
        const char* commandLine;
    } cases[] = {
        {Result::Done, "", ""},
        {Result::NotConnected, "Прибор не подключен", "Прибор не подключен"},
        {Result::DeviceGone, "Связь с прибором потеряна", "связь с прибором потеряна"},
        {Result::NoInstrument, "Прибор на Com3 не обнаружен",
         "прибор не отвечает на /dev/ttyUSB0 (адрес 1, 19200 бит/с)"},
        {Result::OldFirmware, "Версия прибора v.00.81.0180 устарела",
         "прибор на /dev/ttyUSB0 (адрес 1, 19200 бит/с) с прошивкой v.01.80.0081 не поддерживается: "
         "программа работает с прошивкой v.01.80.0082 и новее"},
        {Result::PortMissing, "Порт Com3 (/dev/ttyUSB0) не найден", "порт /dev/ttyUSB0 не найден"},
        {Result::PortBusy, "Порт Com3 (/dev/ttyUSB0) занят другой программой",
         "порт /dev/ttyUSB0 занят другой программой"},
        {Result::PortNotSerial, "Порт Com3 (/dev/ttyUSB0) не является последовательным портом",
         "/dev/ttyUSB0 не является последовательным портом"},
#ifdef _WIN32
        {Result::PortNoPermission, "Нет доступа к порту Com3 (/dev/ttyUSB0)",
         "нет доступа к порту /dev/ttyUSB0"},
#else
        {Result::PortNoPermission,
         "Нет доступа к порту Com3 (/dev/ttyUSB0): добавьте пользователя в группу dialout и войдите в "
         "систему "
         "заново",
         "нет доступа к порту /dev/ttyUSB0"},
#endif
        {Result::PortNotOpened, "Порт Com3 (/dev/ttyUSB0) не открыт: ошибка ввода-вывода",
         "порт /dev/ttyUSB0 не открыт: ошибка ввода-вывода"},
        {Result::WriteFailed, "Ошибка записи конфигурации!", "Ошибка записи конфигурации!"},
        {Result::BufferEmpty, "Буфер записи пуст: сначала выполните \"Запись\" или \"Зав. уст.\"",
         "Буфер записи пуст: сначала выполните \"Запись\" или \"Зав. уст.\""},
        {Result::EchoMismatch, "Ответ прибора не совпадает с запросом: ошибка ввода-вывода",
         "ответ прибора не совпадает с запросом: ошибка ввода-вывода"},
        {Result::NotRead, "Конфигурация прибора не прочитана полностью: сначала выполните «Чтение»",
         "Конфигурация прибора не прочитана полностью: сначала выполните «Чтение»"},
        {Result::ReadRefused, "Чтение конфигурации отклонено: ошибка ввода-вывода",
         "Чтение конфигурации отклонено: ошибка ввода-вывода"},
        {Result::Cancelled, "Отменено оператором", "Отменено оператором"},
        {Result::InstrumentNotFound, "Прибор на /dev/ttyUSB0 не обнаружен",
         "прибор на /dev/ttyUSB0 не обнаружен"},
        {Result::PollsFailed, "Опросов без ответа: 2 из 10", "опросов без ответа: 2 из 10"},
        {Result::MeasureNotStarted,
         "Чтение конфигурации с прибора прервалось: прибор перестал отвечать; измерение не начато",
         "чтение конфигурации с прибора на /dev/ttyUSB0 (адрес 1, 19200 бит/с) прервалось: прибор перестал "
         "отвечать; измерение не начато"},
        {Result::CsvNotWritten, "Файл /tmp/замер.csv не записан: ошибка ввода-вывода",
         "файл /tmp/замер.csv не записан: ошибка ввода-вывода"},
        {Result::OutputClosed, "Стандартный вывод не принимает строк CSV (закрыт?): измерение прервано",
         "стандартный вывод не принимает строк CSV (закрыт?): измерение прервано"},
        {Result::LineLost, "Опрос прибора на /dev/ttyUSB0 прервался: связь с прибором потеряна",
         "опрос прибора на /dev/ttyUSB0 прервался: связь с прибором потеряна"},
        {Result::FileNotOpened, "Файл /tmp/замер.csv не открыт: ошибка ввода-вывода",
         "файл /tmp/замер.csv не открыт: ошибка ввода-вывода"},
        {Result::FileNotSaved, "Файл /tmp/замер.csv не сохранён: ошибка ввода-вывода",
         "файл /tmp/замер.csv не сохранён: ошибка ввода-вывода"},
        {Result::FileNotCreated, "Не удалось создать файл /tmp/замер.csv: ошибка ввода-вывода",
         "Не удалось создать файл /tmp/замер.csv: ошибка ввода-вывода"},
        {Result::RecordingBrokeOff, "Запись в файл /tmp/замер.csv прервана: ошибка ввода-вывода",
         "Запись в файл /tmp/замер.csv прервана: ошибка ввода-вывода"},
        {Result::LogBrokeOff, "Запись журнала в файл /tmp/замер.csv прервана: ошибка ввода-вывода",
         "Запись журнала в файл /tmp/замер.csv прервана: ошибка ввода-вывода"},
        {Result::RecoveryNotKept, "Изменения не сохранены в папке /tmp/замер.csv: ошибка ввода-вывода",
         "Изменения не сохранены в папке /tmp/замер.csv: ошибка ввода-вывода"},
        {Result::RecoveryRefused,
         "Папка /tmp/замер.csv не используется для изменений, не записанных в прибор: ошибка ввода-вывода",
         "Папка /tmp/замер.csv не используется для изменений, не записанных в прибор: ошибка ввода-вывода"},
    };
    for (const auto& c : cases) {
        // The three checks below share one source line for all rows, so the trace tells which row
        // failed.
        SCOPED_TRACE(c.reportLine);
        // Called without a wording, OutcomeText gives the report line, and it needs no place from
        // the caller.
        EXPECT_EQ(OutcomeText(On(c.result)), c.reportLine);
        EXPECT_EQ(OutcomeText(On(c.result), Wording::CommandLine, where), c.commandLine);
        // Done alone counts as success. Cancelled is not Ok either, so a caller that tests Ok()
        // treats an operation the operator stopped like one that failed.
        EXPECT_EQ(On(c.result).Ok(), c.result == Result::Done);
    }
}

// A file's failure whose reason is not known ends at the file's name, with no colon after it.
TEST(Outcome, AFileFailureWithoutAReasonEndsAtTheName) {
    const Outcome unknown = FileOutcome(Result::CsvNotWritten, "/tmp/замер.csv", "");
    // No place is passed here: a file's text is built from its name and reason, so the
    // command-line wording can do without one.
    EXPECT_EQ(OutcomeText(unknown, Wording::CommandLine), "файл /tmp/замер.csv не записан");
    // The counterpart with a reason: the colon and the reason follow the name. This one uses the
    // report line, which starts with a capital where the command line has a small letter.
    const Outcome known = FileOutcome(Result::FileNotSaved, "a.vokcfg.json", "нет места на диске");
    EXPECT_EQ(OutcomeText(known), "Файл a.vokcfg.json не сохранён: нет места на диске");
}

// The port's own failure codes are turned into results here, and the result then selects the text.
// Missing, Busy, NoPermission and NotSerial keep a result of their own, so the user is told what
// to put right; the remaining codes share PortNotOpened, whose text leaves the explanation to the
// reason carried in the outcome.
TEST(Outcome, EachFailureToOpenHasItsResult) {
    EXPECT_EQ(ResultOfOpenFailure(OpenFailure::Missing), Result::PortMissing);
    EXPECT_EQ(ResultOfOpenFailure(OpenFailure::Busy), Result::PortBusy);
    EXPECT_EQ(ResultOfOpenFailure(OpenFailure::NoPermission), Result::PortNoPermission);
    EXPECT_EQ(ResultOfOpenFailure(OpenFailure::NotSerial), Result::PortNotSerial);
    EXPECT_EQ(ResultOfOpenFailure(OpenFailure::Other), Result::PortNotOpened);
    // None goes the same way as Other, so converting it still yields a failure and never Done.
    EXPECT_EQ(ResultOfOpenFailure(OpenFailure::None), Result::PortNotOpened);
}

// Each part of the number is converted to decimal by itself and padded with zeros: the top byte to
// two digits, the next byte to two, the low sixteen bits to four. In 0x015B0003 these are 01, 0x5B
// (91) and 0003. Printing the hexadecimal digits as they stand would give 5B in the middle
// instead.
TEST(Outcome, VersionsAreWrittenAsTheFilesWriteThem) {
    EXPECT_EQ(VersionText(0x015B0003), "v.01.91.0003");
    // The same number that On puts into its outcomes, so this is also the version expected in the
    // command-line text for OldFirmware. Here the low half changes too, 0x51 becoming 0081, which
    // the first example cannot show because 3 reads the same in both bases.
    EXPECT_EQ(VersionText(0x01500051), "v.01.80.0081");
}

}  // namespace
}  // namespace vok
