#pragma once
// Builds tar archives in memory for tests, including entries no honest
// archive has (absolute paths, "..", links leading out).

#include <cstdint>
#include <string>
#include <vector>

namespace vaskor::cli::testing {

struct TarEntry {
    enum class Type { File, Folder, Symlink, Hardlink };
    std::string path;
    std::string content;  // file data
    Type type = Type::File;
    std::string link_target;  // for links
    // For files: a hole of this many bytes after `content` (a sparse entry).
    std::int64_t hole_after = 0;
};

std::string make_tar(const std::vector<TarEntry>& entries);

}  // namespace vaskor::cli::testing
