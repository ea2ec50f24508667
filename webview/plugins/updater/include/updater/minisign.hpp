#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace vaskor::updater {

using KeyId = std::array<std::uint8_t, 8>;

// A minisign public key: the key id and the Ed25519 public key.
struct MinisignPublicKey {
    KeyId key_id{};
    std::array<std::uint8_t, 32> key{};

    // Reads the configured form: the Base64 text of a whole minisign public-key
    // file (an "untrusted comment:" line, then the Base64 key line).
    static MinisignPublicKey from_config(std::string_view base64_of_key_file);
    // Reads the contents of a minisign public-key file.
    static MinisignPublicKey from_key_file(std::string_view file_text);
};

// A minisign signature file: the signature of the file ("ED": over the file's
// BLAKE2b-512 hash; "Ed": over the file itself, the legacy form), the trusted
// comment and the global signature over signature and trusted comment.
struct MinisignSignature {
    bool prehashed = true;
    KeyId key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;
    std::array<std::uint8_t, 64> global_signature{};

    // Reads the contents of a minisign signature file.
    static MinisignSignature from_signature_file(std::string_view file_text);
};

// The key id as minisign prints it (upper-case hexadecimal).
std::string key_id_text(const KeyId& id);

// Checks what can be checked without the signed file: that `signature` names
// `key`'s id and that its trusted comment was signed with `key`. Throws
// UpdateError saying which check failed.
void check_signer(const MinisignSignature& signature, const MinisignPublicKey& key);

// Checks that `signature` was made by `key` over the file at `path` and over
// its trusted comment. Throws UpdateError saying which check failed.
void verify_file(const std::filesystem::path& path, const MinisignSignature& signature,
                 const MinisignPublicKey& key);

}  // namespace vaskor::updater
