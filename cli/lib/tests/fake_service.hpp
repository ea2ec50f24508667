/*
 * Serves three targets on a local RawHttpServer under /v5: the run document, the latest-snapshot
 * id document, and the snapshot archive. Any other target gets a 404 answer carrying a NoSuchRun
 * error document. The archive target is handed to the ArchiveReply given at construction, together
 * with the stored archive bytes, so a test can shape that one response freely while the run and
 * snapshot answers stay fixed. requests() returns what the server recorded, for later checks.
 */
#pragma once
// A stand-in for the service's run and snapshot endpoints on 127.0.0.1, built
// on RawHttpServer so that archive answers can be shaped byte by byte.

#include <functional>
#include <optional>
#include <string>

#include "raw_http_server.hpp"
#include "service_fixtures.hpp"

namespace vaskor::cli::testing {

class FakeService {
  public:
    // Shapes the archive answer; the default honours "Range: bytes=N-" and
    // refuses a range that starts at or past the end with 416.
    using ArchiveReply = std::function<RawReply(const RawRequest&, const std::string& archive)>;

    // server_ is declared last, so archive_, reply_ and snapshot_document_ are built before the
    // server whose handler calls answer through this pointer.
    explicit FakeService(std::string archive, ArchiveReply reply = honest_reply())
        : archive_(std::move(archive)),
          reply_(std::move(reply)),
          server_([this](const RawRequest& request) { return answer(request); }) {}

    // Every endpoint path sits under /v5 of the server's own base address.
    std::string base() const { return server_.base() + "/v5"; }
    std::vector<RawRequest> requests() const { return server_.requests(); }
    std::string archive_target() const {
        return std::string("/v5/runs/") + kRunIdText + "/snapshots/" + kSnapshotText;
    }
    // Replaces the body served for the latest-snapshot id; the Content-Length of later answers
    // follows the new size.
    void set_snapshot_document(std::string document) { snapshot_document_ = std::move(document); }

    static ArchiveReply honest_reply();

  private:
    // Targets are matched exactly, so a query string or a different run id falls through to the
    // 404 answer.
    RawReply answer(const RawRequest& request) const {
        if (request.target == std::string("/v5/runs/") + kRunIdText) {
            return {
                http_answer("200 OK", {{"Content-Length", std::to_string(run_document().size())}},
                            run_document()),
                std::nullopt};
        }
        if (request.target == std::string("/v5/runs/") + kRunIdText + "/snapshots/latest/id") {
            return {http_answer("200 OK",
                                {{"Content-Length", std::to_string(snapshot_document_.size())}},
                                snapshot_document_),
                    std::nullopt};
        }
        if (request.target == archive_target()) return reply_(request, archive_);
        const std::string missing = error_document("404", "NoSuchRun");
        return {http_answer("404 Not Found", {{"Content-Length", std::to_string(missing.size())}},
                            missing),
                std::nullopt};
    }

    std::string archive_;
    ArchiveReply reply_;
    std::string snapshot_document_ = testing::snapshot_document();
    RawHttpServer server_;
};

inline FakeService::ArchiveReply FakeService::honest_reply() {
    return [](const RawRequest& request, const std::string& archive) {
        auto range = request.headers.find("range");
        if (range != request.headers.end() && range->second.starts_with("bytes=")) {
            std::size_t from = std::stoull(range->second.substr(6));
            if (from < archive.size()) {
                return RawReply{
                    http_answer("206 Partial Content",
                                {{"Content-Length", std::to_string(archive.size() - from)},
                                 {"Content-Range", "bytes " + std::to_string(from) + "-" +
                                                       std::to_string(archive.size() - 1) + "/" +
                                                       std::to_string(archive.size())}},
                                archive.substr(from)),
                    std::nullopt};
            }
            return RawReply{
                http_answer("416 Range Not Satisfiable",
                            {{"Content-Length", "0"},
                             {"Content-Range", "bytes */" + std::to_string(archive.size())}},
                            ""),
                std::nullopt};
        }
        // Without a Range header, or with one not starting with bytes=, the whole archive is sent
        // with 200.
        return RawReply{
            http_answer("200 OK", {{"Content-Length", std::to_string(archive.size())}}, archive),
            std::nullopt};
    };
}

}  // namespace vaskor::cli::testing
