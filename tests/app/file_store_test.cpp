// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Reading and saving whole files against what a path can really hold: devices, pipes, folders,
// link loops, names at the length limit, links where a file was expected, and two saves into one
// file at the same moment.
#include "store/file_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "support/scoped_state.h"
#include "support/text_files.h"

namespace vok {
namespace {

namespace fs = std::filesystem;

using test::ReadText;
using test::WriteText;

// Checks reading and saving of whole files by building real objects in temporary folders and
// comparing the result, the exact problem text and the state of the disk afterwards. Tables of
// cases drive the refusals: each case makes its path in a folder of its own, the read or save runs
// on it, and a save is followed by a check of modes, links and leftover temporary files. Modes are
// read with lstat, so a link is seen as a link and not as its target. Further tests race two saves
// into one file and look at the recovery files, whose place is set through XDG_STATE_HOME.
mode_t ModeOf(const fs::path& file) {
    struct stat st {};
    EXPECT_EQ(::lstat(file.c_str(), &st), 0) << file;
    return st.st_mode;
}

// The temporary files a save leaves behind, if any.
std::vector<std::string> Leftovers(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // Matches ".part" anywhere in the name, and only directly in this folder; subfolders are
        // not searched.
        if (name.find(".part") != std::string::npos) names.push_back(name);
    }
    return names;
}

class FileStoreTest : public ::testing::Test {
protected:
    fs::path File(const std::string& name) const { return folder / name; }

    // Must stay declared before `folder`, which is initialised from it: members are initialised in
    // the order of their declaration.
    const test::TempFolder temp{"vok-store"};
    const fs::path folder = temp.path();
};

// One refused read: `make` may create what it needs in the fresh folder it is given, and `problem`
// is compared with the message in full.
struct ReadCase {
    const char* name;
    std::function<fs::path(const fs::path& folder)> make;  // the path to read
    const char* problem;
};

// Each refused at once with its reason; nothing is read past the limit and nothing waits.
TEST_F(FileStoreTest, WhatIsNotAFileOfItsSizeIsRefusedBeforeItIsRead) {
    // An endless device reports a size of 0, so a size limit alone would let it through; the kind
    // of file has to be checked as well.
    const std::vector<ReadCase> cases{
        {"a device without end", [](const fs::path&) { return fs::path("/dev/zero"); },
         "это не обычный файл (устройство, канал или сокет)"},
        {"a device of random bytes", [](const fs::path&) { return fs::path("/dev/urandom"); },
         "это не обычный файл (устройство, канал или сокет)"},
        {"a pipe without a writer",
         [](const fs::path& f) {
             // A plain blocking open of a pipe for reading waits until a writer comes. None ever
             // does here, so such an open would hang the test instead of failing it.
             EXPECT_EQ(::mkfifo((f / "fifo").c_str(), 0600), 0);
             return f / "fifo";
         },
         "это не обычный файл (устройство, канал или сокет)"},
        {"a folder", [](const fs::path& f) { return f; }, "это папка, а не файл"},
        {"a link loop",
         [](const fs::path& f) {
             fs::create_symlink(f / "b", f / "a");
             fs::create_symlink(f / "a", f / "b");
             return f / "a";
         },
         "символические ссылки на пути ведут по кругу"},
        {"a name too long", [](const fs::path& f) { return f / std::string(300, 'n'); },
         "имя файла слишком длинное"},
        {"a missing file", [](const fs::path& f) { return f / "missing.vokcfg.json"; }, "файл не найден"},
        {"a file for a folder",
         [](const fs::path& f) {
             // A regular file stands where a folder is needed, which gets a message of its own,
             // apart from that of a file that is simply missing.
             WriteText(f / "plain", "x");
             return f / "plain" / "inside.vokcfg.json";
         },
         "файл не найден: часть пути не папка"},
        {"a file above the limit",
         [](const fs::path& f) {
             // One byte above the limit: 1 << 20 is 1048576, so the file has the 1048577 bytes
             // that the message names.
             WriteText(f / "big.vokcfg.json", std::string((1 << 20) + 1, ' '));
             return f / "big.vokcfg.json";
         },
         "файл слишком велик для файла конфигурации (1048577 байт, а бывает до 1048576)"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempFolder place("vok-read");
        // The text is filled beforehand so that a refused read that cleared or partly filled the
        // caller's string would show.
        std::string text = "untouched", problem;
        EXPECT_FALSE(ReadWholeFile(c.make(place.path()), text, problem));
        EXPECT_EQ(problem, c.problem);
        EXPECT_EQ(text, "untouched");
    }
}

TEST_F(FileStoreTest, AFileUpToTheLimitIsReadWhole) {
    // Exactly 1048576 bytes, the largest size accepted; the table above refuses one byte more.
    const std::string whole((1 << 20), 'x');
    WriteText(File("full.vokcfg.json"), whole);
    std::string text, problem;
    ASSERT_TRUE(ReadWholeFile(File("full.vokcfg.json"), text, problem)) << problem;
    EXPECT_EQ(text, whole);
    fs::create_symlink(File("full.vokcfg.json"), File("link.vokcfg.json"));  // a link to a file is read
    // `text` still holds the first read, so the equal size below also shows that a read replaces
    // the old content: appending would give 2097152 characters.
    ASSERT_TRUE(ReadWholeFile(File("link.vokcfg.json"), text, problem)) << problem;
    EXPECT_EQ(text.size(), whole.size());
}

using Problem = std::function<std::string(const fs::path& folder)>;  // empty text: saved

Problem Saved() {
    return [](const fs::path&) { return std::string(); };
}
// The lambda keeps the pointer, not a copy of the text, so the argument must outlive the case;
// string literals do.
Problem Refused(const char* text) {
    return [text](const fs::path&) { return std::string(text); };
}

// One save. `problem` is a function and not a fixed text because a message can name the temporary
// folder, which is known only when the case runs; an empty result means that the save must
// succeed. `check` then looks at what is left on the disk, after refused saves too.
struct SaveCase {
    const char* name;
    std::function<fs::path(const fs::path& folder)> make;  // the path to save to
    Problem problem;
    std::function<void(const fs::path& folder, const fs::path& file)> check;
};

// A device node of the test's own where the process may make one (as root), else the system's.
fs::path DeviceNode(const fs::path& folder) {
    const fs::path node = folder / "null";
    // Device 1, 3 is the null device on Linux. With a node in the temporary folder, a save that
    // wrongly replaced it would damage only the test's copy.
    if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) return node;
    return "/dev/null";
}

TEST_F(FileStoreTest, SavingReplacesOnlyARegularFileAndKeepsWhatItWas) {
    // The name of 255 bytes is the longest that common Linux file systems allow, so that save
    // cannot form its temporary name by adding a suffix to the full name.
    const std::vector<SaveCase> cases{
        {"a new file", [](const fs::path& f) { return f / "new.vokcfg.json"; }, Saved(),
         [](const fs::path&, const fs::path& file) {
             // The mask can be read this way only by setting it, so it is 0 until the next line
             // puts it back. It belongs to the whole process: a file made by another thread in
             // between would get too wide a mode. With a mask of 022 the expected mode is 0666 &
             // ~022 = 0644.
             const mode_t mask = ::umask(0);
             ::umask(mask);
             EXPECT_EQ(ModeOf(file) & 0777, 0666 & ~mask);
         }},
        {"an existing file keeps its mode",
         [](const fs::path& f) {
             WriteText(f / "kept.vokcfg.json", "old");
             // Under a mask of 022 a new file would get 0644, so finding 0640 after the save shows
             // that the mode was taken over from the old file.
             EXPECT_EQ(::chmod((f / "kept.vokcfg.json").c_str(), 0640), 0);
             return f / "kept.vokcfg.json";
         },
         Saved(), [](const fs::path&, const fs::path& file) { EXPECT_EQ(ModeOf(file) & 07777, 0640u); }},
        {"a link is saved through to its file",
         [](const fs::path& f) {
             fs::create_directory(f / "real");
             WriteText(f / "real" / "target.vokcfg.json", "old");
             fs::create_symlink(f / "real" / "target.vokcfg.json", f / "link.vokcfg.json");
             return f / "link.vokcfg.json";
         },
         Saved(),
         [](const fs::path& f, const fs::path& file) {
             // A save that put its new file in place of the link would leave a regular file here
             // and the old text in the target.
             EXPECT_TRUE(fs::is_symlink(file));
             EXPECT_EQ(ReadText(f / "real" / "target.vokcfg.json"), "saved");
         }},
        {"a stale temporary link is not followed",
         [](const fs::path& f) {
             WriteText(f / "victim", "victim");
             // The link sits at a likely temporary name, so a save that opened that name without
             // care would write into `victim`. The link is there before the save and must still be
             // there after it, as the comparison of leftovers expects.
             fs::create_symlink(f / "victim", f / "file.vokcfg.json.part");
             return f / "file.vokcfg.json";
         },
         Saved(), [](const fs::path& f, const fs::path&) { EXPECT_EQ(ReadText(f / "victim"), "victim"); }},
        {"a name of 255 bytes",
         [](const fs::path& f) { return f / (std::string(255 - 12, 'n') + ".vokcfg.json"); }, Saved(),
         [](const fs::path&, const fs::path&) {}},
        {"a read-only file",
         [](const fs::path& f) {
             WriteText(f / "read-only.vokcfg.json", "old");
             // Replacing a file by a rename needs write access only to its folder, and root passes
             // permission checks anyway, so the refusal has to come from looking at the file's own
             // mode.
             EXPECT_EQ(::chmod((f / "read-only.vokcfg.json").c_str(), 0444), 0);
             return f / "read-only.vokcfg.json";
         },
         Refused("файл только для чтения: не перезаписывается"),
         [](const fs::path&, const fs::path& file) {
             EXPECT_EQ(ReadText(file), "old");
             EXPECT_EQ(ModeOf(file) & 07777, 0444u);
         }},
        {"a link to a read-only file",
         [](const fs::path& f) {
             WriteText(f / "kept.vokcfg.json", "old");
             // The mode that counts is the target's: on Linux a link's own mode bits are always
             // 0777 and say nothing about read-only.
             EXPECT_EQ(::chmod((f / "kept.vokcfg.json").c_str(), 0400), 0);
             fs::create_symlink(f / "kept.vokcfg.json", f / "link.vokcfg.json");
             return f / "link.vokcfg.json";
         },
         Refused("файл только для чтения: не перезаписывается"),
         [](const fs::path& f, const fs::path&) { EXPECT_EQ(ReadText(f / "kept.vokcfg.json"), "old"); }},
        {"a device node", [](const fs::path& f) { return DeviceNode(f); },
         Refused("это не обычный файл (устройство, канал или сокет): не перезаписывается"),
         [](const fs::path&, const fs::path& file) { EXPECT_TRUE(S_ISCHR(ModeOf(file))); }},
        {"a pipe",
         [](const fs::path& f) {
             EXPECT_EQ(::mkfifo((f / "fifo").c_str(), 0600), 0);
             return f / "fifo";
         },
         Refused("это не обычный файл (устройство, канал или сокет): не перезаписывается"),
         [](const fs::path&, const fs::path& file) { EXPECT_TRUE(S_ISFIFO(ModeOf(file))); }},
        {"a folder", [](const fs::path& f) { return f / "."; }, Refused("это папка, а не файл"),
         [](const fs::path&, const fs::path&) {}},
        {"a dangling link",
         [](const fs::path& f) {
             // Opening this link for creation would make `nowhere` at its far end; the save must
             // refuse, and the check confirms that nothing appeared there.
             fs::create_symlink(f / "nowhere", f / "dangling.vokcfg.json");
             return f / "dangling.vokcfg.json";
         },
         Refused("символическая ссылка ведёт к файлу, которого нет"),
         [](const fs::path& f, const fs::path&) { EXPECT_FALSE(fs::exists(f / "nowhere")); }},
        {"a link loop",
         [](const fs::path& f) {
             fs::create_symlink(f / "b", f / "a");
             fs::create_symlink(f / "a", f / "b");
             return f / "a";
         },
         Refused("символические ссылки на пути ведут по кругу"), [](const fs::path&, const fs::path&) {}},
        {"a name too long", [](const fs::path& f) { return f / std::string(256, 'n'); },
         Refused("имя файла слишком длинное"), [](const fs::path&, const fs::path&) {}},
        {"no folder", [](const fs::path& f) { return f / "missing" / "x.vokcfg.json"; },
         [](const fs::path& f) { return "нет папки " + PathText(f / "missing"); },
         [](const fs::path&, const fs::path&) {}},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempFolder place("vok-save");
        const fs::path file = c.make(place.path());
        // Taken after `make` and before the save, so a ".part" entry that belongs to the case is
        // not mistaken for one the save left behind.
        const std::vector<std::string> before = Leftovers(place.path());
        std::string problem;
        const bool saved = WriteWholeFile(file, "saved", problem);
        const std::string expected = c.problem(place.path());
        // The return value and the message must agree: a save that succeeds leaves the problem
        // empty, and one that fails gives a reason.
        EXPECT_EQ(saved, expected.empty());
        EXPECT_EQ(problem, expected);
        if (saved) {
            EXPECT_EQ(ReadText(file), "saved");
        }
        c.check(place.path(), file);
        EXPECT_EQ(Leftovers(place.path()), before) << "no temporary file stays";
    }
}

// A recovery file holds the edits of one person's instrument: only they may read it.
TEST_F(FileStoreTest, RecoveryFilesAreTheUsersAlone) {
    // Points the state folder at the temporary one for this test, so the recovery file does not
    // land among the user's own.
    const test::ScopedEnv state("XDG_STATE_HOME", folder.string());
    std::tm when{};
    // tm_year counts from 1900 and tm_mon from 0, so 124 with the month left at 0 and day 7 is 7
    // January 2024, at midnight.
    when.tm_year = 124;
    when.tm_mday = 7;
    const fs::path file = NewRecoveryFile(when);
    ASSERT_FALSE(file.empty());
    std::string problem;
    ASSERT_TRUE(WriteWholeFile(file, "edits", problem)) << problem;
    // An ordinary new file gets 0666 less the mask, which is 0644 under 022, so a recovery file
    // needs its narrower mode set on purpose, and the save must keep it.
    EXPECT_EQ(ModeOf(file) & 07777, 0600u);
    EXPECT_EQ(ReadText(file), "edits");
}

// Two saves into one file at the same moment, many times: the file is always one whole save, and
// the save whose text stayed says it was saved.
TEST_F(FileStoreTest, TwoSavesIntoOneFileLeaveOneWholeSave) {
    const fs::path file = File("shared.vokcfg.json");
    // The texts differ in letter and in length, 262145 and 204801 bytes, so a mixture, a cut text
    // or a short one with the tail of the longer matches neither.
    const std::string texts[2] = {std::string(256 * 1024, 'a') + "\n", std::string(200 * 1024, 'b') + "\n"};
    int bothSaved = 0;
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        // Even rounds start without the file and odd ones with what the round before left;
        // removing a file that is not there, as in round 0, is no error.
        if (round % 2 == 0) fs::remove(file);  // into a new file, then over an existing one
        // Each thread writes only its own element. The elements of a plain array are separate
        // objects, so this needs no lock; the packed bits of a vector<bool> would.
        bool saved[2] = {false, false};
        std::string problems[2];
        std::latch start(2);
        std::thread writers[2];
        for (int w = 0; w < 2; ++w) {
            // `w` is captured by value because the loop changes it while the thread may still be
            // starting. Everything else is captured by reference and outlives the threads, which
            // are joined within the round.
            writers[w] = std::thread([&, w] {
                // Holds each thread until both have arrived, so the two saves overlap as closely
                // as the scheduler allows.
                start.arrive_and_wait();
                saved[w] = WriteWholeFile(file, texts[w], problems[w]);
            });
        }
        for (std::thread& t : writers) t.join();
        const std::string kept = ReadText(file);
        ASSERT_TRUE(kept == texts[0] || kept == texts[1]) << "a file of " << kept.size() << " bytes";
        const int winner = kept == texts[0] ? 0 : 1;
        EXPECT_TRUE(saved[winner]) << "the save that stayed failed: " << problems[winner];
        // The save whose text is gone has two valid outcomes: it succeeded and was then replaced,
        // or it noticed the other save and refused with exactly this message.
        if (!saved[1 - winner]) {
            EXPECT_EQ(
                problems[1 - winner],
                "файл тем временем сохранила другая программа; он оставлен таким, как она его записала");
        } else {
            ++bothSaved;  // one after the other: the later one replaced the earlier
        }
        ASSERT_EQ(Leftovers(folder), std::vector<std::string>{});
    }
    // Recorded and not checked, because how often the saves fall one after the other depends on
    // scheduling.
    RecordProperty("both saved, one after the other", bothSaved);
}

TEST_F(FileStoreTest, WaitingRecoveryFilesAreTheNewestFirst) {
    const test::ScopedEnv state("XDG_STATE_HOME", folder.string());
    // The recovery folder does not exist yet; that counts as no files waiting, not as an error.
    EXPECT_TRUE(WaitingRecoveryFiles().empty());
    const fs::path recovery = folder / "vok8150-config";
    fs::create_directories(recovery);
    // Sets the modification time explicitly, `age` minutes back, since files written in quick
    // succession could otherwise have times too close to order.
    const auto make = [&](const char* name, const char* text, int age) {
        WriteText(recovery / name, text);
        fs::last_write_time(recovery / name, fs::file_time_type::clock::now() - std::chrono::minutes(age));
    };
    make("unwritten-2024-01-07-090000.vokcfg.json", "old", 60);
    make("unwritten-2024-01-07-100000.vokcfg.json", "new", 1);
    make("unwritten-2024-01-07-110000.vokcfg.json", "", 0);  // a write under way: its name claimed
    // Nonempty and recent, so only its name can keep it out of the list.
    make("notes.txt", "not ours", 0);
    EXPECT_EQ(WaitingRecoveryFiles(),
              (std::vector<fs::path>{recovery / "unwritten-2024-01-07-100000.vokcfg.json",
                                     recovery / "unwritten-2024-01-07-090000.vokcfg.json"}));
}

}  // namespace
}  // namespace vok
