// Memory for emitted code, mapped by us: read+write while the bytes are
// copied in or patched, read+execute otherwise, never both writable and
// executable at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace Xlator::emit {

enum class CodeMemoryError {
    None,
    Empty,     // no bytes to load
    MapFailed, // the host refused the mapping
    ProtectFailed,
    OutOfRange, // a patch outside the loaded bytes
};
const char* code_memory_error_text(CodeMemoryError error);

class CodeMemory {
public:
    CodeMemory() = default;
    ~CodeMemory();
    CodeMemory(CodeMemory&& other) noexcept;
    CodeMemory& operator=(CodeMemory&& other) noexcept;
    CodeMemory(const CodeMemory&) = delete;
    CodeMemory& operator=(const CodeMemory&) = delete;

    // Maps a copy of the bytes and makes it executable.
    CodeMemoryError load(std::span<const uint8_t> bytes);
    // Rewrites the 8-byte value at offset (a rewritable call's target).
    CodeMemoryError patch_u64(std::size_t offset, uint64_t value);

    const uint8_t* data() const { return base_; }
    std::size_t size() const { return size_; }
    template <typename Fn>
    Fn* entry(std::size_t offset = 0) const {
        return reinterpret_cast<Fn*>(const_cast<uint8_t*>(base_ + offset));
    }

private:
    void release();

    uint8_t* base_ = nullptr;
    std::size_t size_ = 0;   // bytes loaded
    std::size_t mapped_ = 0; // whole pages
};

} // namespace Xlator::emit
