// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "store/file_store.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <system_error>

#include "store/file_errors.h"

#ifdef _WIN32
#include <io.h>
#else
#include <sys/file.h>
#include <unistd.h>
#endif

namespace vok {
namespace fs = std::filesystem;

namespace {

// Far more than any configuration file; a bigger one was picked by mistake.
constexpr std::uintmax_t LargestFile = 1 << 20;

constexpr const char* ProgramFolder = "vok8150-config";
constexpr const char* RecoveryPrefix = "unwritten-";
constexpr std::string_view RecoverySuffix = ".vokcfg.json";

// Makes an empty file where none was: 0, else the error. Two configurators writing in the same
// second would otherwise pick the same name and one would replace the other's edits.
int ClaimNewFile(const fs::path& file) {
#ifdef _WIN32
    const int fd = _wopen(file.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0) return errno;
    _close(fd);
#else
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    ::close(fd);
#endif
    return 0;
}

std::string TooLarge(std::uintmax_t size) {
    return "файл слишком велик для файла конфигурации (" + std::to_string(size) + " байт, а бывает до " +
           std::to_string(LargestFile) + ")";
}

// What is not a regular file is never read nor replaced: a device may give without end, a pipe
// may wait for a writer for ever.
const char* NotARegularFile = "это не обычный файл (устройство, канал или сокет)";

// A file its user made read-only (or may not write) is theirs to keep: a save never replaces it,
// although the folder would let it.
const char* ReadOnlyFile = "файл только для чтения: не перезаписывается";

// A random name for the temporary file of a save, of fixed length, so that it fits in the
// folder whatever the length of the name it stands in for.
std::string TemporaryName() {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = ".vok8150-";
    for (int i = 0; i < 12; ++i) name += letters[random() % (sizeof letters - 1)];
    return name + ".part";
}

#ifndef _WIN32

// Why a path could not be opened or looked at, for a file that is read.
std::string ReadProblem(int error) {
    switch (error) {
        case ENOENT:
            return "файл не найден";
        case ENOTDIR:
            return "файл не найден: часть пути не папка";
        case ELOOP:
            return "символические ссылки на пути ведут по кругу";
        case ENAMETOOLONG:
            return "имя файла слишком длинное";
        case EACCES:
        case EPERM:
            return "файл не открывается: нет доступа";
        default:
            return "файл не открывается: " + FileErrorText(error);
    }
}

std::string FolderProblem(int error, const fs::path& folder) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return "нет папки " + PathText(folder);
        case EACCES:
        case EPERM:
            return "нет доступа к папке " + PathText(folder);
        case EROFS:
            return "папка " + PathText(folder) + " только для чтения";
        case ELOOP:
            return "символические ссылки на пути ведут по кругу";
        case ENAMETOOLONG:
            return "имя файла слишком длинное";
        case ENOSPC:
        case EDQUOT:
            return "файл не записан: нет места на диске";
        default:
            return "файл не записан: " + FileErrorText(error);
    }
}

// What tells one version of a file from another: a save replaces the file by another inode, an
// edit in place changes its times and size.
struct Identity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified {
    }, changed{};

    static Identity Of(const struct stat& st) {
        Identity id;
        id.exists = true;
        id.device = st.st_dev;
        id.inode = st.st_ino;
        id.size = st.st_size;
        id.modified = st.st_mtim;
        id.changed = st.st_ctim;
        return id;
    }
    bool operator==(const Identity& o) const {
        return exists == o.exists &&
               (!exists || (device == o.device && inode == o.inode && size == o.size &&
                            modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
                            changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec));
    }
};

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

#endif

}  // namespace

std::string PathText(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

fs::path PathFromText(std::string_view utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

#ifndef _WIN32

bool ReadWholeFile(const fs::path& file, std::string& text, std::string& problem) {
    // Looked at before it is opened: opening a device can have effects of its own, and opening a
    // pipe waits for its writer.
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        problem = ReadProblem(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        problem = "это папка, а не файл";
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        problem = NotARegularFile;
        return false;
    }
    if (static_cast<std::uintmax_t>(st.st_size) > LargestFile) {
        problem = TooLarge(static_cast<std::uintmax_t>(st.st_size));
        return false;
    }
    // Whatever was put at the path since, opening it never waits, and it is read only as far as
    // the limit.
    const Descriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        problem = ReadProblem(errno);
        return false;
    }
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        problem = NotARegularFile;
        return false;
    }
    std::string read(LargestFile + 1, '\0');
    std::size_t have = 0;
    while (have < read.size()) {
        const ssize_t n = ::read(fd.get(), read.data() + have, read.size() - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            problem = "файл не читается: " + FileErrorText(errno);
            return false;
        }
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
    }
    if (have > LargestFile) {
        problem = TooLarge(have);
        return false;
    }
    read.resize(have);
    text = std::move(read);
    return true;
}

bool WriteWholeFile(const fs::path& file, std::string_view text, std::string& problem, bool privateFile) {
    // A symbolic link is saved through: the file it leads to is replaced, the link stays.
    fs::path target = file;
    struct stat st {};
    bool exists = ::lstat(target.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) {
        problem = FolderProblem(errno, target.has_parent_path() ? target.parent_path() : fs::path("."));
        return false;
    }
    if (exists && S_ISLNK(st.st_mode)) {
        char* resolved = ::realpath(file.c_str(), nullptr);
        if (resolved == nullptr) {
            problem = errno == ELOOP ? "символические ссылки на пути ведут по кругу"
                                     : "символическая ссылка ведёт к файлу, которого нет";
            return false;
        }
        target = resolved;
        std::free(resolved);
        exists = ::lstat(target.c_str(), &st) == 0;
    }
    if (exists && S_ISDIR(st.st_mode)) {
        problem = "это папка, а не файл";
        return false;
    }
    if (exists && !S_ISREG(st.st_mode)) {
        problem = std::string(NotARegularFile) + ": не перезаписывается";
        return false;
    }
    // No write bit at all counts for root too, who may write anything.
    if (exists &&
        ((st.st_mode & 0222) == 0 || (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 &&
                                      (errno == EACCES || errno == EPERM)))) {
        problem = ReadOnlyFile;
        return false;
    }
    const Identity before = exists ? Identity::Of(st) : Identity{};
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string name = target.filename().string();
    const Descriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() < 0) {
        problem = FolderProblem(errno, folder);
        return false;
    }

    // A name of its own, made here and nowhere else: never a file or link that was there before.
    std::string temporary;
    int made = -1;
    for (int attempt = 0; attempt < 100 && made < 0; ++attempt) {
        temporary = TemporaryName();
        made = ::openat(directory.get(), temporary.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, privateFile ? 0600 : 0666);
        if (made < 0 && errno != EEXIST) break;
    }
    if (made < 0) {
        problem = FolderProblem(errno, folder);
        return false;
    }
    const Descriptor out(made);
    const auto fail = [&](std::string why) {
        ::unlinkat(directory.get(), temporary.c_str(), 0);
        problem = std::move(why);
        return false;
    };
    if (exists) {
        // The file keeps its mode and, as far as this process may give them, its owner and group.
        // What it may not give stays this process's, as in any file it makes.
        if (::fchown(out.get(), st.st_uid, st.st_gid) != 0) {
            [[maybe_unused]] const int group = ::fchown(out.get(), static_cast<uid_t>(-1), st.st_gid);
        }
        if (::fchmod(out.get(), st.st_mode & 07777) != 0) return fail(FolderProblem(errno, folder));
    }
    if (!WriteAll(out.get(), text) || ::fsync(out.get()) != 0) return fail(FolderProblem(errno, folder));

    // The check and the rename under one lock of the folder, which every save of this program
    // takes: a file that another save has replaced since this one began is left as that save made
    // it, and this one says so.
    const bool locked = ::flock(directory.get(), LOCK_EX) == 0;
    struct stat now {};
    const Identity current = ::fstatat(directory.get(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0
                                 ? Identity::Of(now)
                                 : Identity{};
    if (!(current == before)) {
        if (locked) ::flock(directory.get(), LOCK_UN);
        return fail("файл тем временем сохранила другая программа; он оставлен таким, как она его записала");
    }
    const bool renamed = ::renameat(directory.get(), temporary.c_str(), directory.get(), name.c_str()) == 0;
    const int error = errno;
    if (renamed) ::fsync(directory.get());
    if (locked) ::flock(directory.get(), LOCK_UN);
    if (!renamed) return fail(FolderProblem(error, folder));
    return true;
}

#else

bool ReadWholeFile(const fs::path& file, std::string& text, std::string& problem) {
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    if (!fs::exists(status)) {
        problem = "файл не найден";
        return false;
    }
    if (fs::is_directory(status)) {
        problem = "это папка, а не файл";
        return false;
    }
    if (!fs::is_regular_file(status)) {
        problem = NotARegularFile;
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        problem = "файл не открывается: нет доступа";
        return false;
    }
    std::string read(LargestFile + 1, '\0');
    in.read(read.data(), static_cast<std::streamsize>(read.size()));
    if (in.bad()) {
        problem = "файл не читается";
        return false;
    }
    const auto have = static_cast<std::size_t>(in.gcount());
    if (have > LargestFile) {
        problem = TooLarge(have);
        return false;
    }
    read.resize(have);
    text = std::move(read);
    return true;
}

bool WriteWholeFile(const fs::path& file, std::string_view text, std::string& problem, bool) {
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    if (fs::is_directory(status)) {
        problem = "это папка, а не файл";
        return false;
    }
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        problem = std::string(NotARegularFile) + ": не перезаписывается";
        return false;
    }
    if (fs::exists(status) && (status.permissions() & fs::perms::owner_write) == fs::perms::none) {
        problem = ReadOnlyFile;
        return false;
    }
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    fs::path part;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        part = folder / TemporaryName();
        // Windows files have no mode bits to keep private: the user's folder is their own.
        fd = _wopen(part.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        problem = fs::is_directory(folder, error) ? "нет доступа к папке " + PathText(folder)
                                                  : "нет папки " + PathText(folder);
        return false;
    }
    bool written = true;
    for (std::string_view rest = text; written && !rest.empty();) {
        const int n =
            _write(fd, rest.data(), static_cast<unsigned>(std::min<std::size_t>(rest.size(), 1 << 20)));
        written = n > 0;
        if (written) rest.remove_prefix(static_cast<std::size_t>(n));
    }
    written = _commit(fd) == 0 && written;
    _close(fd);
    if (!written) {
        problem = "файл не записан: нет места на диске?";
        fs::remove(part, error);
        return false;
    }
    fs::rename(part, file, error);
    if (error) {
        problem = "файл не записан: " + error.message();
        fs::remove(part, error);
        return false;
    }
    return true;
}

#endif

fs::path RecoveryFolder() {
#ifdef _WIN32
    if (const wchar_t* local = _wgetenv(L"LOCALAPPDATA"); local != nullptr && *local != 0) {
        return fs::path(local) / ProgramFolder;
    }
    std::error_code error;
    return fs::temp_directory_path(error) / ProgramFolder;  // the user's own temporary folder
#else
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && *state == '/') {
        return fs::path(state) / ProgramFolder;
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != 0) {
        return fs::path(home) / ".local" / "state" / ProgramFolder;
    }
    // No home to keep it in: the temporary folder is shared by every user, so the folder there
    // carries the user's number, and RecoveryFolderProblem refuses it when another made it.
    std::error_code error;
    fs::path temporary = fs::temp_directory_path(error);
    if (error || temporary.empty()) temporary = "/tmp";
    return temporary / (std::string(ProgramFolder) + "-" + std::to_string(::geteuid()));
#endif
}

std::string RecoveryFolderProblem() {
#ifdef _WIN32
    return {};  // the user's own profile, which Windows keeps from other users
#else
    struct stat st {};
    if (::stat(RecoveryFolder().c_str(), &st) != 0) return {};  // made when a write needs it
    if (!S_ISDIR(st.st_mode)) return "это не папка";
    if (st.st_uid != ::geteuid()) return "она принадлежит другому пользователю";
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "в неё могут записывать другие пользователи";
    return {};
#endif
}

namespace {

#ifndef _WIN32
// Every folder missing on the way is made 0700, as the state folder's convention asks: the
// names of the files say when whose instrument was being written.
bool MakePrivateFolder(const fs::path& folder) {
    if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) return true;
    if (errno != ENOENT || folder.parent_path() == folder || folder.parent_path().empty()) return false;
    return MakePrivateFolder(folder.parent_path()) && (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST);
}
#endif

}  // namespace

fs::path NewRecoveryFile(const std::tm& when, std::string& problem) {
    const fs::path folder = RecoveryFolder();
#ifdef _WIN32
    std::error_code error;
    fs::create_directories(folder, error);
    if (!fs::is_directory(folder, error)) {
        problem = "нет папки " + PathText(folder);
        return {};
    }
#else
    if (!MakePrivateFolder(folder)) {
        problem = FolderProblem(errno, folder);
        return {};
    }
#endif
    // Looked at once it is there: a folder found there may have been made by another.
    problem = RecoveryFolderProblem();
    if (!problem.empty()) return {};
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%s%04d-%02d-%02d-%02d%02d%02d", RecoveryPrefix, when.tm_year + 1900,
                  when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
    for (int n = 1; n < 1000; ++n) {
        const std::string name =
            std::string(stamp) + (n == 1 ? "" : "-" + std::to_string(n)) + std::string(RecoverySuffix);
        const int claimed = ClaimNewFile(folder / name);
        if (claimed == 0) return folder / name;
        if (claimed != EEXIST) {
#ifdef _WIN32
            problem = "нет доступа к папке " + PathText(folder);
#else
            problem = FolderProblem(claimed, folder);
#endif
            return {};
        }
    }
    problem = "в папке нет свободного имени для файла";
    return {};
}

fs::path NewRecoveryFile(const std::tm& when) {
    std::string problem;
    return NewRecoveryFile(when, problem);
}

std::vector<fs::path> WaitingRecoveryFiles() {
    struct Found {
        fs::file_time_type time;
        fs::path path;
    };
    std::vector<Found> found;
    // What lies in a folder another may write into was not necessarily written by this user.
    if (!RecoveryFolderProblem().empty()) return {};
    std::error_code error;
    for (fs::directory_iterator it(RecoveryFolder(), error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(RecoveryPrefix, 0) != 0 || name.size() <= RecoverySuffix.size() ||
            name.compare(name.size() - RecoverySuffix.size(), RecoverySuffix.size(), RecoverySuffix) != 0)
            continue;
        std::error_code ignored;
        // A name claimed by a write under way, or one whose write was taken, is empty.
        if (!it->is_regular_file(ignored) || it->file_size(ignored) == 0) continue;
        found.push_back({it->last_write_time(ignored), it->path()});
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.time != b.time ? a.time > b.time : a.path.filename() > b.path.filename();
    });
    std::vector<fs::path> files;
    for (Found& f : found) files.push_back(std::move(f.path));
    return files;
}

}  // namespace vok
