#pragma once
// Starting local programs without a shell: the program search, a detached
// start, and a run whose standard output is collected.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "result.hpp"

namespace vaskor::commands {

// The program to start for `program`: a name holding a path separator is
// taken as it is; a bare name is looked up in the folders of PATH (the first
// executable file of that name). No value when a bare name is not found.
std::optional<std::filesystem::path> find_program(const std::string& program);

struct ProgramRun {
    std::string program;  // bare name or path
    std::vector<std::string> arguments;
    std::filesystem::path working_dir;
};

// Starts the program with inherited standard streams and does not wait for
// it (it is reaped in the background). Errors: "program not found" for a bare
// name that the search does not find, else the system's "{} (os error {})".
Result<void, std::string> start_detached(const ProgramRun& run);

// Runs the program with empty standard input and discarded standard error,
// waits for it to end and answers everything it wrote to standard output.
// The exit status is not looked at. Errors as for start_detached.
Result<std::string, std::string> run_collecting_output(const ProgramRun& run);

}  // namespace vaskor::commands
