#pragma once
// The bodies of the commands that work only with local files and programs.

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "result.hpp"

namespace vaskor::commands {

// The largest file get_file reads.
inline constexpr std::uint64_t kMaxTextFileBytes = std::uint64_t{256} << 20;

// The whole file as text; only a regular file of at most kMaxTextFileBytes
// is read (open_regular_file's errors). Errors: "{} (os error {})" for a read failure,
// "invalid utf-8 sequence of {} bytes from index {}" or "incomplete utf-8
// byte sequence from index {}" for bytes that are not UTF-8.
Result<std::string, std::string> read_whole_file(const std::filesystem::path& path);

// The `get_file` command: read_whole_file, writing a failure's text to
// standard error as well.
Result<std::string, std::string> get_file(const std::filesystem::path& path);

// The `get_json` command: writes `input` to "temp.fds" in a new temporary
// folder, runs `check_tool` there with the file's full path, "--json" and
// "-", and answers its standard output. The folder is always removed.
Result<std::string, std::string> get_json(const std::string& input,
                                          const std::string& check_tool = "fds-verify.cmd");

// The `local_smokeview` command: starts $SMOKEVIEW_PATH (or "smokeview") in
// `dir` with the model's Smokeview file, without waiting. `path` must be the
// file's name "<CHID>.smv"; the program gets it as an absolute path, so that
// no CHID (such as "-help") can read as an option. Errors: check_model_file's
// text, "Smokeview ({}) could not be started: {}".
Result<void, std::string> local_smokeview(const std::string& path, const std::string& dir);

// The largest output file get_local_progress reads.
inline constexpr std::uint64_t kMaxOutFileBytes = std::uint64_t{1} << 30;

// The `get_local_progress` command: the output file's progress as JSON, or
// null when there is no regular file of at most kMaxOutFileBytes to read
// (missing, a folder, a FIFO, a device). The file must be a model's output
// file "<CHID>.out" (check_model_file); it is opened without waiting and
// without following a link in its last component.
Result<nlohmann::ordered_json, std::string> get_local_progress(
    const std::filesystem::path& out_path);

}  // namespace vaskor::commands
