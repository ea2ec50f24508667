#include "fds_file.hpp"

#include <optional>

#include "decimal.hpp"
#include "mesh_cells.hpp"
#include "mult_copies.hpp"
#include "mult_groups.hpp"
#include "namelist_reader.hpp"
#include "utf8.hpp"

namespace zarnex {
namespace {

// More meshes than any run would have; the analysis of a file that makes
// more (through MULT groups) stops rather than fill the page's memory.
constexpr std::uint64_t max_meshes = 100000;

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
    std::optional<MultGroups> mults;  // read when a MESH line first names one
    for (const auto& group : groups_) {
        if (!group.is_named("MESH")) continue;
        auto parameters = group.parameters();
        if (!parameters) return FdsParseError::from(parameters.error());
        auto count = count_mesh_cells(parameters.value(), group.position());
        if (!count) return count.error();
        // A MESH line that names a MULT group stands for one mesh per copy.
        std::uint64_t copies = 1;
        const auto mult_id = parameters.value().find("MULT_ID");
        if (mult_id != parameters.value().end()) {
            if (!mults) {
                auto read = MultGroups::read(groups_);
                if (!read) return read.error();
                mults = std::move(read).value();
            }
            auto mult = mults->named_by(mult_id->second, group.position());
            if (!mult) return mult.error();
            const MultGroup& named = *mult.value();
            auto counted = count_mult_copies(named.parameters, named.position, max_meshes);
            if (!counted) return counted.error();
            copies = counted.value();
        }
        if (copies > max_meshes - cells.size()) {
            return FdsParseError::analysis(
                "the input makes more than " + decimal(max_meshes) + " meshes", group.position());
        }
        cells.insert(cells.end(), static_cast<std::size_t>(copies), count.value());
    }
    return cells;
}

}  // namespace zarnex
