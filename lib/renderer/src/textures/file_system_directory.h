// A texture pack that is a folder of the host. Only regular files are
// walked; links are neither followed nor listed. Every read resolves links
// first and refuses a path that then leads out of the folder.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "textures/file_system.h"

namespace Glint {

class FileSystemDirectoryIterator : public FileSystemIteratorImplementation {
public:
    // At the end, with no walk.
    FileSystemDirectoryIterator() = default;
    // Starts the walk at the first regular file. Errors of the walk throw a
    // std::filesystem::filesystem_error naming the failing step.
    explicit FileSystemDirectoryIterator(std::filesystem::path root);
    const std::string& path() override;
    void advance() override;
    bool equals(const FileSystemIteratorImplementation& other) const override;

private:
    void stopAtRegularFile();
    void step();

    std::filesystem::path root;
    std::shared_ptr<std::filesystem::recursive_directory_iterator> walk;
    std::string currentPath;
    bool currentPathValid = false;
};

class FileSystemDirectory : public FileSystem {
public:
    // Does not touch the disk.
    explicit FileSystemDirectory(std::filesystem::path root);
    FileSystemIterator begin() override;
    FileSystemIterator end() override;
    bool load(const std::string& path, uint8_t* buffer, uint64_t size) override;
    uint64_t getSize(const std::string& path) override;
    // Throws a filesystem_error naming "exists" for errors other than a
    // missing entry.
    bool exists(const std::string& path) override;
    std::string makeCanonical(const std::string& path) override;

private:
    struct Resolved {
        std::filesystem::path host;     // links resolved
        std::filesystem::path relative; // to the root
    };
    std::optional<Resolved> resolve(const std::string& path) const;

    std::filesystem::path root;
    std::shared_ptr<FileSystemDirectoryIterator> endIterator;
};

// True for a pack path that names nothing inside a pack: empty, absolute,
// with a drive prefix, or climbing above the root.
bool leavesPack(const std::string& path);
// A pack path ('\\' read as '/') as a host path, and back with '/'.
std::filesystem::path hostPathOf(const std::string& path);
std::string packPathOf(const std::filesystem::path& path);

} // namespace Glint
