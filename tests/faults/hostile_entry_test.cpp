// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Hostile text typed into every numeric field and the password field, after a real read from the
// instrument: each text ends as a message or as a limited value, never as a crash, and a
// rejected entry never changes ED (nor sends anything).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "build_settings.h"
#include "fault_line.h"
#include "support/inside.h"

using vok::test::Inside;

namespace vok::test {
namespace {

// Connects to the simulated instrument once per test, then runs a table of texts through the
// handlers the window would call, LeaveField for the numeric fields and WritePassword for the
// password. A HandlerError marks a refusal, and its absence an accepted value. Accepted numbers
// stay in ED for the rest of the run, so the numeric test compares each entry with a snapshot
// taken just before it, not with the image first read.
enum class Expect { Reject, Either };

struct Hostile {
    std::string text;
    // Reject demands a HandlerError. Either accepts both outcomes, and the checks then follow the
    // one that occurred.
    Expect expect;
};

const std::vector<Hostile>& HostileTexts() {
    // The last entry passes its length, 3, so the string keeps the zero byte in its middle. Its
    // literal is split because "\02" would be read as a single octal escape.
    static const std::vector<Hostile> texts{
        {"", Expect::Reject},
        {" ", Expect::Reject},
        {"nan", Expect::Reject},
        {"NaN", Expect::Reject},
        {"inf", Expect::Reject},
        {"-inf", Expect::Reject},
        {"1e30", Expect::Either},
        {"-1e30", Expect::Either},
        {"1e-50", Expect::Either},
        {"1e99999", Expect::Reject},
        {std::string(1000, '9'), Expect::Either},
        {std::string(1000, 'x'), Expect::Reject},
        {"0." + std::string(998, '1'), Expect::Either},
        {"двадцать", Expect::Reject},
        {"12,5кг", Expect::Reject},
        {"١٢", Expect::Reject},  // Arabic-Indic digits
        {"0x10", Expect::Reject},
        {"1.2.3", Expect::Reject},
        {"+", Expect::Reject},
        {"-", Expect::Reject},
        {std::string("1\0"
                     "2",
                     3),
         Expect::Reject},
    };
    return texts;
}

const std::vector<std::string> NumericFields{"InRlin", "sCh1", "sCh2", "sCh3", "sCh4", "sCh5",
                                             "gCh1",   "gCh2", "gCh3", "gCh4", "gCh5", "Dplo",
                                             "Dphi",   "Iolo", "Iohi", "Icod"};

// Where a field's value lives in ED, and how wide it is.
struct Slot {
    int offset;
    int width;
};

class HostileEntry : public FaultLine {
protected:
    // Entering the field sets EditParam, which MapSetPoint turns into an offset in ED, so the call
    // also leaves the field entered for the LeaveField that follows. Offsets 48 and 52 hold two
    // bytes and 32..44 four in either layout; the width of the others depends on the layout.
    Slot SlotOf(const std::string& field) {
        app->EnterField(field);
        const int p = Inside(*app).entry.MapSetPoint(Inside(*app).entry.EditParam);
        if (p == 48 || p == 52) return {p, 2};
        if (p >= 32 && p <= 44) return {p, 4};
        return {p, instrument.IsLayout32() ? 4 : 2};
    }
};

// What a refused field is expected to show: with ',' the text "1.2.3" becomes "1,2,3", with '.'
// the text "12,5кг" becomes "12.5кг".
std::string Normalised(std::string text, char separator) {
    for (char& c : text) {
        if (separator == ',' && c == '.') c = ',';
        if (separator == '.' && c == ',') c = '.';
    }
    return text;
}

TEST_F(HostileEntry, EveryNumericFieldGivesAMessageOrALimitedValue) {
    Connect();
    int rejected = 0;
    int limited = 0;
    for (char separator : {',', '.'}) {
        controls.separator = separator;
        for (const std::string& field : NumericFields) {
            for (const Hostile& h : HostileTexts()) {
                SCOPED_TRACE(field + " <- \"" + h.text.substr(0, 24) + "\" with '" + separator + "'");
                // Must precede the snapshot and setText, so that whatever entering the field does
                // is not taken for an effect of the text.
                const Slot slot = SlotOf(field);
                const Image before = instrument.ED;
                const std::size_t messages = controls.messages.size();
                controls.setText(field, h.text);
                bool refused = false;
                try {
                    app->LeaveField(field, controls.text(field));
                } catch (const HandlerError& e) {
                    refused = true;
                    EXPECT_STREQ(e.what(), "Неверный формат числа");
                }
                EXPECT_EQ(controls.messages.size(), messages);  // the error box is the window's
                if (h.expect == Expect::Reject) {
                    EXPECT_TRUE(refused);
                }
                if (refused) {
                    ++rejected;
                    EXPECT_EQ(instrument.ED, before);
                    EXPECT_EQ(controls.text(field), Normalised(h.text, separator));
                    continue;
                }
                ++limited;
                // An accepted value may change its own slot only; a write too wide or misplaced
                // shows up here.
                for (int i = 0; i < static_cast<int>(before.size()); ++i) {
                    if (i >= slot.offset && i < slot.offset + slot.width) continue;
                    ASSERT_EQ(instrument.ED[i], before[i]) << "byte " << i << " outside the field's slot";
                }
                // The field shows what was stored: a short, finite number.
                std::string shown = controls.text(field);
                EXPECT_LE(shown.size(), 12u) << shown;
                // strtod in the C locale takes only a point as the decimal separator.
                for (char& c : shown) c = c == ',' ? '.' : c;
                char* end = nullptr;
                const double value = std::strtod(shown.c_str(), &end);
                // The end pointer rules out empty text and trailing characters; isfinite is needed
                // because strtod also parses "nan" and "inf".
                EXPECT_TRUE(end != shown.c_str() && *end == '\0' && std::isfinite(value)) << shown;
            }
        }
    }
    // Both outcomes were reached, so both branches above were checked.
    EXPECT_GT(rejected, 0);
    EXPECT_GT(limited, 0);
    EXPECT_LE(instrument.ReadU16(52), 10000);
    EXPECT_LE(instrument.ReadU16(48), 2000);
}

TEST_F(HostileEntry, ThePasswordFieldSendsOnlyAFourDigitNumber) {
    Connect();
    // One snapshot serves all cases, since even an accepted password must leave ED alone.
    const Image edited = instrument.ED;
    struct Case {
        std::string text;
        int sent;  // -1: refused, nothing sent
    };
    // "65537" would wrap to 1 in 16 bits, while "12345" would fit but has five digits. "0000" is a
    // valid 0, which is why refusal is marked by -1.
    const std::vector<Case> cases{
        {"", -1},       {"1e30", -1},  {"nan", -1},   {std::string(1000, '9'), -1},
        {"пароль", -1}, {"12345", -1}, {"65537", -1}, {"-1", -1},
        {" 12", -1},    {"12a4", -1},  {"0042", 42},  {"9999", 9999},
        {"0000", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.text.substr(0, 24) + "\"");
        // The simulator's counter runs on across cases, so each case checks the difference.
        const uint64_t writes = simulator.Stats().passwordWrites;
        controls.setText("PswValue", c.text);
        bool refused = false;
        try {
            app->WritePassword(controls.text("PswValue"));
        } catch (const HandlerError&) {
            refused = true;
        }
        EXPECT_EQ(instrument.ED, edited);
        if (c.sent < 0) {
            EXPECT_TRUE(refused);
            EXPECT_EQ(simulator.Stats().passwordWrites, writes);
            // A refused password stays in the field as typed, while a sent one is replaced by the
            // default.
            EXPECT_EQ(controls.text("PswValue"), c.text);
        } else {
            EXPECT_FALSE(refused);
            EXPECT_EQ(simulator.Stats().passwordWrites, writes + 1);
            EXPECT_EQ(simulator.Stats().lastPassword, c.sent);
            EXPECT_EQ(controls.text("PswValue"), settings::DefaultPassword);
        }
    }
}

}  // namespace
}  // namespace vok::test
