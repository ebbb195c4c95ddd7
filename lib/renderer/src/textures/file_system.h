// The read-only file system a texture pack is read through, a folder or an
// archive alike. Paths crossing it are UTF-8, relative to the pack's root,
// with '/' between names.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Glint {

class FileSystemIteratorImplementation {
public:
    virtual ~FileSystemIteratorImplementation() = default;
    // Valid until the walk moves on.
    virtual const std::string& path() = 0;
    virtual void advance() = 0;
    virtual bool equals(const FileSystemIteratorImplementation& other) const = 0;
};

// Copies share one walk: advancing one advances them all.
class FileSystemIterator {
public:
    explicit FileSystemIterator(std::shared_ptr<FileSystemIteratorImplementation> implementation)
        : implementation(std::move(implementation)) {}
    const std::string& operator*() const { return implementation->path(); }
    FileSystemIterator& operator++() {
        implementation->advance();
        return *this;
    }
    bool operator==(const FileSystemIterator& other) const { return implementation->equals(*other.implementation); }

private:
    std::shared_ptr<FileSystemIteratorImplementation> implementation;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // At the first file of the pack, or equal to end() when it has none.
    virtual FileSystemIterator begin() = 0;
    virtual FileSystemIterator end() = 0;
    // Fills all `size` bytes of `buffer` with the start of the file; false
    // when the file cannot be read or holds fewer bytes.
    virtual bool load(const std::string& path, uint8_t* buffer, uint64_t size) = 0;
    // 0 when the file does not exist or cannot be read.
    virtual uint64_t getSize(const std::string& path) = 0;
    virtual bool exists(const std::string& path) = 0;
    // The path's canonical form relative to the root; empty when it cannot
    // be formed.
    virtual std::string makeCanonical(const std::string& path) = 0;
};

} // namespace Glint
