/*
 * Writes a pax-format tar archive into a std::string through libarchive, with one header per
 * TarEntry in the given order, so tests can hand the extractor any paths, link targets or sparse
 * layouts. A write callback appends each block libarchive emits to the output string. Each entry
 * is built, written and freed before the next one, and the archive is closed before the string is
 * returned so its end blocks are included. A failure while opening the archive or writing a header
 * throws std::runtime_error with libarchive's message.
 */
#include "tar_builder.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <stdexcept>

namespace vaskor::cli::testing {
namespace {

// libarchive's write callback: data is the std::string handed to archive_write_open, and returning
// the full length tells libarchive that every byte was taken.
la_ssize_t append(archive*, void* data, const void* buffer, std::size_t length) {
    static_cast<std::string*>(data)->append(static_cast<const char*>(buffer), length);
    return static_cast<la_ssize_t>(length);
}

}  // namespace

std::string make_tar(const std::vector<TarEntry>& entries) {
    std::string out;
    archive* a = archive_write_new();
    archive_write_set_format_pax(a);
    // Keeps libarchive from padding the last block out to the full block size, so the string is no
    // longer than the archive itself; tests compare reported lengths against its size.
    archive_write_set_bytes_in_last_block(a, 1);
    if (archive_write_open(a, &out, nullptr, append, nullptr) != ARCHIVE_OK) {
        throw std::runtime_error(archive_error_string(a));
    }
    for (const auto& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.path.c_str());
        archive_entry_set_perm(entry, 0644);
        switch (e.type) {
            case TarEntry::Type::File:
                archive_entry_set_filetype(entry, AE_IFREG);
                // The declared size covers the content and the hole after it: content "abc" with
                // hole_after 5000 gives 5003.
                archive_entry_set_size(entry,
                                       static_cast<la_int64_t>(e.content.size()) + e.hole_after);
                if (e.hole_after > 0) {
                    const auto data = static_cast<la_int64_t>(e.content.size());
                    // Sparse map: one data region holding the content's bytes at offset 0, then an
                    // empty region at the full size, which marks where the trailing hole ends. For
                    // "abc" and 5000 that is (0,3) and (5003,0), and only the 3 data bytes are
                    // written below.
                    archive_entry_sparse_add_entry(entry, 0, data);
                    archive_entry_sparse_add_entry(entry, data + e.hole_after, 0);
                }
                break;
            case TarEntry::Type::Folder:
                archive_entry_set_filetype(entry, AE_IFDIR);
                // Folders get 0755 in place of the 0644 set above.
                archive_entry_set_perm(entry, 0755);
                break;
            case TarEntry::Type::Symlink:
                archive_entry_set_filetype(entry, AE_IFLNK);
                archive_entry_set_symlink(entry, e.link_target.c_str());
                break;
            case TarEntry::Type::Hardlink:
                // A hard link is written as a regular entry that carries a link target and no
                // data.
                archive_entry_set_filetype(entry, AE_IFREG);
                archive_entry_set_hardlink(entry, e.link_target.c_str());
                break;
        }
        if (archive_write_header(a, entry) != ARCHIVE_OK) {
            throw std::runtime_error(archive_error_string(a));
        }
        // Folders and links carry no data, and an empty file needs no write after its header.
        if (e.type == TarEntry::Type::File && !e.content.empty()) {
            archive_write_data(a, e.content.data(), e.content.size());
        }
        archive_entry_free(entry);
    }
    // Closing pushes the end-of-archive blocks into out through the callback.
    archive_write_close(a);
    archive_write_free(a);
    return out;
}

}  // namespace vaskor::cli::testing
