/*
 * Reads regular files under a size limit, whole or in chunks, and writes new files through to the
 * disk. Both readers pass files::read_regular a lambda, which receives a piece reader once the
 * file has been opened and checked, so the two differ only in where the bytes go. Writing goes
 * through NewFile, which owns one host handle and gives it up on a move.
 */
#include "platform/platform.h"

#include "bounded_read.h"

#include <utility>

namespace platform {

const char* file_read_status_text(FileReadStatus status) {
    switch (status) {
        case FileReadStatus::Ok:
            return "read";
        case FileReadStatus::Missing:
            return "the file does not exist";
        case FileReadStatus::NotRegular:
            return "not a regular file";
        case FileReadStatus::TooLarge:
            return "the file is too large";
        case FileReadStatus::Unavailable:
            return "the file could not be read at the moment";
        case FileReadStatus::Failed:
            return "the file could not be read";
    }
    return "unknown read status";
}

FileReadStatus read_regular_file(const std::filesystem::path& path, std::size_t limit, std::vector<std::uint8_t>& out,
                                 std::string& error) {
    // Cleared before the open, so a missing or oversized file leaves no bytes of an earlier read
    // behind.
    out.clear();
    // `known` is the size at the open and the file may grow afterwards, so the limit goes along
    // with it.
    return files::read_regular(path, limit, error, [&](std::uintmax_t known, const files::ReadPiece& read) {
        return files::read_bounded(known, limit, out, read);
    });
}

FileReadStatus read_regular_file_chunked(const std::filesystem::path& path, std::size_t limit,
                                         std::span<std::uint8_t> buffer, const FileChunkSink& take,
                                         std::string& error) {
    return files::read_regular(path, limit, error, [&](std::uintmax_t, const files::ReadPiece& read) {
        return files::read_chunked(limit, buffer, read, take);
    });
}

// Ownership of the handle; creating, writing and closing are the host's.
NewFile::~NewFile() {
    close();
}

// -1 stands for no open file; the source is left with it, so its destructor closes nothing.
NewFile::NewFile(NewFile&& other) noexcept : handle_(std::exchange(other.handle_, -1)), path_(std::move(other.path_)) {}

NewFile& NewFile::operator=(NewFile&& other) noexcept {
    if (this != &other) {
        // The file held so far is closed first, or its handle would be lost.
        close();
        handle_ = std::exchange(other.handle_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

bool write_file_synced(const std::filesystem::path& path, const void* data, std::size_t size, std::string& error) {
    NewFile file;
    // The chain stops at the first failing step and keeps that step's error; the destructor then
    // closes a handle still open.
    return file.create(path, error) && file.write(data, size, error) && file.finish(error);
}

} // namespace platform
