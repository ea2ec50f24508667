#pragma once
// The bodies of the commands that work only with local files and programs.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "result.hpp"

namespace vaskor::commands {

// The whole file as text. Errors: "{} (os error {})" for a read failure,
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
// `dir` with `path` as its argument, without waiting. Error: "Smokeview ({})
// could not be started: {}".
Result<void, std::string> local_smokeview(const std::string& path, const std::string& dir);

// The `get_local_progress` command: the output file's progress as JSON, or
// null when the file cannot be opened.
nlohmann::ordered_json get_local_progress(const std::filesystem::path& out_path);

}  // namespace vaskor::commands
