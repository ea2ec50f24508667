#pragma once

#include <httplib.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vaskor::updater::testing {

// A folder under the system's temporary folder, removed with its contents.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

struct RunResult {
    int status = -1;
    std::string output;  // standard output; standard error goes to the test's
};

// Runs a program with arguments (no shell) and waits for it.
RunResult run(const std::vector<std::string>& args);

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& content);
std::string base64_encode(const std::string& bytes);

// Every file below `root` with its content (links as "-> target"), to compare
// a folder before and after.
std::map<std::string, std::string> snapshot(const std::filesystem::path& root);

// A minisign key pair made by the minisign tool, without a password.
class MinisignKeyPair {
  public:
    explicit MinisignKeyPair(const std::filesystem::path& folder);
    // The configured form: Base64 of the whole public-key file.
    std::string pubkey_config() const;
    // The signature file's text for `file` (legacy: the "Ed" form).
    std::string sign(const std::filesystem::path& file, bool legacy = false,
                     const std::string& trusted_comment = "") const;
    const std::filesystem::path& public_key_file() const { return public_; }
    const std::filesystem::path& secret_key_file() const { return secret_; }

  private:
    std::filesystem::path public_;
    std::filesystem::path secret_;
};

// Two key pairs made once per test program (key generation is slow-ish): the
// one the updater is configured with, and another.
const MinisignKeyPair& trusted_key();
const MinisignKeyPair& other_key();

// A program folder: the marker file holding `version`, share/notes.txt and
// vaskor-client, a script that prints `version`.
void make_program_folder(const std::filesystem::path& folder, const std::string& version);

// The running program: <root>/apps/vaskor-client made by make_program_folder
// at version 0.14.1.
class InstalledProgram {
  public:
    explicit InstalledProgram(const std::filesystem::path& root);
    const std::filesystem::path& folder() const { return folder_; }
    // What the program prints when it is started (again).
    std::string version() const;
    // Takes the folder as it is now as the state expect_unchanged() wants.
    void remember();
    // The folder is as remembered, the program prints the same, and nothing
    // was left beside the folder.
    void expect_unchanged() const;

  private:
    std::filesystem::path folder_;
    std::map<std::string, std::string> remembered_;
    std::string remembered_version_;
};

// Packs the contents of `folder` as a gzip-compressed tar archive.
void make_tar_gz(const std::filesystem::path& folder, const std::filesystem::path& archive);

// An HTTP server on 127.0.0.1 with a free port, serving from its own thread.
class LocalServer {
  public:
    LocalServer();
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    httplib::Server& http() { return server_; }
    std::string url(const std::string& path) const;
    void start();

  private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace vaskor::updater::testing
