#pragma once
// Extraction of a snapshot's tar archive into a folder. Each regular file is
// written to a temporary file and moved over its destination; directory
// entries become folders; links and special files are skipped. An entry whose
// path is absolute, contains "..", or leads through a symbolic link ends the
// extraction with an error before anything of it is written.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "result.hpp"

namespace vaskor::cli {

struct ExtractFailure {
    enum class Kind {
        Untar,    // the archive cannot be read as tar
        Io,       // a folder or file cannot be created or written
        Persist,  // a temporary file cannot be moved over its destination
        Unsafe,   // an entry would be written outside the target folder
    };
    Kind kind;
    std::string text;
};

struct ExtractTotals {
    std::uint64_t archive_length = 0;  // bytes of the archive file
    std::uint64_t extracted = 0;       // sum of the entries' sizes so far
};

// Extracts `archive` into `dir`, with temporary files named ".tmp" and six
// random characters in `temp_dir`. `after_entry` is called after every entry.
Result<void, ExtractFailure> extract_archive(
    const std::filesystem::path& archive, const std::filesystem::path& dir,
    const std::filesystem::path& temp_dir,
    const std::function<void(const ExtractTotals&)>& after_entry);

}  // namespace vaskor::cli
