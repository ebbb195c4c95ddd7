/*
 * Two loops pull a file through the caller's read callback, one into a growing vector and one
 * through a fixed buffer. Both take a successful read of zero bytes as the end of the file. A
 * failed vector read leaves `out` empty, while the chunked loop may already have handed pieces
 * over.
 */
#include "bounded_read.h"

#include <algorithm>
#include <limits>

namespace platform::files {

namespace {
constexpr std::size_t kReadPiece = 64 * 1024;
} // namespace

FileReadStatus read_bounded(std::uintmax_t known, std::size_t limit, std::vector<std::uint8_t>& out,
                            const ReadPiece& read) {
    out.clear();
    // One byte past the limit tells a file that grew while it was read.
    const std::size_t cap = limit == std::numeric_limits<std::size_t>::max() ? limit : limit + 1;
    // With known 10 and limit 10 the first request is 11 bytes. An unchanged file gives 10, then
    // the next request, for 1 byte, gives 0 and ends the loop.
    std::size_t piece = known > 0 ? std::min<std::size_t>(static_cast<std::size_t>(known) + 1, cap) : kReadPiece;
    while (true) {
        const std::size_t have = out.size();
        const std::size_t want = std::min(piece, cap - have);
        out.resize(have + want);
        std::size_t got = 0;
        FileReadStatus failure = FileReadStatus::Failed;
        if (!read(out.data() + have, want, got, failure)) {
            out.clear();
            return failure;
        }
        out.resize(have + got);
        if (out.size() > limit) {
            out.clear();
            return FileReadStatus::TooLarge;
        }
        if (got == 0) {
            return FileReadStatus::Ok;
        }
        piece = kReadPiece;
    }
}

FileReadStatus read_chunked(std::size_t limit, std::span<std::uint8_t> buffer, const ReadPiece& read,
                            const FileChunkSink& take) {
    const std::size_t cap = limit == std::numeric_limits<std::size_t>::max() ? limit : limit + 1;
    std::size_t total = 0;
    std::size_t filled = 0;
    while (true) {
        const std::size_t want = std::min(buffer.size() - filled, cap - total);
        std::size_t got = 0;
        FileReadStatus failure = FileReadStatus::Failed;
        if (!read(buffer.data() + filled, want, got, failure)) {
            return failure;
        }
        filled += got;
        total += got;
        // Checked before `take`, so a piece holding the extra byte is not handed over.
        if (total > limit) {
            return FileReadStatus::TooLarge;
        }
        // Short reads gather until the buffer is full: 8 bytes through a 4-byte buffer make two
        // pieces, with no empty third.
        if (got == 0 || filled == buffer.size()) {
            if (filled > 0) {
                take(buffer.first(filled));
            }
            if (got == 0) {
                return FileReadStatus::Ok;
            }
            filled = 0;
        }
    }
}

} // namespace platform::files
