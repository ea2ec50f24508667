/*
 * Scratch-file helpers for tests. TempFolder owns a unique folder for as long as it lives;
 * write_file and read_file move whole files as raw bytes; snapshot_tree records a folder's
 * contents so a test can compare it before and after.
 */
#pragma once
// A fresh folder under the system's temporary folder, removed at the end.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>

namespace vaskor::cli::testing {

class TempFolder {
  public:
    TempFolder() {
        // mkdtemp replaces the XXXXXX in place with a unique suffix and creates the folder, so
        // pattern then holds that folder's path.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vaskor-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() {
        // Removal errors are dropped so the destructor never throws.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // Copying is deleted because two owners would each remove the same folder.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path& path, const std::string& content) {
    // Missing parent folders are created first. The temporary ofstream closes at the end of the
    // statement, so the bytes are on disk when this returns.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

inline std::string read_file(const std::filesystem::path& path) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Every entry below `root` (relative path -> file content, or "<dir>" and
// "<link>" for folders and links), without following links.
inline std::map<std::string, std::string> snapshot_tree(const std::filesystem::path& root) {
    // Links are checked before folders because is_directory follows a link; the iterator itself
    // does not descend into linked folders.
    std::map<std::string, std::string> out;
    for (auto it = std::filesystem::recursive_directory_iterator(root);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        const auto rel = std::filesystem::relative(it->path(), root).string();
        if (it->is_symlink()) {
            out[rel] = "<link>";
        } else if (it->is_directory()) {
            out[rel] = "<dir>";
        } else {
            out[rel] = read_file(it->path());
        }
    }
    return out;
}

}  // namespace vaskor::cli::testing
