#pragma once

#include <map>
#include <string>
#include <vector>

#include "fds_parse_error.hpp"
#include "namelist_group.hpp"
#include "result.hpp"

namespace zarnex {

// One MULT group: its parameters and where it stands.
struct MultGroup {
    Parameters parameters;
    Position position;
};

// The MULT groups of an input by their ID (the first group of an ID wins),
// for the MESH lines that name one with MULT_ID.
class MultGroups {
  public:
    // Parses every group named exactly "MULT"; a parse error ends the read.
    static Result<MultGroups, FdsParseError> read(const std::vector<NamelistGroup>& groups);

    // The group that the MULT_ID values name: one quoted string that is the
    // ID of a MULT group, else an error at that value.
    Result<const MultGroup*, FdsParseError> named_by(const std::vector<Token>& mult_id,
                                                     Position mesh_position) const;

  private:
    std::map<std::string, MultGroup, std::less<>> by_id_;
};

}  // namespace zarnex
