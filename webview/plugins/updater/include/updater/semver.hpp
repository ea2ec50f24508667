#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vaskor::updater {

// A semantic version (MAJOR.MINOR.PATCH[-PRERELEASE][+BUILD]) ordered by
// SemVer 2.0 precedence. Build metadata is kept for printing and ignored by
// the ordering, so two versions that differ only in build metadata are equal.
class Version {
  public:
    // Throws UpdateError naming the text when it is not a semantic version.
    static Version parse(std::string_view text);

    std::uint64_t major() const { return major_; }
    std::uint64_t minor() const { return minor_; }
    std::uint64_t patch() const { return patch_; }
    const std::vector<std::string>& prerelease() const { return prerelease_; }
    const std::vector<std::string>& build() const { return build_; }

    std::string to_string() const;

    friend std::strong_ordering operator<=>(const Version& a, const Version& b);
    friend bool operator==(const Version& a, const Version& b) {
        return (a <=> b) == std::strong_ordering::equal;
    }

  private:
    std::uint64_t major_ = 0;
    std::uint64_t minor_ = 0;
    std::uint64_t patch_ = 0;
    std::vector<std::string> prerelease_;
    std::vector<std::string> build_;
};

}  // namespace vaskor::updater
