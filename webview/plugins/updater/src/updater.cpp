/*
 * Reads updater settings from JSON, asks release endpoints whether a newer version exists,
 * downloads the offered package into a private temporary folder, checks its minisign signature and
 * installs it. Updater::check returns an Update, Updater::download turns that Update into a
 * VerifiedPackage, and Updater::install consumes the package. install checks the version again and
 * refuses a package whose version is not newer than the running one. VerifiedPackage owns its
 * folder and deletes it when destroyed, so a failure after the folder is created removes it again.
 * Update and DownloadEvent convert to the JSON that is sent to the page.
 */
#include "updater/updater.hpp"

#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "updater/base64.hpp"
#include "updater/endpoint.hpp"
#include "updater/linux_install.hpp"
#include "updater/log.hpp"
#include "updater/minisign.hpp"
#include "updater/update_error.hpp"

namespace fs = std::filesystem;

namespace vaskor::updater {
namespace {

// A release document is small; anything larger is not one.
constexpr std::size_t kMaxReleaseDocument = 10 * 1024 * 1024;

// `text` cut to at most `limit` bytes, at the start of a UTF-8 character.
std::string cut_at_character(const std::string& text, std::size_t limit) {
    // Short text is returned whole, and that includes the case limit == text.size().
    if (text.size() <= limit) return text;
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
}

// Deleter for unique_ptr<FILE>. It closes the file when an exception leaves download() before the
// explicit fclose there.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The package's file name: the last part of the URL's path, reduced to
// characters that are safe in a file name (the extension tells the Windows
// backend what kind of installer it is).
std::string package_file_name(const std::string& url) {
    auto path = url.substr(0, url.find_first_of("?#"));
    if (const auto scheme = path.find("://"); scheme != std::string::npos) {
        path = path.substr(scheme + 3);
    }
    const auto slash = path.find('/');
    std::string last = slash == std::string::npos ? "" : path.substr(path.rfind('/') + 1);
    std::string name;
    for (const char c : last) {
        const bool safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        name += safe ? c : '_';
    }
    // An empty name, or one made only of dots such as "." or "..", would name the folder itself or
    // its parent, so the fixed name is used instead.
    if (name.empty() || name.find_first_not_of('.') == std::string::npos) return "update-package";
    return name;
}

// mkdtemp replaces the trailing XXXXXX in place and creates the folder with owner-only
// permissions. The returned path is therefore the filled-in pattern, and errno explains a failure.
fs::path make_private_folder(const fs::path& parent) {
    std::string pattern = (parent / "vaskor-update-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw UpdateError("could not create a folder for the download in " + parent.string() +
                          ": " + std::strerror(errno));
    }
    return pattern;
}

// The signature text is Base64 of a whole minisign signature file. It is decoded first and then
// parsed, and a decoding failure becomes an UpdateError.
MinisignSignature decode_signature(const std::string& base64_text) {
    const auto text = base64_decode(base64_text);
    if (!text) throw UpdateError("the update signature is malformed: not valid Base64");
    return MinisignSignature::from_signature_file(*text);
}

}  // namespace

UpdaterSettings UpdaterSettings::from_json(const nlohmann::json& settings) {
    // Every validation error gets the same prefix, including the one rethrown from
    // parse_windows_install_mode.
    const auto invalid = [](const std::string& why) {
        return UpdateError("invalid updater settings: " + why);
    };
    if (!settings.is_object()) throw invalid("not an object");
    UpdaterSettings out;
    const auto endpoints = settings.find("endpoints");
    // An absent, non-list or empty endpoints entry is refused, so parsed settings always hold at
    // least one endpoint. A non-text element anywhere in the list refuses the whole list.
    if (endpoints == settings.end() || !endpoints->is_array() || endpoints->empty()) {
        throw invalid("`endpoints` must be a list of URLs");
    }
    for (const auto& url : *endpoints) {
        if (!url.is_string()) throw invalid("`endpoints` must be a list of URLs");
        out.endpoints.push_back(url.get<std::string>());
    }
    const auto pubkey = settings.find("pubkey");
    if (pubkey == settings.end() || !pubkey->is_string()) throw invalid("`pubkey` must be a text");
    out.pubkey = pubkey->get<std::string>();
    // windows and windows.installMode are optional. When either is absent, windows_install_mode
    // keeps the value UpdaterSettings was constructed with.
    if (const auto windows = settings.find("windows"); windows != settings.end()) {
        if (!windows->is_object()) throw invalid("`windows` must be an object");
        if (const auto mode = windows->find("installMode"); mode != windows->end()) {
            if (!mode->is_string()) throw invalid("`windows.installMode` must be a text");
            try {
                out.windows_install_mode = parse_windows_install_mode(mode->get<std::string>());
            } catch (const UpdateError& e) {
                throw invalid(e.what());
            }
        }
    }
    return out;
}

// notes in the raw release (only when it is a text) and body are both cut to kMaxOfferedNotes
// bytes at a character boundary. The cut is made on a copy, so raw_json itself stays whole. date
// is added only when the release has one.
nlohmann::json Update::offer_json() const {
    nlohmann::json raw = raw_json;
    if (const auto notes = raw.find("notes"); notes != raw.end() && notes->is_string()) {
        *notes = cut_at_character(notes->get<std::string>(), kMaxOfferedNotes);
    }
    nlohmann::json offer{
        {"version", cli::to_string(version)},
        {"currentVersion", cli::to_string(current_version)},
        {"body", cut_at_character(body, kMaxOfferedNotes)},
        {"rawJson", std::move(raw)},
    };
    if (date) offer["date"] = *date;
    return offer;
}

// Started carries the content length, or null when none is known. Progress carries one chunk's
// byte count. Finished has no data, and the return after the switch also covers any other kind
// value.
nlohmann::json DownloadEvent::to_json() const {
    switch (kind) {
        case Kind::Started:
            return {{"event", "Started"},
                    {"data",
                     {{"contentLength", content_length ? nlohmann::json(*content_length)
                                                       : nlohmann::json(nullptr)}}}};
        case Kind::Progress:
            return {{"event", "Progress"}, {"data", {{"chunkLength", chunk_length}}}};
        case Kind::Finished:
            break;
    }
    return {{"event", "Finished"}};
}

VerifiedPackage::VerifiedPackage(fs::path folder, fs::path file, cli::SemVer offered_version)
    : folder_(std::move(folder)),
      file_(std::move(file)),
      offered_version_(std::move(offered_version)) {}

VerifiedPackage::VerifiedPackage(VerifiedPackage&& other) noexcept
    : folder_(std::move(other.folder_)),
      file_(std::move(other.file_)),
      offered_version_(std::move(other.offered_version_)) {
    // Clearing the source's folder leaves only the new object to remove it, because the destructor
    // treats an empty folder_ as owning nothing.
    other.folder_.clear();
}

VerifiedPackage& VerifiedPackage::operator=(VerifiedPackage&& other) noexcept {
    if (this != &other) {
        // The current contents move into old. Its destructor runs at the end of this block and
        // removes the folder this object held before, after the new one has been taken over.
        VerifiedPackage old(std::move(*this));
        folder_ = std::move(other.folder_);
        file_ = std::move(other.file_);
        offered_version_ = std::move(other.offered_version_);
        other.folder_.clear();
    }
    return *this;
}

// Removal errors are logged rather than thrown, since a destructor must not throw.
VerifiedPackage::~VerifiedPackage() {
    if (folder_.empty()) return;
    std::error_code ec;
    fs::remove_all(folder_, ec);
    if (ec) updater_log()->warn("could not remove {}: {}", folder_.string(), ec.message());
}

Updater::Updater(UpdaterSettings settings, UpdaterEnvironment environment)
    : settings_(std::move(settings)),
      environment_(std::move(environment)),
      current_version_(parse_version(environment_.current_version)),
      http_(environment_.user_agent) {
    // target and arch default to the build's own values when left empty. platform_ joins them, so
    // "linux" and "x86_64" give "linux-x86_64", which is the key passed to package_for.
    if (environment_.target.empty()) environment_.target = build_target();
    if (environment_.arch.empty()) environment_.arch = build_arch();
    platform_ = environment_.target + "-" + environment_.arch;
}

// Tries the endpoints in order and stops at the first one that answers. A 204, or a release that
// is not newer, means no update; a newer release becomes an Update. An UpdateError thrown while
// filling the URL, fetching or parsing is logged, and the next endpoint is tried.
std::optional<Update> Updater::check(const HttpHeaders& headers) const {
    std::optional<UpdateError> last_error;
    for (const auto& endpoint : settings_.endpoints) {
        try {
            const auto url = fill_endpoint(endpoint, environment_.target, environment_.arch,
                                           environment_.current_version);
            const auto response = http_.get(url, headers, kMaxReleaseDocument);
            if (response.status == 204) return std::nullopt;
            if (response.status < 200 || response.status >= 300) {
                throw UpdateError("the update server answered " + std::to_string(response.status) +
                                  " for " + url);
            }
            auto release = ReleaseDocument::parse(response.body);
            // A result of <= 0 also covers equal versions, so a release of the running version
            // offers nothing.
            if (cli::compare_precedence(release.version, current_version_) <= 0) {
                updater_log()->info("release {} is not newer than the running version {}",
                                    cli::to_string(release.version),
                                    cli::to_string(current_version_));
                return std::nullopt;
            }
            return Update{release.version, current_version_,       release.date,
                          release.notes,   std::move(release.raw), release.package_for(platform_)};
        } catch (const UpdateError& e) {
            updater_log()->warn("update check failed: {}", e.what());
            last_error = e;
        }
    }
    // Reached only when every endpoint failed, and the last failure is rethrown. With no endpoints
    // at all, the fixed message is used.
    throw last_error.value_or(UpdateError("no update endpoint is configured"));
}

VerifiedPackage Updater::download(const Update& update,
                                  const std::function<void(const DownloadEvent&)>& on_event) const {
    // A signature that is not ours ends the update before a byte of the
    // package is fetched.
    const auto key = MinisignPublicKey::from_config(settings_.pubkey);
    const auto signature = decode_signature(update.package.signature);
    check_signer(signature, key);

    // download_dir falls back to the system temporary folder when it is empty.
    const auto parent =
        environment_.download_dir.empty() ? fs::temp_directory_path() : environment_.download_dir;
    const auto folder = make_private_folder(parent);
    // Owns the folder from here on: removed again when anything below fails.
    VerifiedPackage package(folder, folder / package_file_name(update.package.url), update.version);

    // The "x" flag makes fopen fail rather than open a file that already exists at this path.
    std::unique_ptr<std::FILE, FileCloser> out(std::fopen(package.file().c_str(), "wbx"));
    if (!out) {
        throw UpdateError("could not create " + package.file().string() + ": " +
                          std::strerror(errno));
    }
    // on_event may be empty, and emit skips the call in that case.
    const auto emit = [&](const DownloadEvent& event) {
        if (on_event) on_event(event);
    };
    HttpClient::DownloadEvents events{
        [&](std::optional<std::uint64_t> length) {
            emit({DownloadEvent::Kind::Started, length, 0});
        },
        [&](std::size_t chunk) {
            emit({DownloadEvent::Kind::Progress, std::nullopt, chunk});
        },
    };
    // The response body is written into out, with max_package_bytes passed as the size limit.
    // Started and Progress events arrive through the callbacks above.
    http_.download(update.package.url, out.get(), events, environment_.max_package_bytes);
    // fclose is called explicitly, and release() stops the deleter from closing the file again.
    // Buffered data is flushed here, and a write failure only shows in this result.
    if (std::fclose(out.release()) != 0) {
        throw UpdateError("could not write the downloaded update to disk");
    }
    // Finished is reported after the file is closed but before the signature is checked, so a
    // finished download can still fail.
    emit({DownloadEvent::Kind::Finished, std::nullopt, 0});

    // Verification reads the bytes on disk; if it throws, package is destroyed and the folder is
    // removed. Returning moves ownership of the folder to the caller.
    verify_file(package.file(), signature, key);
    return package;
}

void Updater::install(VerifiedPackage package) const {
    // Checked again at install time, so a package whose offered version is not newer than the
    // running one is refused here too.
    if (cli::compare_precedence(package.offered_version(), current_version_) <= 0) {
        throw UpdateError("the update to " + cli::to_string(package.offered_version()) +
                          " is not newer than the running version " +
                          cli::to_string(current_version_));
    }
#ifdef _WIN32
    // The installer process is started but not waited for, so its file has to stay after this
    // call. keep() is called before package goes out of scope, and the program then exits if a
    // hook is set.
    run_windows_installer(package.file(), settings_.windows_install_mode);
    package.keep();
    if (environment_.exit_for_installer) environment_.exit_for_installer();
#else
    // On other systems the tar archive is installed into install_dir. package is destroyed on
    // return, which removes the download folder.
    install_tar_archive(package.file(), environment_.install_dir, package.offered_version());
#endif
}

}  // namespace vaskor::updater
