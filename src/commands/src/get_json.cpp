#include <fcntl.h>
#include <fmt/format.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

#include "auth/os_error.hpp"
#include "auth/utf8.hpp"
#include "commands/child_process.hpp"
#include "commands/local_commands.hpp"

namespace vaskor::commands {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNameCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// A new folder ".tmp" + six random letters or digits in the system's
// temporary folder, readable by its owner only; removed with its contents
// when the owner ends unless close() was called.
class TemporaryFolder {
  public:
    static Result<TemporaryFolder, std::string> create() {
        std::error_code error;
        const fs::path base = fs::temp_directory_path(error);
        if (error) return unexpected(auth::os_error_text(error.value()));
        for (int attempt = 0; attempt < 1 << 16; ++attempt) {
            std::array<unsigned char, 6> random{};
            if (RAND_bytes(random.data(), static_cast<int>(random.size())) != 1) {
                return unexpected(std::string("the system's random source failed"));
            }
            std::string name = ".tmp";
            for (const unsigned char byte : random) {
                name.push_back(kNameCharacters[byte % kNameCharacters.size()]);
            }
            const fs::path candidate = base / name;
            if (::mkdir(candidate.c_str(), 0700) == 0) return TemporaryFolder(candidate);
            if (errno != EEXIST) return unexpected(auth::os_error_text(errno));
        }
        return unexpected(std::string("too many temporary files exist"));
    }

    TemporaryFolder(TemporaryFolder&& other) noexcept : path_(std::move(other.path_)) {
        other.path_.clear();
    }
    TemporaryFolder& operator=(TemporaryFolder&&) = delete;
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    ~TemporaryFolder() {
        if (path_.empty()) return;
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }

    const fs::path& path() const { return path_; }

    // Removes the folder now; a failure names the folder.
    Result<void, std::string> close() {
        const fs::path path = std::move(path_);
        path_.clear();
        std::error_code error;
        fs::remove_all(path, error);
        if (error) {
            return unexpected(fmt::format("{} at path \"{}\"", auth::os_error_text(error.value()),
                                          path.string()));
        }
        return {};
    }

  private:
    explicit TemporaryFolder(fs::path path) : path_(std::move(path)) {}
    fs::path path_;
};

// An open file descriptor, closed with its owner.
class OpenFile {
  public:
    explicit OpenFile(int fd) : fd_(fd) {}
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    int fd() const { return fd_; }

  private:
    int fd_;
};

Result<void, std::string> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return unexpected(auth::os_error_text(errno));
        }
        if (n == 0) return unexpected(std::string("failed to write whole buffer"));
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

}  // namespace

namespace {

// Writes the input file into `folder`, runs the tool there and answers its
// output; the input file is closed on return.
Result<std::string, std::string> check_in(const fs::path& folder, const std::string& input,
                                          const std::string& check_tool) {
    const fs::path input_file = folder / "temp.fds";
    OpenFile file(::open(input_file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (file.fd() < 0) return unexpected(auth::os_error_text(errno));
    if (auto written = write_all(file.fd(), input); !written) return unexpected(written.error());
    auto output = run_collecting_output({check_tool, {input_file.string(), "--json", "-"}, folder});
    if (!output) return output;
    if (auto fault = auth::check_utf8(*output)) return unexpected(fault->message());
    return output;
}

}  // namespace

Result<std::string, std::string> get_json(const std::string& input, const std::string& check_tool) {
    auto folder = TemporaryFolder::create();
    if (!folder) return unexpected(folder.error());
    auto output = check_in(folder->path(), input, check_tool);
    // On failure the folder goes with its owner, and a failed removal is
    // ignored; after success it must be removed for the command to succeed.
    if (!output) return output;
    if (auto removed = folder->close(); !removed) return unexpected(removed.error());
    return output;
}

}  // namespace vaskor::commands
