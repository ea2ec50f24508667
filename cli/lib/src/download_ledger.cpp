/*
 * Reads and appends the ledger file of NUL-ended fields. open reads the whole file once into a map
 * from path to record, or to no record, and still_written compares a file's current status with
 * that map. record appends one path and record pair with a write loop and updates the map, making
 * the file on first use. The file is opened with O_APPEND, so each write lands at its end.
 */
#include "download_ledger.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string_view>
#include <vector>

namespace vaskor::cli {
namespace {

constexpr int kLedgerAccess = O_RDWR | O_APPEND;
constexpr mode_t kLedgerMode = 0600;

// Reads a number ended by `end`, or by the end of the text when `end` is NUL, and consumes the
// terminator. The text moves only on full success: "12/34" read with '/' gives 12 and leaves "34".
template <class Number>
bool read_number(std::string_view& text, char end, Number& out) {
    const auto* last = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), last, out);
    if (ec != std::errc() || ptr == text.data()) return false;
    if (end != '\0') {
        if (ptr == last || *ptr != end) return false;
        ++ptr;
    } else if (ptr != last) {
        return false;
    }
    text.remove_prefix(static_cast<std::size_t>(ptr - text.data()));
    return true;
}

// "/<size>/<inode>/<seconds>.<nanoseconds>" without its leading "/".
std::optional<WrittenRecord> parse_record(std::string_view text) {
    WrittenRecord record;
    if (read_number(text, '/', record.size) && read_number(text, '/', record.inode) &&
        read_number(text, '.', record.seconds) && read_number(text, '\0', record.nanoseconds)) {
        return record;
    }
    return std::nullopt;
}

std::string format_record(const WrittenRecord& record) {
    // {:09} pads nanoseconds to nine digits: 5 ns is written "100.000000005", which from_chars
    // reads back as 5.
    return fmt::format("/{}/{}/{}.{:09}", record.size, record.inode, record.seconds,
                       record.nanoseconds);
}

Result<std::string, OpenError> read_all(int fd) {
    std::string bytes;
    std::vector<char> buffer(65536);
    for (;;) {
        // Reads until end of file (0) and retries after EINTR.
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n > 0) {
            bytes.append(buffer.data(), static_cast<std::size_t>(n));
        } else if (n == 0) {
            return bytes;
        } else if (errno != EINTR) {
            return unexpected(OpenError{errno, false, errno_text(errno)});
        }
    }
}

}  // namespace

WrittenRecord WrittenRecord::of(const struct stat& info) {
    return WrittenRecord{static_cast<std::uint64_t>(info.st_size),
                         static_cast<std::uint64_t>(info.st_ino),
                         static_cast<std::int64_t>(info.st_mtim.tv_sec),
                         static_cast<std::int64_t>(info.st_mtim.tv_nsec)};
}

Result<DownloadLedger, OpenError> DownloadLedger::open(const Folder& folder) {
    auto file = open_own_file(folder, kLedgerName, kLedgerAccess);
    if (!file) return unexpected(std::move(file).error());
    Entries entries;
    // No ledger file: no entries, and file_ stays empty until the first record.
    if (*file) {
        auto bytes = read_all((*file)->get());
        if (!bytes) return unexpected(std::move(bytes).error());
        // Fields ended by a NUL; an unended last field (a record cut short)
        // is left out.
        const std::string_view text = *bytes;
        std::optional<std::string> path;
        for (std::size_t start = 0, end = 0;
             (end = text.find('\0', start)) != std::string_view::npos; start = end + 1) {
            const std::string_view field = text.substr(start, end - start);
            if (field.starts_with('/')) {
                // A record replaces what its path held before; a malformed record leaves no
                // record, so the path counts as not matching. A record with no path before it is
                // ignored.
                if (path) entries[*path] = parse_record(field.substr(1));
                path.reset();
            } else if (!field.empty()) {
                path.emplace(field);
                // A path with no record yet, as older ledgers hold, maps to no record until a
                // record follows.
                entries[*path] = std::nullopt;
            }
        }
    }
    return DownloadLedger(folder, std::move(*file), std::move(entries));
}

bool DownloadLedger::still_written(const std::string& relative, const struct stat& now) const {
    const auto entry = entries_.find(relative);
    // Needs a record and a regular file, and size, inode and modification time must all be equal.
    return entry != entries_.end() && entry->second && S_ISREG(now.st_mode) &&
           *entry->second == WrittenRecord::of(now);
}

Result<void, OpenError> DownloadLedger::record(const std::string& relative,
                                               const struct stat& written) {
    if (!file_) {
        // Created only on the first record, so a download that writes nothing leaves no ledger.
        auto made = open_or_create_own_file(*folder_, kLedgerName, kLedgerAccess, kLedgerMode);
        if (!made) return unexpected(std::move(made).error());
        file_.emplace(std::move(*made));
    }
    const WrittenRecord record = WrittenRecord::of(written);
    std::string fields = relative;
    fields.push_back('\0');
    fields += format_record(record);
    fields.push_back('\0');
    // One write, so that the records of two downloads into the same folder at
    // once do not interleave.
    const char* data = fields.data();
    std::size_t left = fields.size();
    // A partial write continues in the loop; with O_APPEND each further write also lands at the
    // end.
    while (left > 0) {
        const ssize_t n = ::write(file_->get(), data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return unexpected(OpenError{errno, false, errno_text(errno)});
        if (n == 0) return unexpected(OpenError{0, false, "failed to write whole buffer"});
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    // Later checks in this run see the new record without reading the file again.
    entries_[relative] = record;
    return {};
}

}  // namespace vaskor::cli
