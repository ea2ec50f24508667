#include <cstdio>

#include "commands/local_commands.hpp"
#include "out_parser.hpp"

namespace vaskor::commands {

nlohmann::ordered_json get_local_progress(const std::filesystem::path& out_path) {
    OutFile file(std::fopen(out_path.c_str(), "rb"));
    if (!file) return nullptr;
    nlohmann::ordered_json answer;
    to_json(answer, parse_out_file(std::move(file)));
    return answer;
}

}  // namespace vaskor::commands
