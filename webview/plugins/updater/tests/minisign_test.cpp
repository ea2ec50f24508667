/*
 * Tests minisign signature checking by signing a file of just over 200,000 bytes with real
 * minisign key pairs, then passing the signature text and a configured public key to verify_file.
 * The Minisign fixture writes that file in SetUp and points at the two shared key pairs. Its
 * failure_of turns a thrown UpdateError into its message, so each test compares exact messages.
 * split_lines and join_lines let a test alter one line of a signature, and edit_signature_bytes
 * alters the decoded bytes of the signature line. Two parameterised suites feed malformed
 * signature texts and malformed public-key configurations and expect the parser's specific reason.
 */
#include "updater/minisign.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "test_support.hpp"
#include "updater/base64.hpp"
#include "updater/update_error.hpp"

namespace vaskor::updater {
namespace {

using testing::base64_encode;
using testing::MinisignKeyPair;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Splits on '\n' and drops the separators. A trailing newline adds no empty last line, so "a\nb\n"
// gives {"a", "b"}, while "a\n\nb" gives {"a", "", "b"} and an empty text gives no lines at all.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Puts a newline after every line, so join_lines(split_lines(t)) returns t exactly when t ends
// with a newline.
std::string join_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    return text;
}

// Changes the decoded bytes of the signature line and encodes them again.
std::string edit_signature_bytes(const std::string& sig_text,
                                 const std::function<void(std::string&)>& edit) {
    auto lines = split_lines(sig_text);
    // Index 1 is the second line, the Base64 signature line; at(1) throws std::out_of_range when
    // the text has fewer than two lines.
    auto bytes = base64_decode(lines.at(1)).value();
    edit(bytes);
    // Re-encodes with the test's own encoder, so the line differs from a valid one only by the
    // edited bytes.
    lines[1] = base64_encode(bytes);
    return join_lines(lines);
}

// A file to sign, and the two test key pairs.
class Minisign : public ::testing::Test {
  protected:
    // The file is far larger than offset 1000, so the byte RefusesAChangedFile flips lies well
    // inside it; that test calls SetUp again to restore the content between loop passes.
    void SetUp() override {
        file_ = dir_ / "package.tar.gz";
        write_file(file_, std::string(200000, 'x') + "the package");
    }

    // Parses the signature text and the Base64 configured key, then checks file_; a failure in
    // parsing or in checking surfaces as whatever those calls throw.
    void verify(const std::string& sig_text, const MinisignKeyPair& key) const {
        verify_file(file_, MinisignSignature::from_signature_file(sig_text),
                    MinisignPublicKey::from_config(key.pubkey_config()));
    }

    // Returns the UpdateError message, or "(no failure)" when f returns normally, so an accepted
    // input shows up as a mismatched message; other exception types propagate and fail the test.
    static std::string failure_of(const std::function<void()>& f) {
        try {
            f();
        } catch (const UpdateError& e) {
            return e.what();
        }
        return "(no failure)";
    }

    // Both key pairs are function-local statics in the test support, generated once per process
    // and shared by every test, so these pointers stay valid for the fixture's whole life.
    const MinisignKeyPair* key_ = &testing::trusted_key();
    const MinisignKeyPair* other_key_ = &testing::other_key();
    // Its destructor removes the signed file and the .minisig files written beside it.
    TempDir dir_;
    std::filesystem::path file_;
};

// legacy selects minisign's -l mode; the parsed signature must be prehashed exactly when legacy is
// false, and both kinds must verify.
TEST_F(Minisign, AcceptsPrehashedAndLegacySignatures) {
    for (const bool legacy : {false, true}) {
        const auto sig = key_->sign(file_, legacy, "release 0.15.0");
        EXPECT_EQ(MinisignSignature::from_signature_file(sig).prehashed, !legacy);
        EXPECT_NO_THROW(verify(sig, *key_)) << (legacy ? "legacy" : "prehashed");
    }
}

// The key id printed in the untrusted comment of minisign's public key file must equal key_id_text
// of the id parsed from the configured key, so the two texts match.
TEST_F(Minisign, ReadsTheKeyIdThatMinisignPrints) {
    const auto key = MinisignPublicKey::from_config(key_->pubkey_config());
    const auto first_line = split_lines(read_file(key_->public_key_file())).at(0);
    EXPECT_EQ(first_line, "untrusted comment: minisign public key " + key_id_text(key.key_id));
}

TEST_F(Minisign, RefusesAChangedFile) {
    for (const bool legacy : {false, true}) {
        const auto sig = key_->sign(file_, legacy);
        auto content = read_file(file_);
        // Flips the lowest bit of one byte, so the size stays the same and only the content check
        // can catch the change.
        content[1000] ^= 0x01;
        write_file(file_, content);
        EXPECT_EQ(failure_of([&] { verify(sig, *key_); }),
                  "the update signature does not match the downloaded file");
        // Rewrites the original content, so the next pass signs and alters an unchanged file.
        SetUp();
    }
}

TEST_F(Minisign, RefusesASignatureOfAnotherFile) {
    const auto other = dir_ / "other.tar.gz";
    write_file(other, "another package");
    // The signature is valid and made by the configured key, but over other bytes, so only the
    // file check can fail.
    const auto sig = key_->sign(other);
    EXPECT_EQ(failure_of([&] { verify(sig, *key_); }),
              "the update signature does not match the downloaded file");
}

TEST_F(Minisign, RefusesASignatureByAnotherKey) {
    const auto sig = other_key_->sign(file_);
    // Both key ids are read back to build the expected message, which names the signer's id first
    // and the configured id second.
    const auto signer = MinisignSignature::from_signature_file(sig).key_id;
    const auto configured = MinisignPublicKey::from_config(key_->pubkey_config()).key_id;
    EXPECT_EQ(failure_of([&] { verify(sig, *key_); }),
              "the update was signed with key " + key_id_text(signer) +
                  ", not with the configured key " + key_id_text(configured));
}

TEST_F(Minisign, RefusesAnotherKeyThatClaimsTheSignersKeyId) {
    const auto sig_text = other_key_->sign(file_);
    auto impostor = MinisignPublicKey::from_config(key_->pubkey_config());
    // Copying the signer's id into the trusted key passes the id comparison, so the refusal must
    // come from the cryptographic check with the wrong key.
    impostor.key_id = MinisignSignature::from_signature_file(sig_text).key_id;
    EXPECT_EQ(failure_of([&] {
                  verify_file(file_, MinisignSignature::from_signature_file(sig_text), impostor);
              }),
              "the update signature does not match the downloaded file");
}

TEST_F(Minisign, RefusesAChangedTrustedComment) {
    auto lines = split_lines(key_->sign(file_, false, "release 0.15.0"));
    // Index 2 is the trusted comment. Replacing it leaves the file signature valid, so the failure
    // must come from the global signature that covers the comment.
    lines[2] = "trusted comment: release 9.9.9";
    EXPECT_EQ(failure_of([&] { verify(join_lines(lines), *key_); }),
              "the signature of the update's trusted comment is invalid");
}

TEST_F(Minisign, RefusesAPrehashedSignatureRelabelledAsLegacy) {
    // Byte 1 is the second byte of the algorithm tag, and minisign marks legacy signatures with a
    // lowercase 'd'. The signature was made over a prehash, so the relabelled one reaches the file
    // check and fails there rather than in parsing.
    const auto sig = edit_signature_bytes(key_->sign(file_), [](std::string& b) { b[1] = 'd'; });
    EXPECT_EQ(failure_of([&] { verify(sig, *key_); }),
              "the update signature does not match the downloaded file");
}

// name becomes the test name, change rewrites a valid signature text, and reason is the expected
// message after the common "malformed" prefix.
struct Malformation {
    const char* name;
    std::function<std::string(const std::string&)> change;
    const char* reason;
};

class MalformedSignature : public Minisign, public ::testing::WithParamInterface<Malformation> {};

TEST_P(MalformedSignature, IsRefusedBeforeAnyCheck) {
    // Starts from a fresh valid signature, so each case differs from an accepted one only by its
    // change.
    const auto sig = GetParam().change(key_->sign(file_));
    EXPECT_EQ(failure_of([&] { verify(sig, *key_); }),
              std::string("the update signature is malformed: ") + GetParam().reason);
}

// Line counts follow split_lines: an empty text has 0 lines, a cut 40 characters into the second
// line leaves 2, and one appended line makes 5. Cutting the last 30 characters keeps four lines
// but shortens the global signature.
INSTANTIATE_TEST_SUITE_P(
    Signatures, MalformedSignature,
    ::testing::Values(Malformation{"Empty", [](const std::string&) { return std::string(); },
                                   "expected 4 lines, found 0"},
                      Malformation{
                          "TruncatedInTheSignatureLine",
                          [](const std::string& s) { return s.substr(0, s.find('\n') + 40); },
                          "expected 4 lines, found 2"},
                      Malformation{"TruncatedInTheGlobalSignature",
                                   [](const std::string& s) { return s.substr(0, s.size() - 30); },
                                   "the trusted comment's signature is not a signature"},
                      Malformation{"SignatureLineShortened",
                                   [](const std::string& s) {
                                       auto lines = split_lines(s);
                                       // 96 Base64 characters decode cleanly to 72 bytes, so this
                                       // case tests a wrong length, not bad Base64.
                                       lines[1] = lines[1].substr(0, 96);
                                       return join_lines(lines);
                                   },
                                   "the signature line is not a signature"},
                      Malformation{"SignatureLineNotBase64",
                                   [](const std::string& s) {
                                       auto lines = split_lines(s);
                                       // '*' lies outside the Base64 alphabet; it gets the same
                                       // reason as a wrong length.
                                       lines[1][10] = '*';
                                       return join_lines(lines);
                                   },
                                   "the signature line is not a signature"},
                      Malformation{"UnknownAlgorithm",
                                   [](const std::string& s) {
                                       // Byte 0 starts the algorithm tag, and the line stays valid
                                       // Base64 of the right length, so only the tag check can
                                       // refuse it.
                                       return edit_signature_bytes(
                                           s, [](std::string& b) { b[0] = 'X'; });
                                   },
                                   "unknown signature algorithm"},
                      Malformation{"NoUntrustedComment",
                                   [](const std::string& s) {
                                       auto lines = split_lines(s);
                                       // The first line must begin with the untrusted-comment
                                       // prefix; a bare "comment:" is refused.
                                       lines[0] = "comment: x";
                                       return join_lines(lines);
                                   },
                                   "no untrusted comment"},
                      Malformation{"NoTrustedComment",
                                   [](const std::string& s) {
                                       auto lines = split_lines(s);
                                       // This text still contains the words "trusted comment:",
                                       // but not at the start of the line, and is refused.
                                       lines[2] = "untrusted comment: x";
                                       return join_lines(lines);
                                   },
                                   "no trusted comment"},
                      Malformation{"ExtraLine", [](const std::string& s) { return s + "more\n"; },
                                   "expected 4 lines, found 5"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// config builds the configured key text from the contents of the public and secret key files;
// message is the full expected error.
struct BadKey {
    const char* name;
    std::function<std::string(const std::string& key_file, const std::string& secret_file)> config;
    const char* message;
};

class InvalidPublicKey : public Minisign, public ::testing::WithParamInterface<BadKey> {};

TEST_P(InvalidPublicKey, IsRefused) {
    // Passes real key file contents, so each case is a variation of genuine key material.
    const auto config =
        GetParam().config(read_file(key_->public_key_file()), read_file(key_->secret_key_file()));
    // The parsed key is discarded; only the thrown message is compared.
    EXPECT_EQ(failure_of([&] { MinisignPublicKey::from_config(config); }), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, InvalidPublicKey,
    ::testing::Values(
        BadKey{"NotBase64",
               [](const std::string&, const std::string&) { return std::string("not base64!"); },
               "the updater public key is not valid Base64"},
        BadKey{"KeyLineOnly",
               [](const std::string& f, const std::string&) {
                   // Encodes only the key line without its comment line, so the decoded text lacks
                   // the public key file's form.
                   return base64_encode(split_lines(f).at(1));
               },
               "the updater public key is not a minisign public key"},
        BadKey{"ShortKey",
               [](const std::string& f, const std::string&) {
                   auto lines = split_lines(f);
                   // 52 Base64 characters decode to 39 bytes, keeping the file's shape but not the
                   // length of an Ed25519 public key.
                   lines[1] = lines[1].substr(0, 52);
                   return base64_encode(join_lines(lines));
               },
               "the updater public key is not a minisign Ed25519 public key"},
        BadKey{"SecretKeyFile",
               [](const std::string&, const std::string& secret) { return base64_encode(secret); },
               "the updater public key is not a minisign Ed25519 public key"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace vaskor::updater
