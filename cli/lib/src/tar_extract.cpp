#include "tar_extract.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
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

}  // namespace

Result<void, ExtractFailure> extract_archive(
    const fs::path& archive_path, const fs::path& dir, const fs::path& temp_dir,
    const std::function<void(const ExtractTotals&)>& after_entry) {
    ExtractTotals totals;
    {
        std::error_code ec;
        auto length = fs::file_size(archive_path, ec);
        if (ec) return unexpected(failure(ExtractFailure::Kind::Io, ec.message()));
        totals.archive_length = length;
    }
    // A file that cannot be opened is an I/O failure; one that opens but is
    // no tar stream is Untar.
    FileDescriptor file(::open(archive_path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) return unexpected(failure(ExtractFailure::Kind::Io, errno_text(errno)));
    ArchiveReader reader;
    archive* a = reader.get();
    if (archive_read_open_fd(a, file.get(), kReadBlock) != ARCHIVE_OK) {
        return unexpected(failure(ExtractFailure::Kind::Untar, reader.error()));
    }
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
        } else {
            log_target(kLogTarget)->debug("skipped archive entry that is not a file: {}", raw);
        }
        totals.extracted += static_cast<std::uint64_t>(size > 0 ? size : 0);
        if (after_entry) after_entry(totals);
    }
}

}  // namespace vaskor::cli
