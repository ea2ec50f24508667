#pragma once
// Download of a run's latest stored snapshot into a local folder.

#include <filesystem>

#include "chid.hpp"
#include "client_error.hpp"
#include "download_folder.hpp"
#include "download_progress.hpp"
#include "file_output.hpp"
#include "http_response.hpp"
#include "json_api_client.hpp"
#include "result.hpp"
#include "run_id.hpp"

namespace vaskor::cli {

// Looks the run up, transfers its latest snapshot archive into
// dir/.vaskor/<run id>/ (resuming a partial file) unless it is there already,
// and extracts it into `dir`. Progress messages go to `progress`; the handle
// (and with it its sending end) is dropped on return.
Result<void, ClientError> download_run(const UserClient& client, RunId run_id,
                                       const std::filesystem::path& dir, ProgressHandle progress);

// A complete archive of the run's latest snapshot, open for reading, the
// download's folders, and the run's CHID (the archive's files are the run's
// results, named after it).
struct FetchedSnapshot {
    DownloadFolders folders;
    FileDescriptor archive;
    Chid chid;
};

// Steps up to a complete archive in the run folder dir/.vaskor/<run id>.
Result<FetchedSnapshot, ClientError> fetch_snapshot(const UserClient& client, RunId run_id,
                                                    const std::filesystem::path& dir,
                                                    const ProgressHandle& progress);

// Error of receive_body: the text of the failure, and whether the partial
// file can no longer be resumed (it would only be refused or filled again).
struct ReceiveError {
    std::string text;
    bool drop_part = false;
};

// Writes the answer's body into the open partial file `part_fd` (from the
// offset its Content-Range names, else from an emptied file), sending Download
// messages as it arrives. An answer must state the archive's length (by
// "content-length" or Content-Range): one that does not, a body longer than
// it, and a length the disk has no room for are refused.
Result<void, ReceiveError> receive_body(HttpResponse& response, int part_fd,
                                        const ProgressHandle& progress, bool quiet);

}  // namespace vaskor::cli
