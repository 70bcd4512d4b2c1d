// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The batch actions against the simulated instrument on a pseudo-terminal, through the real
// serial code: each exit status with its one line, and that a file that does not load sends the
// instrument nothing at all.
#include "app/batch_runner.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/configuration_file.h"
#include "app/recording_device.h"
#include "configured_image.h"
#include "store/file_store.h"
#include "support/pty_pair.h"
#include "support/scoped_state.h"
#include "support/sim_on_pty.h"
#include "support/text_files.h"

namespace vok {
namespace {

namespace fs = std::filesystem;

using test::ReadText;
using test::Replaced;
using test::WriteText;

// For the messages of failed checks: one entry to a line, and nothing for an empty list.
std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
}

// Each case runs a BatchRunner against the simulator's terminal and looks at the outcome from
// three sides: the status and lines of the BatchResult, the frames and openings in record, and the
// simulator's memory. The version is a constructor argument so that a derived fixture can serve
// another firmware.
class BatchTest : public ::testing::Test, protected test::SimOnPty {
protected:
    explicit BatchTest(int32_t version = sim::DefaultVersion) : SimOnPty(1, version) {}

    // A fatal failure here keeps the case's body from running, so no case talks to a terminal that
    // nobody serves. TearDown is called even then.
    void SetUp() override { ASSERT_TRUE(Serve()) << server.Error(); }
    void TearDown() override { server.Stop(); }

    // An empty device stands for the simulator's terminal. Address and speed stay at the defaults
    // of BatchLink, which the expected lines show as "адрес 1, 19200 бит/с".
    BatchLink Link(const std::string& device = {}) const {
        BatchLink link;
        link.device = device.empty() ? server.Path() : device;
        link.shortTimeouts = true;
        return link;
    }
    // A runner whose frames the test sees.
    BatchRunner Runner(const BatchLink& link) {
        // A new record for each runner: FramesSent() and record->openings speak of the latest one
        // only. The fixture holds the record too, so it can be read after a temporary runner is
        // gone.
        record = std::make_shared<test::RecordingDevice::Record>();
        return BatchRunner(link, std::make_unique<test::RecordingDevice>(MakePlatformSerialDevice(), record));
    }
    BatchRunner Runner() { return Runner(Link()); }
    // Zero until the first runner is made, when there is no record yet.
    std::size_t FramesSent() const { return record ? record->frames.size() : 0; }

    fs::path File(const char* name) const { return folder / name; }
    // The instrument's configuration saved, as the first step of most cases.
    fs::path Saved() {
        // The check below is an EXPECT because a function that returns a value cannot use ASSERT.
        // Afterwards record belongs to this save, so a case makes its own runner before it counts
        // frames.
        const fs::path file = File("saved.vokcfg.json");
        const BatchResult r = Runner().Save(file);
        EXPECT_EQ(r.status, exit_status::Ok) << r.error;
        return file;
    }
    std::shared_ptr<test::RecordingDevice::Record> record;
    const test::TempFolder temp{"vok-batch"};
    // Initialised from temp, so it has to stay declared after it.
    const fs::path folder = temp.path();
};

TEST_F(BatchTest, SaveWritesWhatTheInstrumentHolds) {
    const fs::path file = File("saved.vokcfg.json");
    const BatchResult r = Runner().Save(file);
    ASSERT_EQ(r.status, exit_status::Ok) << r.error;
    EXPECT_TRUE(r.error.empty());
    EXPECT_EQ(r.output,
              std::vector<std::string>{"Конфигурация прибора на " + server.Path() +
                                       " (адрес 1, 19200 бит/с), прошивка v.01.91.0003, сохранена в файл " +
                                       PathText(file)});
    EXPECT_EQ(FramesSent(), 1u + 8u);  // the version, then the eight blocks
    // The file is read back through the parser, and its image must equal the whole memory, not
    // only the settings that have an entry in "values".
    const ParsedConfiguration parsed = ParseConfigurationText(ReadText(file));
    ASSERT_TRUE(parsed.ok) << parsed.problem;
    EXPECT_EQ(parsed.image, simulator.GetMemory());
    EXPECT_EQ(parsed.layout, 32);
}

// Written, read back and found equal; the instrument then holds the file's configuration.
TEST_F(BatchTest, WriteTakesTheFileIntoTheInstrumentAndChecksIt) {
    const fs::path saved = Saved();
    // Taken after the save, so it is exactly what the file describes.
    const sim::Memory original = simulator.GetMemory();
    sim::Memory changed = original;
    changed[0] = 22;      // another input type
    changed[216] = 0x55;  // the set point of ПУ 1
    changed[188] = 0x55;  // that of ПУ 4 in conditional units, which a file never gives
    simulator.SetMemory(changed);

    BatchResult r = Runner().Compare(saved);
    EXPECT_EQ(r.status, exit_status::Different);
    // The input type and the set point of ПУ 1 each give a line, hence at least two.
    EXPECT_GE(r.output.size(), 2u) << Joined(r.output);
    // The instrument's side comes from the changed byte 0, the file's side from the memory as it
    // was saved.
    EXPECT_EQ(r.output[0],
              "Тип датчика (SelMd): в приборе Сопротивление 0...320 Ом (R), в файле Термопара ХА (K) (HA)");

    r = Runner().Write(saved);
    ASSERT_EQ(r.status, exit_status::Ok) << r.error;
    // Only the last line is fixed here: lines about the file's values may come before the
    // confirmation.
    EXPECT_EQ(r.output.back(), "Конфигурация из файла " + PathText(saved) + " записана в прибор на " +
                                   server.Path() + " (адрес 1, 19200 бит/с) и проверена чтением");
    // version; the instrument's own bytes; two ranges and the commit; the read-back
    EXPECT_EQ(FramesSent(), 1u + 8u + 3u + 8u);
    // Bytes 0 and 216 return to the file's values. Byte 188 does not: the write first reads the
    // instrument's own bytes and sends back those that a file does not give.
    sim::Memory expected = original;
    expected[188] = 0x55;
    EXPECT_EQ(simulator.GetMemory(), expected);

    r = Runner().Compare(saved);
    EXPECT_EQ(r.status, exit_status::Ok);
    EXPECT_EQ(r.output, std::vector<std::string>{"Конфигурации совпадают"});
}

// A file that does not load is refused before the port is even opened.
TEST_F(BatchTest, AFileThatDoesNotLoadSendsNothing) {
    // Starting from a file that loads, each case spoils one thing, so the refusal can have no
    // other cause. The replaced pieces are spelled as the saved text has them, with one space
    // after the colon.
    const std::string good = ReadText(Saved());
    struct Case {
        const char* name;
        std::string text;
        int status;
    };
    const std::vector<Case> cases{
        {"truncated", good.substr(0, good.size() - 40), exit_status::BadFile},
        {"wrong version", Replaced(good, "\"version\": 1", "\"version\": 7"), exit_status::BadFile},
        {"non-number text", Replaced(good, "\"Dphi\": \"800.0\"", "\"Dphi\": \"восемьсот\""),
         exit_status::BadFile},
        {"missing image", Replaced(good, "\"image\"", "\"img\""), exit_status::BadFile},
    };
    // Taken after the save above, which sent requests of its own.
    const uint64_t requests = simulator.Stats().requests;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = File("bad.vokcfg.json");
        WriteText(file, c.text);
        for (const bool write : {true, false}) {
            // A new runner for each action, so that an empty list of openings proves something
            // about this action alone.
            BatchRunner runner = Runner();
            const BatchResult r = write ? runner.Write(file) : runner.Compare(file);
            EXPECT_EQ(r.status, c.status);
            // rfind from position 0 tests for a prefix: the reason that follows differs from case
            // to case and is left open.
            EXPECT_EQ(r.error.rfind("файл " + PathText(file) + " не годится: ", 0), 0u) << r.error;
            EXPECT_TRUE(record->openings.empty());
        }
    }
    // A file that is not there has a status of its own, apart from one that is there and does not
    // load.
    const BatchResult missing = Runner().Write(File("missing.vokcfg.json"));
    EXPECT_EQ(missing.status, exit_status::NoFile);
    EXPECT_EQ(missing.error, "файл " + PathText(File("missing.vokcfg.json")) + " не открыт: файл не найден");
    EXPECT_TRUE(record->openings.empty());
    // The same from the other end of the line: the simulator has counted no request since the
    // save.
    EXPECT_EQ(simulator.Stats().requests, requests);
}

// A file for the other layout is found out by the version read, and nothing else is sent.
TEST_F(BatchTest, AFileForTheOtherLayoutStopsAfterTheVersionRead) {
    TInstrument other;
    // 0x01500052 is v.01.80.0082, the lowest version accepted, whose memory has the 16-bit layout,
    // while the simulator's v.01.91.0003 has the 32-bit one.
    other.SelectLayout(0x01500052);
    WriteText(File("old.vokcfg.json"), ConfigurationText(other));
    const sim::Memory memory = simulator.GetMemory();
    const BatchResult r = Runner().Write(File("old.vokcfg.json"));
    EXPECT_EQ(r.status, exit_status::BadFile);
    EXPECT_EQ(r.error,
              "файл " + PathText(File("old.vokcfg.json")) +
                  " не годится: конфигурация для прибора с 16-битной раскладкой памяти (v.01.80.0082), а у "
                  "прибора v.01.91.0003 раскладка 32-битная");
    // The one frame is the version request. The file is sound in itself, and only the answer tells
    // that it does not suit this instrument, so this refusal cannot come before the port is
    // opened.
    EXPECT_EQ(FramesSent(), 1u);
    EXPECT_EQ(simulator.GetMemory(), memory);
}

// A saved file changed as a person or a damaged disk might: bytes of its image set, entries of
// its values left out or replaced.
struct FileEdit {
    // Pairs of an offset in image bytes, not in hex digits, and the new byte.
    std::vector<std::pair<std::size_t, uint8_t>> image;
    std::vector<std::string> leftOut;  // "*": every entry
    // Set after leftOut has been applied: together with "*" only these entries remain.
    std::vector<std::pair<std::string, nlohmann::ordered_json>> values;
    std::vector<std::string> extraKeys{};  // beside "values"
};

// The edits are applied in the order image, leftOut, values, extraKeys. ordered_json keeps the
// keys in the order they were read, where the plain json type would sort them.
std::string Edited(const std::string& text, const FileEdit& edit) {
    nlohmann::ordered_json file = nlohmann::ordered_json::parse(text);
    std::string image = file["image"].get<std::string>();
    for (const auto& [at, byte] : edit.image) {
        // Two digits and the terminating zero.
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", byte);
        // A byte takes two digits, so byte 216 is characters 432 and 433. The length stays the
        // same, and an offset past the end of the image throws.
        image.replace(2 * at, 2, hex);
    }
    file["image"] = image;
    for (const std::string& key : edit.leftOut) {
        if (key == "*") {
            file["values"] = nlohmann::ordered_json::object();
        } else {
            file["values"].erase(key);
        }
    }
    for (const auto& [key, value] : edit.values) file["values"][key] = value;
    for (const std::string& key : edit.extraKeys) file[key] = 1;
    return file.dump(2);
}

// The simulator's configured instrument, which every case starts from.
sim::Memory Configured() { return sim::ConfiguredImage(sim::DefaultVersion, 1, 3); }

// A 32-bit little-endian value as image bytes at offset.
std::vector<std::pair<std::size_t, uint8_t>> Word(std::size_t offset, int32_t value) {
    // Made unsigned so that the shifts of a negative value are plain: -50000 is 0xFFFF3CB0 and
    // gives B0 3C FF FF.
    const auto v = static_cast<uint32_t>(value);
    return {{offset, static_cast<uint8_t>(v)},
            {offset + 1, static_cast<uint8_t>(v >> 8)},
            {offset + 2, static_cast<uint8_t>(v >> 16)},
            {offset + 3, static_cast<uint8_t>(v >> 24)}};
}

struct ReachCase {
    const char* name;
    FileEdit edit;
    const char* refusal;                            // nullptr: written
    // Empty in the refused cases, which never call it. A case with a null refusal must have one,
    // since calling an empty std::function throws.
    std::function<void(const sim::Memory&)> check;  // of the instrument's memory after a write
};

// What a file can put into the instrument: every shown setting inside the limits the window
// keeps, from values (limited) or from the image (else refused, nothing sent); what is written is
// what the file says, so that a comparison right after finds nothing.
TEST_F(BatchTest, NothingUncheckedReachesTheInstrument) {
    const std::string good = ReadText(Saved());
    // The reverse of Word. The top byte is cast before its shift, so that a negative value does
    // not overflow an int on the way.
    const auto s32 = [](const sim::Memory& m, std::size_t at) {
        return static_cast<int32_t>(m[at] | m[at + 1] << 8 | m[at + 2] << 16 |
                                    static_cast<uint32_t>(m[at + 3]) << 24);
    };
    // Set points and ranges are kept in tenths: 99999.0 is the word 999990, and 9999.0, limited to
    // 800.0, must arrive as 8000. A setting left out of "values" is refused by name, and when all
    // are gone SelMd is the one named. Settings such as r4Ch1, taken from the image byte, are
    // refused by offset and value. For the word at 32, the low half of 0x10000 is already zero: a
    // write of two bytes alone would leave 65536 where the text asks for 0.
    const std::vector<ReachCase> cases{
        {"no values, a set point of 99999.0 in the image",
         {Word(216, 999990), {"*"}, {}},
         "в «values» нет параметра «SelMd»",
         {}},
        {"a set point of -5000.0 in the image, left out of values",
         {Word(216, -50000), {"sCh1"}, {}},
         "в «values» нет параметра «sCh1»",
         {}},
        {"input type 200 in the image, left out",
         {{{0, 200}}, {"SelMd"}, {}},
         "в «values» нет параметра «SelMd»",
         {}},
        {"input type 200 in the image and in values",
         {{{0, 200}}, {}, {{"SelMd", 200}}},
         "«SelMd»: в списке нет пункта 200 (пункты 0..22)",
         {}},
        {"a list index beyond any integer",
         {{}, {}, {{"SelMd", 18446744073709551615ULL}}},
         "«SelMd»: в списке нет пункта 18446744073709551615 (пункты 0..22)",
         {}},
        {"a range of 30000.0 in the image, left out",
         {Word(36, 300000), {"Dphi"}, {}},
         "в «values» нет параметра «Dphi»",
         {}},
        {"averaging byte 0, left out", {{{8, 0}}, {"Medt"}, {}}, "в «values» нет параметра «Medt»", {}},
        {"relay channel 4 at 7",
         {{{162, 7}}, {}, {}},
         "«r4Ch1»: байт 162 = 7 из «image»: такого пункта в списке нет (пункты 0..2)",
         {}},
        {"channel 1 from threshold device 4 at 9",
         {{{147, 9}}, {}, {}},
         "«r1Ch4»: байт 147 = 9 из «image»: такого пункта в списке нет (пункты 0..2)",
         {}},
        {"relay channel 5 at 0xFF",
         {{{173, 0xFF}}, {}, {}},
         "«r5ChA»: байт 173 = 255 из «image»: такого пункта в списке нет (пункты 0..2)",
         {}},
        {"ПУ 4's set point 0x7FFFFFFF is not written",
         {Word(228, 0x7FFFFFFF), {}, {}},
         nullptr,
         [&](const sim::Memory& m) {
             // The file loads in spite of this word, and the instrument keeps what it had there.
             EXPECT_EQ(s32(m, 228), s32(Configured(), 228)) << "the instrument's own";
         }},
        {"the conditional set point of ПУ 1, not in force, is not written",
         {Word(176, 0x7FFFFFFF), {}, {}},
         nullptr,
         [&](const sim::Memory& m) {
             // The word at 176 is not the one sCh1 sets, which lies at 216; the file's value for
             // it is dropped without a refusal.
             EXPECT_EQ(s32(m, 176), s32(Configured(), 176)) << "the instrument's own";
         }},
        {"bytes 11, 14..31, 56..63 are not written",
         {{{11, 0x99}, {14, 0x99}, {31, 0x99}, {56, 0x99}, {63, 0x99}}, {}, {}},
         nullptr,
         [&](const sim::Memory& m) {
             // Byte 11 and both ends of the two ranges.
             for (std::size_t at : {11u, 14u, 31u, 56u, 63u}) EXPECT_EQ(m[at], Configured()[at]) << at;
         }},
        {"a key nobody knows", {{}, {}, {}, {"extra"}}, "«extra»: такого ключа в файле конфигурации нет", {}},
        {"a set point of 9999.0 in values is limited",
         {{}, {}, {{"sCh1", "9999.0"}}},
         nullptr,
         [&](const sim::Memory& m) { EXPECT_EQ(s32(m, 216), 8000); }},
        {"a range word whose text is right replaces its whole slot",
         {Word(32, 0x10000), {}, {{"Dplo", "0.0"}}},
         nullptr,
         [&](const sim::Memory& m) { EXPECT_EQ(s32(m, 32), 0); }},
        {"no values and a good image", {{}, {"*"}, {}}, "в «values» нет параметра «SelMd»", {}},
    };
    for (const ReachCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew each time, so that what one case wrote does not carry over into the next.
        simulator.SetMemory(sim::ConfiguredImage(sim::DefaultVersion, 1, 3));
        const sim::Memory before = simulator.GetMemory();
        const fs::path file = File("edited.vokcfg.json");
        WriteText(file, Edited(good, c.edit));
        BatchResult r = Runner().Write(file);
        if (c.refusal != nullptr) {
            EXPECT_EQ(r.status, exit_status::BadFile);
            EXPECT_EQ(r.error, "файл " + PathText(file) + " не годится: " + c.refusal);
            // Looked at before the Compare below, whose runner replaces record.
            EXPECT_TRUE(record->openings.empty()) << "refused before the port is opened";
            EXPECT_EQ(simulator.GetMemory(), before);
            r = Runner().Compare(file);  // which says the same
            EXPECT_EQ(r.status, exit_status::BadFile);
            EXPECT_EQ(r.error, "файл " + PathText(file) + " не годится: " + c.refusal);
            continue;
        }
        // An ASSERT leaves the whole test, so the cases after a failed write are not run.
        ASSERT_EQ(r.status, exit_status::Ok) << r.error << "\n" << Joined(r.output);
        c.check(simulator.GetMemory());
        // Words that the write left to the instrument still differ from the file's image here, and
        // the comparison must not report them.
        r = Runner().Compare(file);
        EXPECT_EQ(r.status, exit_status::Ok) << Joined(r.output);
        // The last line only: for a limited value a line about the limit comes first.
        EXPECT_EQ(r.output.back(), "Конфигурации совпадают");
    }
}

// The comparison shows what the file says, and what its limits make of it beside.
TEST_F(BatchTest, CompareShowsTheFilesOwnValueAndTheLimitedOne) {
    const fs::path file = File("limited.vokcfg.json");
    // The image still holds the saved set point of 250.0; only the text in "values" is changed.
    WriteText(file, Edited(ReadText(Saved()), {{}, {}, {{"sCh1", "9999.0"}}}));
    BatchResult r = Runner().Compare(file);
    // The instrument's 250.0 differs from the limited 800.0 too, so this is a true difference and
    // not just a note about the limit.
    EXPECT_EQ(r.status, exit_status::Different);
    EXPECT_EQ(r.output, std::vector<std::string>{
                            "ПУ 1: уставка (sCh1): в приборе 250.0, в файле 9999.0 (ограничено до 800.0)"});
    ASSERT_EQ(Runner().Write(file).status, exit_status::Ok);
    // The instrument now holds 800.0, which is what the limits make of 9999.0: nothing differs,
    // but the limit is still told in a line of its own.
    r = Runner().Compare(file);
    EXPECT_EQ(r.status, exit_status::Ok);
    EXPECT_EQ(r.output,
              (std::vector<std::string>{"«sCh1»: 9999.0 ограничено до 800.0", "Конфигурации совпадают"}));
}

// A file the user made read-only stays as it was: the save fails with its status and says why.
TEST_F(BatchTest, SaveLeavesAReadOnlyFileAsItWas) {
    const fs::path file = File("reference.vokcfg.json");
    WriteText(file, "reference");
    // 0444 takes the right to write from the owner as well. Replacing a file by a rename asks only
    // for rights to its folder, so this mode alone would not stop such a save; the text and the
    // mode are therefore both checked afterwards.
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    const BatchResult r = Runner().Save(file);
    EXPECT_EQ(r.status, exit_status::CannotSave);
    EXPECT_EQ(r.error,
              "файл " + PathText(file) + " не сохранён: файл только для чтения: не перезаписывается");
    EXPECT_EQ(ReadText(file), "reference");
    EXPECT_EQ(fs::status(file).permissions(),
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

// The arrange functions below get the fixture as a BatchFailureTest&. Protected members cannot be
// reached through that type from the class TEST_F derives from it, so these two are made public.
class BatchFailureTest : public BatchTest {
public:
    using BatchTest::ChangeFaults;
    using BatchTest::server;
};

struct Failure {
    const char* name;
    // Runs before the runner is made, and may set faults in the simulator or change the link.
    std::function<void(BatchFailureTest&, BatchLink&)> arrange;
    bool write;  // else a save
    int status;
    // Called with the device of the link as arrange left it.
    std::function<std::string(const std::string& device)> line;
};

TEST_F(BatchFailureTest, EachFailureHasItsStatusAndLine) {
    // Saved while the instrument has no faults: the write case needs a file that loads.
    const fs::path saved = Saved();
    const std::vector<Failure> cases{
        {"no answer",
         [](BatchFailureTest& t, BatchLink&) { t.ChangeFaults([](sim::Faults& f) { f.noAnswer = true; }); },
         false, exit_status::NoAnswer,
         [](const std::string& device) {
             return "прибор не отвечает на " + device + " (адрес 1, 19200 бит/с)";
         }},
        {"another address", [](BatchFailureTest&, BatchLink& link) { link.address = 9; }, false,
         exit_status::NoAnswer,
         [](const std::string& device) {
             return "прибор не отвечает на " + device + " (адрес 9, 19200 бит/с)";
         }},
        {"no such port", [](BatchFailureTest&, BatchLink& link) { link.device = "/dev/vok-no-such-adapter"; },
         false, exit_status::LineFailed,
         [](const std::string&) { return std::string("порт /dev/vok-no-such-adapter не найден"); }},
        {"a folder as the port", [](BatchFailureTest&, BatchLink& link) { link.device = "/tmp"; }, false,
         exit_status::LineFailed,
         [](const std::string&) { return std::string("/tmp не является последовательным портом"); }},
        {"write refused",
         [](BatchFailureTest& t, BatchLink&) {
             // 0x0034 is the register the commit goes to, as the script in BatchReadBack shows,
             // and 4 is the Modbus exception code it is answered with.
             t.ChangeFaults([](sim::Faults& f) { f.exceptions[0x0034] = 4; });
         },
         true, exit_status::LineFailed,
         [](const std::string& device) {
             return "запись в прибор на " + device +
                    " (адрес 1, 19200 бит/с) не выполнена: прибор не принял её";
         }},
        {"read broken off",
         [](BatchFailureTest& t, BatchLink&) { t.ChangeFaults([](sim::Faults& f) { f.dropEvery = 4; }); },
         false, exit_status::LineFailed,
         [](const std::string& device) {
             // The version was answered before the break, so this counts as a failed line and not
             // as an instrument that does not answer.
             return "чтение конфигурации с прибора на " + device +
                    " (адрес 1, 19200 бит/с) прервалось: прибор перестал отвечать";
         }},
    };
    for (const Failure& c : cases) {
        SCOPED_TRACE(c.name);
        // The simulator keeps its faults from one case to the next, so they are cleared first.
        ChangeFaults([](sim::Faults& f) { f = sim::Faults{}; });
        BatchLink link = Link();
        c.arrange(*this, link);
        BatchRunner runner = Runner(link);
        const fs::path out = File("out.vokcfg.json");
        const BatchResult r = c.write ? runner.Write(saved) : runner.Save(out);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.error, c.line(link.device));
        // A save that breaks off leaves no file behind, not even a partial one.
        EXPECT_FALSE(fs::exists(out));
    }
    // With the faults gone the read succeeds, and only the folder can make this save fail.
    ChangeFaults([](sim::Faults& f) { f = sim::Faults{}; });
    const BatchResult r = Runner().Save("/vok-no-such-folder/x.vokcfg.json");
    EXPECT_EQ(r.status, exit_status::CannotSave);
    EXPECT_EQ(r.error, "файл /vok-no-such-folder/x.vokcfg.json не сохранён: нет папки /vok-no-such-folder");
}

class OldInstrumentTest : public BatchTest {
protected:
    // 0x51 is 81, so this is v.01.80.0081, one build below the lowest version accepted.
    OldInstrumentTest() : BatchTest(0x01500051) {}
};

TEST_F(OldInstrumentTest, RefusedFirmwareHasItsOwnStatus) {
    const BatchResult r = Runner().Save(File("x.vokcfg.json"));
    EXPECT_EQ(r.status, exit_status::OldFirmware);
    EXPECT_EQ(r.error,
              "прибор на " + server.Path() +
                  " (адрес 1, 19200 бит/с) с прошивкой v.01.80.0081 не поддерживается: программа работает с "
                  "прошивкой v.01.80.0082 и новее");
    // The refusal comes before anything is written to the disk.
    EXPECT_FALSE(fs::exists(File("x.vokcfg.json")));
}

// An instrument that takes every write and then reads back something else: the write is not
// confirmed, and the differences are named.
TEST(BatchReadBack, AnInstrumentThatKeepsSomethingElseIsFoundOut) {
    const test::TempFolder temp("vok-batch");
    const fs::path& folder = temp.path();
    // The file's side: a configured image with the set point of ПУ 1 at 250.0.
    TInstrument written;
    written.SelectLayout(sim::DefaultVersion);
    written.ED = sim::ConfiguredImage(sim::DefaultVersion, 1, 3);
    WriteText(folder / "file.vokcfg.json", ConfigurationText(written));

    // Used only to work out the answers to reads. The write is acknowledged by the script and
    // never reaches this memory, so both reads return the same bytes.
    sim::Simulator liar(1, sim::DefaultVersion);
    sim::Memory kept = liar.GetMemory();
    kept[188] = 0x11;  // entry 3, which a file never gives: read first, it goes back as it was
    kept[216] = 0x10;  // entry 10: the set point of ПУ 1
    // With 0x10 below it this makes 0x2710, that is 10000 tenths: the 1000.0 of the expected line.
    kept[217] = 0x27;
    liar.SetMemory(kept);
    // Requests are written here without their checksum, which is added before the simulator is
    // asked.
    const auto answer = [&liar](test::Bytes request) {
        request = test::WithCrc(request);
        return liar.Answer(request.data(), request.size());
    };
    // A step is the length of the request to wait for and the answer to it. A read request is six
    // bytes and a two-byte checksum, hence 8. The first one asks for the two registers of the
    // version.
    std::vector<test::ScriptedPeer::Step> steps{{8, answer({1, 3, 0x00, 0x5E, 0, 2})}};
    const auto readAll = [&] {
        for (uint8_t block = 0; block < 8; ++block) {
            // The fifth byte is the first four-byte word and the sixth the number of words: 0x20
            // words are a block of 128 bytes, and block 7 starts at word 0xE0, byte 896.
            steps.push_back({8, answer({1, 3, 0x00, 0x48, static_cast<uint8_t>(block * 0x20), 0x20})});
        }
    };
    readAll();  // the instrument's own bytes
    // Seven bytes before the data, 0x10 words of four bytes and the checksum: 7 + 64 + 2 = 73. The
    // second range has 0x1B words from word 0x24, so 7 + 108 + 2 = 117. Each answer repeats the
    // start and the count, as an instrument that took the range would.
    steps.push_back({73, test::WithCrc({1, 0x10, 0x00, 0x48, 0x00, 0x10})});
    steps.push_back({117, test::WithCrc({1, 0x10, 0x00, 0x48, 0x24, 0x1B})});
    // The commit, function 06, whose answer is an echo of the request.
    steps.push_back({8, test::WithCrc({1, 0x06, 0x00, 0x34, 0x00, 0x01})});
    readAll();  // the read-back
    test::PtyPair pty;
    test::ScriptedPeer peer(pty, steps);
    BatchLink link;
    link.device = pty.slavePath();
    link.shortTimeouts = true;
    const BatchResult r = BatchRunner(link).Write(folder / "file.vokcfg.json");
    peer.join();
    // Each request was acknowledged, so it is the read-back alone that brings this status.
    EXPECT_EQ(r.status, exit_status::NotTaken);
    EXPECT_EQ(r.error,
              "запись в прибор на " + pty.slavePath() +
                  " (адрес 1, 19200 бит/с) не подтвердилась: после неё в приборе иное (различий: 1)");
    // One difference, not two: byte 188 is also unlike the file's image, but the file does not
    // give it, so it was sent back as read and is not counted.
    EXPECT_EQ(r.output, (std::vector<std::string>{"ПУ 1: уставка (sCh1): в приборе 1000.0, записано 250.0"}));
}

}  // namespace
}  // namespace vok
