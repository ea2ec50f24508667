/*
 * Opens and reads local files for commands under fixed limits, and vets model file names.
 * open_regular_file hands back an owned descriptor only for a regular file within max_bytes.
 * read_to_end then reads from that descriptor up to a cap of its own. check_model_file checks a
 * path's shape and its name's stem through parse_chid without touching the disk.
 */
#include "commands/local_file.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "auth/os_error.hpp"
#include "chid.hpp"

namespace vaskor::commands {

namespace fs = std::filesystem;

Result<cli::FileDescriptor, std::string> open_regular_file(const fs::path& path, LastLink last_link,
                                                           std::uint64_t max_bytes) {
    // O_NONBLOCK keeps open from waiting on a FIFO with no writer, and O_NOCTTY keeps a terminal
    // from becoming the controlling one; the type check below refuses both kinds anyway.
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    if (last_link == LastLink::Refuse) flags |= O_NOFOLLOW;
    cli::FileDescriptor file(::open(path.c_str(), flags));
    if (file.get() < 0) return unexpected(auth::os_error_text(errno));
    struct stat status {};
    // The checks use fstat on the open descriptor, so they apply to the very file that will be
    // read, not to whatever the path names later.
    if (::fstat(file.get(), &status) != 0) return unexpected(auth::os_error_text(errno));
    if (S_ISDIR(status.st_mode)) return unexpected(auth::os_error_text(EISDIR));
    if (!S_ISREG(status.st_mode)) {
        return unexpected(fmt::format("{} is not a regular file", path.string()));
    }
    // The cap is reported in whole MiB, rounded down: a max_bytes of 10485760 reads "larger than
    // 10 MiB".
    if (static_cast<std::uint64_t>(status.st_size) > max_bytes) {
        return unexpected(
            fmt::format("{} is larger than {} MiB", path.string(), max_bytes / (1024 * 1024)));
    }
    return file;
}

Result<std::string, std::string> read_to_end(const cli::FileDescriptor& file,
                                             std::uint64_t max_bytes) {
    std::string bytes;
    char buffer[65536];
    // Each read asks for at most 64 KiB or what remains under max_bytes, so a 100000-byte cap
    // takes 65536 bytes and then 34464; bytes past the cap are left unread without an error.
    while (bytes.size() < max_bytes) {
        const std::size_t want = static_cast<std::size_t>(
            std::min<std::uint64_t>(sizeof buffer, max_bytes - bytes.size()));
        const ssize_t n = ::read(file.get(), buffer, want);
        if (n > 0) {
            bytes.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            return unexpected(auth::os_error_text(errno));
        }
    }
    return bytes;
}

Result<void, std::string> check_model_file(const fs::path& path, std::string_view suffix) {
    const auto refuse = [&](const std::string& reason) {
        return unexpected(
            fmt::format("{} is not a model's {} file: {}", path.string(), suffix, reason));
    };
    // Any .. component is refused, wherever it sits in the path.
    for (const auto& part : path) {
        if (part == "..") return refuse("it leads out of its folder");
    }
    const std::string name = path.filename().string();
    // The name must be longer than the suffix: ".out" alone is refused, while "abc.out" leaves the
    // stem "abc" for parse_chid.
    if (name.size() <= suffix.size() || !name.ends_with(suffix)) {
        return refuse(fmt::format("its name does not end in {}", suffix));
    }
    auto chid = parse_chid(std::string_view(name).substr(0, name.size() - suffix.size()));
    if (!chid) return refuse(to_string(chid.error()));
    return {};
}

}  // namespace vaskor::commands
