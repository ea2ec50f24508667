/*
 * Extracts a tar archive into a target folder in two passes over the same file descriptor.
 * check_entries first reads every header and refuses the whole archive for absolute or ".." paths,
 * hidden names, files not named after the run's chid, links in the way, or existing regular files
 * that the download ledger does not show as still written and whose bytes differ. Only then does
 * extract_archive rewind and make folders. It writes each file into a temporary file in the
 * download folder, renames it into place, records it in the ledger and calls after_entry with
 * running totals. Hard links and other entry types are skipped.
 */
#include "tar_extract.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <string_view>
#include <system_error>
#include <vector>

#include "download_ledger.hpp"
#include "file_output.hpp"
#include "log_target.hpp"

namespace vaskor::cli {
namespace fs = std::filesystem;
namespace {

// Logger name for the debug message about skipped entries.
constexpr char kLogTarget[] = "vaskor_cli::user_client";
// Archive read size. Blocks that fit the processor's cache keep the copy from
// the archive into the extracted file fast; 1 MiB blocks were 1.5-2x slower.
constexpr std::size_t kReadBlock = 131072;

ExtractFailure failure(ExtractFailure::Kind kind, std::string text) {
    return ExtractFailure{kind, std::move(text)};
}

// Owns one libarchive read handle, freed on destruction. Copying is deleted so the handle is freed
// once. Only the tar and GNU tar formats are enabled.
class ArchiveReader {
  public:
    ArchiveReader() : a_(archive_read_new()) {
        archive_read_support_format_tar(a_);
        archive_read_support_format_gnutar(a_);
    }
    ~ArchiveReader() { archive_read_free(a_); }
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;
    archive* get() const { return a_; }
    // Falls back to fixed text when the library has no message.
    std::string error() const {
        const char* text = archive_error_string(a_);
        return text ? text : "unknown archive error";
    }

  private:
    archive* a_;
};

// A temporary file in the download folder that is removed unless it was
// moved away.
class TempFile {
  public:
    // Tries up to 100 names, each ".tmp" followed by six characters out of 62. Only EEXIST leads
    // to another try: any other error is returned at once, and 100 collisions are reported as
    // EEXIST.
    static Result<TempFile, ExtractFailure> create(const Folder& folder) {
        static constexpr std::string_view kChars =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        // Seeded once per thread and reused for every later call on that thread.
        thread_local std::mt19937_64 random{std::random_device{}()};
        std::uniform_int_distribution<std::size_t> pick(0, kChars.size() - 1);
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = ".tmp";
            for (int i = 0; i < 6; ++i) name += kChars[pick(random)];
            auto file = create_new_file(folder, name, O_WRONLY, 0666);
            if (file) return TempFile(folder, std::move(name), std::move(*file));
            if (file.error().error != EEXIST) {
                return unexpected(failure(ExtractFailure::Kind::Io, std::move(file).error().text));
            }
        }
        return unexpected(failure(ExtractFailure::Kind::Io, errno_text(EEXIST)));
    }
    // The moved-from object gives up ownership, so only the new one removes the file.
    TempFile(TempFile&& other) noexcept
        : folder_(other.folder_),
          name_(std::move(other.name_)),
          file_(std::move(other.file_)),
          owned_(std::exchange(other.owned_, false)) {}
    TempFile& operator=(TempFile&&) = delete;
    // Still owned unless persist renamed the file, so a failed close or rename also removes it.
    ~TempFile() {
        if (owned_) ::unlinkat(folder_->fd(), name_.c_str(), 0);
    }
    int fd() const { return file_.get(); }

    // Closes the file and moves it over `name` in `destination`.
    Result<void, ExtractFailure> persist(const Folder& destination, const std::string& name) {
        if (auto closed = file_.close(); !closed) {
            return unexpected(failure(ExtractFailure::Kind::Io, std::move(closed).error()));
        }
        // renameat replaces any file already at that name, and it fails when the two folders are
        // on different filesystems, which is reported as Persist.
        if (::renameat(folder_->fd(), name_.c_str(), destination.fd(), name.c_str()) != 0) {
            return unexpected(failure(ExtractFailure::Kind::Persist,
                                      "failed to persist temporary file: " + errno_text(errno)));
        }
        owned_ = false;
        return {};
    }

  private:
    TempFile(const Folder& folder, std::string name, FileDescriptor file)
        : folder_(&folder), name_(std::move(name)), file_(std::move(file)) {}
    // Only a pointer is kept, so the folder must outlive this object.
    const Folder* folder_;
    std::string name_;
    FileDescriptor file_;
    bool owned_ = true;
};

// The entry's path made relative to the target folder, or an error when it
// is absolute or climbs out with "..".
Result<fs::path, ExtractFailure> entry_relative_path(std::string_view raw) {
    auto unsafe = [&] {
        return unexpected(failure(ExtractFailure::Kind::Unsafe,
                                  "archive entry outside the target folder: " + std::string(raw)));
    };
    // An empty name, which includes an entry without a pathname, is refused like an absolute one.
    if (raw.empty() || raw.front() == '/') return unsafe();
    fs::path relative;
    std::size_t start = 0;
    // Using <= reads the piece after the last slash too. Example: "a/./b/" becomes "a/b", "./"
    // becomes an empty path, and "a/../b" is refused even though it stays inside the folder.
    while (start <= raw.size()) {
        std::size_t end = raw.find('/', start);
        if (end == std::string_view::npos) end = raw.size();
        std::string_view part = raw.substr(start, end - start);
        if (part == "..") return unsafe();
        if (!part.empty() && part != ".") relative /= fs::path(std::string(part));
        start = end + 1;
    }
    return relative;
}

ExtractFailure through_link(const std::string& raw) {
    return failure(ExtractFailure::Kind::Unsafe, "archive entry through a link: " + raw);
}

// The folder `relative` below `dir`, opened one name at a time and never
// through a link: an entry that leads through one is refused. Missing
// folders are made when `create`, else the answer is no folder.
Result<std::optional<Folder>, ExtractFailure> entry_folder(const Folder& dir,
                                                           const fs::path& relative, bool create,
                                                           const std::string& raw) {
    auto folder = open_below(dir, relative, create);
    if (!folder) {
        // A link on the way is Unsafe; any other failure to open or make a folder is Io.
        if (folder.error().link) return unexpected(through_link(raw));
        return unexpected(failure(ExtractFailure::Kind::Io, std::move(folder).error().text));
    }
    return std::move(*folder);
}

Result<void, ExtractFailure> copy_entry_data(archive* a, const ArchiveReader& reader, int fd,
                                             std::int64_t size) {
    std::int64_t end = 0;
    for (;;) {
        const void* block = nullptr;
        std::size_t length = 0;
        la_int64_t offset = 0;
        // Each block is written at its own offset, so the holes of a sparse entry stay unwritten.
        // Warnings count as success.
        int status = archive_read_data_block(a, &block, &length, &offset);
        if (status == ARCHIVE_EOF) break;
        if (status < ARCHIVE_WARN) {
            return unexpected(failure(ExtractFailure::Kind::Untar, reader.error()));
        }
        if (auto written = write_all_at(fd, static_cast<const char*>(block), length,
                                        static_cast<std::uint64_t>(offset));
            !written) {
            return unexpected(failure(ExtractFailure::Kind::Io, std::move(written).error()));
        }
        // Tracks the furthest byte written. Example: with size 10000 and the last block ending at
        // 4096, the file is then truncated up to 10000.
        end = std::max(end, offset + static_cast<std::int64_t>(length));
    }
    // A sparse entry may end in a hole: give the file its full size.
    if (end < size && ::ftruncate(fd, size) != 0) {
        return unexpected(failure(ExtractFailure::Kind::Io, errno_text(errno)));
    }
    return {};
}

enum class EntryKind { File, Folder, Skipped };

EntryKind kind_of(archive_entry* entry) {
    // Checked before the file type, so a hard link entry is skipped whatever type it reports.
    if (archive_entry_hardlink(entry) != nullptr) return EntryKind::Skipped;
    switch (archive_entry_filetype(entry)) {
        case AE_IFREG:
            return EntryKind::File;
        case AE_IFDIR:
            return EntryKind::Folder;
        default:
            return EntryKind::Skipped;
    }
}

// Whether any component of the entry's path is hidden (begins with ".").
bool has_hidden_part(const fs::path& relative) {
    return std::any_of(relative.begin(), relative.end(),
                       [](const fs::path& part) { return part.native().starts_with('.'); });
}

// Whether `name` is one of the files of a run named `chid`: FDS names every
// file it reads and writes "<chid>", "<chid>.<ext>" or "<chid>_<what>.<ext>".
bool is_result_name(const std::string& name, std::string_view chid) {
    // Example with chid "run1": "run1", "run1.out" and "run1_hrr.csv" match, but "run10.out" does
    // not, because the character after the prefix is '0'.
    if (!name.starts_with(chid)) return false;
    return name.size() == chid.size() || name[chid.size()] == '.' || name[chid.size()] == '_';
}

// Whether the entry's data (the next data of the archive) are exactly the
// bytes of the file at `existing`.
Result<bool, ExtractFailure> same_bytes(archive* a, const ArchiveReader& reader,
                                        const Folder& folder, const std::string& name,
                                        std::int64_t size) {
    // O_NOFOLLOW refuses to open through a link. O_NONBLOCK keeps the open from waiting on a
    // special file, which the S_ISREG test then rejects.
    FileDescriptor file(
        ::openat(folder.fd(), name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    // Any failure to open or stat counts as different bytes, which makes the file occupied in
    // check_entries.
    if (file.get() < 0) return false;
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size != size) {
        return false;
    }
    std::vector<char> mine(kReadBlock);
    std::int64_t position = 0;
    for (;;) {
        const void* block = nullptr;
        std::size_t length = 0;
        la_int64_t offset = 0;
        // This consumes the entry's data from the archive, which only the check pass reads, so
        // nothing is lost for extraction.
        const int status = archive_read_data_block(a, &block, &length, &offset);
        if (status == ARCHIVE_EOF) break;
        if (status < ARCHIVE_WARN) {
            return unexpected(failure(ExtractFailure::Kind::Untar, reader.error()));
        }
        // A sparse entry's holes read as zeros.
        if (offset != position) return false;
        const auto* theirs = static_cast<const char*>(block);
        for (std::size_t done = 0; done < length;) {
            const std::size_t want = std::min(mine.size(), length - done);
            const ssize_t n = ::pread(file.get(), mine.data(), want, position);
            // A short read or a read error counts as a difference.
            if (n <= 0) return false;
            if (std::memcmp(mine.data(), theirs + done, static_cast<std::size_t>(n)) != 0) {
                return false;
            }
            done += static_cast<std::size_t>(n);
            position += n;
        }
    }
    // Also false when the entry's blocks stop short of the file's size, for example when it ends
    // in a hole.
    return position == size;
}

// Starts reading the open archive as tar from its start; one that is no tar
// stream is Untar.
Result<void, ExtractFailure> open_archive(int archive_fd, const ArchiveReader& reader) {
    // The second pass must start from the first header again; lseek answers the new offset, which
    // is 0 on success.
    if (::lseek(archive_fd, 0, SEEK_SET) != 0) {
        return unexpected(failure(ExtractFailure::Kind::Io, errno_text(errno)));
    }
    if (archive_read_open_fd(reader.get(), archive_fd, kReadBlock) != ARCHIVE_OK) {
        return unexpected(failure(ExtractFailure::Kind::Untar, reader.error()));
    }
    return {};
}

// Every entry checked before anything is written (see the header): the
// archive writes the run's results, inside `dir`, and replaces nothing that
// no earlier download wrote or that changed since.
Result<void, ExtractFailure> check_entries(int archive_fd, const Folder& dir,
                                           const ExtractRules& rules,
                                           const DownloadLedger& ledger) {
    ArchiveReader reader;
    if (auto opened = open_archive(archive_fd, reader); !opened) return opened;
    archive* a = reader.get();
    // All conflicts are gathered so that one message names every file in the way.
    std::vector<std::string> occupied;
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(a, &entry);
        if (status == ARCHIVE_EOF) break;
        if (status < ARCHIVE_WARN) {
            return unexpected(failure(ExtractFailure::Kind::Untar, reader.error()));
        }
        const char* raw_name = archive_entry_pathname(entry);
        const std::string raw = raw_name ? raw_name : "";
        auto relative = entry_relative_path(raw);
        if (!relative) return unexpected(std::move(relative).error());
        // Runs before the kind test, so even skipped entries must have a safe, non-hidden path.
        if (has_hidden_part(*relative)) {
            return unexpected(
                failure(ExtractFailure::Kind::Unsafe, "archive entry with a hidden name: " + raw));
        }
        const EntryKind kind = kind_of(entry);
        // An empty path comes from names such as "./".
        if (kind == EntryKind::Skipped || relative->empty()) continue;
        // Only file names are tested against the chid; folders may have any non-hidden name.
        if (kind == EntryKind::File && !is_result_name(relative->filename().string(), rules.chid)) {
            return unexpected(
                failure(ExtractFailure::Kind::Unsafe,
                        "archive entry that is not a result of " + rules.chid + ": " + raw));
        }
        // create is false, so this pass makes no folders.
        auto parent = entry_folder(dir, relative->parent_path(), false, raw);
        if (!parent) return unexpected(std::move(parent).error());
        // Nothing of the entry's folder exists yet: nothing is in its way.
        if (!*parent) continue;
        const std::string name = relative->filename().string();
        const auto existing = status_at(**parent, name);
        // A link at the entry's own name is refused for every kind, folders included.
        if (existing && S_ISLNK(existing->st_mode)) return unexpected(through_link(raw));
        // Folders, new names and existing non-regular things are not compared.
        if (kind != EntryKind::File || !existing || !S_ISREG(existing->st_mode)) continue;
        // A file the ledger shows as still written may be replaced without reading it.
        if (ledger.still_written(relative->generic_string(), *existing)) continue;
        const std::int64_t size = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0;
        // Reading the data here is fine, because the next header call skips whatever data is left
        // unread.
        auto same = same_bytes(a, reader, **parent, name, size);
        if (!same) return unexpected(std::move(same).error());
        // Equal bytes are allowed, since writing them over the file changes nothing.
        if (!*same) occupied.push_back(relative->generic_string());
    }
    if (!occupied.empty()) {
        std::string names;
        for (const auto& name : occupied) names += (names.empty() ? "" : ", ") + name;
        return unexpected(failure(
            ExtractFailure::Kind::Unsafe,
            fmt::format("the download would replace files in {} that no download wrote: {}; move "
                        "them away or choose another folder",
                        dir.path().string(), names)));
    }
    return {};
}

}  // namespace

Result<void, ExtractFailure> extract_archive(
    int archive_fd, const Folder& dir, const Folder& download_folder, const ExtractRules& rules,
    const std::function<void(const ExtractTotals&)>& after_entry) {
    ExtractTotals totals;
    {
        struct stat info {};
        if (::fstat(archive_fd, &info) != 0) {
            return unexpected(failure(ExtractFailure::Kind::Io, errno_text(errno)));
        }
        // Reported to after_entry in every totals value.
        totals.archive_length = static_cast<std::uint64_t>(info.st_size);
    }
    auto ledger = DownloadLedger::open(download_folder);
    if (!ledger) {
        return unexpected(failure(ExtractFailure::Kind::Io, std::move(ledger).error().text));
    }
    // Nothing is written unless every entry passes.
    if (auto ok = check_entries(archive_fd, dir, rules, *ledger); !ok) return ok;
    // A fresh reader, since the first one has already read through the whole archive.
    ArchiveReader reader;
    if (auto opened = open_archive(archive_fd, reader); !opened) return opened;
    archive* a = reader.get();
    // The folder of the latest file, kept open for the next files in it.
    std::optional<std::pair<fs::path, Folder>> latest_folder;
    for (;;) {
        archive_entry* entry = nullptr;
        int status = archive_read_next_header(a, &entry);
        if (status == ARCHIVE_EOF) return {};
        if (status < ARCHIVE_WARN)
            return unexpected(failure(ExtractFailure::Kind::Untar, reader.error()));

        const char* raw_name = archive_entry_pathname(entry);
        std::string raw = raw_name ? raw_name : "";
        auto relative = entry_relative_path(raw);
        if (!relative) return unexpected(std::move(relative).error());
        EntryKind kind = kind_of(entry);
        // An entry without a size counts as 0.
        std::int64_t size = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0;

        if (kind == EntryKind::Folder && !relative->empty()) {
            auto made = entry_folder(dir, *relative, true, raw);
            if (!made) return unexpected(std::move(made).error());
        } else if (kind == EntryKind::File && !relative->empty()) {
            const fs::path parent_path = relative->parent_path();
            if (!latest_folder || latest_folder->first != parent_path) {
                // Reset first, so the previous folder is closed before the next one is opened.
                latest_folder.reset();
                auto parent = entry_folder(dir, parent_path, true, raw);
                if (!parent) return unexpected(std::move(parent).error());
                latest_folder.emplace(parent_path, std::move(**parent));
            }
            // The temporary file sits in the download folder, so persist works only when that
            // folder is on the same filesystem as the target.
            auto temp = TempFile::create(download_folder);
            if (!temp) return unexpected(std::move(temp).error());
            if (auto ok = copy_entry_data(a, reader, temp->fd(), size); !ok) return ok;
            // The status is taken before persist, which closes the file. The rename keeps the same
            // file, so the ledger record matches it later.
            struct stat written {};
            if (::fstat(temp->fd(), &written) != 0) {
                return unexpected(failure(ExtractFailure::Kind::Io, errno_text(errno)));
            }
            if (auto ok = temp->persist(latest_folder->second, relative->filename().string());
                !ok) {
                return ok;
            }
            // Recorded only after the file is in place; a failure here leaves the file in place
            // and ends the extraction.
            if (auto recorded = ledger->record(relative->generic_string(), written); !recorded) {
                return unexpected(
                    failure(ExtractFailure::Kind::Io, std::move(recorded).error().text));
            }
        } else {
            // Also reached for entries with an empty path and for hard links.
            log_target(kLogTarget)->debug("skipped archive entry that is not a file: {}", raw);
        }
        // The header size of every entry is counted, skipped ones too, with a negative size
        // counted as zero.
        totals.extracted += static_cast<std::uint64_t>(size > 0 ? size : 0);
        // Called after every entry, skipped ones included, whenever a callback is given.
        if (after_entry) after_entry(totals);
    }
}

}  // namespace vaskor::cli
