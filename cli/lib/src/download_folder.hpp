#pragma once
// The folders and files of a download, reached through open folder
// descriptors. The target folder may be shared (a project folder that
// colleagues write to), so whoever can create entries in it must not be able
// to lead a write elsewhere: every name is opened relative to its open parent
// folder and never through a symbolic link, so that a link planted before, or
// a folder swapped for a link while the download runs, redirects nothing; and
// the download's own folders and files (dir/.vaskor and what it holds) must
// be the user's own: folders nobody else may write to, regular files with a
// single name.

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

#include "file_output.hpp"
#include "result.hpp"

namespace vaskor::cli {

// An open folder and its path (the path only names it in messages).
class Folder {
  public:
    Folder(FileDescriptor fd, std::filesystem::path path)
        : fd_(std::move(fd)), path_(std::move(path)) {}
    int fd() const { return fd_.get(); }
    const std::filesystem::path& path() const { return path_; }
    // The path of `name` in this folder, for messages.
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    FileDescriptor fd_;
    std::filesystem::path path_;
};

// Why a folder or file was not opened.
struct OpenError {
    int error = 0;      // the system's error number; 0 when the entry was refused
    bool link = false;  // the entry is a symbolic link
    std::string text;   // the system's error text, or the refusal naming the path
};

// The folder the user chose, created with its missing parents. Links on the
// way to it are followed: the path is the user's own choice.
Result<Folder, OpenError> open_chosen_folder(const std::filesystem::path& path);

// The folder `name` in `parent` as one of the download's own: created with
// mode 0700 when missing. A link, anything that is not a folder, and a folder
// of another user are refused. When others may write to it (an earlier
// version made it with the umask's mode), that permission is taken away: what
// they may have put in it is refused by the checks of each file.
Result<Folder, OpenError> open_private_folder(const Folder& parent, const std::string& name);

// The folder at `relative` below `base`, opened one name at a time, never
// through a link. A missing folder is created (mode 0777 less the umask) when
// `create`, else the answer is no folder.
Result<std::optional<Folder>, OpenError> open_below(const Folder& base,
                                                    const std::filesystem::path& relative,
                                                    bool create);

// Opens the existing file `name` in `folder` with `access` (O_RDONLY, O_RDWR,
// O_WRONLY, with O_APPEND if wanted), never through a link, and refuses it
// unless it is a regular file of the user's with a single name. No file: no
// descriptor.
Result<std::optional<FileDescriptor>, OpenError> open_own_file(const Folder& folder,
                                                               const std::string& name, int access);

// Creates the file `name` in `folder`, which must not exist (not even as a
// link), with `access` and `mode`.
Result<FileDescriptor, OpenError> create_new_file(const Folder& folder, const std::string& name,
                                                  int access, mode_t mode);

// The existing file as open_own_file opens it, else a new one as
// create_new_file makes it.
Result<FileDescriptor, OpenError> open_or_create_own_file(const Folder& folder,
                                                          const std::string& name, int access,
                                                          mode_t mode);

// What `name` in `folder` is, without following a link; no value when there
// is nothing of that name (or it cannot be looked at).
std::optional<struct stat> status_at(const Folder& folder, const std::string& name);

// True while `fd` is the file that `name` in `folder` names (it was not
// renamed away, removed or replaced since it was opened).
bool still_named(int fd, const Folder& folder, const std::string& name);

// A download's folders: the target folder the user chose, its download
// folder dir/.vaskor and the run's folder in it.
struct DownloadFolders {
    Folder target;
    Folder download;
    Folder run;
};

// Opens (and creates) dir, dir/.vaskor and dir/.vaskor/<run folder name>.
Result<DownloadFolders, OpenError> open_download_folders(const std::filesystem::path& dir,
                                                         const std::string& run_folder_name);

}  // namespace vaskor::cli
