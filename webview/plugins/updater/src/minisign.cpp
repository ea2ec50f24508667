/*
 * Parses minisign public keys and signature files and verifies a downloaded file with OpenSSL's
 * Ed25519. A signature marked prehashed signs the file's BLAKE2b-512 digest, any other the file's
 * bytes themselves. verify_file checks the key id, then the file signature, then the global
 * signature over the signature bytes followed by the trusted comment; check_signer does only the
 * first and last, without reading a file. Malformed input and failed checks throw UpdateError.
 */
#include "updater/minisign.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include "updater/base64.hpp"
#include "updater/update_error.hpp"

namespace vaskor::updater {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment:";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
constexpr std::size_t kHashChunk = 64 * 1024;

[[noreturn]] void malformed_signature(const std::string& why) {
    throw UpdateError("the update signature is malformed: " + why);
}

// Splits into lines on '\n', dropping a '\r' before it.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        auto pos = text.find('\n');
        auto line = text.substr(0, pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (pos == std::string_view::npos) break;
        text.remove_prefix(pos + 1);
    }
    return lines;
}

template <std::size_t N>
void copy_bytes(std::string_view from, std::array<std::uint8_t, N>& to) {
    // Copies exactly N bytes, so from must hold at least N; callers cut it to that length.
    std::copy_n(from.begin(), N, to.begin());
}

struct PkeyDeleter {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct MdCtxDeleter {
    void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxDeleter>;

bool ed25519_verify(const MinisignPublicKey& key, const std::array<std::uint8_t, 64>& sig,
                    const std::uint8_t* message, std::size_t length) {
    std::unique_ptr<EVP_PKEY, PkeyDeleter> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.key.data(), key.key.size()));
    MdCtx ctx(EVP_MD_CTX_new());
    if (!pkey || !ctx) throw UpdateError("could not set up the signature check");
    // Ed25519 runs in one-shot mode: no digest is given, and the whole message goes to
    // EVP_DigestVerify at once.
    if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) {
        throw UpdateError("could not set up the signature check");
    }
    // A wrong signature returns false; only setup failures throw.
    return EVP_DigestVerify(ctx.get(), sig.data(), sig.size(), message, length) == 1;
}

std::ifstream open_package(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw UpdateError("could not read the downloaded update " + path.string());
    return in;
}

std::vector<std::uint8_t> blake2b512_of_file(const std::filesystem::path& path) {
    auto in = open_package(path);
    MdCtx ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_blake2b512(), nullptr) != 1) {
        throw UpdateError("could not set up the signature check");
    }
    std::vector<char> buffer(kHashChunk);
    // The last, short read sets fail but still reports its bytes in gcount, so they are hashed
    // before the loop ends.
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = in.gcount();
        if (got > 0 &&
            EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<std::size_t>(got)) != 1) {
            throw UpdateError("could not hash the downloaded update");
        }
    }
    // bad marks a real read error, unlike the expected end-of-file failure.
    if (in.bad()) throw UpdateError("could not read the downloaded update " + path.string());
    // Sized for the largest digest, then trimmed to the length written, 64 bytes for BLAKE2b-512.
    std::vector<std::uint8_t> digest(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest.data(), &length) != 1) {
        throw UpdateError("could not hash the downloaded update");
    }
    digest.resize(length);
    return digest;
}

// Loads the whole file, for signatures that are not prehashed, where Ed25519 needs the full
// message.
std::vector<std::uint8_t> whole_file(const std::filesystem::path& path) {
    auto in = open_package(path);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    if (in.bad()) throw UpdateError("could not read the downloaded update " + path.string());
    return bytes;
}

}  // namespace

std::string key_id_text(const KeyId& id) {
    // minisign stores the id little-endian and prints it as one hexadecimal
    // number, without leading zeros.
    std::uint64_t number = 0;
    // Example: id[0] = 0x01, id[1] = 0x02 and the rest 0 build the number 0x201, printed "201".
    for (auto it = id.rbegin(); it != id.rend(); ++it) number = (number << 8) | *it;
    // 16 hexadecimal digits for a 64-bit number plus the terminator.
    char text[17];
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(number));
    return text;
}

MinisignPublicKey MinisignPublicKey::from_config(std::string_view base64_of_key_file) {
    // The configured key is the whole key file, both lines, Base64-encoded once more.
    const auto file = base64_decode(base64_of_key_file);
    if (!file) throw UpdateError("the updater public key is not valid Base64");
    return from_key_file(*file);
}

MinisignPublicKey MinisignPublicKey::from_key_file(std::string_view file_text) {
    const auto lines = lines_of(file_text);
    // Only the first two lines are read; any further lines are ignored.
    if (lines.size() < 2 || !lines[0].starts_with(kUntrustedPrefix)) {
        throw UpdateError("the updater public key is not a minisign public key");
    }
    const auto raw = base64_decode(lines[1]);
    // The decoded key line is 2 algorithm bytes "Ed", an 8-byte key id and a 32-byte Ed25519 key,
    // 42 bytes in all.
    if (!raw || raw->size() != 42 || raw->substr(0, 2) != "Ed") {
        throw UpdateError("the updater public key is not a minisign Ed25519 public key");
    }
    MinisignPublicKey key;
    copy_bytes(std::string_view(*raw).substr(2, 8), key.key_id);
    copy_bytes(std::string_view(*raw).substr(10, 32), key.key);
    return key;
}

MinisignSignature MinisignSignature::from_signature_file(std::string_view file_text) {
    auto lines = lines_of(file_text);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    if (lines.size() != 4)
        malformed_signature("expected 4 lines, found " + std::to_string(lines.size()));
    if (!lines[0].starts_with(kUntrustedPrefix)) malformed_signature("no untrusted comment");
    if (!lines[2].starts_with(kTrustedPrefix)) malformed_signature("no trusted comment");

    const auto raw = base64_decode(lines[1]);
    // 74 bytes are 2 algorithm bytes, an 8-byte key id and a 64-byte signature.
    if (!raw || raw->size() != 74) malformed_signature("the signature line is not a signature");
    MinisignSignature sig;
    const auto algorithm = raw->substr(0, 2);
    // "ED" marks a signature over the BLAKE2b-512 digest, "Ed" one over the file itself.
    if (algorithm == "ED") {
        sig.prehashed = true;
    } else if (algorithm == "Ed") {
        sig.prehashed = false;
    } else {
        malformed_signature("unknown signature algorithm");
    }
    copy_bytes(std::string_view(*raw).substr(2, 8), sig.key_id);
    copy_bytes(std::string_view(*raw).substr(10, 64), sig.signature);

    // Kept byte for byte after the prefix, since the global signature covers exactly these bytes.
    sig.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
    const auto global = base64_decode(lines[3]);
    // The fourth line is the global signature alone, 64 raw bytes.
    if (!global || global->size() != 64)
        malformed_signature("the trusted comment's signature is not a signature");
    copy_bytes(std::string_view(*global), sig.global_signature);
    return sig;
}

namespace {

void check_key_id(const MinisignSignature& signature, const MinisignPublicKey& key) {
    // Checked first, so a signature by another key gets a message naming both ids rather than a
    // bare mismatch.
    if (signature.key_id != key.key_id) {
        throw UpdateError("the update was signed with key " + key_id_text(signature.key_id) +
                          ", not with the configured key " + key_id_text(key.key_id));
    }
}

void check_trusted_comment(const MinisignSignature& signature, const MinisignPublicKey& key) {
    // The global signature's message is the 64 file-signature bytes followed by the trusted
    // comment text without its prefix.
    std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
    global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
    if (!ed25519_verify(key, signature.global_signature, global.data(), global.size())) {
        throw UpdateError("the signature of the update's trusted comment is invalid");
    }
}

}  // namespace

void check_signer(const MinisignSignature& signature, const MinisignPublicKey& key) {
    check_key_id(signature, key);
    check_trusted_comment(signature, key);
}

void verify_file(const std::filesystem::path& path, const MinisignSignature& signature,
                 const MinisignPublicKey& key) {
    check_key_id(signature, key);
    const auto message = signature.prehashed ? blake2b512_of_file(path) : whole_file(path);
    if (!ed25519_verify(key, signature.signature, message.data(), message.size())) {
        throw UpdateError("the update signature does not match the downloaded file");
    }
    check_trusted_comment(signature, key);
}

}  // namespace vaskor::updater
