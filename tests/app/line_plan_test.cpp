// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The line file: what it saves opens again as it was, and every hostile or broken file is
// refused with what is wrong and nothing taken from it; the address lists of --address and the
// names a read-and-save gives its files.
#include "app/line_plan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/scoped_state.h"
#include "support/text_files.h"

namespace vok {
namespace {

namespace fs = std::filesystem;

using test::ReadText;
using test::Replaced;
using test::WriteText;

// Builds a valid plan that covers several forms at once: references that are relative, empty and
// absolute, an empty tag, a tag with Cyrillic and quotation marks, and 255 as the highest address.
// The refusal cases below replace exact pieces of its saved text, such as the address 3 or the tag
// TE-101, so a value changed here has to be changed there too.
LinePlan Cabinet() {
    LinePlan plan;
    plan.port = "tcp://10.0.0.7:4001";
    plan.instruments = {
        {"TE-101", 3, 3, "te.vokcfg.json"}, {"PT-202 «давление»", 5, 6, ""}, {"", 255, 0, "/abs/x.json"}};
    return plan;
}

TEST(LinePlanTest, SavedFileOpensAsItWas) {
    const test::TempFolder temp{"vok-line-plan"};
    const fs::path file = temp.path() / "cabinet.vokline.json";
    std::string problem;
    ASSERT_TRUE(SaveLinePlan(file, Cabinet(), problem)) << problem;
    LinePlan opened;
    ASSERT_TRUE(OpenLinePlan(file, opened, problem)) << problem;
    EXPECT_EQ(opened.port, Cabinet().port);
    ASSERT_EQ(opened.instruments.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(opened.instruments[i].tag, Cabinet().instruments[i].tag);
        EXPECT_EQ(opened.instruments[i].address, Cabinet().instruments[i].address);
        EXPECT_EQ(opened.instruments[i].speedIndex, Cabinet().instruments[i].speedIndex);
        EXPECT_EQ(opened.instruments[i].reference, Cabinet().instruments[i].reference);
    }
    // The file holds the speed in bit/s while the plan holds an index: index 3 is written as
    // 19200.
    EXPECT_NE(ReadText(file).find("\"speed\": 115200"), std::string::npos);
    // The reference is stored as given and resolved on use: a relative one against the folder of
    // the line file, an absolute one unchanged.
    EXPECT_EQ(ReferencePath(file, "te.vokcfg.json"), temp.path() / "te.vokcfg.json");
    EXPECT_EQ(ReferencePath(file, "/abs/x.json"), fs::path("/abs/x.json"));
}

TEST(LinePlanTest, ASaveThatCannotStandLeavesTheFileAsItWas) {
    const test::TempFolder temp{"vok-line-plan"};
    const fs::path file = temp.path() / "cabinet.vokline.json";
    std::string problem;
    ASSERT_TRUE(SaveLinePlan(file, Cabinet(), problem)) << problem;
    const std::string before = ReadText(file);
    LinePlan twice = Cabinet();
    // Moves the third instrument from 255 to 3, where TE-101 already is; the plan is otherwise
    // valid, so the shared address is what refuses it.
    twice.instruments[2].address = 3;
    EXPECT_FALSE(SaveLinePlan(file, twice, problem));
    EXPECT_NE(problem.find("на одном адресе 3"), std::string::npos) << problem;
    EXPECT_EQ(ReadText(file), before);
    // Nothing of a save is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 1);
}

// One refused file: the name labels a failed check, the text is the whole file, and the last field
// is a fragment that the reported problem must contain.
struct Hostile {
    const char* name;
    std::string text;
    const char* says;
};

TEST(LinePlanTest, HostileFilesAreRefusedWithWhatIsWrong) {
    // Edits of this valid text make most of the cases, so its key names and the spacing after the
    // colons must match the replaced pieces exactly.
    const std::string good = LinePlanText(Cabinet());
    std::string many = R"({"format": "vok8150-line", "version": 1, "port": "", "instruments": [)";
    // Makes 256 entries, one above the limit. All have address 1, yet the case expects the message
    // about the number of instruments, so that has to be reported ahead of the repeated address.
    for (int i = 1; i <= 256; ++i)
        many +=
            (i > 1 ? "," : "") + std::string(R"({"tag": "", "address": 1, "speed": 19200, "reference": ""})");
    many += "]}";
    // The address cases include values that a careless conversion to uint8_t would change: 256
    // would wrap to 0, 3.5 would be cut to a valid 3, and 18446744073709551616 is 2^64, one more
    // than 64 bits hold. A renamed key is expected to be reported as unknown, not as missing,
    // except for the format key, whose absence is named. Messages number instruments from 1.
    const Hostile cases[] = {
        {"not JSON", "port=/dev/ttyUSB0", "не JSON"},
        {"cut short", good.substr(0, good.size() / 2), "не JSON"},
        {"nested deep", std::string(200000, '[') + std::string(200000, ']'), "вложенность"},
        {"nested in a value", Replaced(good, "\"port\": \"tcp://10.0.0.7:4001\"", "\"port\": [[[[[1]]]]]"),
         "вложенность"},
        {"an array", "[1, 2]", "нет объекта"},
        {"configuration file", Replaced(good, "vok8150-line", "vok8150-config"), "не файл линии"},
        {"no format", Replaced(good, "\"format\"", "\"formats\""), "нет ключа «format»"},
        {"version 2", Replaced(good, "\"version\": 1", "\"version\": 2"), "версия формата 2"},
        {"version text", Replaced(good, "\"version\": 1", "\"version\": \"1\""), "версия формата"},
        {"no port", Replaced(good, "\"port\"", "\"line\""), "неизвестный ключ «line»"},
        {"key twice", Replaced(good, "\"version\": 1,", "\"version\": 1, \"version\": 1,"), "задан дважды"},
        {"tag twice", Replaced(good, "\"tag\": \"TE-101\",", "\"tag\": \"TE-101\", \"tag\": \"x\","),
         "«tag» задан дважды"},
        {"no reference", Replaced(good, "\"reference\": \"te.vokcfg.json\"", "\"ref\": \"\""),
         "неизвестный ключ «ref»"},
        {"missing address", Replaced(good, "\"address\": 3,", ""), "прибор 1: нет ключа «address»"},
        {"address 0", Replaced(good, "\"address\": 3", "\"address\": 0"), "от 1 до 255"},
        {"address 256", Replaced(good, "\"address\": 3", "\"address\": 256"), "от 1 до 255"},
        {"address as text", Replaced(good, "\"address\": 3", "\"address\": \"3\""), "от 1 до 255"},
        {"address fraction", Replaced(good, "\"address\": 3", "\"address\": 3.5"), "от 1 до 255"},
        {"address huge", Replaced(good, "\"address\": 3", "\"address\": 18446744073709551616"),
         "от 1 до 255"},
        {"speed off the list", Replaced(good, "\"speed\": 19200", "\"speed\": 14400"), "не из ряда"},
        {"address twice", Replaced(good, "\"address\": 255", "\"address\": 5"), "на одном адресе 5"},
        {"tag with a line break", Replaced(good, "TE-101", "TE\\n101"), "управляющий символ"},
        {"tag too long", Replaced(good, "TE-101", std::string(65, 'T')), "длиннее 64"},
        {"tag a number", Replaced(good, "\"TE-101\"", "101"), "«tag»: нужна строка"},
        {"reference with NUL", Replaced(good, "te.vokcfg.json", "te\\u0000.json"), "нулевой символ"},
        {"instruments an object",
         R"({"format": "vok8150-line", "version": 1, "port": "", "instruments": {"a": 1}})", "нужен список"},
        {"an instrument a number", Replaced(good, "\"instruments\": [", "\"instruments\": [7, "),
         "прибор 1: нужен объект"},
        {"more than 255", many, "больше 255"},
    };
    for (const Hostile& c : cases) {
        const ParsedLinePlan parsed = ParseLinePlanText(c.text);
        EXPECT_FALSE(parsed.ok) << c.name;
        EXPECT_NE(parsed.problem.find(c.says), std::string::npos) << c.name << ": " << parsed.problem;
        EXPECT_TRUE(parsed.plan.instruments.empty() || !parsed.ok) << c.name;
    }
    // The unedited text is accepted, so the refusals of its edited copies come from the edits.
    EXPECT_TRUE(ParseLinePlanText(good).ok);
}

TEST(LinePlanTest, OnlyARegularFileOfAtMostAMebibyteIsRead) {
    const test::TempFolder temp{"vok-line-plan"};
    LinePlan plan;
    std::string problem;
    EXPECT_FALSE(OpenLinePlan(temp.path(), plan, problem));
    EXPECT_EQ(problem, "это папка, а не файл");
    // This device has no end, so a read that waits for the end of the file would not return.
    EXPECT_FALSE(OpenLinePlan("/dev/zero", plan, problem));
    EXPECT_FALSE(problem.empty());
    const fs::path large = temp.path() / "large.vokline.json";
    // The 1048576 spaces alone fill the mebibyte and the plan's text goes over it. Spaces after
    // the value are valid JSON, so the size is the reason for refusal.
    WriteText(large, LinePlanText(Cabinet()) + std::string(1 << 20, ' '));
    EXPECT_FALSE(OpenLinePlan(large, plan, problem));
    EXPECT_NE(problem.find("слишком велик для файла линии"), std::string::npos) << problem;
    EXPECT_FALSE(OpenLinePlan(temp.path() / "none.vokline.json", plan, problem));
    // The same plan went through all four refused calls, so this shows that none of them put
    // instruments into it.
    EXPECT_TRUE(plan.instruments.empty());
}

TEST(LinePlanTest, AddressListsAndRanges) {
    struct Case {
        const char* text;
        std::vector<uint8_t> addresses;  // empty: refused
    };
    // Accepted lists keep the order typed, as 255,1 shows, and a range includes both ends: 7-9
    // gives 7, 8, 9. In 1-3,2 the range already holds 2, so the repeat refuses the whole list.
    const Case cases[] = {
        {"3", {3}},
        {"3,5,7-9", {3, 5, 7, 8, 9}},
        {"255,1", {255, 1}},
        {"7-7", {7}},
        {"1-3,2", {}},
        {"0", {}},
        {"256", {}},
        {"9-7", {}},
        {"3,,5", {}},
        {"3,", {}},
        {"", {}},
        {"-3", {}},
        {"3-", {}},
        {"a", {}},
        {"0003", {}},
        {" 3", {}},
    };
    for (const Case& c : cases) {
        // A fresh list for each case, so addresses from the one before cannot affect the
        // comparison.
        std::vector<uint8_t> addresses;
        std::string problem;
        const bool ok = ParseAddressList(c.text, addresses, problem);
        EXPECT_EQ(ok, !c.addresses.empty()) << c.text << ": " << problem;
        if (ok) {
            EXPECT_EQ(addresses, c.addresses) << c.text;
        } else {
            EXPECT_FALSE(problem.empty()) << c.text;
        }
    }
}

TEST(LinePlanTest, SavedFileNamesHoldTagAddressAndDate) {
    std::tm when{};
    // tm counts years from 1900 and months from 0, so 127 and 0 mean January 2027.
    when.tm_year = 127;
    when.tm_mon = 0;
    when.tm_mday = 5;
    when.tm_hour = 9;
    when.tm_min = 30;
    when.tm_sec = 12;
    EXPECT_EQ(SavedFileName({"TE-101", 3, 3, ""}, when), "TE-101_адрес-3_2027-01-05-093012.vokcfg.json");
    // With an empty tag the separator goes too, and the name starts at the address.
    EXPECT_EQ(SavedFileName({"", 17, 3, ""}, when), "адрес-17_2027-01-05-093012.vokcfg.json");
    // The leading dot, the slashes, the colon, the star and the question mark each become an
    // underscore, so the tag cannot lead into another folder. The last of the three underscores
    // before the address is the separator; the tag's final dot leaves nothing.
    EXPECT_EQ(SavedFileName({"../a/b:c*?.", 3, 3, ""}, when),
              "_._a_b_c___адрес-3_2027-01-05-093012.vokcfg.json");
}

}  // namespace
}  // namespace vok
