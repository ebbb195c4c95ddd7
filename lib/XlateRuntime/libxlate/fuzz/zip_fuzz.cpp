// The zip layer over arbitrary bytes held in memory: listing, statistics,
// lookups and extraction under a limit. A declared size is never trusted
// beyond the limit, and no entry yields more bytes than it declares.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "xlate/mods/file_handle.h"

namespace {

constexpr uint64_t kLimit = 1 << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    xlate::mods::ModOpenError error = xlate::mods::ModOpenError::Good;
    xlate::mods::ZipModFileHandle zip(std::span<const uint8_t>(data, size), error);
    if (error != xlate::mods::ModOpenError::Good) {
        return 0;
    }
    const uint64_t count = zip.entry_count();
    for (uint64_t i = 0; i < count && i < 64; ++i) {
        const auto name = zip.entry_name(i);
        const auto stat = zip.stat(i);
        if (!name || !stat) {
            continue;
        }
        zip.file_exists(*name);
        zip.locate_ignoring_case(*name);
        if (const auto bytes = zip.extract(i, kLimit); bytes && bytes->size() != stat->size) {
            __builtin_trap();
        }
        uint64_t streamed = 0;
        zip.extract_to(i, [&](uint64_t offset, const char*, std::size_t n) {
            if (offset != streamed || streamed + n > stat->size || streamed + n > kLimit) {
                return std::size_t{0};
            }
            streamed += n;
            return n;
        });
    }
    bool found = false;
    zip.read_file("mod.json", found, kLimit);
    zip.close();
    zip.close();
    return 0;
}
