// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Configuration files in both layouts against the simulated instrument on a pseudo-terminal,
// through the real serial code: save, open and write round trips, a hand-edited value, every kind
// of bad file, the recovery file of a write cut off, the comparison with the instrument, and the
// two questions that guard edits and the factory write.
#include "app/configuration_files.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/configuration_file.h"
#include "app/sim_fixture.h"
#include "store/file_store.h"
#include "support/inside.h"
#include "support/scoped_state.h"
#include "support/text_files.h"

using vok::test::Inside;

namespace vok {
namespace {

namespace fs = std::filesystem;

using test::ReadText;
using test::Replaced;
using test::WriteText;

// The image a file holds.
Image ImageOf(const std::string& text) {
    const ParsedConfiguration parsed = ParseConfigurationText(text);
    EXPECT_TRUE(parsed.ok) << parsed.problem;
    return parsed.image;
}

bool Written(std::size_t i) { return InWrittenRanges(i); }

// A folder of its own for each test, which is also the user's state folder, so that the recovery
// files of its writes can be looked at.
class FilesTest : public test::SimFixture, public ::testing::WithParamInterface<int32_t> {
public:
    // For the steps of a table, which act on the fixture from outside.
    using SimFixture::app;
    using SimFixture::ChangeFaults;
    using SimFixture::Connect;
    using SimFixture::controls;
    using SimFixture::instrument;

    FilesTest() : SimFixture(1, GetParam()) {}

    void SetUp() override {
        SimFixture::SetUp();
        Inside(*app).port.ShortTimeouts = true;
    }

    fs::path File(const char* name) const { return folder / name; }
    fs::path RecoveryFiles() const { return folder / "state" / "vok8150-config"; }
    std::vector<fs::path> Recovered() const {
        std::vector<fs::path> files;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(RecoveryFiles(), error))
            files.push_back(entry.path());
        return files;
    }
    // The instrument's memory in the two write ranges, every byte changed, bar address and speed.
    void ChangeInstrument() {
        sim::Memory memory = simulator.GetMemory();
        for (std::size_t i = 0; i < memory.size(); ++i) {
            if (Written(i) && i != sim::AddressOffset && i != sim::SpeedOffset)
                memory[i] = static_cast<uint8_t>(i * 7 + 1);
        }
        simulator.SetMemory(memory);
    }
    // What opening a file of image `file` over `own` gives: the file's bytes where a file gives
    // them (in the units it puts in force), the instrument's own everywhere else.
    Image Opened(const Image& file, const Image& own) const {
        TInstrument shown = instrument;
        shown.ED = file;
        const std::array<bool, 1024> given = FileGivenBytes(shown);
        Image result = own;
        for (std::size_t i = 0; i < result.size(); ++i) {
            if (InWrittenRanges(i) && given[i]) result[i] = file[i];
        }
        return result;
    }
    void Type(const char* field, const char* text) {
        app->EnterField(field);
        controls.setText(field, text);
        app->LeaveField(field, controls.text(field));
    }

    const test::TempFolder temp{"vok-files"};
    const fs::path folder = temp.path();
    const test::ScopedEnv state{"XDG_STATE_HOME", (folder / "state").string()};
};

INSTANTIATE_TEST_SUITE_P(Layouts, FilesTest, ::testing::Values(0x015B0001, 0x015B0003),
                         [](const auto& layout) {
                             return layout.param >= Layout32Version ? "Layout32" : "Layout16";
                         });

// save -> the instrument changes -> open -> "Запись": the instrument holds the file's image again.
TEST_P(FilesTest, SaveOpenWriteBringsTheInstrumentBackToTheFile) {
    Connect();
    const sim::Memory original = simulator.GetMemory();
    ASSERT_TRUE(Inside(*app).files.Save(File("saved.vokcfg.json")));
    const std::string text = ReadText(File("saved.vokcfg.json"));
    EXPECT_EQ(ImageOf(text), original);
    EXPECT_NE(text.find(std::string("\"layout\": ") + (instrument.IsLayout32() ? "32" : "16")),
              std::string::npos);
    EXPECT_NE(text.find("\"firmware\": \"" + VersionText(GetParam()) + "\""), std::string::npos);

    ChangeInstrument();
    app->ReadConfiguration();
    ASSERT_NE(instrument.ED, original);
    const Image own = instrument.ED;
    const std::size_t sent = FramesSent();
    ASSERT_TRUE(Inside(*app).files.Open(File("saved.vokcfg.json"))) << controls.messages.back();
    EXPECT_EQ(FramesSent(), sent) << "opening sends nothing";
    // The bytes the file gives are the file's; the set points of devices 4 and 5, those of the
    // units not in force and the bytes no setting holds stay the instrument's.
    const Image opened = Opened(original, own);
    EXPECT_EQ(instrument.ED, opened);
    EXPECT_NE(opened, original);
    // The window shows it as after a read.
    EXPECT_EQ(controls.text("sCh1"), "250.0");
    EXPECT_EQ(controls.text("Dphi"), "800.0");
    EXPECT_EQ(controls.index("SelMd"), 11);
    EXPECT_FALSE(Inside(*app).files.HasUnwrittenEdits());

    app->WriteEdited();
    EXPECT_EQ(simulator.GetMemory(), opened);
    EXPECT_TRUE(Recovered().empty()) << "a write the instrument took leaves no recovery file";
}

// A file saved from one instrument keeps the address and speed the window talks at, and the
// bytes a write never sends stay the instrument's own.
TEST_P(FilesTest, OpeningKeepsTheLinkAndTheInstrumentsOwnBytes) {
    Connect();
    TInstrument other = instrument;
    other.ED[9] = 42;      // another instrument's address
    other.ED[10] = 6;      // and speed
    other.ED[100] = 0x5A;  // its calibration bytes
    other.ED[700] = 0x5A;
    WriteText(File("other.vokcfg.json"), ConfigurationText(other));
    const Image before = instrument.ED;
    ASSERT_TRUE(Inside(*app).files.Open(File("other.vokcfg.json")));
    EXPECT_EQ(instrument.ED, before);
}

// A hand-edited set point beyond the range goes in as typing would put it: limited, and said so.
TEST_P(FilesTest, AHandEditedValueBeyondItsLimitIsLimited) {
    Connect();
    ASSERT_TRUE(Inside(*app).files.Save(File("saved.vokcfg.json")));
    WriteText(File("edited.vokcfg.json"),
              Replaced(ReadText(File("saved.vokcfg.json")), "\"sCh1\": \"250.0\"", "\"sCh1\": \"9999.0\""));
    ASSERT_TRUE(Inside(*app).files.Open(File("edited.vokcfg.json")));
    EXPECT_EQ(instrument.ReadSetPoint(10), 8000);
    EXPECT_EQ(controls.text("sCh1"), "800.0");
    EXPECT_EQ(Reports().back(), "«sCh1»: 9999.0 ограничено до 800.0");
    EXPECT_TRUE(Logged("Конфигурация открыта из файла " + PathText(File("edited.vokcfg.json"))));
}

struct BadFile {
    const char* name;
    std::function<std::string(const std::string& good, const TInstrument& in)> make;
    const char* problem;
};

// Each refused with the file and the problem named; nothing in the window or the images changes.
TEST_P(FilesTest, BadFilesAreRefusedAndChangeNothing) {
    Connect();
    ASSERT_TRUE(Inside(*app).files.Save(File("good.vokcfg.json")));
    const std::string good = ReadText(File("good.vokcfg.json"));
    const bool wide = instrument.IsLayout32();
    const std::vector<BadFile> cases{
        {"truncated", [](const std::string& g, const TInstrument&) { return g.substr(0, g.size() / 2); },
         "текст обрывается раньше конца (файл повреждён)"},
        {"empty", [](const std::string&, const TInstrument&) { return std::string(); },
         "текст обрывается раньше конца (файл повреждён)"},
        {"not JSON", [](const std::string&, const TInstrument&) { return std::string("format=vok8150\n"); },
         "это не JSON: ошибка у символа 2 (файл повреждён)"},
        {"other layout",
         [](const std::string&, const TInstrument& in) {
             TInstrument other;
             other.SelectLayout(in.IsLayout32() ? 0x01500052 : Layout32Version);
             return ConfigurationText(other);
         },
         wide ? "конфигурация для прибора с 16-битной раскладкой памяти (v.01.80.0082), а у прибора "
                "v.01.91.0003 "
                "раскладка 32-битная"
              : "конфигурация для прибора с 32-битной раскладкой памяти (v.01.91.0002), а у прибора "
                "v.01.91.0001 "
                "раскладка 16-битная"},
        {"wrong version",
         [](const std::string& g, const TInstrument&) {
             return Replaced(g, "\"version\": 1", "\"version\": 2");
         },
         "версия формата 2 не поддерживается (программа читает версию 1)"},
        {"other format",
         [](const std::string& g, const TInstrument&) {
             return Replaced(g, "\"vok8150-config\"", "\"vok8160-config\"");
         },
         "это не файл конфигурации ВОК-8150 («format»: \"vok8160-config\")"},
        {"non-number text",
         [](const std::string& g, const TInstrument&) {
             return Replaced(g, "\"sCh1\": \"250.0\"", "\"sCh1\": \"250.0 C\"");
         },
         "«sCh1»: «250.0 C» не число"},
        {"missing image",
         [](const std::string& g, const TInstrument&) {
             const std::size_t at = g.find(",\n  \"image\"");
             return g.substr(0, at) + "\n}\n";
         },
         "нет ключа «image»"},
        {"short image",
         [](const std::string& g, const TInstrument&) {
             return Replaced(g, "\"image\": \"", "\"image\": \"00");
         },
         "«image»: нужно 2048 шестнадцатеричных цифр (1024 байта), а в файле 2050"},
        {"missing values",
         [](const std::string& g, const TInstrument&) { return Replaced(g, "\"values\"", "\"valuez\""); },
         "нет ключа «values»"},
        {"list index as text",
         [](const std::string& g, const TInstrument&) {
             return Replaced(g, "\"SelMd\": 11", "\"SelMd\": \"11\"");
         },
         "«SelMd»: нужен номер пункта списка, целое число"},
        {"no such item",
         [](const std::string& g, const TInstrument&) {
             return Replaced(g, "\"SelMd\": 11", "\"SelMd\": 40");
         },
         "«SelMd»: в списке нет пункта 40 (пункты 0..22)"},
        {"unknown setting",
         [](const std::string& g, const TInstrument&) { return Replaced(g, "\"sCh1\"", "\"sCh9\""); },
         "«sCh9»: такого параметра в окне нет"},
        {"text after the end", [](const std::string& g, const TInstrument&) { return g + "x"; }, nullptr},
        {"unknown key",
         [](const std::string& g, const TInstrument&) {
             return Replaced(g, "\"layout\"", "\"colour\": [1, {\"a\": 2}],\n  \"layout\"");
         },
         "«colour»: такого ключа в файле конфигурации нет"},
        {"repeated key",
         [](const std::string& g, const TInstrument&) {
             return Replaced(g, "\"version\": 1", "\"version\": 1,\n  \"version\": 1");
         },
         "ключ «version» задан дважды"},
        {"repeated setting",
         [](const std::string& g, const TInstrument&) {
             return Replaced(g, "\"SelMd\": 11", "\"SelMd\": 11, \"SelMd\": 12");
         },
         "«SelMd»: задан дважды"},
        {"list index beyond any integer",
         [](const std::string& g, const TInstrument&) {
             return Replaced(g, "\"SelMd\": 11", "\"SelMd\": 18446744073709551615");
         },
         "«SelMd»: в списке нет пункта 18446744073709551615 (пункты 0..22)"},
        {"setting as an object",
         [](const std::string& g, const TInstrument&) {
             return Replaced(g, "\"sCh1\": \"250.0\"", "\"sCh1\": {\"text\": \"250.0\"}");
         },
         "«sCh1»: нужно число в кавычках, как в окне, например \"250.0\""},
    };
    const std::size_t sent = FramesSent();
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = File("bad.vokcfg.json");
        WriteText(file, c.make(good, instrument));
        const Image ee = instrument.EE, ed = instrument.ED;
        const auto texts = controls.texts;
        const auto indices = controls.indices;
        const std::size_t lines = controls.log.size();
        controls.messages.clear();
        EXPECT_FALSE(Inside(*app).files.Open(file));
        ASSERT_EQ(controls.messages.size(), 1u);
        // Text after the end is named where it starts: the character after the good file.
        const std::string problem =
            c.problem != nullptr
                ? std::string(c.problem)
                : "это не JSON: ошибка у символа " + std::to_string(good.size() + 1) + " (файл повреждён)";
        EXPECT_EQ(controls.messages[0], "Файл " + PathText(file) + " не открыт: " + problem);
        EXPECT_EQ(instrument.EE, ee);
        EXPECT_EQ(instrument.ED, ed);
        EXPECT_EQ(controls.texts, texts);
        EXPECT_EQ(controls.indices, indices);
        EXPECT_EQ(controls.log.size(), lines);
    }
    controls.messages.clear();
    EXPECT_FALSE(Inside(*app).files.Open(File("no such file.vokcfg.json")));
    EXPECT_EQ(controls.messages,
              std::vector<std::string>{"Файл " + PathText(File("no such file.vokcfg.json")) +
                                       " не открыт: файл не найден"});
    // "Открыть…" of a device or a pipe is refused at once: nothing waits, nothing grows.
    ASSERT_EQ(::mkfifo(File("pipe").c_str(), 0600), 0);
    for (const fs::path& odd : {fs::path("/dev/zero"), File("pipe")}) {
        controls.messages.clear();
        EXPECT_FALSE(Inside(*app).files.Open(odd));
        EXPECT_EQ(controls.messages, std::vector<std::string>{"Файл " + PathText(odd) +
                                                              " не открыт: это не обычный файл (устройство, "
                                                              "канал или сокет)"});
    }
    EXPECT_EQ(FramesSent(), sent);
}

// The write is cut off after the first range: the edits wait in the user's state folder, the
// report line says where and how to open them; after reconnecting (the instrument half written)
// they are opened and written, and then nothing is left to recover.
// The window's save leaves a read-only file as it was and says why in its message box.
TEST_P(FilesTest, SavingOverAReadOnlyFileIsRefused) {
    Connect();
    const fs::path file = File("reference.vokcfg.json");
    WriteText(file, "reference");
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    controls.messages.clear();
    EXPECT_FALSE(Inside(*app).files.Save(file));
    EXPECT_EQ(controls.messages,
              std::vector<std::string>{"Файл " + PathText(file) +
                                       " не сохранён: файл только для чтения: не перезаписывается"});
    EXPECT_EQ(ReadText(file), "reference");
}

TEST_P(FilesTest, AWriteCutOffLeavesItsEditsInARecoveryFile) {
    Connect();
    Type("sCh1", "300");
    Type("gCh2", "7.5");
    const Image edited = instrument.ED;
    ChangeFaults([](sim::Faults& f) { f.dropEvery = 2; });  // the first range answered, then silence
    app->WriteEdited();
    const std::vector<fs::path> kept = Recovered();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].filename().string().rfind("unwritten-", 0), 0u) << kept[0];
    EXPECT_EQ(Inside(*app).files.UnwrittenFile(), kept[0]);
    EXPECT_EQ(ImageOf(ReadText(kept[0])), edited);
    EXPECT_TRUE(Logged("Изменения сохранены в файле " + PathText(kept[0]) +
                       ": чтобы записать их позже, откройте его через «Файл» → «Открыть…»"))
        << Log();
    EXPECT_TRUE(Inside(*app).files.HasUnwrittenEdits());

    ChangeFaults([](sim::Faults& f) { f.dropEvery = 0; });
    ChangeInstrument();       // whatever the cut-off write left in it
    app->ToggleConnection();  // releases
    Connect();                // and the read replaces the edits with what the instrument holds
    ASSERT_NE(instrument.ED, edited);
    const Image opened = Opened(edited, instrument.ED);
    ASSERT_TRUE(Inside(*app).files.Open(kept[0]));
    EXPECT_EQ(instrument.ED, opened);
    EXPECT_TRUE(Inside(*app).files.UnwrittenFile().empty());
    app->WriteEdited();
    const sim::Memory memory = simulator.GetMemory();
    for (std::size_t i = 0; i < memory.size(); ++i) {
        if (Written(i)) {
            ASSERT_EQ(memory[i], opened[i]) << i;
        }
    }
    EXPECT_TRUE(Recovered().empty());
}

// The example beside the page that describes the format opens as the page says.
TEST(ExampleFile, IsAFileTheProgramOpens) {
    const std::string text = ReadText(fs::path(VOK_SOURCE_DIR) / "docs" / "example.vokcfg.json");
    const ParsedConfiguration parsed = ParseConfigurationText(text);
    ASSERT_TRUE(parsed.ok) << parsed.problem;
    EXPECT_EQ(CheckConfiguration(parsed), "");
    EXPECT_EQ(parsed.layout, 32);
    EXPECT_EQ(parsed.values.at("sCh1").text, "250.0");
    EXPECT_EQ(parsed.values.size(), ShownSettings().size());
    TInstrument in;
    in.SelectLayout(sim::DefaultVersion);
    in.ED = parsed.image;
    EXPECT_EQ(ConfigurationText(in), text) << "saved again, the same text";
}

// Where the recovery files go.
TEST(RecoveryFolder, FollowsTheUsersStateFolder) {
    test::ScopedEnv home("HOME", "/home/operator");
    test::ScopedEnv state("XDG_STATE_HOME", "/var/state/op");
    EXPECT_EQ(RecoveryFolder(), fs::path("/var/state/op/vok8150-config"));
    state.Set("relative/state");  // not absolute: not to be used
    EXPECT_EQ(RecoveryFolder(), fs::path("/home/operator/.local/state/vok8150-config"));
    state.Unset();
    EXPECT_EQ(RecoveryFolder(), fs::path("/home/operator/.local/state/vok8150-config"));
}

// Two configurators writing in the same second (two instruments on two ports) each keep their
// own edits: the name is taken when it is given, not when the file is written.
TEST(RecoveryFolder, WritersInTheSameSecondKeepFilesOfTheirOwn) {
    const test::TempFolder folder("vok-recovery");
    const test::ScopedEnv state("XDG_STATE_HOME", folder.path().string());
    std::tm when{};
    when.tm_year = 124;
    when.tm_mday = 7;
    when.tm_hour = 9;
    const fs::path first = NewRecoveryFile(when);
    const fs::path second = NewRecoveryFile(when);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);
    EXPECT_EQ(first.filename(), "unwritten-2024-01-07-090000.vokcfg.json");
    EXPECT_EQ(second.filename(), "unwritten-2024-01-07-090000-2.vokcfg.json");
    std::string problem;
    ASSERT_TRUE(WriteWholeFile(second, "second", problem)) << problem;
    ASSERT_TRUE(WriteWholeFile(first, "first", problem)) << problem;
    EXPECT_EQ(ReadText(first), "first");
    EXPECT_EQ(ReadText(second), "second");
}

struct CompareCase {
    const char* name;
    std::function<void(FilesTest&)> edit;
    std::size_t differences;
};

// The instrument is read into an image of its own: EE, ED and the window stay as they were.
TEST_P(FilesTest, ComparingWithTheInstrumentNamesEachDifference) {
    Connect();
    const std::vector<CompareCase> cases{
        {"none", [](FilesTest&) {}, 0},
        {"one", [](FilesTest& t) { t.Type("sCh2", "650"); }, 1},
        {"many",
         [](FilesTest& t) {
             t.Type("gCh1", "3");
             t.controls.setIndex("Uf", 3);
             t.app->ChooseItem("Uf", t.controls.index("Uf"));
             t.controls.setIndex("r3ChA", 0);
             t.app->ChooseItem("r3ChA", t.controls.index("r3ChA"));
         },
         4},
    };
    for (const CompareCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.edit(*this);
        const Image ee = instrument.EE, ed = instrument.ED;
        const auto texts = controls.texts;
        const uint64_t reads = simulator.Stats().configReads;
        controls.readM.clear();
        const ConfigurationFiles::Comparison result = Inside(*app).files.CompareWithInstrument();
        ASSERT_TRUE(result.read);
        EXPECT_EQ(result.differences.size(), c.differences);
        EXPECT_EQ(simulator.Stats().configReads, reads + 8);
        EXPECT_EQ(controls.readM.back(), 100);
        EXPECT_EQ(instrument.EE, ee);
        EXPECT_EQ(instrument.ED, ed);
        EXPECT_EQ(controls.texts, texts);
        EXPECT_EQ(Reports().back(), c.differences == 0
                                        ? std::string("Конфигурации совпадают")
                                        : "Различий с прибором: " + std::to_string(c.differences));
    }
    const std::vector<Difference> found = Inside(*app).files.CompareWithInstrument().differences;
    EXPECT_EQ(found[0].name, "Точность индикации (Uf)");
    EXPECT_EQ(found[0].instrument, "1");
    EXPECT_EQ(found[0].window, "3");
}

TEST_P(FilesTest, ComparingNeedsAConnection) {
    const std::size_t sent = FramesSent();
    EXPECT_FALSE(Inside(*app).files.CompareWithInstrument().read);
    EXPECT_EQ(Reports().back(), "Прибор не подключен");
    EXPECT_EQ(FramesSent(), sent);
    Connect();
    ChangeFaults([](sim::Faults& f) { f.noAnswer = true; });
    const Image ee = instrument.EE;
    EXPECT_FALSE(Inside(*app).files.CompareWithInstrument().read);
    EXPECT_EQ(Reports().back(), "Сравнение не выполнено: Прибор не подключен");
    EXPECT_EQ(instrument.EE, ee);
}

// Closing asks only while the window holds edits made since the last read, open or write.
TEST_P(FilesTest, ClosingAsksOnlyAboutUnwrittenEdits) {
    const std::string question = "Конфигурация в окне изменена и не записана в прибор. Выйти без записи?";
    struct Step {
        const char* name;
        std::function<void(FilesTest&)> action;
        bool asks;
    };
    const std::vector<Step> steps{
        {"at start", [](FilesTest&) {}, false},
        {"after the read", [](FilesTest& t) { t.Connect(); }, false},
        {"after an edit", [](FilesTest& t) { t.Type("sCh1", "123"); }, true},
        {"after the write", [](FilesTest& t) { t.app->WriteEdited(); }, false},
        {"after a save alone",
         [](FilesTest& t) {
             t.Type("sCh1", "124");
             ASSERT_TRUE(Inside(*t.app).files.Save(t.File("kept.vokcfg.json")));
         },
         true},
        {"after an open",
         [](FilesTest& t) { ASSERT_TRUE(Inside(*t.app).files.Open(t.File("kept.vokcfg.json"))); }, false},
        {"after an edit back to what was there",
         [](FilesTest& t) {
             t.Type("sCh1", "200");
             t.Type("sCh1", "124");
         },
         false},
        {"after a write that failed",
         [](FilesTest& t) {
             t.Type("sCh1", "125");
             t.ChangeFaults([](sim::Faults& f) { f.noAnswer = true; });
             t.app->WriteEdited();
             t.ChangeFaults([](sim::Faults& f) { f.noAnswer = false; });
         },
         true},
        // Connecting puts the factory image into the window: the edits are gone even when the
        // read after it fails, and there is nothing to ask about.
        {"after connecting again with the read cut off",
         [](FilesTest& t) {
             t.app->ToggleConnection();  // releases
             t.ChangeFaults([](sim::Faults& f) { f.exceptions[0x0048] = 4; });
             t.app->ToggleConnection();
             ASSERT_TRUE(Inside(*t.app).session.shown.HasState(stConnected));
             ASSERT_FALSE(Inside(*t.app).session.shown.HasState(stConfigRead));
             t.ChangeFaults([](sim::Faults& f) { f.exceptions.clear(); });
         },
         false},
        {"after reading again", [](FilesTest& t) { t.app->ReadConfiguration(); }, false},
    };
    // While connected the question offers the write as well; the answers that keep the window
    // (the box closed, "Отмена") and the one that throws the edits away ("Выйти без записи").
    const std::string choice =
        "Конфигурация в окне изменена и не записана в прибор. Записать её перед выходом?";
    const std::vector<std::string> buttons{"Записать", "Выйти без записи", "Отмена"};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.action(*this);
        const bool connected = Inside(*app).session.shown.HasState(stConnected);
        for (const bool answer : {false, true}) {
            controls.questions.clear();
            controls.choices.clear();
            controls.answer = answer;
            controls.choice = answer ? 1 : 2;
            EXPECT_EQ(app->MayClose(), answer || !step.asks);
            const bool asked = step.asks && !connected;
            EXPECT_EQ(controls.questions,
                      asked ? std::vector<std::string>{question} : std::vector<std::string>{});
            const bool chosen = step.asks && connected;
            EXPECT_EQ(controls.choices,
                      chosen ? std::vector<std::string>{choice} : std::vector<std::string>{});
            if (chosen) {
                EXPECT_EQ(controls.choiceButtons, buttons);
            }
        }
        if (step.asks && connected) {
            controls.choice = -1;
            EXPECT_FALSE(app->MayClose()) << "a box closed without an answer keeps the window";
        }
    }
}

// Edits made before connecting: only the configuration counts, not the line's address and speed;
// asked about while not connected with "Да"/"Нет".
TEST_P(FilesTest, ClosingOfflineAsksOnlyAboutTheConfiguration) {
    controls.setIndex("DevAdr", 36);
    app->ChooseAddress(37);
    controls.setIndex("DevSpd", 1);
    app->ChooseSpeed(1);
    ASSERT_EQ(instrument.ED[9], 37);
    EXPECT_FALSE(Inside(*app).files.HasUnwrittenEdits());
    controls.answer = false;
    EXPECT_TRUE(app->MayClose());
    EXPECT_TRUE(controls.questions.empty());
    Type("sCh1", "111.1");
    EXPECT_TRUE(Inside(*app).files.HasUnwrittenEdits());
    EXPECT_FALSE(app->MayClose());
    EXPECT_EQ(controls.questions.size(), 1u);
    EXPECT_TRUE(controls.choices.empty());
}

// "Записать" on the way out writes the edits and lets the window close; a write that fails keeps
// it open, with the edits in their recovery file.
TEST_P(FilesTest, ClosingWithWriteWritesFirst) {
    Connect();
    Type("sCh1", "111.1");
    controls.choice = 0;
    ChangeFaults([](sim::Faults& f) { f.noAnswer = true; });
    EXPECT_FALSE(app->MayClose());
    EXPECT_EQ(Recovered().size(), 1u);
    ChangeFaults([](sim::Faults& f) { f.noAnswer = false; });
    app->ToggleConnection();  // released, or connected again when the failed write ended it
    if (!Inside(*app).session.shown.HasState(stConnected)) app->ToggleConnection();
    ASSERT_TRUE(Inside(*app).session.shown.HasState(stConnected));
    Type("sCh1", "111.1");
    const uint64_t writes = simulator.Stats().configWrites;
    EXPECT_TRUE(app->MayClose());
    EXPECT_GT(simulator.Stats().configWrites, writes);
    EXPECT_FALSE(Inside(*app).files.HasUnwrittenEdits());
}

// "Чтение" asks before it replaces edits; "Нет" reads nothing and keeps them.
TEST_P(FilesTest, ReadingAsksBeforeReplacingEdits) {
    const std::string question =
        "Конфигурация в окне изменена и не записана в прибор. Прочитать конфигурацию из прибора и заменить "
        "изменения?";
    Connect();
    controls.questions.clear();
    app->ReadConfiguration();
    EXPECT_TRUE(controls.questions.empty()) << "nothing to lose, nothing asked";
    Type("sCh1", "111.1");
    const uint64_t reads = simulator.Stats().configReads;
    controls.answer = false;
    app->ReadConfiguration();
    EXPECT_EQ(controls.questions, std::vector<std::string>{question});
    EXPECT_EQ(simulator.Stats().configReads, reads);
    EXPECT_EQ(controls.text("sCh1"), "111.1");
    EXPECT_TRUE(Inside(*app).files.HasUnwrittenEdits());
    controls.answer = true;
    app->ReadConfiguration();
    EXPECT_GT(simulator.Stats().configReads, reads);
    EXPECT_EQ(controls.text("sCh1"), "250.0");
    EXPECT_FALSE(Inside(*app).files.HasUnwrittenEdits());
}

// "Зав. уст." asks first; "Нет" sends nothing.
TEST_P(FilesTest, TheFactoryWriteAsksFirst) {
    Connect();
    const std::string question =
        "Записать в прибор заводские установки? Текущая конфигурация прибора будет заменена.";
    const sim::Memory memory = simulator.GetMemory();
    const std::size_t sent = FramesSent();
    controls.answer = false;
    app->WriteFactoryConfiguration();
    EXPECT_EQ(controls.questions, std::vector<std::string>{question});
    EXPECT_EQ(FramesSent(), sent);
    EXPECT_EQ(simulator.GetMemory(), memory);
    EXPECT_TRUE(Inside(*app).session.shown.HasState(stConnected));
    controls.answer = true;
    app->WriteFactoryConfiguration();
    EXPECT_EQ(controls.questions.size(), 2u);
    EXPECT_TRUE(Logged("Запись фабричной настройки!!!"));
    EXPECT_EQ(simulator.Stats().commits, 1u);
}

}  // namespace
}  // namespace vok
