// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Numbers in the fields follow the separator the window reports, whatever the C library's locale
// says: the window toolkit sets the user's locale for the whole process, and a locale whose
// decimal point is neither "." nor "," (Pashto writes U+066B) must not leak into a field's text.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "params/number_text.h"
#include "support/params_fixture.h"

namespace vok {
namespace {

using test::ParamsWindow;

// Compiles a locale of the system's locale sources into a directory of this process's own and
// makes it the process's LC_NUMERIC until the end of the scope. Machines without the sources
// (no "locales" package) cannot build one; the test is then skipped.
class NumericLocale {
public:
    explicit NumericLocale(const std::string& name) {
        const char* old = std::setlocale(LC_NUMERIC, nullptr);
        oldLocale_ = old != nullptr ? old : "C";
        const char* path = std::getenv("LOCPATH");
        if (path != nullptr) oldLocPath_ = path;
        hadLocPath_ = path != nullptr;

        std::string pattern = testing::TempDir() + "vok_locale_XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) return;
        dir_ = pattern;
        const std::string source = name.substr(0, name.find('.'));
        const std::string command =
            "localedef -i " + source + " -f UTF-8 '" + dir_ + "/" + name + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) return;
        setenv("LOCPATH", dir_.c_str(), 1);
        active_ = std::setlocale(LC_NUMERIC, name.c_str()) != nullptr;
    }
    ~NumericLocale() {
        std::setlocale(LC_NUMERIC, oldLocale_.c_str());
        if (hadLocPath_) {
            setenv("LOCPATH", oldLocPath_.c_str(), 1);
        } else {
            unsetenv("LOCPATH");
        }
        std::error_code ignored;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
    }
    NumericLocale(const NumericLocale&) = delete;
    NumericLocale& operator=(const NumericLocale&) = delete;

    bool active() const { return active_; }

private:
    std::string dir_;
    std::string oldLocale_;
    std::string oldLocPath_;
    bool hadLocPath_ = false;
    bool active_ = false;
};

TEST(NumberTextLocale, FixedDecimalsUseOnlyTheGivenSeparator) {
    for (const std::string name : {"de_DE.UTF-8", "ps_AF.UTF-8"}) {
        SCOPED_TRACE(name);
        NumericLocale locale(name);
        if (!locale.active()) GTEST_SKIP() << "no locale sources to build " << name;
        EXPECT_EQ(FormatFixed(12.5, 1, '.'), "12.5");
        EXPECT_EQ(FormatFixed(12.5, 1, ','), "12,5");
        EXPECT_EQ(FormatFixed(-0.25f * 4, 2, '.'), "-1.00");
        EXPECT_EQ(FormatFixed(1e30, 1, '.').size(), 33u);
    }
}

// Entering a field and leaving it untouched stores the shown value again: it never turns into a
// text the field's own commit refuses.
TEST(NumberTextLocale, EnteringAndLeavingAFieldUnderAnotherDecimalPoint) {
    NumericLocale locale("ps_AF.UTF-8");
    if (!locale.active()) GTEST_SKIP() << "no locale sources to build ps_AF";
    for (const char separator : {'.', ','}) {
        SCOPED_TRACE(separator);
        ParamsWindow w(separator);
        w.Pick("sRng", "Входной заданный");
        w.Type("Dphi", separator == ',' ? "125,5" : "125.5");
        ASSERT_EQ(w.Word(DphiSlot), 1255);

        w.entry.InRlinEnter("Dphi");
        EXPECT_EQ(w.Text("Dphi"), separator == ',' ? "125,5" : "125.5");
        EXPECT_NO_THROW(w.entry.InRlinExit("Dphi", w.controls.text("Dphi")));
        EXPECT_EQ(w.Word(DphiSlot), 1255);

        w.entry.InRlinEnter("InRlin");
        EXPECT_EQ(w.Text("InRlin"), separator == ',' ? "0,00" : "0.00");
        EXPECT_NO_THROW(w.entry.InRlinExit("InRlin", w.controls.text("InRlin")));
    }
}

}  // namespace
}  // namespace vok
