#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fds_parse_error.hpp"
#include "namelist_group.hpp"
#include "result.hpp"

namespace zarnex {

// An FDS input as its namelist groups in file order. The groups' tokens
// point into the text that the file keeps.
class FdsFile {
  public:
    static Result<FdsFile, FdsParseError> from_reader(std::string_view bytes);

    const std::vector<NamelistGroup>& groups() const { return groups_; }

    // The cells of every mesh that FDS makes, in file order, or the first
    // error: a MESH line that names a MULT group stands for one mesh per copy.
    Result<std::vector<std::uint32_t>, FdsParseError> mesh_cells() const;

  private:
    std::shared_ptr<const std::string> text_;
    std::vector<NamelistGroup> groups_;
};

}  // namespace zarnex
