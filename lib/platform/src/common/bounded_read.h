// The read loop both hosts share for read_regular_file: the host opens and
// checks the file, then hands over one read call of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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

} // namespace platform::files
