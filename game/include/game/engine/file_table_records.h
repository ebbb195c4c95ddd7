// The ROM file table's two heap copies and the description of one file.
#pragma once

#include <cstdint>

#include "xlate/record.h"

namespace brx::engine {

// Description of one file as the table look-up gives it.
struct FileInfo {
    static constexpr uint32_t size = 16;
    static constexpr xlate::Field<uint32_t, 0x0> rom_start{};
    static constexpr xlate::Field<uint32_t, 0x4> rom_end{}; // exclusive
    static constexpr xlate::Field<uint32_t, 0x8> unpacked_size{};
    static constexpr xlate::Field<int32_t, 0xC> stored_size{}; // 0 for a plain file
};

// Words that keep the heap copy of the table (5,499 words) and the
// unpacked-size table (5,498 words); allocated once.
struct FileTableWords {
    static constexpr uint32_t size = 8;
    static constexpr xlate::Field<uint32_t, 0x0> table{};
    static constexpr xlate::Field<uint32_t, 0x4> unpacked_sizes{};
};
inline constexpr xlate::Block<FileTableWords, 0x80047900> kFileTableWords{};

inline constexpr uint32_t kFileAreaRom = 0x39490;
inline constexpr uint32_t kFileTableRom = 0x7C1A78;
inline constexpr uint32_t kFileTableWordCount = 5499;
inline constexpr uint32_t kFileCount = 5498; // files 1..5,498
// Bit 0 of a table word: the file that word opens is compressed.
enum class FileTableWord : uint32_t { compressed = 0x1, offset_mask = 0xFFFFFFFE };

} // namespace brx::engine
