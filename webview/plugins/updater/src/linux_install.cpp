/*
 * Replaces a Linux program folder with the contents of a tar package. install_tar_archive checks
 * that the installed folder carries the marker file, unpacks the package into a hidden sibling
 * folder, checks the unpacked marker names the expected version, copies the folder's mode bits,
 * flushes to disk, then swaps the new folder into place by rename. TemporaryFolder guards first
 * the staging folder and then the old program, removing whatever it still holds when the function
 * leaves, on success or on an exception. extract refuses entries whose path or hard-link target
 * leaves the staging folder, and any special file.
 */
#include "updater/linux_install.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>

#include "updater/log.hpp"
#include "updater/release.hpp"
#include "updater/update_error.hpp"

namespace fs = std::filesystem;

namespace vaskor::updater {
namespace {

// Block size, 64 KiB, in which libarchive reads the package file.
constexpr std::size_t kReadBlock = 64 * 1024;
// A version text is far shorter; a larger marker file holds no version.
constexpr std::uintmax_t kMaxMarkerSize = 1024;

// Reads errno when called, so it must come right after the failing call; callers that run other
// calls first save and restore errno.
[[noreturn]] void fail_errno(const std::string& what) {
    throw UpdateError(what + ": " + std::strerror(errno));
}

struct ArchiveReadDeleter {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct ArchiveWriteDeleter {
    void operator()(archive* a) const { archive_write_free(a); }
};

// A folder that is removed with everything in it unless released.
class TemporaryFolder {
  public:
    // An empty path means there is nothing to remove.
    explicit TemporaryFolder(fs::path path) : path_(std::move(path)) {}
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    ~TemporaryFolder() {
        if (path_.empty()) return;
        std::error_code ec;
        // Failures are logged, not thrown, because the destructor may run while another exception
        // unwinds.
        fs::remove_all(path_, ec);
        if (ec) updater_log()->warn("could not remove {}: {}", path_.string(), ec.message());
    }
    const fs::path& path() const { return path_; }
    // Clearing the path hands the folder on; the destructor then leaves it alone.
    void release() { path_.clear(); }

  private:
    fs::path path_;
};

// Creates a new empty folder next to install_dir named from a dot, the folder's name, the tag and
// six characters mkdtemp fills in, e.g. /opt/app with ".update" gives /opt/.app.update-Ab12Cd.
// Sharing the parent keeps it normally on the same file system, which the later rename needs.
fs::path make_sibling_folder(const fs::path& install_dir, const char* tag) {
    std::string name = ".";
    name.append(install_dir.filename().string()).append(tag).append("-XXXXXX");
    std::string pattern = (install_dir.parent_path() / name).string();
    // mkdtemp rewrites the X's in place, so pattern then holds the created path.
    if (::mkdtemp(pattern.data()) == nullptr) {
        fail_errno("could not create a folder beside " + install_dir.string());
    }
    return pattern;
}

// The entry's path below the install folder: relative, without "..", with "."
// parts dropped. Empty for the archive's root entry ("./").
fs::path contained_path(const char* entry_path) {
    if (entry_path == nullptr) throw UpdateError("the update package has an entry without a name");
    const fs::path path(entry_path);
    // has_root_name only matters where paths have drive names; on Linux is_absolute catches a
    // leading '/'.
    if (path.is_absolute() || path.has_root_name()) {
        throw UpdateError(std::string("the update package holds an absolute path: ") + entry_path);
    }
    fs::path clean;
    for (const auto& part : path) {
        // ".." is refused anywhere, even where it would stay inside, e.g. "a/../b".
        if (part == "..") {
            throw UpdateError(std::string("the update package holds a path leaving its folder: ") +
                              entry_path);
        }
        // Empty parts come from a trailing slash: "bin/" iterates as "bin" and "", giving "bin".
        if (part != "." && !part.empty()) clean /= part;
    }
    return clean;
}

// Copies the current entry's data block by block, writing each block at its own offset. Throws
// with libarchive's message on a read or write error.
void copy_data(archive* in, archive* out) {
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
        const int r = archive_read_data_block(in, &block, &size, &offset);
        if (r == ARCHIVE_EOF) return;
        if (r != ARCHIVE_OK) {
            throw UpdateError(std::string("could not read the update package: ") +
                              archive_error_string(in));
        }
        if (archive_write_data_block(out, block, size, offset) != ARCHIVE_OK) {
            throw UpdateError(std::string("could not unpack the update package: ") +
                              archive_error_string(out));
        }
    }
}

// Unpacks every tar entry, in any compression libarchive can read, below target. Each entry's path
// is rewritten to an absolute path inside target after contained_path checks it. Throws on the
// first bad entry, leaving what was already written for the caller to remove.
void extract(const fs::path& archive_path, const fs::path& target) {
    std::unique_ptr<archive, ArchiveReadDeleter> in(archive_read_new());
    std::unique_ptr<archive, ArchiveWriteDeleter> out(archive_write_disk_new());
    if (!in || !out) throw UpdateError("could not unpack the update package");
    archive_read_support_format_tar(in.get());
    archive_read_support_filter_all(in.get());
    // TIME and PERM restore times and mode bits from the package; SECURE_SYMLINKS refuses to write
    // through a symbolic link already on disk and SECURE_NODOTDOT refuses ".." in paths, a second
    // guard beside contained_path.
    archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM |
                                                  ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                  ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    if (archive_read_open_filename(in.get(), archive_path.c_str(), kReadBlock) != ARCHIVE_OK) {
        throw UpdateError(std::string("could not read the update package: ") +
                          archive_error_string(in.get()));
    }
    std::size_t entries = 0;
    archive_entry* entry = nullptr;
    for (;;) {
        const int r = archive_read_next_header(in.get(), &entry);
        if (r == ARCHIVE_EOF) break;
        if (r != ARCHIVE_OK) {
            throw UpdateError(std::string("could not read the update package: ") +
                              archive_error_string(in.get()));
        }
        const auto relative = contained_path(archive_entry_pathname(entry));
        // The root entry "./" maps to target itself, which already exists, so it is skipped and
        // not counted.
        if (relative.empty()) continue;
        // A hard link's target is checked like an entry path and rewritten into the same absolute
        // form below target.
        if (const char* link = archive_entry_hardlink(entry)) {
            const auto link_target = contained_path(link);
            archive_entry_set_hardlink(entry, (target / link_target).c_str());
        } else {
            const auto type = archive_entry_filetype(entry);
            // Only regular files, folders and symbolic links pass; devices, fifos and sockets are
            // refused.
            if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK) {
                throw UpdateError("the update package holds a special file: " + relative.string());
            }
        }
        archive_entry_set_pathname(entry, (target / relative).c_str());
        if (archive_write_header(out.get(), entry) != ARCHIVE_OK) {
            throw UpdateError(std::string("could not unpack the update package: ") +
                              archive_error_string(out.get()));
        }
        // Folders, links and empty files have no data to copy.
        if (archive_entry_size(entry) > 0) copy_data(in.get(), out.get());
        if (archive_write_finish_entry(out.get()) != ARCHIVE_OK) {
            throw UpdateError(std::string("could not unpack the update package: ") +
                              archive_error_string(out.get()));
        }
        ++entries;
    }
    if (archive_write_close(out.get()) != ARCHIVE_OK) {
        throw UpdateError(std::string("could not unpack the update package: ") +
                          archive_error_string(out.get()));
    }
    // A package holding nothing but its root entry counts as empty too.
    if (entries == 0) throw UpdateError("the update package is empty");
}

// The version in an unpacked package's marker file: the version text,
// optionally followed by one line break.
cli::SemVer carried_version(const fs::path& marker) {
    const auto not_a_version = [](const std::string& why) {
        return UpdateError(std::string("the update package's ") + kProgramFolderMarker +
                           " file does not hold a version: " + why);
    };
    std::error_code ec;
    // The size is checked before reading, so an oversized marker is refused without loading it.
    const auto size = fs::file_size(marker, ec);
    if (ec) throw UpdateError("could not read " + marker.string() + ": " + ec.message());
    if (size > kMaxMarkerSize) throw not_a_version("it has " + std::to_string(size) + " bytes");
    std::ifstream in(marker, std::ios::binary);
    std::string text;
    char chunk[1024];
    // Reads until a short read: for a 10-byte file the first read returns 10 bytes and sets eof
    // and fail, the bytes are appended, and the loop breaks.
    while (in.read(chunk, sizeof chunk), in.gcount() > 0) {
        text.append(chunk, static_cast<std::size_t>(in.gcount()));
        if (!in) break;
    }
    // bad marks a real read error; the eof and fail left by the last short read are expected.
    if (in.bad()) throw UpdateError("could not read " + marker.string());
    // Only one trailing '\n' goes, so "1.2.3\r\n" keeps its '\r' and fails to parse.
    if (text.ends_with('\n')) text.pop_back();
    try {
        return parse_version(text);
    } catch (const UpdateError& e) {
        throw not_a_version(e.what());
    }
}

// Flushes the folder's file system to disk; false with errno set on failure.
bool sync_folder(const fs::path& folder) {
    // syncfs flushes the whole file system the folder lives on, not just the folder.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const int r = ::syncfs(fd);
    // errno is saved across close, which may change it, because callers pass it on to fail_errno.
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return r == 0;
}

// Puts `staged` in the place of `install_dir`; afterwards the old program is
// in the folder whose path is returned.
fs::path swap_in(const fs::path& staged, const fs::path& install_dir) {
    // RENAME_EXCHANGE swaps both paths in one step, so install_dir names a complete program at
    // every moment; staged then holds the old program.
    if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, install_dir.c_str(), RENAME_EXCHANGE) ==
        0) {
        return staged;
    }
    // EINVAL and ENOSYS mean the exchange is not supported here; any other errno is a real
    // failure.
    if (errno != EINVAL && errno != ENOSYS) fail_errno("could not replace " + install_dir.string());
    // No exchange on this file system: move the old folder aside (onto an
    // empty folder, which rename replaces), then the new one in.
    const auto old = make_sibling_folder(install_dir, ".old");
    // On failure the empty aside folder is removed again; errno is kept across rmdir for the
    // message.
    if (::rename(install_dir.c_str(), old.c_str()) != 0) {
        const int saved = errno;
        ::rmdir(old.c_str());
        errno = saved;
        fail_errno("could not move " + install_dir.string() + " aside");
    }
    // Between the two renames install_dir does not exist. If the second fails, the old program is
    // moved back; if that fails too it is only logged and the first error is thrown.
    if (::rename(staged.c_str(), install_dir.c_str()) != 0) {
        const int saved = errno;
        if (::rename(old.c_str(), install_dir.c_str()) != 0) {
            updater_log()->error("could not put {} back from {}", install_dir.string(),
                                 old.string());
        }
        errno = saved;
        fail_errno("could not replace " + install_dir.string());
    }
    return old;
}

}  // namespace

void install_tar_archive(const fs::path& archive, const fs::path& install_dir_given,
                         const cli::SemVer& version) {
    std::error_code ec;
    // canonical resolves links, so the sibling folders and the swap act on the real folder and its
    // real parent.
    const auto install_dir = fs::canonical(install_dir_given, ec);
    if (ec || !fs::is_directory(install_dir)) {
        throw UpdateError("the program folder " + install_dir_given.string() + " is not a folder");
    }
    // Only a folder already holding the marker is replaced, so a wrong path cannot get an
    // unrelated folder swapped out and deleted.
    if (!fs::is_regular_file(install_dir / kProgramFolderMarker)) {
        throw UpdateError("the program folder " + install_dir.string() + " has no " +
                          kProgramFolderMarker + " file, so it is not replaced");
    }
    // The mode is read now so the staged folder can be given the same bits before the swap.
    struct stat info {};
    if (::stat(install_dir.c_str(), &info) != 0)
        fail_errno("could not read " + install_dir.string());

    TemporaryFolder staged(make_sibling_folder(install_dir, ".update"));
    extract(archive, staged.path());
    if (!fs::is_regular_file(staged.path() / kProgramFolderMarker)) {
        throw UpdateError(std::string("the update package has no ") + kProgramFolderMarker +
                          " file at its top");
    }
    // The unpacked marker must name exactly the offered version, so a package carrying another
    // release is refused.
    if (const auto carried = carried_version(staged.path() / kProgramFolderMarker);
        carried != version) {
        throw UpdateError("the update package holds version " + cli::to_string(carried) +
                          ", not the offered version " + cli::to_string(version));
    }
    // 07777 keeps permission, setuid, setgid and sticky bits and drops the file-type bits of
    // st_mode; mkdtemp created the folder with mode 0700, so without this the program folder would
    // become private to its owner.
    if (::chmod(staged.path().c_str(), info.st_mode & 07777) != 0) {
        fail_errno("could not set the permissions of " + staged.path().string());
    }
    // Flushing before the swap puts the new contents on disk before they take the program's place.
    if (!sync_folder(staged.path())) fail_errno("could not write the update to disk");

    const auto old = swap_in(staged.path(), install_dir);
    // After the swap the staged path holds the old program or is gone, so it is released and the
    // returned path is guarded instead; old_program removes the old program when the function
    // returns.
    staged.release();
    TemporaryFolder old_program(old);
    // The new program is in place; a failed flush of the rename is only logged.
    if (!sync_folder(install_dir.parent_path())) {
        updater_log()->warn("could not flush {}: {}", install_dir.parent_path().string(),
                            std::strerror(errno));
    }
}

}  // namespace vaskor::updater
