// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// A request that went out and whose answer did not come may have been carried out: its outcome is
// not known, and the configurator says so, then finds out. The simulated instrument (address 7,
// 9600 bit/s) sits behind the lying line (lying_proxy.h), which carries each request out and then
// answers too late (past the short time-outs), raises the operator's cancel while the answer is
// awaited, swallows the request, or lets another instrument answer. One row per case:
//   - the password, each range of "Запись", its commit, "Зав. уст." and the restart, late and
//     cancelled after sending: the report line says what is known, a write is read back and the
//     verdict said (new image, old, neither), the recovery file stays until the new image is
//     confirmed, and the factory write looks for the instrument at 1 / 19200 and at its own place;
//   - a write cut between its two range frames (the cancel before the second went out);
//   - a second instrument answering for the first: refused, named in the report line;
//   - the batch's write whose commit is answered late: its own exit status after the read-back.
// The simulator's memory is checked after all of it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/batch_runner.h"
#include "app/configurator.h"
#include "link/forwarding_device.h"
#include "lying_proxy.h"
#include "support/inside.h"
#include "support/scoped_state.h"
#include "support/sim_rig.h"

using vok::test::Inside;

namespace vok::test {
namespace {

namespace fs = std::filesystem;

constexpr uint8_t Address = 7;
constexpr uint8_t SpeedIndex = 2;  // 9600 bit/s
constexpr uint8_t Other = 5;       // the second instrument on the line

constexpr uint8_t WriteOne = 0x06, WriteMany = 0x10;
constexpr uint16_t Window = 0x0048, Commit = 0x0034, PasswordReg = 0x0021, RestartReg = 0x0033;
constexpr uint16_t FirstRange = 0x0010, SecondRange = 0x241B;

bool IsFirstRange(const Bytes& r) { return Is(r, WriteMany, Window, FirstRange); }
bool IsSecondRange(const Bytes& r) { return Is(r, WriteMany, Window, SecondRange); }
bool IsCommit(const Bytes& r) { return Is(r, WriteOne, Commit, 1); }
bool IsPassword(const Bytes& r) {
    return r.size() >= 8 && r[1] == WriteOne && r[2] == 0 && r[3] == PasswordReg;
}
bool IsRestart(const Bytes& r) { return Is(r, WriteOne, RestartReg, 1); }

// What the line does to the first request that matches; the others go through.
enum class Fate {
    Late,            // carried out, answered past the time-out
    Cancelled,       // carried out; the operator cancels while its answer is awaited
    Swallowed,       // never reaches the instrument, nothing comes back
    OtherAnswers,    // carried out, and the answer comes from another address
    CancelBeforeIt,  // the cancel comes while the line goes quiet before it: it never goes out
};

// The cancel at the moment the COM port waits for the line to go quiet before the n-th frame
// from now, so that the frame stays unsent.
class CancelBeforeFrame : public ForwardingDevice {
public:
    CancelBeforeFrame(std::unique_ptr<SerialDevice> inner, std::function<void()> cancel)
        : ForwardingDevice(std::move(inner)), cancel_(std::move(cancel)) {}
    void Arm(int frame) {
        armedAt_ = written_ + frame;
        // Before the first frame the wait for quiet is the first one; later, the answer of the
        // frame before it is waited after first.
        waitsBefore_ = frame == 0 ? 1 : 2;
    }
    uint32_t write(const uint8_t* bytes, uint32_t count) override {
        ++written_;
        return ForwardingDevice::write(bytes, count);
    }
    // The silence before the armed frame: the one after the frame before it and its answer.
    uint32_t readUntil(uint8_t* buffer, uint32_t count,
                       std::chrono::steady_clock::time_point deadline) override {
        if (armedAt_ >= 0 && written_ == armedAt_ && ++waits_ == waitsBefore_) {
            armedAt_ = -1;
            cancel_();
        }
        if (armedAt_ < 0) waits_ = 0;
        return ForwardingDevice::readUntil(buffer, count, deadline);
    }

private:
    std::function<void()> cancel_;
    int written_ = 0;
    int armedAt_ = -1;
    int waits_ = 0;
    int waitsBefore_ = 2;
};

enum class Act { Password, Write, Factory, Restart, Read, BatchWrite };

struct Row {
    const char* name;
    Act act;
    std::function<bool(const Bytes&)> request;
    Fate fate;
    std::vector<const char*> said;  // report lines (or parts of the batch's error line), in order
    bool cancelled = false;         // the cancel ends the operation
    uint64_t commits = 0;           // commits the instrument carried out
    int rangesIn = 0;               // ranges of the write the instrument holds (2: all of it)
    bool recoveryKept = true;       // "Запись": the recovery file still waits afterwards
    uint8_t endAddress = Address;   // where the window talks afterwards
};
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

const char* const FirstUnknown =
    "Прибор не ответил на запись первой части конфигурации: записана ли она, неизвестно";
const char* const SecondUnknown =
    "Прибор не ответил на запись второй части конфигурации: записана ли она, неизвестно";
const char* const CommitUnknown =
    "Прибор не ответил на подтверждение записи: принята ли конфигурация, неизвестно";
const char* const Checking = "Проверка записи: чтение конфигурации из прибора";
const char* const HoldsNew = "Проверка чтением: в приборе новая конфигурация";
const char* const Uncommitted =
    "Проверка чтением: в приборе новые значения, но запись не подтверждена; выполните «Запись» снова";
const char* const Cancelled = "Отменено оператором";
const char* const Neither = "Проверка чтением: в приборе ни прежняя, ни новая конфигурация";
const char* const Refused = "Ответ прибора не принят: ответ пришёл с адреса 5, а запрос послан на адрес 7";
const char* const FactoryUnknown =
    "Записаны ли заводские установки, неизвестно: прибор может быть на адресе 1, 19200 бит/с или на своём "
    "адресе 7, 9600 бит/с; поиск там";

const Row Rows[] = {
    {"PasswordLate",
     Act::Password,
     IsPassword,
     Fate::Late,
     {"Прибор не ответил на запись пароля: записан ли пароль, неизвестно"}},
    {"PasswordCancelledAfterSending",
     Act::Password,
     IsPassword,
     Fate::Cancelled,
     {"Прибор не ответил на запись пароля: записан ли пароль, неизвестно", Cancelled},
     true},
    {"PasswordCancelledBeforeSending",
     Act::Password,
     IsPassword,
     Fate::CancelBeforeIt,
     {"Пароль не записан: прибор не ответил", Cancelled},
     true},
    {"FirstRangeLate", Act::Write, IsFirstRange, Fate::Late, {FirstUnknown, Checking, Neither}, false, 0, 1},
    {"SecondRangeLate",
     Act::Write,
     IsSecondRange,
     Fate::Late,
     {SecondUnknown, Checking, Uncommitted},
     false,
     0,
     2},
    {"CommitLate", Act::Write, IsCommit, Fate::Late, {CommitUnknown, Checking, HoldsNew}, false, 1, 2, false},
    {"FirstRangeCancelledAfterSending",
     Act::Write,
     IsFirstRange,
     Fate::Cancelled,
     {FirstUnknown, Cancelled, Checking, Neither},
     true,
     0,
     1},
    {"SecondRangeCancelledAfterSending",
     Act::Write,
     IsSecondRange,
     Fate::Cancelled,
     {SecondUnknown, Cancelled, Checking, Uncommitted},
     true,
     0,
     2},
    {"CommitCancelledAfterSending",
     Act::Write,
     IsCommit,
     Fate::Cancelled,
     {CommitUnknown, Cancelled, Checking, HoldsNew},
     true,
     1,
     2,
     false},
    // The read cannot tell a commit lost on its way from one whose answer was lost.
    {"CommitSwallowed",
     Act::Write,
     IsCommit,
     Fate::Swallowed,
     {CommitUnknown, Checking, HoldsNew},
     false,
     0,
     2,
     false},
    {"CutBetweenTheRanges",
     Act::Write,
     IsSecondRange,
     Fate::CancelBeforeIt,
     {"Запись прервана после первой части: в приборе может быть часть новых значений, запись не "
      "подтверждена; выполните «Запись» снова",
      Cancelled},
     true,
     0,
     1},
    {"CommitAnsweredByAnotherInstrument",
     Act::Write,
     IsCommit,
     Fate::OtherAnswers,
     {Refused, CommitUnknown, Checking, HoldsNew},
     false,
     1,
     2,
     false},
    {"FactoryCommitLate",
     Act::Factory,
     IsCommit,
     Fate::Late,
     {CommitUnknown, FactoryUnknown, "Прибор подключен", HoldsNew},
     false,
     1,
     2,
     true,
     1},
    {"FactoryCommitCancelledAfterSending",
     Act::Factory,
     IsCommit,
     Fate::Cancelled,
     {CommitUnknown, FactoryUnknown, Cancelled, "Прибор подключен", HoldsNew},
     true,
     1,
     2,
     true,
     1},
    // The commit never reached it: not at 1 / 19200, found at its own place, factory values
    // uncommitted.
    {"FactoryCommitSwallowed",
     Act::Factory,
     IsCommit,
     Fate::Swallowed,
     {CommitUnknown, FactoryUnknown, "Прибор подключен", Uncommitted},
     false,
     0,
     2},
    {"FactoryFirstRangeLate",
     Act::Factory,
     IsFirstRange,
     Fate::Late,
     {FirstUnknown, Checking, Neither},
     false,
     0,
     1},
    {"RestartLate",
     Act::Restart,
     IsRestart,
     Fate::Late,
     {"Прибор не ответил на команду перезапуска: перезапущен ли прибор, неизвестно"}},
    {"RestartCancelledAfterSending",
     Act::Restart,
     IsRestart,
     Fate::Cancelled,
     {"Прибор не ответил на команду перезапуска: перезапущен ли прибор, неизвестно", Cancelled},
     true},
    {"BlockAnsweredByAnotherInstrument",
     Act::Read,
     [](const Bytes& r) { return r[1] == 0x03 && r[3] == 0x48; },
     Fate::OtherAnswers,
     {Refused, "Прибор не подключен"}},
    {"BatchCommitLate",
     Act::BatchWrite,
     IsCommit,
     Fate::Late,
     {"прибор не ответил на подтверждение записи", "чтение после неё: в приборе конфигурация из файла"},
     false,
     1,
     2},
};

class UnknownOutcome : public ::testing::TestWithParam<Row>, protected ConfiguratorRig {
protected:
    UnknownOutcome() : simulator(Address, sim::DefaultVersion, SpeedIndex), line(simulator) {}

    void SetUp() override {
        auto device = std::make_unique<CancelBeforeFrame>(MakePlatformSerialDevice(), [this] { Cancel(); });
        cutter = device.get();
        Build(std::move(device));
        Inside(*app).port.ShortTimeouts = true;
        app->Start({{line.Path(), "лживая линия"}});
        controls.setIndex("DevSpd", SpeedIndex);
        app->ChooseSpeed(controls.index("DevSpd"));
        controls.setIndex("DevAdr", Address - 1);
        app->ChooseAddress(static_cast<uint8_t>(controls.index("DevAdr") + 1));
    }
    void TearDown() override { app.reset(); }

    void Cancel() { app->CancelExchange(); }

    // The row's fate for the first request that matches.
    void Lie() {
        const Row& row = GetParam();
        if (row.fate == Fate::CancelBeforeIt) {
            // The frame before it goes out, then the cancel while the line goes quiet.
            cutter->Arm(row.act == Act::Password ? 0 : 1);
            return;
        }
        auto done = std::make_shared<bool>(false);
        line.SetLiar([this, row, done](LyingProxy& proxy, const Bytes& request) -> std::optional<Bytes> {
            if (*done || !row.request(request)) return proxy.Instrument(request);
            *done = true;
            switch (row.fate) {
                case Fate::Swallowed:
                    return std::nullopt;
                case Fate::Cancelled:
                    proxy.Instrument(request);
                    Cancel();
                    return std::nullopt;
                case Fate::OtherAnswers: {
                    Bytes answer = proxy.Instrument(request);
                    answer.resize(answer.size() - 2);
                    answer[0] = Other;
                    return WithCrc(answer);
                }
                default: {
                    const Bytes answer = proxy.Instrument(request);
                    std::this_thread::sleep_for(std::chrono::milliseconds(400));
                    return answer;
                }
            }
        });
    }

    // An edit in each range a write sends: the display precision and set point 1.
    void Edit() {
        instrument.ED[12] = static_cast<uint8_t>((instrument.ED[12] + 1) % 4);
        instrument.WriteSetPoint(10, instrument.ReadSetPoint(10) + 10);
    }

    // Runs an operation of the window and ends it as the window's gate does.
    void Run(const std::function<void()>& operation) {
        operation();
        app->OperationEnded();
    }

    // The report lines from `from`, as the row lists them (each the start of a line): each in
    // turn, others between allowed.
    ::testing::AssertionResult SaidInOrder(const std::vector<const char*>& said, std::size_t from) const {
        const std::vector<std::string> reports = Reports();
        std::size_t at = from;
        for (const char* text : said) {
            while (at < reports.size() && reports[at].rfind(text, 0) != 0) ++at;
            if (at == reports.size())
                return ::testing::AssertionFailure() << "not said: " << text << "\n" << Log();
            ++at;
        }
        return ::testing::AssertionSuccess();
    }

    TempFolder folder{"vok-unknown-outcome"};
    ScopedEnv state{"XDG_STATE_HOME", folder.path().string()};
    sim::Simulator simulator;
    LyingProxy line;
    CancelBeforeFrame* cutter = nullptr;
};

TEST_P(UnknownOutcome, IsSaidThenFoundOut) {
    const Row& row = GetParam();
    if (row.act == Act::BatchWrite) {
        BatchLink link;
        link.device = line.Path();
        link.address = Address;
        link.speedIndex = SpeedIndex;
        link.shortTimeouts = true;
        const fs::path file = folder.path() / "saved.vokcfg.json";
        ASSERT_EQ(BatchRunner(link).Save(file).status, exit_status::Ok);
        const sim::Memory memory = simulator.GetMemory();
        Lie();
        const BatchResult r = BatchRunner(link).Write(file);
        EXPECT_EQ(r.status, exit_status::NotKnown) << r.error;
        for (const char* part : row.said) EXPECT_NE(r.error.find(part), std::string::npos) << r.error;
        EXPECT_EQ(simulator.Stats().commits, row.commits);
        EXPECT_EQ(simulator.GetMemory(), memory) << "the file is what the instrument held";
        return;
    }

    Connect();
    const sim::Memory original = simulator.GetMemory();
    const std::size_t from = Reports().size();
    Image written{};
    switch (row.act) {
        case Act::Password:
            Lie();
            Run([&] { app->WritePassword("4321"); });
            break;
        case Act::Write:
            Edit();
            written = instrument.ED;
            Lie();
            Run([&] { app->WriteEdited(); });
            break;
        case Act::Factory:
            instrument.PackFactory(written.data(), written.size());
            {
                // The factory image in the instrument's own byte order.
                Image unpacked{};
                for (std::size_t u = 0; u < 256; ++u) {
                    unpacked[4 * u] = written[4 * u + 2];
                    unpacked[4 * u + 1] = written[4 * u + 3];
                    unpacked[4 * u + 2] = written[4 * u];
                    unpacked[4 * u + 3] = written[4 * u + 1];
                }
                written = unpacked;
            }
            controls.answer = true;
            Lie();
            Run([&] { app->WriteFactoryConfiguration(); });
            break;
        case Act::Restart:
            Lie();
            Run([&] { app->RestartInstrument(); });
            break;
        case Act::Read:
            Lie();
            Run([&] { app->ReadConfiguration(); });
            break;
        case Act::BatchWrite:
            break;
    }

    EXPECT_TRUE(SaidInOrder(row.said, from));
    for (const char* failure : {"Ошибка записи конфигурации!", "Пароль не записан: прибор не ответил"}) {
        if (row.fate != Fate::CancelBeforeIt) {
            EXPECT_FALSE(Logged(failure)) << "an outcome not known told as a failure\n" << Log();
        }
    }
    EXPECT_EQ(row.cancelled, Logged(Cancelled)) << Log();
    EXPECT_FALSE(Inside(*app).port.Cancelled()) << "the cancel outlived its operation";
    EXPECT_EQ(simulator.Stats().commits, row.commits);
    if (row.act == Act::Password) {
        const bool sent = row.fate != Fate::CancelBeforeIt;
        EXPECT_EQ(simulator.Stats().lastPassword.has_value(), sent);
    }

    // The instrument's memory: the ranges it took hold the new image, the rest is as it was.
    const sim::Memory memory = simulator.GetMemory();
    if (row.act == Act::Write || row.act == Act::Factory) {
        const auto same = [&](std::size_t a, std::size_t b, const auto& image) {
            for (std::size_t i = a; i < b; ++i) {
                if (memory[i] != image[i]) return false;
            }
            return true;
        };
        EXPECT_TRUE(same(0, 64, row.rangesIn >= 1 ? written : original)) << "the first range";
        EXPECT_TRUE(same(144, 252, row.rangesIn >= 2 ? written : original)) << "the second range";
        EXPECT_TRUE(same(64, 144, original) && same(252, 1024, original)) << "bytes no write sends";
    } else {
        EXPECT_EQ(memory, original);
    }
    if (row.act == Act::Write) {
        // The recovery file goes once the read has shown the new image, and only then.
        EXPECT_EQ(Inside(*app).files.UnwrittenFile().empty(), !row.recoveryKept) << Log();
        if (row.recoveryKept) {
            EXPECT_TRUE(fs::exists(Inside(*app).files.UnwrittenFile()));
            EXPECT_TRUE(Inside(*app).files.HasUnwrittenEdits());
        } else {
            EXPECT_FALSE(Inside(*app).files.HasUnwrittenEdits());
        }
        EXPECT_EQ(instrument.ED, written) << "the edits stay in the window";
    }
    EXPECT_EQ(Inside(*app).session.Address(), row.endAddress) << Log();
    EXPECT_EQ(simulator.Address(), row.commits > 0 && row.act == Act::Factory ? 1 : Address);
}

// The instrument known to move: the factory write's commit may be answered from address 1, where
// the factory image puts it; a configuration write that keeps the address takes no such answer.
class MovingInstrument : public UnknownOutcome {};

TEST_F(MovingInstrument, TheFactoryCommitIsTakenFromTheFactoryAddress) {
    Connect();
    const auto fromFactoryAddress = [](LyingProxy& proxy, const Bytes& request) -> std::optional<Bytes> {
        Bytes answer = proxy.Instrument(request);
        if (!IsCommit(request)) return answer;
        answer.resize(answer.size() - 2);
        answer[0] = 1;
        return WithCrc(answer);
    };
    line.SetLiar(fromFactoryAddress);
    controls.answer = true;
    const std::size_t from = Reports().size();
    Run([&] { app->WriteFactoryConfiguration(); });
    EXPECT_TRUE(
        SaidInOrder({"Запись завершена!", "Прибор подключен", "Чтение конфигурации завершено"}, from));
    EXPECT_FALSE(Logged("Ответ прибора не принят: ответ пришёл с адреса 1, а запрос послан на адрес 7"))
        << Log();
    EXPECT_EQ(simulator.Address(), 1);
    EXPECT_EQ(Inside(*app).session.Address(), 1);

    // Back at address 1 the same answer is its own; a write that keeps the address takes it as
    // it is. The instrument is moved back to 7 for the second half: an answer from 1 is then
    // another instrument's.
    simulator.SetAddress(Address);
    controls.setIndex("DevAdr", Address - 1);
    app->ChooseAddress(Address);
    Connect();
    instrument.ED[12] = static_cast<uint8_t>((instrument.ED[12] + 1) % 4);
    const std::size_t before = Reports().size();
    Run([&] { app->WriteEdited(); });
    EXPECT_TRUE(SaidInOrder({"Ответ прибора не принят: ответ пришёл с адреса 1, а запрос послан на адрес 7",
                             CommitUnknown, Checking, HoldsNew},
                            before));
}

INSTANTIATE_TEST_SUITE_P(Cases, UnknownOutcome, ::testing::ValuesIn(Rows),
                         [](const ::testing::TestParamInfo<Row>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace vok::test
