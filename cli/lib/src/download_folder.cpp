/*
 * Opens a download's folders and files through descriptors, so each name is resolved relative to
 * an already open parent. open_download_folders chains open_chosen_folder and open_private_folder
 * twice, and the Folders it returns are the parents later passed to open_below and the file
 * openers. On a failed open, open_failed takes a second look at the entry to tell a link or a
 * wrong kind of entry from a plain system error. check_own_file inspects an opened file through
 * its descriptor, so what is checked is the very file that was opened.
 */
#include "download_folder.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace vaskor::cli {
namespace fs = std::filesystem;
namespace {

// Attempts at opening a file that others create or remove under us.
constexpr int kOpenAttempts = 8;

enum class Wanted { Folder, File };

// Keeps the errno number, so callers can test for ENOENT or EEXIST.
OpenError system_error(int error) {
    return OpenError{error, false, errno_text(error)};
}

// Error number 0 marks a refusal, which no errno comparison made by the callers will match.
OpenError refused(std::string text) {
    return OpenError{0, false, std::move(text)};
}

// Why `name` in `parent` could not be opened as the `wanted` kind: a link
// (O_NOFOLLOW answers ELOOP for one, O_DIRECTORY ENOTDIR, O_EXCL EEXIST), an
// entry of another kind, or the system's error.
OpenError open_failed(const Folder& parent, const std::string& name, int error, Wanted wanted) {
    // If the entry vanished after the failed open, there is no status and the system's error is
    // reported.
    const auto info = status_at(parent, name);
    // Tested first: a link is reported as a link whatever it points to, and its link flag tells
    // open_or_create_own_file not to retry.
    if (info && S_ISLNK(info->st_mode)) {
        return OpenError{error, true,
                         fmt::format("{} is a symbolic link, which a download does not follow",
                                     (parent / name).string())};
    }
    if (info && wanted == Wanted::Folder && !S_ISDIR(info->st_mode)) {
        return OpenError{error, false, fmt::format("{} is not a folder", (parent / name).string())};
    }
    if (info && wanted == Wanted::File && !S_ISREG(info->st_mode)) {
        return OpenError{error, false,
                         fmt::format("{} is not a regular file", (parent / name).string())};
    }
    return system_error(error);
}

// Refuses an open file that is not a regular file of the user's with a
// single name: a file planted by someone else, or a second name of a file
// elsewhere, would be written through.
Result<void, OpenError> check_own_file(int fd, const fs::path& path) {
    struct stat info {};
    // fstat on the descriptor describes the file opened, whatever the name points to by now.
    if (::fstat(fd, &info) != 0) return unexpected(system_error(errno));
    if (!S_ISREG(info.st_mode)) {
        return unexpected(refused(fmt::format("{} is not a regular file", path.string())));
    }
    if (info.st_uid != ::geteuid()) {
        return unexpected(refused(fmt::format("{} belongs to another user", path.string())));
    }
    // A count above 1 means the same inode is reachable under another name, which a write here
    // would change too.
    if (info.st_nlink != 1) {
        return unexpected(refused(fmt::format(
            "{} has another name (a hard link), which a download does not write through",
            path.string())));
    }
    return {};
}

Result<Folder, OpenError> open_folder_at(const Folder& parent, const std::string& name) {
    // O_NOFOLLOW makes a link as the name fail with ELOOP, and O_DIRECTORY makes anything other
    // than a folder fail with ENOTDIR.
    const int fd =
        ::openat(parent.fd(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return unexpected(open_failed(parent, name, errno, Wanted::Folder));
    return Folder(FileDescriptor(fd), parent / name);
}

}  // namespace

Result<Folder, OpenError> open_chosen_folder(const fs::path& path) {
    std::error_code ec;
    // Succeeds without error when the folder already exists.
    fs::create_directories(path, ec);
    if (ec) return unexpected(OpenError{ec.value(), false, ec.message()});
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return unexpected(system_error(errno));
    return Folder(FileDescriptor(fd), path);
}

Result<Folder, OpenError> open_private_folder(const Folder& parent, const std::string& name) {
    // EEXIST is tolerated because the open that follows refuses an existing link or non-folder.
    if (::mkdirat(parent.fd(), name.c_str(), 0700) != 0 && errno != EEXIST) {
        return unexpected(system_error(errno));
    }
    auto folder = open_folder_at(parent, name);
    if (!folder) return folder;
    struct stat info {};
    if (::fstat(folder->fd(), &info) != 0) return unexpected(system_error(errno));
    // Ownership is checked on the opened folder, not on the name, so a swap after the open is not
    // seen here.
    if (info.st_uid != ::geteuid()) {
        return unexpected(
            refused(fmt::format("{} belongs to another user", folder->path().string())));
    }
    // Only the group and other write bits are cleared: 0775 becomes 0755 and 0777 becomes 0755. A
    // folder without those bits is left unchanged.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 &&
        ::fchmod(folder->fd(), info.st_mode & 0755) != 0) {
        return unexpected(system_error(errno));
    }
    return folder;
}

Result<std::optional<Folder>, OpenError> open_below(const Folder& base, const fs::path& relative,
                                                    bool create) {
    // A duplicate, so that replacing current closes only its own descriptor and never base's. With
    // an empty relative path the answer is this copy.
    const int copy = ::fcntl(base.fd(), F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return unexpected(system_error(errno));
    std::optional<Folder> current;
    current.emplace(FileDescriptor(copy), base.path());
    for (const auto& part : relative) {
        const std::string name = part.string();
        // EEXIST is tolerated because open_folder_at then refuses a link or anything that is not a
        // folder.
        if (create && ::mkdirat(current->fd(), name.c_str(), 0777) != 0 && errno != EEXIST) {
            return unexpected(system_error(errno));
        }
        auto next = open_folder_at(*current, name);
        if (!next) {
            // Only a missing entry without create gives no folder; any other failure, a link
            // included, is an error.
            if (!create && next.error().error == ENOENT) return std::optional<Folder>();
            return unexpected(std::move(next).error());
        }
        current.emplace(std::move(*next));
    }
    return current;
}

Result<std::optional<FileDescriptor>, OpenError> open_own_file(const Folder& folder,
                                                               const std::string& name,
                                                               int access) {
    // O_NONBLOCK: opening a FIFO planted under the name neither waits for a
    // writer nor for a reader; it is refused below as no regular file.
    const int fd = ::openat(folder.fd(), name.c_str(),
                            access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file is no error: the answer is no descriptor.
        if (errno == ENOENT) return std::optional<FileDescriptor>();
        return unexpected(open_failed(folder, name, errno, Wanted::File));
    }
    FileDescriptor file(fd);
    // The check runs on the descriptor, after the open, so what is checked is what was opened.
    if (auto own = check_own_file(file.get(), folder / name); !own) {
        return unexpected(std::move(own).error());
    }
    return std::optional<FileDescriptor>(std::move(file));
}

Result<FileDescriptor, OpenError> create_new_file(const Folder& folder, const std::string& name,
                                                  int access, mode_t mode) {
    // O_EXCL fails with EEXIST on any existing entry, a link included; open_failed then marks a
    // link by its flag.
    const int fd = ::openat(folder.fd(), name.c_str(),
                            access | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0) return unexpected(open_failed(folder, name, errno, Wanted::File));
    return FileDescriptor(fd);
}

Result<FileDescriptor, OpenError> open_or_create_own_file(const Folder& folder,
                                                          const std::string& name, int access,
                                                          mode_t mode) {
    // Each round first tries the existing file, then creation; a file that appears between the two
    // sends the loop round again.
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        auto existing = open_own_file(folder, name, access);
        if (!existing) return unexpected(std::move(existing).error());
        if (*existing) return std::move(**existing);
        auto created = create_new_file(folder, name, access, mode);
        // Another download made it between the two opens: open that one.
        if (!created && created.error().error == EEXIST && !created.error().link) continue;
        return created;
    }
    // After kOpenAttempts rounds of the file appearing and disappearing under us, gives up with
    // EEXIST.
    return unexpected(system_error(EEXIST));
}

std::optional<struct stat> status_at(const Folder& folder, const std::string& name) {
    struct stat info {};
    // AT_SYMLINK_NOFOLLOW describes a link itself, not what it points to.
    if (::fstatat(folder.fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return info;
}

bool still_named(int fd, const Folder& folder, const std::string& name) {
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) return false;
    const auto named = status_at(folder, name);
    // Same device and inode means the name still leads to the opened file.
    return named && opened.st_dev == named->st_dev && opened.st_ino == named->st_ino;
}

Result<DownloadFolders, OpenError> open_download_folders(const fs::path& dir,
                                                         const std::string& run_folder_name) {
    auto target = open_chosen_folder(dir);
    if (!target) return unexpected(std::move(target).error());
    // The download folder is made inside the target, and the run's folder inside it, each with the
    // same private checks.
    auto download = open_private_folder(*target, ".vaskor");
    if (!download) return unexpected(std::move(download).error());
    auto run = open_private_folder(*download, run_folder_name);
    if (!run) return unexpected(std::move(run).error());
    return DownloadFolders{std::move(*target), std::move(*download), std::move(*run)};
}

}  // namespace vaskor::cli
