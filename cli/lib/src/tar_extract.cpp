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
#include <set>
#include <string_view>
#include <system_error>
#include <vector>

#include "file_output.hpp"
#include "log_target.hpp"

namespace vaskor::cli {
namespace fs = std::filesystem;
namespace {

constexpr char kLogTarget[] = "vaskor_cli::user_client";
// Archive read size. Blocks that fit the processor's cache keep the copy from
// the archive into the extracted file fast; 1 MiB blocks were 1.5-2x slower.
constexpr std::size_t kReadBlock = 131072;

ExtractFailure failure(ExtractFailure::Kind kind, std::string text) {
    return ExtractFailure{kind, std::move(text)};
}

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
    std::string error() const {
        const char* text = archive_error_string(a_);
        return text ? text : "unknown archive error";
    }

  private:
    archive* a_;
};

// A temporary file that is removed unless it was moved away.
class TempFile {
  public:
    static Result<TempFile, ExtractFailure> create(const fs::path& folder) {
        static constexpr std::string_view kChars =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        thread_local std::mt19937_64 random{std::random_device{}()};
        std::uniform_int_distribution<std::size_t> pick(0, kChars.size() - 1);
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = ".tmp";
            for (int i = 0; i < 6; ++i) name += kChars[pick(random)];
            fs::path path = folder / name;
            int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) return TempFile(std::move(path), fd);
            if (errno != EEXIST) {
                return unexpected(failure(ExtractFailure::Kind::Io, errno_text(errno)));
            }
        }
        return unexpected(failure(ExtractFailure::Kind::Io, errno_text(EEXIST)));
    }
    TempFile(TempFile&& other) noexcept
        : path_(std::move(other.path_)), fd_(other.fd_), owned_(other.owned_) {
        other.fd_ = -1;
        other.owned_ = false;
    }
    TempFile& operator=(TempFile&&) = delete;
    ~TempFile() {
        if (fd_ >= 0) ::close(fd_);
        if (owned_) ::unlink(path_.c_str());
    }
    int fd() const { return fd_; }

    Result<void, ExtractFailure> persist(const fs::path& destination) {
        int closed = ::close(fd_);
        fd_ = -1;
        if (closed != 0) return unexpected(failure(ExtractFailure::Kind::Io, errno_text(errno)));
        if (::rename(path_.c_str(), destination.c_str()) != 0) {
            return unexpected(failure(ExtractFailure::Kind::Persist,
                                      "failed to persist temporary file: " + errno_text(errno)));
        }
        owned_ = false;
        return {};
    }

  private:
    TempFile(fs::path path, int fd) : path_(std::move(path)), fd_(fd) {}
    fs::path path_;
    int fd_;
    bool owned_ = true;
};

// The entry's path made relative to the target folder, or an error when it
// is absolute or climbs out with "..".
Result<fs::path, ExtractFailure> entry_relative_path(std::string_view raw) {
    auto unsafe = [&] {
        return unexpected(failure(ExtractFailure::Kind::Unsafe,
                                  "archive entry outside the target folder: " + std::string(raw)));
    };
    if (raw.empty() || raw.front() == '/') return unsafe();
    fs::path relative;
    std::size_t start = 0;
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

// Fails when an existing component of `relative` below `dir` is a symbolic
// link, so that nothing is written through a link.
Result<void, ExtractFailure> check_no_links(const fs::path& dir, const fs::path& relative,
                                            const std::string& raw) {
    fs::path current = dir;
    for (const auto& part : relative) {
        current /= part;
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0) return {};
        if (S_ISLNK(info.st_mode)) {
            return unexpected(
                failure(ExtractFailure::Kind::Unsafe, "archive entry through a link: " + raw));
        }
    }
    return {};
}

Result<void, ExtractFailure> make_folders(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return unexpected(failure(ExtractFailure::Kind::Io, ec.message()));
    return {};
}

Result<void, ExtractFailure> copy_entry_data(archive* a, const ArchiveReader& reader, int fd,
                                             std::int64_t size) {
    std::int64_t end = 0;
    for (;;) {
        const void* block = nullptr;
        std::size_t length = 0;
        la_int64_t offset = 0;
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
    if (!name.starts_with(chid)) return false;
    return name.size() == chid.size() || name[chid.size()] == '.' || name[chid.size()] == '_';
}

// The ledger: the relative paths of the files that downloads wrote into the
// folder, each ended by a NUL (an entry's name cannot hold one).
std::set<std::string> read_ledger(const fs::path& ledger) {
    std::set<std::string> written;
    if (ledger.empty()) return written;
    FileDescriptor file(::open(ledger.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (file.get() < 0) return written;
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return written;
    std::string bytes;
    char buffer[65536];
    ssize_t n = 0;
    while ((n = ::read(file.get(), buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0) bytes.append(buffer, static_cast<std::size_t>(n));
    }
    std::size_t start = 0;
    for (auto end = bytes.find('\0'); end != std::string::npos; end = bytes.find('\0', start)) {
        written.insert(bytes.substr(start, end - start));
        start = end + 1;
    }
    return written;
}

Result<void, ExtractFailure> record_in_ledger(const fs::path& ledger, const fs::path& relative) {
    if (ledger.empty()) return {};
    FileDescriptor file(
        ::open(ledger.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (file.get() < 0) return unexpected(failure(ExtractFailure::Kind::Io, errno_text(errno)));
    std::string record = relative.generic_string();
    record.push_back('\0');
    const char* data = record.data();
    std::size_t left = record.size();
    while (left > 0) {
        const ssize_t n = ::write(file.get(), data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return unexpected(failure(ExtractFailure::Kind::Io, errno_text(errno)));
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return {};
}

// Whether the entry's data (the next data of the archive) are exactly the
// bytes of the file at `existing`.
Result<bool, ExtractFailure> same_bytes(archive* a, const ArchiveReader& reader,
                                        const fs::path& existing, std::int64_t size) {
    FileDescriptor file(::open(existing.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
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
            if (n <= 0) return false;
            if (std::memcmp(mine.data(), theirs + done, static_cast<std::size_t>(n)) != 0) {
                return false;
            }
            done += static_cast<std::size_t>(n);
            position += n;
        }
    }
    return position == size;
}

// Opens the archive file; a file that cannot be opened is an I/O failure.
Result<FileDescriptor, ExtractFailure> open_archive_file(const fs::path& archive_path) {
    FileDescriptor file(::open(archive_path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) return unexpected(failure(ExtractFailure::Kind::Io, errno_text(errno)));
    return file;
}

// Starts reading the open archive as tar; one that is no tar stream is Untar.
Result<void, ExtractFailure> open_archive(const FileDescriptor& file, const ArchiveReader& reader) {
    if (archive_read_open_fd(reader.get(), file.get(), kReadBlock) != ARCHIVE_OK) {
        return unexpected(failure(ExtractFailure::Kind::Untar, reader.error()));
    }
    return {};
}

// Every entry checked before anything is written (see the header): the
// archive writes the run's results, inside `dir`, and replaces nothing that
// no earlier download wrote.
Result<void, ExtractFailure> check_entries(const fs::path& archive_path, const fs::path& dir,
                                           const ExtractRules& rules,
                                           const std::set<std::string>& written) {
    auto file = open_archive_file(archive_path);
    if (!file) return unexpected(std::move(file).error());
    ArchiveReader reader;
    if (auto opened = open_archive(*file, reader); !opened) return opened;
    archive* a = reader.get();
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
        if (has_hidden_part(*relative)) {
            return unexpected(
                failure(ExtractFailure::Kind::Unsafe, "archive entry with a hidden name: " + raw));
        }
        const EntryKind kind = kind_of(entry);
        if (kind == EntryKind::Skipped || relative->empty()) continue;
        if (kind == EntryKind::File && !is_result_name(relative->filename().string(), rules.chid)) {
            return unexpected(
                failure(ExtractFailure::Kind::Unsafe,
                        "archive entry that is not a result of " + rules.chid + ": " + raw));
        }
        if (auto ok = check_no_links(dir, *relative, raw); !ok) return ok;
        if (kind != EntryKind::File || written.contains(relative->generic_string())) continue;
        struct stat info {};
        if (::lstat((dir / *relative).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        const std::int64_t size = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0;
        auto same = same_bytes(a, reader, dir / *relative, size);
        if (!same) return unexpected(std::move(same).error());
        if (!*same) occupied.push_back(relative->generic_string());
    }
    if (!occupied.empty()) {
        std::string names;
        for (const auto& name : occupied) names += (names.empty() ? "" : ", ") + name;
        return unexpected(failure(
            ExtractFailure::Kind::Unsafe,
            fmt::format("the download would replace files in {} that no download wrote: {}; move "
                        "them away or choose another folder",
                        dir.string(), names)));
    }
    return {};
}

}  // namespace

Result<void, ExtractFailure> extract_archive(
    const fs::path& archive_path, const fs::path& dir, const fs::path& temp_dir,
    const ExtractRules& rules, const std::function<void(const ExtractTotals&)>& after_entry) {
    ExtractTotals totals;
    {
        std::error_code ec;
        auto length = fs::file_size(archive_path, ec);
        if (ec) return unexpected(failure(ExtractFailure::Kind::Io, ec.message()));
        totals.archive_length = length;
    }
    const std::set<std::string> written = read_ledger(rules.ledger);
    if (auto ok = check_entries(archive_path, dir, rules, written); !ok) return ok;
    auto file = open_archive_file(archive_path);
    if (!file) return unexpected(std::move(file).error());
    ArchiveReader reader;
    if (auto opened = open_archive(*file, reader); !opened) return opened;
    archive* a = reader.get();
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
        std::int64_t size = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0;

        if (kind != EntryKind::Skipped && !relative->empty()) {
            if (auto ok = check_no_links(dir, *relative, raw); !ok) return ok;
        }
        fs::path destination = dir / *relative;
        if (kind == EntryKind::Folder) {
            if (auto ok = make_folders(destination); !ok) return ok;
        } else if (kind == EntryKind::File && !relative->empty()) {
            if (auto ok = make_folders(destination.parent_path()); !ok) return ok;
            auto temp = TempFile::create(temp_dir);
            if (!temp) return unexpected(std::move(temp).error());
            if (auto ok = copy_entry_data(a, reader, temp->fd(), size); !ok) return ok;
            if (auto ok = temp->persist(destination); !ok) return ok;
            if (auto ok = record_in_ledger(rules.ledger, *relative); !ok) return ok;
        } else {
            log_target(kLogTarget)->debug("skipped archive entry that is not a file: {}", raw);
        }
        totals.extracted += static_cast<std::uint64_t>(size > 0 ? size : 0);
        if (after_entry) after_entry(totals);
    }
}

}  // namespace vaskor::cli
