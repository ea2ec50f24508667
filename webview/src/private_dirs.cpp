/*
 * Brings each application folder to a state where it exists, is a directory opened without
 * following a link, belongs to the effective user and gives group and others no access.
 * make_private_dirs collects the non-empty, distinct folders in a fixed order and runs
 * make_private on each, gathering one warning text per folder that fails instead of stopping.
 */
#include "webview/private_dirs.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>

namespace webview {
namespace {

namespace fs = std::filesystem;

constexpr mode_t kPrivate = S_IRWXU;

std::string failure(const fs::path& folder, const std::string& why) {
    return "could not make " + folder.string() + " private: " + why;
}

// Opens `folder` itself, not what a link there points to.
int open_folder(const fs::path& folder) {
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

std::optional<std::string> make_private(const fs::path& folder) {
    int fd = open_folder(folder);
    // A missing folder is created with mode 0700 after its parents; EEXIST is accepted in case the
    // folder appeared meanwhile, and the folder is then opened again.
    if (fd < 0 && errno == ENOENT) {
        std::error_code ec;
        if (folder.has_parent_path()) fs::create_directories(folder.parent_path(), ec);
        if (ec) return failure(folder, ec.message());
        if (::mkdir(folder.c_str(), kPrivate) != 0 && errno != EEXIST) {
            return failure(folder, std::strerror(errno));
        }
        fd = open_folder(folder);
    }
    if (fd < 0) {
        // errno is saved first because lstat may overwrite it.
        const int error = errno;
        struct stat link {};
        if (::lstat(folder.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            return failure(folder, "it is a link");
        return failure(folder, std::strerror(error));
    }
    struct stat st {};
    std::optional<std::string> problem;
    // Checks run on the opened descriptor, so they apply to the directory actually opened. When
    // group or other bits are set, fchmod keeps only the owner and sticky bits: 0755 becomes 0700
    // and 1777 becomes 1700.
    if (::fstat(fd, &st) != 0) {
        problem = failure(folder, std::strerror(errno));
    } else if (st.st_uid != ::geteuid()) {
        problem = failure(folder, "it belongs to another user");
    } else if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0 &&
               ::fchmod(fd, st.st_mode & (S_IRWXU | S_ISVTX)) != 0) {
        problem = failure(folder, std::strerror(errno));
    }
    ::close(fd);
    return problem;
}

}  // namespace

std::vector<std::string> make_private_dirs(const AppDirs& dirs) {
    std::vector<fs::path> folders;
    for (const auto& folder : {dirs.config, dirs.data, dirs.local_data, dirs.cache,
                               dirs.local_data.empty() ? fs::path() : dirs.webview_data()}) {
        if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    std::vector<std::string> warnings;
    for (const auto& folder : folders) {
        if (auto problem = make_private(folder)) warnings.push_back(std::move(*problem));
    }
    return warnings;
}

}  // namespace webview
