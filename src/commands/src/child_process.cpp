/*
 * Starts local programs with posix_spawn. find_program resolves a name along PATH. spawn builds
 * argv (the name as given, then the arguments) and launches with the caller's file actions, each
 * run changing to run.working_dir first. start_detached leaves the child running and reaps it on a
 * detached thread. run_collecting_output gives the child /dev/null for input and error output, and
 * reads its whole standard output through a pipe before waiting for it.
 */
#include "commands/child_process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "auth/os_error.hpp"

extern char** environ;

namespace vaskor::commands {

namespace fs = std::filesystem;

namespace {

constexpr const char* kProgramNotFound = "program not found";

bool is_executable_file(const fs::path& candidate) {
    std::error_code error;
    // The error_code overload does not throw on a missing path. access checks execute permission
    // for the process's real user.
    return fs::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0;
}

// Owns the file actions of one spawn.
class SpawnActions {
  public:
    SpawnActions() { posix_spawn_file_actions_init(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
    posix_spawn_file_actions_t* get() { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_{};
};

void wait_for(pid_t pid) {
    int status = 0;
    // waitpid is retried only when a signal interrupts it. Any other failure ends the wait, and
    // success reaps the child.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// Starts `run` with `actions` applied after the change of folder.
Result<pid_t, std::string> spawn(const ProgramRun& run, SpawnActions& actions) {
    const auto program = find_program(run.program);
    // A program that cannot be found fails before anything is spawned.
    if (!program) return unexpected(std::string(kProgramNotFound));
    std::vector<std::string> strings;
    strings.push_back(run.program);
    strings.insert(strings.end(), run.arguments.begin(), run.arguments.end());
    std::vector<char*> argv;
    // argv points into `strings`, which must stay alive until posix_spawn has returned.
    for (std::string& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int status =
        ::posix_spawn(&pid, program->c_str(), actions.get(), nullptr, argv.data(), environ);
    // posix_spawn returns its error number instead of setting errno.
    if (status != 0) return unexpected(auth::os_error_text(status));
    return pid;
}

}  // namespace

std::optional<fs::path> find_program(const std::string& program) {
    if (program.empty()) return std::nullopt;
    if (program.find('/') != std::string::npos) return fs::path(program);
    const char* path = std::getenv("PATH");
    // An unset PATH is searched as one empty entry, that is ".". Empty entries mean the current
    // folder, so "/bin::/usr/bin" tries /bin, ., /usr/bin in that order.
    std::string_view folders = path ? path : "";
    while (true) {
        const auto colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        const fs::path candidate = fs::path(folder.empty() ? "." : folder) / program;
        if (is_executable_file(candidate)) return candidate;
        if (colon == std::string_view::npos) return std::nullopt;
        folders.remove_prefix(colon + 1);
    }
}

Result<void, std::string> start_detached(const ProgramRun& run) {
    SpawnActions actions;
    posix_spawn_file_actions_addchdir_np(actions.get(), run.working_dir.c_str());
    auto pid = spawn(run, actions);
    if (!pid) return unexpected(pid.error());
    const pid_t child = *pid;
    // The detached thread waits for the child so that it does not stay a zombie, while the caller
    // returns at once.
    std::thread([child] { wait_for(child); }).detach();
    return {};
}

Result<std::string, std::string> run_collecting_output(const ProgramRun& run) {
    int pipe_ends[2];
    // Both ends are close-on-exec. The dup2 onto standard output gives a copy without that flag,
    // so the child keeps only the write end as its stdout.
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return unexpected(auth::os_error_text(errno));
    SpawnActions actions;
    posix_spawn_file_actions_addchdir_np(actions.get(), run.working_dir.c_str());
    posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(actions.get(), pipe_ends[1], STDOUT_FILENO);
    auto pid = spawn(run, actions);
    ::close(pipe_ends[1]);
    if (!pid) {
        ::close(pipe_ends[0]);
        return unexpected(pid.error());
    }
    std::string output;
    char buffer[65536];
    int read_error = 0;
    while (true) {
        // Reads are retried after EINTR. Another error is kept, but the child is still waited for
        // before it is reported.
        const ssize_t n = ::read(pipe_ends[0], buffer, sizeof buffer);
        if (n > 0) {
            output.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            read_error = errno;
            break;
        }
    }
    ::close(pipe_ends[0]);
    // The exit status is not examined, so a program that fails still answers whatever it printed.
    wait_for(*pid);
    if (read_error != 0) return unexpected(auth::os_error_text(read_error));
    return output;
}

}  // namespace vaskor::commands
