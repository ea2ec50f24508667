#include "user_client.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <system_error>
#include <utility>

#include "content_range.hpp"
#include "file_lock.hpp"
#include "file_output.hpp"
#include "log_target.hpp"
#include "progress_cadence.hpp"
#include "snapshot_id.hpp"
#include "tar_extract.hpp"

namespace vaskor::cli {
namespace fs = std::filesystem;
namespace {

constexpr char kLogTarget[] = "vaskor_cli::user_client";
constexpr std::size_t kTransferBuffer = 8388608;
constexpr double kMiB = 1048576.0;
constexpr int kRangeNotSatisfiable = 416;
// Attempts at taking the partial file while other downloads of the same
// archive rename or remove it under us.
constexpr int kOpenAttempts = 8;
constexpr char kDownloadInProgress[] = "this run is already being downloaded into this folder";
constexpr char kNoLength[] = "the service's answer does not state the snapshot's length";

ClientError other(std::string text) {
    return ClientError(ClientError::Other{std::move(text)});
}

bool stdout_is_console() {
    return ::isatty(STDOUT_FILENO) == 1;
}

// Console output never fails a download: a closed stream is ignored.
void write_line(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

// A progress line: on a console it overwrites the previous one.
void progress_line(bool console, const std::string& text) {
    if (console) {
        write_line(stderr, "\r" + text);
    } else {
        write_line(stderr, text + "\n");
    }
}

// Bytes 0x20-0x7e and tab, the only ones a header value may be read from.
bool visible_ascii(const std::string& value) {
    for (unsigned char c : value) {
        if ((c < 0x20 || c > 0x7e) && c != '\t') return false;
    }
    return true;
}

std::optional<std::string> visible_header(const HttpResponse& response, std::string_view name) {
    auto value = response.header(name);
    if (!value || !visible_ascii(*value)) return std::nullopt;
    return value;
}

// An unsigned decimal number with an optional leading "+".
Result<std::uint64_t, std::string> parse_length(std::string_view text) {
    if (text.empty()) return unexpected(std::string("cannot parse integer from empty string"));
    if (text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return unexpected(std::string("invalid digit found in string"));
    std::uint64_t value = 0;
    bool overflow = false;
    for (char c : text) {
        if (c < '0' || c > '9') return unexpected(std::string("invalid digit found in string"));
        auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10) overflow = true;
        value = value * 10 + digit;
    }
    if (overflow) return unexpected(std::string("number too large to fit in target type"));
    return value;
}

std::string download_line(std::uint64_t done, std::optional<std::uint64_t> total) {
    if (total) {
        return fmt::format("Downloaded {:.2f}% ({:.2f} / {:.2f}) MiB",
                           static_cast<double>(done) / static_cast<double>(*total) * 100.0,
                           static_cast<double>(done) / kMiB, static_cast<double>(*total) / kMiB);
    }
    return fmt::format("Downloaded {:.2f} MiB", static_cast<double>(done) / kMiB);
}

// Whether the file system of `fd` has room for `needed` more bytes.
Result<void, std::string> check_room(int fd, std::uint64_t needed) {
    struct statvfs info {};
    if (::fstatvfs(fd, &info) != 0) return unexpected(errno_text(errno));
    const auto available =
        static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
    if (needed <= available) return {};
    return unexpected(
        fmt::format("not enough free space for the snapshot: {} bytes needed, {} bytes free",
                    needed, available));
}

// Flushes the partial file, which holds the whole archive, to the disk and
// gives it the archive's name (replacing anything there) while it is still
// locked, then closes it.
Result<void, ClientError> finish_part(FileDescriptor& file, const Folder& run_folder,
                                      const std::string& part, const std::string& archive) {
    if (::fsync(file.get()) != 0) return unexpected(other(errno_text(errno)));
    if (::renameat(run_folder.fd(), part.c_str(), run_folder.fd(), archive.c_str()) != 0) {
        return unexpected(other(errno_text(errno)));
    }
    if (auto closed = file.close(); !closed) return unexpected(other(std::move(closed).error()));
    return {};
}

bool archive_exists(const Folder& run_folder, const std::string& archive) {
    return status_at(run_folder, archive).has_value();
}

// A 416 answer to "Range: bytes=<held>-" says the service has no byte at or
// after `held`. When its Content-Range names the archive's length as
// "bytes */<held>", the partial file already holds the whole archive: the
// transfer ended and only the rename was missed.
bool refusal_says_whole(const HttpResponse& response, std::uint64_t held) {
    auto value = visible_header(response, "content-range");
    if (!value) return false;
    auto range = parse_content_range(*value);
    const auto* unsatisfied = range ? std::get_if<ContentRangeUnsatisfied>(&*range) : nullptr;
    return unsatisfied != nullptr && unsatisfied->complete_length == held;
}

// Any other 416 to a resumed request: the partial file does not fit the
// archive the service holds (it is longer, or the lengths disagree), or the
// answer names no length to check it against. The same range would be
// refused on every later attempt, so the download could never finish.
// Taking the file for the archive without a matching length could extract a
// wrong or cut archive; fetching again at once without a Range would hide the
// refusal. So the file is only removed: this attempt fails with the service's
// answer as before, and the next one fetches the whole archive from its start.
void discard_part(const Folder& run_folder, const std::string& part) {
    if (::unlinkat(run_folder.fd(), part.c_str(), 0) == 0 || errno == ENOENT) return;
    const std::string reason = errno_text(errno);
    log_target(kLogTarget)
        ->warn("cannot remove partial file {}: {}", (run_folder / part).string(), reason);
}

// The partial file, open and locked for this transfer; no value when the
// archive appeared meanwhile (another download of it has just finished).
// A second download of the same archive into the same folder fails at once
// instead of writing into the same file.
// The partial file is never opened through a link, and must be the user's own
// regular file with a single name (download_folder.hpp).
Result<std::optional<FileDescriptor>, ClientError> take_part(const Folder& run_folder,
                                                             const std::string& part,
                                                             const std::string& archive) {
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        if (archive_exists(run_folder, archive)) return std::optional<FileDescriptor>();
        auto opened = open_or_create_own_file(run_folder, part, O_RDWR, 0600);
        if (!opened) return unexpected(other(std::move(opened).error().text));
        std::optional<FileDescriptor> file(std::move(*opened));
        auto locked = try_lock_exclusive(file->get());
        if (!locked) return unexpected(other(std::move(locked).error()));
        if (!*locked) break;
        // The holder before us may have renamed the file into place or
        // removed it between our open and our lock: then open it afresh.
        if (!still_named(file->get(), run_folder, part)) continue;
        // A transfer that ended just before our open left the archive, and
        // our open made a new, empty partial file: drop it, use the archive.
        if (archive_exists(run_folder, archive)) {
            struct stat info {};
            if (::fstat(file->get(), &info) == 0 && info.st_size == 0) {
                discard_part(run_folder, part);
            }
            return std::optional<FileDescriptor>();
        }
        return file;
    }
    return unexpected(other(kDownloadInProgress));
}

// The first byte of the archive that the answer's body starts at, when its
// Content-Range names one.
std::optional<std::uint64_t> answer_start(const HttpResponse& response) {
    auto value = visible_header(response, "content-range");
    if (!value) return std::nullopt;
    auto range = parse_content_range(*value);
    if (!range) return std::nullopt;
    if (const auto* bytes = std::get_if<ContentRangeBytes>(&*range)) return bytes->first_byte;
    if (const auto* unbound = std::get_if<ContentRangeUnbound>(&*range)) return unbound->first_byte;
    return std::nullopt;
}

ClientError from_extract_failure(ExtractFailure failure) {
    switch (failure.kind) {
        case ExtractFailure::Kind::Untar:
            return ClientError(ClientError::Untar{std::move(failure.text)});
        case ExtractFailure::Kind::Unsafe:
            return ClientError(ClientError::ExtractError{std::move(failure.text)});
        case ExtractFailure::Kind::Io:
        case ExtractFailure::Kind::Persist:
            break;
    }
    return other(std::move(failure.text));
}

Result<void, ClientError> extract(int archive, const Folder& dir, const Folder& temp_dir,
                                  const ExtractRules& rules, const ProgressHandle& progress,
                                  bool quiet) {
    write_line(stderr, "Extracting...\n");
    const bool console = stdout_is_console();
    // Extraction messages go out at the cadence of Download messages: an
    // archive of many small entries would otherwise flood the pages.
    ProgressCadence cadence(ProgressCadence::Clock::now());
    std::optional<Extraction> unsent;
    auto result = extract_archive(archive, dir, temp_dir, rules, [&](const ExtractTotals& totals) {
        if (!quiet) {
            progress_line(console,
                          fmt::format("Extracted {:.2f}% ({} / {}) ",
                                      static_cast<double>(totals.extracted) /
                                          static_cast<double>(totals.archive_length) * 100.0,
                                      totals.extracted, totals.archive_length));
        }
        if (!progress.sender) return;
        unsent = Extraction{progress.label, totals.extracted, totals.archive_length};
        if (const auto now = ProgressCadence::Clock::now(); cadence.due(totals.extracted, now)) {
            cadence.sent(totals.extracted, now);
            progress.send(*std::exchange(unsent, std::nullopt));
        }
    });
    if (unsent) progress.send(*unsent);
    if (!result) return unexpected(from_extract_failure(std::move(result).error()));
    return {};
}

}  // namespace

Result<void, ClientError> download_run(const UserClient& client, RunId run_id, const fs::path& dir,
                                       ProgressHandle progress) {
    auto fetched = fetch_snapshot(client, run_id, dir, ProgressHandle(progress));
    if (!fetched) return unexpected(std::move(fetched).error());
    const ExtractRules rules{fetched->chid.to_string()};
    const DownloadFolders& folders = fetched->folders;
    return extract(fetched->archive.get(), folders.target, folders.download, rules, progress,
                   client.quiet());
}

Result<FetchedSnapshot, ClientError> fetch_snapshot(const UserClient& client, RunId run_id,
                                                    const fs::path& dir,
                                                    const ProgressHandle& progress) {
    auto log = log_target(kLogTarget);
    const std::string run_text = format_run_id(run_id);
    auto run = client.get_run(run_id);
    if (!run) return unexpected(std::move(run).error());
    const Chid chid = run->sim_id.chid;
    log->info("run retrieved");

    auto folders = open_download_folders(dir, run_text);
    if (!folders) return unexpected(other(std::move(folders).error().text));
    const Folder& run_folder = folders->run;
    log->info("directory created at: {}", run_folder.path().string());

    auto latest = client.get("runs/" + run_text + "/snapshots/latest/id").call();
    if (!latest) return unexpected(other(format_client_error(latest.error())));
    auto snapshot = decode_data<std::optional<SnapshotId>>(*latest);
    if (!snapshot) return unexpected(other(format_client_error(snapshot.error())));
    if (!*snapshot) return unexpected(other("no available snapshots"));
    const std::string snapshot_text = format_snapshot_id(**snapshot);
    log->info("latest snapshot: {}", snapshot_text);

    const std::string archive = snapshot_text;
    const std::string part = archive + ".part";
    // The complete archive, opened as the partial file is.
    auto fetched = [&]() -> Result<FetchedSnapshot, ClientError> {
        auto opened = open_own_file(run_folder, archive, O_RDONLY);
        if (!opened) return unexpected(other(std::move(opened).error().text));
        if (!*opened) return unexpected(other(errno_text(ENOENT)));
        return FetchedSnapshot{std::move(*folders), std::move(**opened), chid};
    };
    auto taken = take_part(run_folder, part, archive);
    if (!taken) return unexpected(std::move(taken).error());
    if (!*taken) return fetched();
    FileDescriptor& file = **taken;
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return unexpected(other(errno_text(errno)));
    auto held = static_cast<std::uint64_t>(info.st_size);

    const std::string archive_path = "runs/" + run_text + "/snapshots/" + snapshot_text;
    auto request = client.get(archive_path);
    if (held > 0) {
        write_line(stderr, fmt::format("file of size {} exists\n", held));
        request.header("Range", fmt::format("bytes={}-", held));
    }
    auto outcome = request.send();
    if (held > 0 && outcome && outcome->status() == kRangeNotSatisfiable) {
        if (refusal_says_whole(*outcome, held)) {
            if (auto finished = finish_part(file, run_folder, part, archive); !finished) {
                return unexpected(std::move(finished).error());
            }
            return fetched();
        }
        discard_part(run_folder, part);
    }
    auto response = map_response(std::move(outcome));
    if (!response) return unexpected(other(format_client_error(response.error())));
    // Bytes that do not continue the partial file where it ends would leave
    // a gap or mix two archives: drop the partial file and ask for the whole.
    if (auto start = answer_start(*response); held > 0 && start && *start != held) {
        log->warn(
            "answer starts at byte {}, not at {} where the partial file ends: "
            "downloading the whole archive",
            *start, held);
        if (::ftruncate(file.get(), 0) != 0) return unexpected(other(errno_text(errno)));
        held = 0;
        response = map_response(client.get(archive_path).send());
        if (!response) return unexpected(other(format_client_error(response.error())));
    }
    if (auto start = answer_start(*response); start && *start != held) {
        return unexpected(other(
            fmt::format("answer starts at byte {} of the archive, not at byte {}", *start, held)));
    }
    log->info("Request succeeded");
    write_line(stdout, fmt::format("Downloading to {} ...\n", (run_folder / part).string()));

    if (auto received = receive_body(*response, file.get(), progress, client.quiet()); !received) {
        if (received.error().drop_part) discard_part(run_folder, part);
        return unexpected(other(std::move(received).error().text));
    }
    if (auto finished = finish_part(file, run_folder, part, archive); !finished) {
        return unexpected(std::move(finished).error());
    }
    return fetched();
}

Result<void, ReceiveError> receive_body(HttpResponse& response, int part_fd,
                                        const ProgressHandle& progress, bool quiet) {
    std::optional<std::uint64_t> total;
    if (auto length = visible_header(response, "content-length")) {
        auto parsed = parse_length(*length);
        if (!parsed) return unexpected(ReceiveError{std::move(parsed).error()});
        total = *parsed;
    }
    std::optional<ContentRange> range;
    if (auto value = visible_header(response, "content-range")) range = parse_content_range(*value);
    write_line(stderr, fmt::format("content_range: {}\n", content_range_debug(range)));

    const auto* bytes = range ? std::get_if<ContentRangeBytes>(&*range) : nullptr;
    const auto* unbound = range ? std::get_if<ContentRangeUnbound>(&*range) : nullptr;
    if (bytes) total = bytes->complete_length;
    // Without a length the body could run on for ever and no progress could
    // be shown. An answer that would restart the partial file leaves it
    // nothing worth resuming.
    if (!total) return unexpected(ReceiveError{kNoLength, !bytes && !unbound});

    std::uint64_t done = 0;
    std::uint64_t offset = 0;
    if (bytes) {
        done = bytes->first_byte;
        offset = bytes->first_byte;
    } else if (unbound) {
        offset = unbound->first_byte;
    } else if (::ftruncate(part_fd, 0) != 0) {
        return unexpected(ReceiveError{errno_text(errno)});
    }

    if (auto room = check_room(part_fd, *total - std::min(done, *total)); !room) {
        return unexpected(ReceiveError{std::move(room).error()});
    }

    using Clock = std::chrono::steady_clock;
    const bool console = stdout_is_console();
    const auto began = Clock::now();
    ProgressCadence cadence(began);
    std::uint64_t received = 0;
    std::uint64_t reported = done;
    auto report = [&](Clock::time_point now) {
        progress.send(Download{progress.label, done, total, cadence.sent(received, now)});
        reported = done;
    };
    auto buffer = std::make_unique_for_overwrite<char[]>(kTransferBuffer);

    // The body ends at the length its answer announced: bytes past it are
    // refused, and nothing is read once it is reached.
    while (done < *total) {
        auto got = response.body().read({buffer.get(), kTransferBuffer});
        if (!got) return unexpected(ReceiveError{got.error().text()});
        if (*got == 0) break;
        if (*got > *total - done) {
            return unexpected(ReceiveError{
                fmt::format("the snapshot's answer is longer than the {} bytes it announced",
                            *total),
                true});
        }
        if (auto written = write_all_at(part_fd, buffer.get(), *got, offset); !written) {
            return unexpected(ReceiveError{std::move(written).error()});
        }
        offset += *got;
        done += *got;
        received += *got;
        if (!quiet) progress_line(console, download_line(done, total));
        if (const auto now = Clock::now(); progress.sender && cadence.due(received, now)) {
            report(now);
        }
    }
    if (progress.sender && done != reported) report(Clock::now());

    const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
    write_line(stderr,
               fmt::format("\nDownloaded {:.0f} MiB over {:.0f} s, average of {:.1f} Mbps\n",
                           static_cast<double>(done) / kMiB, seconds,
                           static_cast<double>(done) * 8.0 / 1000000.0 / seconds));
    // A body that ends short of the length its answer announced (possible
    // when the end of the connection delimits it) is not a whole archive:
    // keep it as a partial file to resume instead.
    if (done < *total) {
        return unexpected(
            ReceiveError{fmt::format("unexpected end of body: {} of {} bytes", done, *total)});
    }
    return {};
}

}  // namespace vaskor::cli
