#include "instance_type.hpp"

#include <array>
#include <utility>

namespace vaskor {

namespace {

struct Name {
    std::string_view text;
    InstanceType type;
};

constexpr std::array<Name, 19> kNames{{
    {"mlarge", InstanceType::MLarge},       {"m4.large", InstanceType::MLarge},
    {"m5.large", InstanceType::MLarge},     {"mxlarge", InstanceType::MXLarge},
    {"m4.xlarge", InstanceType::MXLarge},   {"m5.xlarge", InstanceType::MXLarge},
    {"m5a.xlarge", InstanceType::MXLarge},  {"m2xlarge", InstanceType::M2XLarge},
    {"m4.2xlarge", InstanceType::M2XLarge}, {"m5.2xlarge", InstanceType::M2XLarge},
    {"clarge", InstanceType::CLarge},       {"c4.large", InstanceType::CLarge},
    {"c5.large", InstanceType::CLarge},     {"cxlarge", InstanceType::CXLarge},
    {"c4.xlarge", InstanceType::CXLarge},   {"c5.xlarge", InstanceType::CXLarge},
    {"c2xlarge", InstanceType::C2XLarge},   {"c4.2xlarge", InstanceType::C2XLarge},
    {"c5.2xlarge", InstanceType::C2XLarge},
}};

// "cores1" to "cores32", decimal without a leading zero.
bool parse_cores(std::string_view text, unsigned& cores) {
    constexpr std::string_view kPrefix = "cores";
    if (!text.starts_with(kPrefix)) return false;
    text.remove_prefix(kPrefix.size());
    if (text.empty() || text.size() > 2 || text[0] == '0') return false;
    cores = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        cores = cores * 10 + static_cast<unsigned>(c - '0');
    }
    return cores >= 1 && cores <= 32;
}

}  // namespace

Result<InstanceType, std::string> parse_instance_type(std::string_view text) {
    // Every name is ASCII, and the only non-ASCII character whose Unicode
    // lower case is ASCII is the Kelvin sign ("k", in no name), so ASCII
    // lower-casing decides exactly as full Unicode lower-casing would.
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    for (const auto& name : kNames) {
        if (lower == name.text) return name.type;
    }
    unsigned cores = 0;
    if (parse_cores(lower, cores)) return cores_instance_type(cores);
    return unexpected(std::string(kUnknownInstanceType));
}

}  // namespace vaskor
