// A texture pack that is one zip archive (".glz"), mapped read-only. The
// central directory is read once; every load is a copy or a decompression
// straight out of the mapping, so any number of threads may read at once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "textures/file_system.h"
#include "textures/mapped_file.h"

namespace Glint {

enum class ZipMethod : uint32_t { Stored = 0, Deflate = 1, Zstd = 2 };

struct ZipEntry {
    uint64_t localHeaderOffset = 0;
    uint64_t compressedSize = 0;
    uint64_t uncompressedSize = 0;
    uint32_t crc32 = 0; // from the central directory; loads do not check it
    ZipMethod method = ZipMethod::Stored;
};

// One record of the central directory as stored.
struct ZipMember {
    std::string name;
    uint16_t method = 0; // the archive's number: 0, 8, 93, ...
    bool directory = false;
    ZipEntry entry;
};

// The method of an archive's method number; false for those not read (only
// 0 stored, 8 deflate and 93 zstd are).
bool zipMethodOf(uint16_t number, ZipMethod& method);
// The members of an archive in memory, from its end record (the Zip64 one
// when present). False for a buffer that is not a zip or whose directory
// reaches past its end.
bool readZipDirectory(std::span<const uint8_t> archive, std::vector<ZipMember>& members);
// The member's bytes into `buffer` (at least its uncompressed size). False
// when its local header or data lie outside the archive, a stored size
// disagrees, or the data does not give exactly the uncompressed size.
bool loadZipMember(std::span<const uint8_t> archive, const ZipEntry& entry, uint8_t* buffer, uint64_t size);

using ZipEntries = std::unordered_map<std::string, ZipEntry>;

class FileSystemZipIterator : public FileSystemIteratorImplementation {
public:
    explicit FileSystemZipIterator(ZipEntries::const_iterator position) : position(position) {}
    const std::string& path() override { return position->first; }
    void advance() override { ++position; }
    bool equals(const FileSystemIteratorImplementation& other) const override;

private:
    ZipEntries::const_iterator position;
};

class FileSystemZip : public FileSystem {
public:
    // Null when the archive cannot be mapped or its directory read. Only
    // members below `baseFolder` (when not empty) are listed, without it;
    // '\\' in names is read as '/'; members stored other than as stored,
    // deflate or zstd are not listed.
    static std::unique_ptr<FileSystemZip> create(const std::filesystem::path& path, const std::string& baseFolder);

    FileSystemZip(const std::filesystem::path& path, const std::string& baseFolder);
    bool isLoaded() const { return loaded; }

    FileSystemIterator begin() override;
    FileSystemIterator end() override;
    bool load(const std::string& path, uint8_t* buffer, uint64_t size) override;
    uint64_t getSize(const std::string& path) override;
    bool exists(const std::string& path) override;
    // Names are used exactly as listed.
    std::string makeCanonical(const std::string& path) override { return path; }

private:
    bool listMembers();

    ZipEntries entries;
    std::shared_ptr<FileSystemZipIterator> endIterator;
    std::filesystem::path path;
    MappedFile file;
    std::string baseFolder; // empty or ending in '/'
    bool loaded = false;
};

} // namespace Glint
