/*
 * Parses the JSON release document the update server sends: a version, optional notes and date,
 * and each platform's package URL and signature. The text first passes the strict cli::JsonReader,
 * which enforces a nesting limit, and only then does nlohmann build the tree kept in raw, from
 * which the fields are read. package_for looks up one platform's package. Every problem with the
 * document throws UpdateError.
 */
#include "updater/release.hpp"

#include "json_reader.hpp"
#include "updater/update_error.hpp"

namespace vaskor::updater {
namespace {

// The strict reader's message for nesting beyond JsonReader::kMaxDepth.
constexpr std::string_view kTooDeep = "recursion limit exceeded";

[[noreturn]] void invalid(const std::string& why) {
    throw UpdateError("invalid release document: " + why);
}

// where is the dotted prefix for messages: "platforms.linux." with key "url" gives "missing
// `platforms.linux.url`".
const std::string& required_text(const nlohmann::json& object, const char* key,
                                 const std::string& where) {
    const auto it = object.find(key);
    if (it == object.end()) invalid("missing `" + where + key + "`");
    if (!it->is_string()) invalid("`" + where + key + "` is not a string");
    return it->get_ref<const std::string&>();
}

std::optional<std::string> optional_text(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    // A null value counts as absent.
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) invalid(std::string("`") + key + "` is not a string");
    return it->get<std::string>();
}

}  // namespace

// Wraps parse_semver's error text into an UpdateError that quotes the input.
cli::SemVer parse_version(std::string_view text) {
    auto version = cli::parse_semver(text);
    if (!version) {
        throw UpdateError("invalid version \"" + std::string(text) + "\": " + version.error());
    }
    return *std::move(version);
}

ReleaseDocument ReleaseDocument::parse(std::string_view body) {
    // The strict reader checks the whole text first, with its nesting limit:
    // the tree below is copied and compared recursively, so a document nested
    // deeper than any release needs is refused before it is built.
    try {
        cli::JsonReader reader(body);
        reader.skip_value();
        reader.finish();
    } catch (const cli::JsonReadError& e) {
        // Only the nesting-limit error is passed on in detail; every other reader error becomes
        // "not JSON".
        if (e.error().message == kTooDeep) invalid(e.error().to_string());
        invalid("not JSON");
    }
    ReleaseDocument doc;
    // Parses without exceptions; a failure shows as a discarded value.
    doc.raw = nlohmann::json::parse(body, nullptr, false);
    if (doc.raw.is_discarded()) invalid("not JSON");
    if (!doc.raw.is_object()) invalid("not a JSON object");

    const auto& version = required_text(doc.raw, "version", "");
    try {
        doc.version = parse_version(version);
    } catch (const UpdateError& e) {
        invalid(e.what());
    }
    // Missing notes become an empty text, while a missing date stays empty as an optional.
    doc.notes = optional_text(doc.raw, "notes").value_or("");
    doc.date = optional_text(doc.raw, "date");

    const auto platforms = doc.raw.find("platforms");
    if (platforms == doc.raw.end()) invalid("missing `platforms`");
    if (!platforms->is_object()) invalid("`platforms` is not an object");
    for (const auto& [name, entry] : platforms->items()) {
        const auto where = "platforms." + name + ".";
        if (!entry.is_object()) invalid("`platforms." + name + "` is not an object");
        doc.platforms.emplace(name, ReleasePackage{required_text(entry, "url", where),
                                                   required_text(entry, "signature", where)});
    }
    return doc;
}

const ReleasePackage& ReleaseDocument::package_for(const std::string& platform) const {
    const auto it = platforms.find(platform);
    if (it == platforms.end()) {
        throw UpdateError("release " + cli::to_string(version) + " has no package for " + platform);
    }
    return it->second;
}

}  // namespace vaskor::updater
