#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "updater/http.hpp"
#include "updater/release.hpp"
#include "updater/windows_install.hpp"

namespace vaskor::updater {

// The updater's settings, as the application configuration holds them under
// the key `updater`: {"endpoints": [url, ...], "pubkey": "<Base64 of a minisign
// public-key file>", "windows": {"installMode": "passive"}}.
struct UpdaterSettings {
    std::vector<std::string> endpoints;
    std::string pubkey;
    WindowsInstallMode windows_install_mode = WindowsInstallMode::Passive;

    // Throws UpdateError naming the setting that is missing or wrong.
    static UpdaterSettings from_json(const nlohmann::json& settings);
};

// The largest update package that is downloaded: several times the program's
// whole folder, and little enough that a server sending without end cannot
// fill the temporary folder.
inline constexpr std::uint64_t kMaxPackageBytes = 256ULL * 1024 * 1024;

// The release notes an offer carries to the page, in bytes. The page shows
// only their beginning; a release document may hold megabytes of notes, and
// the page's script thread would be held while it read them at every start.
inline constexpr std::size_t kMaxOfferedNotes = 64 * 1024;

// What the updater needs to know about the running program.
struct UpdaterEnvironment {
    std::string current_version;
    std::string target{};  // empty: the build's operating system
    std::string arch{};    // empty: the build's processor architecture
    // The program's folder, which a Linux update replaces.
    std::filesystem::path install_dir;
    // Where packages are downloaded to; empty: the system's temporary folder.
    std::filesystem::path download_dir{};
    std::string user_agent;
    // Windows: called once the installer has started, to end the program.
    std::function<void()> exit_for_installer{};
    // A package that is, or says it is, larger than this is not downloaded.
    std::uint64_t max_package_bytes = kMaxPackageBytes;
};

// An offered update: a release newer than the running version.
struct Update {
    cli::SemVer version;
    cli::SemVer current_version;
    std::optional<std::string> date;
    std::string body;
    nlohmann::json raw_json;
    ReleasePackage package;

    // The page's view of the offer: version, currentVersion, date (left out
    // when the release has none), body, rawJson. Notes longer than
    // kMaxOfferedNotes are cut there, at a character's start, in body and in
    // rawJson's "notes".
    nlohmann::json offer_json() const;
};

// Progress of a package download, in the order Started, Progress..., Finished.
struct DownloadEvent {
    enum class Kind { Started, Progress, Finished };
    Kind kind = Kind::Started;
    std::optional<std::uint64_t> content_length;  // Started
    std::uint64_t chunk_length = 0;               // Progress

    // {"event": "Started", "data": {"contentLength": n or null}},
    // {"event": "Progress", "data": {"chunkLength": n}}, {"event": "Finished"}
    nlohmann::json to_json() const;
};

// A downloaded package whose signature has been verified, in a private
// temporary folder that is removed with this object. It remembers the version
// it was offered as: the signature covers the package but not the release
// document, so the version that the package carries must still equal it.
class VerifiedPackage {
  public:
    explicit VerifiedPackage(std::filesystem::path folder, std::filesystem::path file,
                             cli::SemVer offered_version);
    VerifiedPackage(VerifiedPackage&& other) noexcept;
    VerifiedPackage& operator=(VerifiedPackage&& other) noexcept;
    VerifiedPackage(const VerifiedPackage&) = delete;
    VerifiedPackage& operator=(const VerifiedPackage&) = delete;
    ~VerifiedPackage();

    const std::filesystem::path& file() const { return file_; }
    const cli::SemVer& offered_version() const { return offered_version_; }
    // Leaves the folder on disk (for an installer that reads it later).
    void keep() { folder_.clear(); }

  private:
    std::filesystem::path folder_;
    std::filesystem::path file_;
    cli::SemVer offered_version_;
};

// Checks the release endpoints, downloads and verifies packages and installs
// them. Every member throws UpdateError with the text for the page.
class Updater {
  public:
    Updater(UpdaterSettings settings, UpdaterEnvironment environment);

    // Asks the endpoints in order (the first that answers decides) with the
    // extra headers. An answer 204, or a release that is not newer than the
    // running version, means no update.
    std::optional<Update> check(const HttpHeaders& headers) const;

    // Checks that the update's signature was made with the configured key
    // (before anything is downloaded), streams the package to a temporary
    // file, reporting progress, stopping at the size limit, and verifies the
    // signature of the file. What was written is removed when any step fails.
    VerifiedPackage download(const Update& update,
                             const std::function<void(const DownloadEvent&)>& on_event) const;

    // Installs a verified package: on Linux the program's folder is replaced
    // by the package's tar archive, only when the version the package carries
    // equals the offered version and is newer than the running one; on
    // Windows the installer runs.
    void install(VerifiedPackage package) const;

    const std::string& platform() const { return platform_; }

  private:
    UpdaterSettings settings_;
    UpdaterEnvironment environment_;
    cli::SemVer current_version_;
    std::string platform_;
    HttpClient http_;
};

}  // namespace vaskor::updater
