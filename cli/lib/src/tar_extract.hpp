#pragma once
// Extraction of a snapshot's tar archive into a folder. Each regular file is
// written to a temporary file and moved over its destination; directory
// entries become folders; links and special files are skipped.
//
// An archive writes the run's results and nothing else. Before anything is
// written every entry is checked, and the extraction ends with an error
// (writing nothing) when one is absolute, contains "..", leads through a
// symbolic link, has a hidden component (a name beginning with "."), or is
// a file that is not one of the run's results (FDS names every file of a run
// after its CHID: "<chid>", "<chid>.*" or "<chid>_*", in any non-hidden
// folder), or when a file would replace one in the folder that no earlier
// download wrote, or that is no longer as that download wrote it (unless
// both hold the same bytes). The files that downloads wrote are recorded in
// the ledger beside the archives (download_ledger.hpp). Every folder and file
// is reached from the open target folder one name at a time, never through a
// link (download_folder.hpp).

#include <cstdint>
#include <functional>
#include <string>

#include "download_folder.hpp"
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

// What one extraction may write.
struct ExtractRules {
    std::string chid;  // the run's CHID: every file is named after it
};

struct ExtractTotals {
    std::uint64_t archive_length = 0;  // bytes of the archive file
    std::uint64_t extracted = 0;       // sum of the entries' sizes so far
};

// Extracts the open archive `archive_fd` into `dir`, as `rules` allow, with
// temporary files named ".tmp" and six random characters in
// `download_folder` (dir/.vaskor), which keeps the ledger too. `after_entry`
// is called after every entry.
Result<void, ExtractFailure> extract_archive(
    int archive_fd, const Folder& dir, const Folder& download_folder, const ExtractRules& rules,
    const std::function<void(const ExtractTotals&)>& after_entry);

}  // namespace vaskor::cli
