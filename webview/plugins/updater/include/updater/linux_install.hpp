#pragma once

#include <filesystem>

#include "semver.hpp"

namespace vaskor::updater {

// The file that marks a folder as the program's own: the installed folder and
// every package hold it at their top. Without it the program runs from a
// folder it shares with others (such as /usr/bin), which is never replaced.
// In a package it holds the package's version, e.g. "0.15.0" and a line break.
inline constexpr const char* kProgramFolderMarker = ".vaskor-client";

// Replaces the program's folder `install_dir` with the contents of the tar
// archive at `archive` (any compression libarchive reads).
//
// The archive is unpacked into a new sibling folder of `install_dir`, which
// then takes the place of `install_dir` in one rename (an exchange where the
// file system offers it); the old folder is removed afterwards. Entries must
// be regular files, folders, symbolic links or hard links with relative paths
// that stay inside the folder; `install_dir` and the archive must both hold
// kProgramFolderMarker, and the archive's marker must hold `version`. When any
// step before the rename fails, the sibling folder is removed and
// `install_dir` is left as it was. Throws UpdateError.
void install_tar_archive(const std::filesystem::path& archive,
                         const std::filesystem::path& install_dir, const cli::SemVer& version);

}  // namespace vaskor::updater
