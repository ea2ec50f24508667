#pragma once
// Builds tar archives in memory for tests, including entries no honest
// archive has (absolute paths, "..", links leading out).

#include <string>
#include <vector>

namespace vaskor::cli::testing {

struct TarEntry {
    enum class Type { File, Folder, Symlink, Hardlink };
    std::string path;
    std::string content;  // file data
    Type type = Type::File;
    std::string link_target;  // for links
};

std::string make_tar(const std::vector<TarEntry>& entries);

}  // namespace vaskor::cli::testing
