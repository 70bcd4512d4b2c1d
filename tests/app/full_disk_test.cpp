// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The CSV recording and the log's copy when the disk fills or a write fails otherwise: the
// recording ends, the operator is told why in Russian, and the file ends on a whole line. A full
// disk is a tmpfs of one page where the test may mount one (as root), /dev/full elsewhere; a
// file past its size limit is any user's.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/log_recording.h"
#include "app/measure_run.h"
#include "app/measurement_record.h"
#include "params/input_types.h"
#include "params/instrument.h"
#include "store/line_file.h"
#include "support/fake_controls.h"
#include "support/scoped_state.h"
#include "support/sim_on_pty.h"
#include "support/text_files.h"

namespace vok {
namespace {

namespace fs = std::filesystem;

// A file system of one page (4 KiB), mounted for the test and gone after it.
class FullFileSystem {
public:
    static std::unique_ptr<FullFileSystem> Mount() {
        if (::geteuid() != 0) return nullptr;
        auto made = std::unique_ptr<FullFileSystem>(new FullFileSystem);
        if (::mount("tmpfs", made->folder_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                    "size=4k,mode=0700") != 0)
            return nullptr;
        made->mounted_ = true;
        return made;
    }
    ~FullFileSystem() {
        if (mounted_) ::umount2(folder_.path().c_str(), MNT_DETACH);
    }
    FullFileSystem(const FullFileSystem&) = delete;
    FullFileSystem& operator=(const FullFileSystem&) = delete;
    fs::path File(const char* name) const { return folder_.path() / name; }

private:
    FullFileSystem() = default;
    test::TempFolder folder_{"vok-full"};
    bool mounted_ = false;
};

// Files may grow to `bytes` while it lives, and the signal of a file past its limit is ignored,
// so that the write fails as the disk filling would.
class SizeLimit {
public:
    explicit SizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        signal_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~SizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, signal_);
    }
    SizeLimit(const SizeLimit&) = delete;
    SizeLimit& operator=(const SizeLimit&) = delete;

private:
    rlimit saved_{};
    sighandler_t signal_ = SIG_DFL;
};

// Lines written until a write fails, at most `most`.
long long WriteUntilRefused(LineFile& file, int most = 10000) {
    for (int i = 0; i < most; ++i) {
        if (!file.WriteLine("2024-01-07T09:05:03.123+03:00,250.5,°C,OK")) return i;
    }
    return most;
}

struct WriteCase {
    const char* name;
    bool needsRoot;
    // Opens the file; its path, for the check of what it holds ("" when it holds nothing to check).
    std::function<std::string(LineFile& file, std::shared_ptr<void>& keep)> open;
    std::string reason;
};

// The reason of every failed write is Russian, and a file that holds lines ends on a whole one.
TEST(LineFileFailures, AFailedWriteSaysWhyInRussianAndLeavesWholeLines) {
    const test::TempFolder temp("vok-lines");
    const std::vector<WriteCase> cases{
        {"a device that is always full", false,
         [](LineFile& file, std::shared_ptr<void>&) {
             EXPECT_TRUE(file.Open("/dev/full", "\r\n")) << file.Error();
             return std::string();
         },
         "нет места на диске"},
        {"a file system that fills", true,
         [](LineFile& file, std::shared_ptr<void>& keep) {
             std::shared_ptr<FullFileSystem> disk = FullFileSystem::Mount();
             if (!disk) return std::string();
             keep = disk;
             const std::string path = disk->File("poll.csv").string();
             EXPECT_TRUE(file.Open(path, "\r\n")) << file.Error();
             return path;
         },
         "нет места на диске"},
        {"a file past its size limit", false,
         [&temp](LineFile& file, std::shared_ptr<void>& keep) {
             const std::string path = (temp.path() / "limited.csv").string();
             EXPECT_TRUE(file.Open(path, "\r\n")) << file.Error();
             keep = std::make_shared<SizeLimit>(1000);
             return path;
         },
         "файл достиг наибольшего размера, который допускает система"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) {
            RecordProperty(c.name, "skipped: only root mounts a file system");
            continue;
        }
        std::shared_ptr<void> keep;
        LineFile file;
        const std::string path = c.open(file, keep);
        if (c.needsRoot && !keep) {
            RecordProperty(c.name, "skipped: no file system could be mounted");
            continue;
        }
        const long long written = WriteUntilRefused(file);
        EXPECT_LT(written, 10000) << "a write failed";
        EXPECT_EQ(file.Error(), c.reason);
        EXPECT_EQ(file.LinesWritten(), written);
        file.Close();
        if (!path.empty()) {
            const std::string text = test::ReadText(path);
            EXPECT_GT(written, 0);
            EXPECT_EQ(text.size(), static_cast<std::size_t>(written) *
                                       (sizeof("2024-01-07T09:05:03.123+03:00,250.5,°C,OK\r\n") - 1))
                << "only whole lines stay";
        }
    }
}

// What cannot be opened says why in Russian, as what cannot be written does.
TEST(LineFileFailures, AFileThatCannotBeMadeSaysWhyInRussian) {
    const test::TempFolder temp("vok-lines");
    struct Case {
        const char* name;
        std::string path;
        std::string reason;
    };
    const std::vector<Case> cases{
        {"no such folder", (temp.path() / "missing" / "x.csv").string(), "нет такой папки"},
        {"a folder", temp.path().string(), "это папка, а не файл"},
        {"a file where a folder should be", "/dev/null/x.csv", "часть пути не папка"},
        {"a name too long", (temp.path() / std::string(300, 'n')).string(), "имя файла слишком длинное"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineFile file;
        EXPECT_FALSE(file.Open(c.path));
        EXPECT_EQ(file.Error(), c.reason);
        std::string error;
        EXPECT_FALSE(LineFile::CanCreate(c.path, error));
        EXPECT_EQ(error, c.reason);
    }
}

// The record of the window's measurement, by hand, with its clock.
class RecordOnAFullDisk : public ::testing::Test {
protected:
    RecordOnAFullDisk() {
        instrument.InitDefaults();
        for (int code = InputTypeCount - 1; code >= 0; --code) {
            if (UnitText(code) == "°C") instrument.ED[0] = static_cast<uint8_t>(code);
        }
    }
    void Poll() {
        const std::string display = FormatMeasured(250500, instrument).display;
        record.MeasurementPolled({E_noer, 250500, display});
    }

    test::FakeControls controls;
    TInstrument instrument;
    MeasurementRecord record{controls, instrument};
};

// The disk fills during a recording: it ends with the reason on the report line and in the log
// pane, the button comes up, and the file holds whole lines.
TEST_F(RecordOnAFullDisk, TheRecordingEndsAndSaysTheDiskIsFull) {
    const std::unique_ptr<FullFileSystem> disk = FullFileSystem::Mount();
    if (!disk) GTEST_SKIP() << "only root mounts a full file system";
    const std::string path = disk->File("measured.csv").string();
    ASSERT_TRUE(record.StartRecording(path));
    record.MeasurementStarted();
    int polls = 0;
    while (record.Recording() && polls < 1000) {
        Poll();
        ++polls;
    }
    EXPECT_LT(polls, 1000);
    EXPECT_FALSE(controls.down("RecordCsv"));
    const std::string said = "Запись в файл " + path + " прервана: нет места на диске";
    EXPECT_EQ(controls.status(4), said);
    EXPECT_EQ(controls.log.back(), said);
    const std::string text = test::ReadText(path);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << "the file ends on a whole line";
    EXPECT_EQ(text.rfind(CsvHeader, 0), 0u);
}

// A file on a device that takes nothing is refused at once, with the reason.
TEST_F(RecordOnAFullDisk, AFileThatTakesNothingIsRefusedWithTheReason) {
    EXPECT_FALSE(record.StartRecording("/dev/full"));
    EXPECT_EQ(controls.messages,
              std::vector<std::string>{"Не удалось создать файл /dev/full: нет места на диске"});
    EXPECT_FALSE(controls.down("RecordCsv"));
}

// The log's copy says the same when its disk fills.
TEST(LogRecordingOnAFullDisk, EndsWithTheReasonInRussian) {
    test::FakeControls controls;
    LogRecording recording(controls);
    ASSERT_TRUE(recording.Start("/dev/full"));
    recording.LineAppended("PC > 08   01 03 00 31 00 02 95 c4 ");
    EXPECT_FALSE(recording.Running());
    EXPECT_FALSE(controls.down("RecordTraffic"));
    EXPECT_EQ(controls.log.back(), "Запись журнала в файл /dev/full прервана: нет места на диске");
}

// The command line's run: the reason reaches its failure line, whether the CSV fails at once or
// after some lines.
class MeasureRunOnAFullDisk : public ::testing::Test, protected test::SimOnPty {
protected:
    void SetUp() override {
        ASSERT_TRUE(Serve()) << server.Error();
        simulator.SetMemory(sim::WithFirmwareVersion(FactoryImage32, simulator.Version()));
        run.port = server.Path();
        run.seconds = 1;
    }
    void TearDown() override { server.Stop(); }
    MeasureRunSummary Run() {
        return RunMeasure(run, [](std::string_view) {});
    }

    const test::TempFolder temp{"vok-measure"};
    MeasureRun run;
};

TEST_F(MeasureRunOnAFullDisk, TheReasonReachesTheFailure) {
    run.csv = "/dev/full";
    MeasureRunSummary summary = Run();
    EXPECT_EQ(summary.outcome.result, Result::CsvNotWritten);
    EXPECT_EQ(summary.outcome.failure, "нет места на диске");

    // The header fits, the first poll's line does not.
    run.csv = (temp.path() / "limited.csv").string();
    {
        const SizeLimit limit(sizeof CsvHeader - 1 + sizeof CsvLineEnd - 1 + 10);
        summary = Run();
    }
    EXPECT_EQ(summary.outcome.result, Result::CsvNotWritten);
    EXPECT_EQ(summary.outcome.failure, "файл достиг наибольшего размера, который допускает система");
    EXPECT_EQ(summary.polls, 1u) << "the run ends at the line that failed";
    EXPECT_EQ(test::ReadText(run.csv), std::string(CsvHeader) + CsvLineEnd);
}

}  // namespace
}  // namespace vok
