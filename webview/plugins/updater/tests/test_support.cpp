/*
 * Provides helpers the updater tests share: a temporary folder that removes itself, a
 * child-process runner that captures standard output, file and Base64 helpers, and minisign key
 * pairs made by running the minisign tool. It also builds a fake installed program whose folder
 * can be snapshot and compared, a tar.gz builder, and a local HTTP server on a free loopback port.
 * Both key pairs live in one process-wide temporary folder created on first use. LocalServer binds
 * in its constructor so url() works before start(), which runs the listener on its own thread and
 * waits until it is running.
 */
#include "test_support.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>

// posix_spawnp receives this, so children inherit the test process's environment.
extern char** environ;

namespace fs = std::filesystem;

namespace vaskor::updater::testing {

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "vaskor-updater-test-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place and creates the folder, which is why the
    // pattern is a mutable string.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

// Returns the child's standard output and exit status. Standard error is not redirected, and
// standard input reads /dev/null, so a child never waits on the terminal. When the program cannot
// be started, output holds a message and status keeps its default.
RunResult run(const std::vector<std::string>& args) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    // The child closes its inherited copy of the read end.
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    RunResult result;
    if (rc != 0) {
        ::close(pipe_fds[0]);
        result.output = "could not start " + args[0];
        return result;
    }
    char buffer[4096];
    for (;;) {
        const auto n = ::read(pipe_fds[0], buffer, sizeof buffer);
        // Stops at end of file or on any read error, including an interrupted read.
        if (n <= 0) break;
        result.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal reports -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string base64_encode(const std::string& bytes) {
    // EVP_EncodeBlock writes 4 characters per started 3-byte group plus a NUL, so 5 bytes need
    // 4*((5+2)/3)+1 = 9; the resize keeps only the returned length, dropping the NUL.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// Maps each path relative to root to the file's content, a symlink's target prefixed with "-> ",
// or "<dir>" for any other entry. Two snapshots compare equal only when contents, links and layout
// all match.
std::map<std::string, std::string> snapshot(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const auto name = fs::relative(entry.path(), root).string();
        if (entry.is_symlink()) {
            files[name] = "-> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            files[name] = read_file(entry.path());
        } else {
            files[name] = "<dir>";
        }
    }
    return files;
}

MinisignKeyPair::MinisignKeyPair(const fs::path& folder)
    : public_(folder / "key.pub"), secret_(folder / "key.sec") {
    fs::create_directories(folder);
    // -G generates a key pair, -W leaves the secret key without a password, and -f overwrites
    // existing key files.
    const auto r = run(
        {MINISIGN_EXECUTABLE, "-G", "-W", "-f", "-p", public_.string(), "-s", secret_.string()});
    if (r.status != 0) throw std::runtime_error("minisign -G failed: " + r.output);
}

std::string MinisignKeyPair::pubkey_config() const {
    return base64_encode(read_file(public_));
}

std::string MinisignKeyPair::sign(const fs::path& file, bool legacy,
                                  const std::string& trusted_comment) const {
    // minisign writes the signature beside the signed file, and it is read back as text.
    const auto sig = fs::path(file.string() + ".minisig");
    std::vector<std::string> args{MINISIGN_EXECUTABLE, "-S", "-s",        secret_.string(), "-m",
                                  file.string(),       "-x", sig.string()};
    if (legacy) args.push_back("-l");
    // With no -t, minisign writes its own default trusted comment.
    if (!trusted_comment.empty()) {
        args.push_back("-t");
        args.push_back(trusted_comment);
    }
    const auto r = run(args);
    if (r.status != 0) throw std::runtime_error("minisign -S failed: " + r.output);
    return read_file(sig);
}

namespace {
const TempDir& key_folder() {
    // A function-local static is created on first use, so both key pairs share one folder and are
    // generated at most once per process.
    static const TempDir folder;
    return folder;
}
}  // namespace

const MinisignKeyPair& trusted_key() {
    static const MinisignKeyPair key(key_folder() / "trusted");
    return key;
}

const MinisignKeyPair& other_key() {
    static const MinisignKeyPair key(key_folder() / "other");
    return key;
}

void make_program_folder(const fs::path& folder, const std::string& version) {
    const auto program = folder / "vaskor-client";
    // The program is a shell script that prints its version, so version() shows which copy is
    // installed.
    write_file(program, "#!/bin/sh\necho " + version + "\n");
    fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    write_file(folder / "share" / "notes.txt", "release " + version + "\n");
    // A dot-file is included so snapshots must cover hidden files too.
    write_file(folder / ".vaskor-client", version + "\n");
}

InstalledProgram::InstalledProgram(const fs::path& root)
    : folder_(root / "apps" / "vaskor-client") {
    make_program_folder(folder_, "0.14.1");
    // Records the starting state that expect_unchanged compares against.
    remember();
}

std::string InstalledProgram::version() const {
    // The output keeps echo's trailing newline, as does the remembered version it is compared
    // with.
    return run({(folder_ / "vaskor-client").string()}).output;
}

void InstalledProgram::remember() {
    remembered_ = snapshot(folder_);
    remembered_version_ = version();
}

void InstalledProgram::expect_unchanged() const {
    EXPECT_EQ(snapshot(folder_), remembered_);
    EXPECT_EQ(version(), remembered_version_);
    std::vector<std::string> beside;
    // Beyond the folder's own contents, the parent must hold only the program folder, so no stray
    // sibling folder was left beside it.
    for (const auto& e : fs::directory_iterator(folder_.parent_path())) {
        beside.push_back(e.path().filename().string());
    }
    EXPECT_EQ(beside, std::vector<std::string>{folder_.filename().string()});
}

void make_tar_gz(const fs::path& folder, const fs::path& archive) {
    // -C with "." stores entries relative to the folder, so extracting recreates its contents
    // without the folder's own path.
    const auto r = run({TAR_EXECUTABLE, "-czf", archive.string(), "-C", folder.string(), "."});
    if (r.status != 0) throw std::runtime_error("tar failed: " + r.output);
}

LocalServer::LocalServer() {
    // Binding here fixes the port, so url() can be built before start().
    port_ = server_.bind_to_any_port("127.0.0.1");
}

LocalServer::~LocalServer() {
    // stop() ends listen_after_bind so the join returns; a server that was never started has no
    // joinable thread.
    server_.stop();
    if (thread_.joinable()) thread_.join();
}

std::string LocalServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LocalServer::start() {
    // Waits in 1 ms steps until the listener runs, so requests made right after start() find it
    // accepting.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace vaskor::updater::testing
