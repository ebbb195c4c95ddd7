// Readers of a mod's files by relative UTF-8 name ("mod.json", "thumb.png"),
// over a zip archive (libzip) or a folder. Nothing here throws; a file that is
// missing, unreadable or above the caller's size limit is reported as not
// found. A handle is used by one thread at a time and carries no lock.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "xlate/mods/errors.h"

struct zip;

namespace xlate::mods {

// Size limits of the files the opening reads.
inline constexpr uint64_t kManifestSizeLimit = 4ull * 1024 * 1024;
inline constexpr uint64_t kThumbnailSizeLimit = 16ull * 1024 * 1024;

class ModFileHandle {
public:
    virtual ~ModFileHandle() = default;
    // The whole file. `found` is false (and the vector empty) when it is
    // missing, a folder, unreadable or larger than `size_limit` bytes.
    virtual std::vector<char> read_file(const std::string& name, bool& found, uint64_t size_limit) = 0;
    // True for a file (never a folder) of that name.
    virtual bool file_exists(const std::string& name) = 0;
    // The file's size as stored, none when file_exists is false.
    virtual std::optional<uint64_t> file_size(const std::string& name) = 0;
    // Lets go of what the handle keeps open between uses (an archive's
    // file); the next use opens it again. Opened mods are kept by the
    // thousand, descriptors are not.
    virtual void release() {}
};

struct ZipEntryStat {
    std::string name;
    uint64_t size = 0; // uncompressed, as the archive declares it
    uint64_t compressed_size = 0;
};

// Takes (offset in the entry, bytes, count) and returns the count written;
// anything less stops the extraction.
using ZipWriteCallback = std::function<std::size_t(uint64_t offset, const char* bytes, std::size_t count)>;

class ZipModFileHandle final : public ModFileHandle {
public:
    // Opens the archive file; FileError when it cannot be opened for
    // reading, InvalidZip when it is no zip. The file stays open until
    // release or close.
    ZipModFileHandle(const std::filesystem::path& path, ModOpenError& error);
    // Over bytes in memory, which the caller keeps alive; InvalidZip when
    // they are no zip.
    ZipModFileHandle(std::span<const uint8_t> bytes, ModOpenError& error);
    ~ZipModFileHandle() override;
    ZipModFileHandle(const ZipModFileHandle&) = delete;
    ZipModFileHandle& operator=(const ZipModFileHandle&) = delete;

    // Exact names: letter case and folder part count.
    std::vector<char> read_file(const std::string& name, bool& found, uint64_t size_limit) override;
    bool file_exists(const std::string& name) override;
    std::optional<uint64_t> file_size(const std::string& name) override;
    // Closes the archive file of a handle opened from one; the next use
    // opens it again, and finds nothing when that fails.
    void release() override;

    // Ends the reader and closes the file for good; a second call does nothing.
    void close();
    bool is_open() const { return zip_ != nullptr || !path_.empty(); }

    uint64_t entry_count() const;
    std::optional<std::string> entry_name(uint64_t index) const;
    std::optional<uint64_t> locate(const std::string& name) const;
    // ASCII letter case ignored (the installer's "glint.json" test).
    std::optional<uint64_t> locate_ignoring_case(const std::string& name) const;
    std::optional<ZipEntryStat> stat(uint64_t index) const;
    // The whole entry; none when it cannot be read, is above the limit or
    // inflates to other than its declared size.
    std::optional<std::vector<char>> extract(uint64_t index, uint64_t size_limit) const;
    // Up to `count` bytes from the start of the entry, fewer when it is
    // shorter; none when it cannot be read.
    std::optional<std::vector<char>> read_leading(uint64_t index, std::size_t count) const;
    // Streams the entry through the sink in pieces. False when the entry
    // cannot be read, is corrupt, yields more or fewer bytes than it
    // declares, or the sink takes less than it was given.
    bool extract_to(uint64_t index, const ZipWriteCallback& sink) const;

private:
    std::optional<uint64_t> locate_file(const std::string& name, unsigned flags) const;
    // The open reader, opened again after a release; null when closed.
    zip* archive() const;

    std::filesystem::path path_; // set while a released reader can be opened again
    mutable zip* zip_ = nullptr; // owns the stream when opened from a file
};

class LooseModFileHandle final : public ModFileHandle {
public:
    // FileError when the root's status cannot be read, NotAFileOrFolder
    // when it is no folder.
    LooseModFileHandle(std::filesystem::path root, ModOpenError& error);

    std::vector<char> read_file(const std::string& name, bool& found, uint64_t size_limit) override;
    bool file_exists(const std::string& name) override;
    std::optional<uint64_t> file_size(const std::string& name) override;

private:
    std::filesystem::path resolve(const std::string& name) const;

    std::filesystem::path root_;
};

std::unique_ptr<LooseModFileHandle> make_loose_mod_file_handle(const std::filesystem::path& root, ModOpenError& error);

} // namespace xlate::mods
