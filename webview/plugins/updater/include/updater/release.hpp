#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "semver.hpp"

namespace vaskor::updater {

// One platform's package in a release document.
struct ReleasePackage {
    std::string url;
    std::string signature;  // Base64 text of the package's minisign signature file
};

// The release server's answer to an update check:
//   {"version": "0.15.0", "notes": "...", "date": "2026-12-01T10:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "...", "signature": "..."}, ...}}
// `notes` and `date` may be absent; `date` is passed on to the page as it is.
struct ReleaseDocument {
    cli::SemVer version;
    std::string notes;
    std::optional<std::string> date;
    std::map<std::string, ReleasePackage> platforms;
    nlohmann::json raw;

    // Throws UpdateError naming the member that is missing or wrong.
    static ReleaseDocument parse(std::string_view body);

    // The package for "<target>-<arch>"; throws UpdateError when the release
    // has none.
    const ReleasePackage& package_for(const std::string& platform) const;
};

// Reads a semantic version; throws UpdateError "invalid version \"<text>\": <why>"
// when `text` is not one.
cli::SemVer parse_version(std::string_view text);

}  // namespace vaskor::updater
