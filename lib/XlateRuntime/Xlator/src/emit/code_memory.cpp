/*
 * Keeps a block of machine code in a page mapping of its own, made writable for copying and then
 * switched to read-execute. Loading drops the block held before, and the fields are set only after
 * the last step succeeds, so a failed load leaves the object empty. Patching reopens the same
 * mapping to overwrite eight bytes in place. Moves hand the mapping over and empty the source, so
 * it is released once.
 */
#include "emit/code_memory.h"

#include <cstring>
#include <utility>

#include "platform/platform.h"

namespace Xlator::emit {

const char* code_memory_error_text(CodeMemoryError error) {
    switch (error) {
        case CodeMemoryError::None:
            return "no error";
        case CodeMemoryError::Empty:
            return "there is no code to load";
        case CodeMemoryError::MapFailed:
            return "the host refused memory for the code";
        case CodeMemoryError::ProtectFailed:
            return "the code's memory could not change its protection";
        case CodeMemoryError::OutOfRange:
            return "the patch lies outside the loaded code";
    }
    return "unknown error";
}

CodeMemory::~CodeMemory() {
    release();
}

CodeMemory::CodeMemory(CodeMemory&& other) noexcept
    : base_(std::exchange(other.base_, nullptr)), size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

CodeMemory& CodeMemory::operator=(CodeMemory&& other) noexcept {
    // Without this test a self-move would release the mapping it is meant to keep.
    if (this != &other) {
        release();
        base_ = std::exchange(other.base_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
    }
    return *this;
}

void CodeMemory::release() {
    if (base_ != nullptr) {
        platform::release_address_space(base_, mapped_);
    }
    // Cleared fields make a repeated release do nothing.
    base_ = nullptr;
    size_ = 0;
    mapped_ = 0;
}

CodeMemoryError CodeMemory::load(std::span<const uint8_t> bytes) {
    release();
    if (bytes.empty()) {
        return CodeMemoryError::Empty;
    }
    const std::size_t page = platform::page_size();
    // Rounds up to whole pages: with 4096-byte pages, 5000 bytes map 8192.
    const std::size_t mapped = (bytes.size() + page - 1) / page * page;
    void* at = platform::reserve_address_space(mapped);
    if (at == nullptr) {
        return CodeMemoryError::MapFailed;
    }
    if (!platform::protect_read_write(at, mapped)) {
        // base_ does not hold this mapping yet, so release() would miss it.
        platform::release_address_space(at, mapped);
        return CodeMemoryError::MapFailed;
    }
    std::memcpy(at, bytes.data(), bytes.size());
    if (!platform::protect_read_execute(at, mapped)) {
        platform::release_address_space(at, mapped);
        return CodeMemoryError::ProtectFailed;
    }
    base_ = static_cast<uint8_t*>(at);
    size_ = bytes.size();
    mapped_ = mapped;
    return CodeMemoryError::None;
}

CodeMemoryError CodeMemory::patch_u64(std::size_t offset, uint64_t value) {
    // Checking offset first keeps the subtraction from wrapping. With size_ 100, offset 92 is the
    // last accepted.
    if (base_ == nullptr || offset > size_ || size_ - offset < sizeof value) {
        return CodeMemoryError::OutOfRange;
    }
    if (!platform::protect_read_write(base_, mapped_)) {
        return CodeMemoryError::ProtectFailed;
    }
    // memcpy allows an offset that is not a multiple of eight.
    std::memcpy(base_ + offset, &value, sizeof value);
    if (!platform::protect_read_execute(base_, mapped_)) {
        return CodeMemoryError::ProtectFailed;
    }
    return CodeMemoryError::None;
}

} // namespace Xlator::emit
