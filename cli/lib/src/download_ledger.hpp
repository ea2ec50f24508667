#pragma once
// The ledger of a download folder (dir/.vaskor/written): the files that
// downloads wrote into dir, each with a record of what was written, so that a
// later download replaces such a file only while it is still what a download
// left there. A file the user has edited since, or one put in its place, is
// in the way like any file no download wrote.
//
// The ledger is a sequence of fields, each ended by a NUL (no path of an
// archive entry can hold one): an entry's path relative to dir, then its
// record "/<size>/<inode>/<seconds>.<nanoseconds>" (the file's size, inode
// and modification time once written; a relative path never begins with
// "/"). Records are only appended, so a later record of a path replaces an
// earlier one. The ledgers of earlier versions hold paths without records:
// such an entry says that a download wrote the file but not what it wrote, so
// it is taken as not matching, and the file is in the way unless it holds the
// very bytes the download brings.

#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "download_folder.hpp"
#include "file_output.hpp"
#include "result.hpp"

namespace vaskor::cli {

// The ledger's name in the download folder.
inline constexpr const char* kLedgerName = "written";

// What a download wrote at a path.
struct WrittenRecord {
    std::uint64_t size = 0;
    std::uint64_t inode = 0;
    std::int64_t seconds = 0;  // modification time
    std::int64_t nanoseconds = 0;

    static WrittenRecord of(const struct stat& info);
    friend bool operator==(const WrittenRecord&, const WrittenRecord&) = default;
};

class DownloadLedger {
  public:
    // Reads the ledger in `folder` (the download folder), when there is one;
    // one that is not a regular file of the user's with a single name (a
    // FIFO, a link) is refused. `folder` must outlive the ledger.
    static Result<DownloadLedger, OpenError> open(const Folder& folder);

    // Whether the file at `relative` in dir, whose status is `now`, is still
    // what a download wrote there.
    bool still_written(const std::string& relative, const struct stat& now) const;

    // Appends the record of the file just written at `relative`, whose status
    // is `written`; makes the ledger when there is none yet.
    Result<void, OpenError> record(const std::string& relative, const struct stat& written);

  private:
    using Entries = std::map<std::string, std::optional<WrittenRecord>>;
    DownloadLedger(const Folder& folder, std::optional<FileDescriptor> file, Entries entries)
        : folder_(&folder), file_(std::move(file)), entries_(std::move(entries)) {}

    const Folder* folder_;
    std::optional<FileDescriptor> file_;
    Entries entries_;
};

}  // namespace vaskor::cli
