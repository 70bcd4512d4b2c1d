// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The recovery folder is the user's own: without HOME and XDG_STATE_HOME it is never a folder
// that others share, one that others may write into or that another user owns is neither read
// nor written, and every folder made for it is 0700. Files planted in such a folder are not named
// at start, not offered by "Открыть…" and not replaced by a write's recovery file.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/configuration_files.h"
#include "app/sim_fixture.h"
#include "store/file_store.h"
#include "support/inside.h"
#include "support/scoped_state.h"
#include "support/text_files.h"

using vok::test::Inside;

namespace vok {
namespace {

namespace fs = std::filesystem;

constexpr char Planted[] = "unwritten-2024-01-07-090000.vokcfg.json";

mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Only root can give a folder to another user.
bool CanGiveAway() { return ::geteuid() == 0; }

void GiveToNobody(const fs::path& path) {
    constexpr uid_t nobody = 65534;
    ASSERT_EQ(::chown(path.c_str(), nobody, nobody), 0) << path;
}

// A user without HOME and XDG_STATE_HOME (a service, `env -i`), whose temporary folder is one
// that everybody may write into, as /tmp is.
class SharedTemporaryFolder : public test::SimFixture {
protected:
    void SetUp() override {
        home.Unset();
        state.Unset();
        ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
        SimFixture::SetUp();
        Inside(*app).port.ShortTimeouts = true;
    }

    // What the user is shown of the files waiting: the log pane at start and "Открыть…".
    std::vector<std::string> NamedAtStart() {
        controls.log.clear();
        Inside(*app).files.ReportWaitingRecovery();
        return controls.log;
    }

    // A recovery file planted by someone else, as a write of the user's would leave it.
    static void Plant(const fs::path& folder) {
        fs::create_directories(folder);
        test::WriteText(folder / Planted, "{\"planted\": true}");
    }

    const test::TempFolder temp{"vok-shared"};
    const fs::path shared = temp.path();
    const test::ScopedEnv tmpdir{"TMPDIR", shared.string()};
    test::ScopedEnv home{"HOME"};
    test::ScopedEnv state{"XDG_STATE_HOME"};
};

struct PlantedCase {
    const char* name;
    bool needsRoot;
    // Makes the folder the planted file lies in, given the recovery folder the program names.
    std::function<fs::path(const fs::path& shared, const fs::path& recovery)> make;
    // The log pane's line at start: empty when the folder is simply not the program's.
    std::function<std::string(const fs::path& folder)> refusal;
};

std::string RefusedAtStart(const fs::path& folder, const char* why) {
    return "Папка " + PathText(folder) + " не используется для изменений, не записанных в прибор: " + why;
}

TEST_F(SharedTemporaryFolder, APlantedRecoveryFileIsNeitherNamedNorOffered) {
    const std::vector<PlantedCase> cases{
        {"the shared folder of the program's name", false,
         [](const fs::path& s, const fs::path&) {
             Plant(s / "vok8150-config");
             EXPECT_EQ(::chmod((s / "vok8150-config").c_str(), 0777), 0);
             return s / "vok8150-config";
         },
         [](const fs::path&) { return std::string(); }},
        {"the user's folder made writable by all", false,
         [](const fs::path&, const fs::path& r) {
             Plant(r);
             EXPECT_EQ(::chmod(r.c_str(), 0777), 0);
             return r;
         },
         [](const fs::path& f) { return RefusedAtStart(f, "в неё могут записывать другие пользователи"); }},
        {"the user's folder writable by the group", false,
         [](const fs::path&, const fs::path& r) {
             Plant(r);
             EXPECT_EQ(::chmod(r.c_str(), 0770), 0);
             return r;
         },
         [](const fs::path& f) { return RefusedAtStart(f, "в неё могут записывать другие пользователи"); }},
        {"the user's folder made by another user", true,
         [](const fs::path&, const fs::path& r) {
             Plant(r);
             EXPECT_EQ(::chmod(r.c_str(), 0700), 0);
             GiveToNobody(r);
             return r;
         },
         [](const fs::path& f) { return RefusedAtStart(f, "она принадлежит другому пользователю"); }},
        {"a link to another user's folder", true,
         [](const fs::path& s, const fs::path& r) {
             Plant(s / "theirs");
             EXPECT_EQ(::chmod((s / "theirs").c_str(), 0700), 0);
             GiveToNobody(s / "theirs");
             fs::create_directory_symlink(s / "theirs", r);
             return r;
         },
         [](const fs::path& f) { return RefusedAtStart(f, "она принадлежит другому пользователю"); }},
    };
    for (const PlantedCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !CanGiveAway()) {
            RecordProperty(c.name, "skipped: only root can give a folder to another user");
            continue;
        }
        for (const auto& entry : fs::directory_iterator(shared)) fs::remove_all(entry.path());
        const fs::path recovery = RecoveryFolder();
        EXPECT_NE(recovery, shared / "vok8150-config") << "never the folder everybody shares";
        const fs::path folder = c.make(shared, recovery);
        const std::string refusal = c.refusal(folder);
        EXPECT_EQ(NamedAtStart(), refusal.empty() ? std::vector<std::string>{} : std::vector{refusal});
        EXPECT_EQ(Inside(*app).files.RecoveryToOffer(), fs::path()) << "not preselected by «Открыть…»";
        EXPECT_EQ(test::ReadText(folder / Planted), "{\"planted\": true}");
    }
}

// A write whose recovery folder is refused keeps nothing there and says why.
TEST_F(SharedTemporaryFolder, AWriteKeepsNothingInAFolderOthersMayWrite) {
    Connect();
    const fs::path recovery = RecoveryFolder();
    fs::create_directories(recovery);
    ASSERT_EQ(::chmod(recovery.c_str(), 0777), 0);
    ChangeFaults([](sim::Faults& f) { f.noAnswer = true; });
    Inside(*app).files.WriteEdited();
    EXPECT_TRUE(fs::is_empty(recovery));
    EXPECT_EQ(Inside(*app).files.UnwrittenFile(), fs::path());
    const std::vector<std::string> reports = Reports();
    EXPECT_NE(std::find(reports.begin(), reports.end(),
                        "Изменения не сохранены в папке " + PathText(recovery) +
                            ": в неё могут записывать другие пользователи"),
              reports.end())
        << testing::PrintToString(reports);
}

// The folder without HOME is the user's own in the temporary folder, made 0700, and it takes the
// write's recovery file.
TEST_F(SharedTemporaryFolder, TheUsersOwnFolderIsMadePrivateAndUsed) {
    const mode_t mask = ::umask(0);
    const fs::path file = NewRecoveryFile(std::tm{});
    ::umask(mask);
    ASSERT_FALSE(file.empty());
    const fs::path recovery = RecoveryFolder();
    EXPECT_EQ(file.parent_path(), recovery);
    EXPECT_EQ(recovery.parent_path(), shared);
    EXPECT_EQ(ModeOf(recovery), 0700u);
    std::string problem;
    ASSERT_TRUE(WriteWholeFile(file, "{}", problem, true)) << problem;
    EXPECT_EQ(WaitingRecoveryFiles(), std::vector<fs::path>{file});
}

// Every folder the recovery folder needs is made 0700, whatever the umask: the state folder's own
// convention, and no one else may list whose instruments were being written.
TEST(RecoveryFolderModes, EveryFolderMadeIsTheUsersAlone) {
    const test::TempFolder temp("vok-modes");
    const test::ScopedEnv home("HOME", (temp.path() / "home").string());
    test::ScopedEnv state("XDG_STATE_HOME");
    fs::create_directory(temp.path() / "home");
    ASSERT_EQ(::chmod((temp.path() / "home").c_str(), 0750), 0);
    const mode_t mask = ::umask(0);
    state.Unset();
    const fs::path fromHome = NewRecoveryFile(std::tm{});
    state.Set((temp.path() / "state" / "deeper").string());
    const fs::path fromState = NewRecoveryFile(std::tm{});
    ::umask(mask);
    ASSERT_FALSE(fromHome.empty());
    ASSERT_FALSE(fromState.empty());
    for (const fs::path& made :
         {temp.path() / "home" / ".local", temp.path() / "home" / ".local" / "state", fromHome.parent_path(),
          temp.path() / "state", temp.path() / "state" / "deeper", fromState.parent_path()}) {
        SCOPED_TRACE(made);
        EXPECT_EQ(ModeOf(made), 0700u);
    }
    EXPECT_EQ(ModeOf(temp.path() / "home"), 0750u) << "a folder that was there keeps its mode";
}

}  // namespace
}  // namespace vok
