// "fs": file access for pages, limited to the file scope.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>

#include "table_plugin.hpp"
#include "webview/fs_scope.hpp"
#include "webview/plugins.hpp"

namespace webview {
namespace {

namespace fs = std::filesystem;
using plugins::Args;
using plugins::Reply;

// Builds "<what> <path>: <system message>", such as "failed to open /tmp/a: No such file or
// directory" for ENOENT. The error number is a parameter so callers can pass one saved before
// later calls overwrite errno.
std::string os_error(const std::string& what, const fs::path& path, int err) {
    return what + " " + path.string() + ": " + std::strerror(err);
}

// Walks the bytes as UTF-8 sequences. The lead byte fixes how many continuation bytes follow (one
// to three) and seeds the code point. Each continuation byte must match 10xxxxxx and adds six
// bits. Results that are overlong, above U+10FFFF or surrogates are refused. Example: C3 A9 gives
// (0x03 << 6) | 0x29 = 0xE9, which is valid; C0 80 gives 0, which is overlong for two bytes and
// refused.
bool valid_utf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c >> 5) == 0x6) {
            n = 1;
            cp = c & 0x1F;
        } else if ((c >> 4) == 0xE) {
            n = 2;
            cp = c & 0x0F;
        } else if ((c >> 3) == 0x1E) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        for (std::size_t k = 1; k <= n; ++k) {
            // A sequence cut off by the end of the string is invalid.
            if (i + k >= s.size()) return false;
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc >> 6) != 0x2) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) ||
            cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += n + 1;
    }
    return true;
}

// An open file or a line reader, kept between calls under a resource id.
struct Resource {
    // A descriptor from `open`. It stays -1 for a line reader, and `write` refuses such a
    // resource.
    int fd = -1;
    // Opened only by read_text_file_lines. The next-line command refuses a resource whose stream
    // is not open.
    std::ifstream lines;
    Resource() = default;
    // Copying is deleted so that one object alone closes the descriptor; the table shares it
    // through shared_ptr instead.
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;
    // The descriptor closes when the last shared owner lets go. A caller still holding the result
    // of `get` keeps it open even after its id is removed.
    ~Resource() {
        if (fd >= 0) ::close(fd);
    }
};

class FsPlugin : public plugins::TablePlugin {
  public:
    FsPlugin() : TablePlugin("fs") {
        on("exists", [this](Args& a, const Invocation& inv) -> Reply {
            auto p = path_arg(a, inv);
            if (!p) return p.error();
            std::error_code ec;
            // fs::exists with an error code reports false on errors such as permission denied,
            // instead of failing the command.
            return nlohmann::json(fs::exists(*p, ec));
        });
        on("mkdir", [this](Args& a, const Invocation& inv) -> Reply {
            auto p = path_arg(a, inv);
            if (!p) return p.error();
            const bool recursive = a.boolean({"options", "recursive"}, false).value_or(false);
            std::error_code ec;
            // Recursive creation makes missing parents and succeeds when the directory already
            // exists.
            if (recursive) {
                fs::create_directories(*p, ec);
            } else {
                fs::create_directory(*p, ec);
                // create_directory can end without an error while something already exists at the
                // path, so the path is checked. An existing directory passes; anything else
                // becomes file_exists.
                if (!ec && !fs::is_directory(*p)) ec = std::make_error_code(std::errc::file_exists);
            }
            if (ec) return Error{"failed to create directory " + p->string() + ": " + ec.message()};
            return nlohmann::json();
        });
        on("read_dir", [this](Args& a, const Invocation& inv) -> Reply {
            auto p = path_arg(a, inv);
            if (!p) return p.error();
            std::error_code ec;
            nlohmann::json entries = nlohmann::json::array();
            // The loop stops at the first iteration error, which then fails the whole command
            // rather than returning a partial list.
            for (fs::directory_iterator it(*p, ec), end; !ec && it != end; it.increment(ec)) {
                // Per-entry type queries report false on error instead of failing the listing.
                std::error_code e2;
                entries.push_back({{"name", it->path().filename().string()},
                                   {"isDirectory", it->is_directory(e2)},
                                   {"isFile", it->is_regular_file(e2)},
                                   {"isSymlink", it->is_symlink(e2)}});
            }
            if (ec) return Error{"failed to read directory " + p->string() + ": " + ec.message()};
            return entries;
        });
        on("read_file", [this](Args& a, const Invocation& inv) -> Reply {
            auto p = path_arg(a, inv);
            if (!p) return p.error();
            auto bytes = read_all(*p);
            if (!bytes) return bytes.error();
            // The bytes go out as an array of numbers from 0 to 255; for example "AB" becomes [65,
            // 66].
            nlohmann::json out = nlohmann::json::array();
            for (unsigned char c : *bytes) out.push_back(c);
            return out;
        });
        on("read_text_file", [this](Args& a, const Invocation& inv) -> Reply {
            auto p = path_arg(a, inv);
            if (!p) return p.error();
            auto bytes = read_all(*p);
            if (!bytes) return bytes.error();
            // Text with any invalid sequence is refused as a whole rather than repaired.
            if (!valid_utf8(*bytes)) return Error{"file " + p->string() + " is not valid UTF-8"};
            return nlohmann::json(std::move(*bytes));
        });
        on("read_text_file_lines", [this](Args& a, const Invocation& inv) -> Reply {
            auto p = path_arg(a, inv);
            if (!p) return p.error();
            auto r = std::make_shared<Resource>();
            // Binary mode keeps the "\r" of CRLF lines, which the next-line command strips itself.
            r->lines.open(*p, std::ios::binary);
            if (!r->lines) return Error{os_error("failed to open", *p, errno)};
            // The reply is the new resource id. The stream stays in the table until the reader
            // reaches its end.
            return nlohmann::json(add(std::move(r)));
        });
        on("read_text_file_lines_next", [this](Args& a, const Invocation&) -> Reply {
            auto rid = a.integer({"rid"});
            if (!rid) return nlohmann::json();
            // `get` returns a shared owner, so the stream is read without holding the table lock.
            auto r = get(*rid);
            if (!r || !r->lines.is_open()) return Error{"unknown resource id"};
            std::string line;
            // At the end of the file, or on a read error, the resource is removed and the reply is
            // [null, true]. A later call with this id gets "unknown resource id".
            if (!std::getline(r->lines, line)) {
                remove(*rid);
                return nlohmann::json::array({nullptr, true});
            }
            // Strips one trailing carriage return, so "a\r\n" yields "a".
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // An invalid line fails this call only; the reader stays registered and continues at
            // the following line.
            if (!valid_utf8(line)) return Error{"line is not valid UTF-8"};
            return nlohmann::json::array({line, false});
        });
        on("open", [this](Args& a, const Invocation& inv) -> Reply {
            auto p = path_arg(a, inv);
            if (!p) return p.error();
            // Every option defaults to false, so a call with no options opens read-only and
            // creates nothing.
            const bool read = a.boolean({"options", "read"}, false).value_or(false);
            const bool write = a.boolean({"options", "write"}, false).value_or(false);
            const bool append = a.boolean({"options", "append"}, false).value_or(false);
            const bool truncate = a.boolean({"options", "truncate"}, false).value_or(false);
            const bool create = a.boolean({"options", "create"}, false).value_or(false);
            const bool create_new = a.boolean({"options", "createNew"}, false).value_or(false);
            // The path holds no link (the scope resolved them): one put in
            // its place since then is refused rather than followed.
            int flags = O_CLOEXEC | O_NOFOLLOW;
            const bool writing = write || append;
            // Example: read plus append gives O_RDWR|O_APPEND, write alone gives O_WRONLY, and
            // read alone or no flags give O_RDONLY.
            flags |= (read && writing) ? O_RDWR : (writing ? O_WRONLY : O_RDONLY);
            if (append) flags |= O_APPEND;
            if (truncate) flags |= O_TRUNC;
            // createNew takes precedence over create and adds O_EXCL, so an existing file makes
            // the open fail with EEXIST.
            if (create_new)
                flags |= O_CREAT | O_EXCL;
            else if (create)
                flags |= O_CREAT;
            auto r = std::make_shared<Resource>();
            // Mode 0644, reduced by the process umask, applies only when this call creates the
            // file.
            r->fd = ::open(p->c_str(), flags, 0644);
            if (r->fd < 0) return Error{os_error("failed to open", *p, errno)};
            return nlohmann::json(add(std::move(r)));
        });
        on("write", [this](Args& a, const Invocation&) -> Reply {
            auto rid = a.integer({"rid"});
            const auto* data = a.raw({"data"});
            if (!rid) return nlohmann::json();
            // The byte list is converted before the resource is looked up, so bad data fails
            // without touching the file.
            auto bytes = byte_arg(a, data);
            if (!bytes) return nlohmann::json();
            auto r = get(*rid);
            if (!r || r->fd < 0) return Error{"unknown resource id"};
            // write_fd returns true only after every byte is written, so the reply is always the
            // full length.
            if (!write_fd(r->fd, *bytes))
                return Error{std::string("failed to write: ") + std::strerror(errno)};
            return nlohmann::json(bytes->size());
        });
        on("write_file", [this](Args& a, const Invocation& inv) -> Reply {
            auto p = path_arg(a, inv);
            if (!p) return p.error();
            auto bytes = byte_arg(a, a.raw({"data"}));
            if (!bytes) return nlohmann::json();
            // Whole-file byte writes share write_whole with the text command, including its append
            // and create options.
            return write_whole(a, *p, *bytes);
        });
        on("write_text_file", [this](Args& a, const Invocation& inv) -> Reply {
            auto p = path_arg(a, inv);
            if (!p) return p.error();
            // The text's bytes are written unchanged.
            auto text = a.string({"data"});
            if (!text) return nlohmann::json();
            return write_whole(a, *p, *text);
        });
    }

    Status initialize(const AppHandle& app, const nlohmann::json&) override {
        // The scope is built from the app's configured file scope and directories. Until this
        // runs, scope_ is null and path_arg refuses every path.
        scope_ = std::make_unique<FsScope>(app.context().fs_scope, app.dirs());
        // Kept so that path_arg can turn a baseDir name into a directory.
        dirs_ = app.dirs();
        return std::nullopt;
    }

  private:
    // The command's target: `path`, below `options.baseDir` when given (the
    // path must be absolute otherwise), within the scope. The answer is the
    // path with its symbolic links resolved: a command creates or writes
    // where the scope looked, never through a link.
    Expected<fs::path> path_arg(Args& a, const Invocation&) {
        auto text = a.string({"path"});
        auto base = a.string({"options", "baseDir"}, false);
        // Both arguments are read before one ok() check, so *text is known to be present after it.
        if (!a.ok()) return Error{a.error()};
        fs::path path(*text);
        if (base) {
            // Example: a baseDir naming a known directory D with path "a/b.txt" gives D/a/b.txt;
            // an unknown name is an error.
            auto dir = dirs_.base_directory(*base);
            if (!dir) return Error{"unknown base directory " + *base};
            path = *dir / path;
        } else if (!path.is_absolute()) {
            return Error{"path must be absolute or have a base directory: " + *text};
        }
        // allowed_path yields the resolved path, or nothing when the path lies outside the scope;
        // without a scope the result is always nothing.
        auto allowed = scope_ ? scope_->allowed_path(path) : std::nullopt;
        if (!allowed) return Error{forbidden_path_text(path)};
        return std::move(*allowed);
    }

    static std::optional<std::string> byte_arg(Args& a, const nlohmann::json* data) {
        // Example: [104, 105] becomes "hi". A 256, a -1, a 1.5 or a string anywhere in the list
        // fails the whole list.
        if (!data || !data->is_array()) {
            a.fail("data", "expected a list of bytes");
            return std::nullopt;
        }
        std::string bytes;
        bytes.reserve(data->size());
        for (const auto& b : *data) {
            if (!b.is_number_unsigned() || b.get<unsigned>() > 255) {
                a.fail("data", "expected a list of bytes");
                return std::nullopt;
            }
            bytes.push_back(static_cast<char>(b.get<unsigned>()));
        }
        return bytes;
    }

    static Expected<std::string> read_all(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return Error{os_error("failed to open", path, errno)};
        // Read in chunks: a read error sets badbit (the end of the file only
        // sets eof and fail).
        std::string bytes;
        char chunk[16384];
        // The comma expression reads first and then tests gcount, so a final short chunk is still
        // appended.
        while (in.read(chunk, sizeof chunk), in.gcount() > 0) {
            bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
            // A short read sets failbit, or badbit on a read error; either ends the loop after
            // that chunk's bytes are kept.
            if (!in) break;
        }
        // Only badbit counts as an error. Reaching the end is success, so an empty file yields an
        // empty string.
        if (in.bad()) return Error{os_error("failed to read", path, errno)};
        return bytes;
    }

    // Replaces the file through a temporary file in the same folder, so that a
    // failure part-way leaves the old content; appends in place.
    static Reply write_whole(Args& a, const fs::path& path, const std::string& bytes) {
        const bool append = a.boolean({"options", "append"}, false).value_or(false);
        // append defaults to false and create to true.
        const bool create = a.boolean({"options", "create"}, true).value_or(true);
        if (!a.ok()) return nlohmann::json();
        std::error_code ec;
        // With create off, a missing file fails as ENOENT before anything is written.
        if (!create && !fs::exists(path, ec))
            return Error{os_error("failed to open", path, ENOENT)};
        if (append) {
            // Append writes in place and creates a missing file, while O_NOFOLLOW refuses a link
            // placed at the final path component.
            const int fd =
                ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
            if (fd < 0) return Error{os_error("failed to open", path, errno)};
            const bool ok = write_fd(fd, bytes);
            // errno is saved before close can change it.
            const int err = errno;
            ::close(fd);
            if (!ok) return Error{os_error("failed to write", path, err)};
            return nlohmann::json();
        }
        // mkstemp replaces the six X's with a unique suffix and creates the file exclusively with
        // mode 0600. Placing it beside the target keeps the rename on one filesystem.
        std::string tmp = path.string() + ".XXXXXX";
        const int fd = ::mkstemp(tmp.data());
        if (fd < 0) return Error{os_error("failed to write", path, errno)};
        // fsync runs before the rename so the new bytes reach the disk before they replace the old
        // file.
        const bool ok = write_fd(fd, bytes) && ::fsync(fd) == 0;
        // Saved before fchmod and close, which may overwrite errno; fchmod then widens the
        // temporary file's 0600 mode to 0644.
        const int err = errno;
        ::fchmod(fd, 0644);
        ::close(fd);
        // rename swaps the target in a single step. On any failure the temporary file is unlinked,
        // and the reported error is the write or fsync errno, or rename's own when those
        // succeeded.
        if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
            const int e = ok ? errno : err;
            ::unlink(tmp.c_str());
            return Error{os_error("failed to write", path, e)};
        }
        return nlohmann::json();
    }

    // Loops because `write` may store fewer bytes than asked for. EINTR retries; any other error
    // returns false with errno set. An empty string writes nothing and returns true.
    static bool write_fd(int fd, const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Ids start at 1 and only increase, so a removed id is not handed out again.
    std::int64_t add(std::shared_ptr<Resource> r) {
        std::lock_guard lock(mutex_);
        const std::int64_t id = next_id_++;
        resources_[id] = std::move(r);
        return id;
    }
    // Returns nullptr for an unknown id. The shared pointer it returns outlives a later remove.
    std::shared_ptr<Resource> get(std::int64_t id) {
        std::lock_guard lock(mutex_);
        const auto it = resources_.find(id);
        return it == resources_.end() ? nullptr : it->second;
    }
    void remove(std::int64_t id) {
        std::lock_guard lock(mutex_);
        // Erasing an unknown id does nothing.
        resources_.erase(id);
    }

    std::unique_ptr<FsScope> scope_;
    AppDirs dirs_;
    // Guards next_id_ and resources_ only; file operations run outside it.
    std::mutex mutex_;
    std::int64_t next_id_ = 1;
    // Entries stay until removed, and the line reader removes its own entry at the end of the
    // file.
    std::map<std::int64_t, std::shared_ptr<Resource>> resources_;
};

}  // namespace

std::unique_ptr<Plugin> fs_plugin() {
    return std::make_unique<FsPlugin>();
}

}  // namespace webview
