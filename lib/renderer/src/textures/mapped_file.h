// A whole file mapped read-only into memory. Opening failures are printed
// with the system's error code; an empty file cannot be mapped.
#pragma once

#include <cstdint>
#include <filesystem>

namespace Glint {

class MappedFile {
public:
    MappedFile() = default;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    // Existing files only, shared reading allowed. On failure nothing stays
    // open.
    bool open(const std::filesystem::path& path);
    // Unmaps the view, then closes the mapping and the file; each handle is
    // cleared as soon as it is closed, so a second call does nothing.
    void close();
    const uint8_t* data() const { return view; }
    uint64_t size() const { return fileSize; }

private:
#ifdef _WIN32
    void* file = nullptr;
    void* mapping = nullptr;
#else
    int file = -1; // a POSIX mapping needs no handle of its own
#endif
    const uint8_t* view = nullptr;
    uint64_t fileSize = 0;
};

} // namespace Glint
