// The read loops both hosts share for read_regular_file and
// read_regular_file_chunked: the host opens and checks the file, then hands
// over one read call of its own (read_regular, each host's files.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform::files {

// Reads up to `size` bytes into `into`, setting `got` (0 at the end of the
// file). False when the host failed: `failure` then says how, and the host
// has put its reason into its error text.
using ReadPiece = std::function<bool(std::uint8_t* into, std::size_t size, std::size_t& got, FileReadStatus& failure)>;

// Reads a file whose size was `known` when it was opened into `out`, whole or
// not at all: TooLarge once more than `limit` bytes came (the file grew), the
// host's failure as it gave it. A file reported with size 0 (procfs and the
// like) is read in pieces.
FileReadStatus read_bounded(std::uintmax_t known, std::size_t limit, std::vector<std::uint8_t>& out,
                            const ReadPiece& read);

// Streams a file through `buffer`, refusing as read_bounded does: `take` gets
// every piece but the last with the buffer full, and never a byte past the
// limit. The pieces come before the status is known.
FileReadStatus read_chunked(std::size_t limit, std::span<std::uint8_t> buffer, const ReadPiece& read,
                            const FileChunkSink& take);

// One of the loops above, given the file's size at the open and the host's read.
using ReadRun = std::function<FileReadStatus(std::uintmax_t known, const ReadPiece& read)>;

// The host's step: opens `path`, refuses what is missing, not a regular file
// or larger than `limit`, then lets `run` read it through the open handle.
FileReadStatus read_regular(const std::filesystem::path& path, std::size_t limit, std::string& error,
                            const ReadRun& run);

} // namespace platform::files
