#include "fds_file.hpp"

#include "mesh_cells.hpp"
#include "namelist_reader.hpp"
#include "utf8.hpp"

namespace zarnex {
namespace {

bool is_mesh(const NamelistGroup& group) {
    return group.tokens.size() >= 2 && group.tokens[1].kind == TokenKind::Identifier &&
           group.tokens[1].text == "MESH";
}

}  // namespace

Result<FdsFile, FdsParseError> FdsFile::from_reader(std::string_view bytes) {
    if (auto fault = utf8_error(bytes)) {
        return FdsParseError{FdsParseError::Kind::Input,
                             "the input file isn't valid UTF-8: " + *fault, std::nullopt};
    }
    FdsFile file;
    file.text_ = std::make_shared<const std::string>(bytes);
    NamelistReader reader(*file.text_);
    while (auto group = reader.next()) {
        if (!*group) return FdsParseError::from(group->error());
        file.groups_.push_back(std::move(*group).value());
    }
    return file;
}

Result<std::vector<std::uint32_t>, FdsParseError> FdsFile::mesh_cells() const {
    std::vector<std::uint32_t> cells;
    for (const auto& group : groups_) {
        if (!is_mesh(group)) continue;
        auto parameters = group.parameters();
        if (!parameters) return FdsParseError::from(parameters.error());
        auto count = count_mesh_cells(parameters.value(), group.position());
        if (!count) return count.error();
        cells.push_back(count.value());
    }
    return cells;
}

}  // namespace zarnex
