// Checking a user-supplied ROM image and keeping the accepted copy.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "xlate/game_table.h"

namespace xlate {

enum class RomResult : int {
    Accepted = 0,          // matches the registered hash and has been stored
    ReadFailed = 1,        // the file could not be read, or is empty
    NotAnN64Rom = 2,       // no byte-order mark
    OtherGame = 3,         // hash and internal name both differ
    NotSupportedYet = 4,   // the game is not supported by this build
    WrongVersion = 5,      // hash differs, internal name matches
    GameNotRegistered = 6, // no such game id
    StoreFailed = 7,       // the image matched but could not be stored
    FileTooLarge = 8,      // larger than the largest cartridge
    NoRomIdentity = 9,     // the game was registered without a hash or internal name
};
inline constexpr RomResult kLastRomResult = RomResult::NoRomIdentity;

const char* rom_result_text(RomResult result);

// Largest image accepted from the user: the largest cartridge.
inline constexpr std::size_t kMaxRomSize = 64ull * 1024 * 1024;

RomResult select_rom(const std::filesystem::path& path, const std::string& game_id);
bool check_rom_hash(std::span<const uint8_t> bytes, uint64_t expected);
uint64_t rom_hash(std::span<const uint8_t> bytes);
// Pads to a multiple of 4 and converts to big-endian order in place; false
// when the first word is no byte-order mark.
bool rom_to_big_endian(std::vector<uint8_t>& image);

// What one pass over a user's image found.
struct RomIntake {
    static constexpr std::size_t kHeadSize = 0x40; // holds the internal name
    platform::FileReadStatus status = platform::FileReadStatus::Failed;
    bool marked = false;       // the first word is a byte-order mark
    std::size_t size = 0;      // padded to a whole word
    uint64_t hash = 0;         // of the big-endian form, when marked
    std::vector<uint8_t> head; // the big-endian form's first bytes, when marked
};
using RomPieceSink = std::function<void(std::span<const uint8_t> piece)>;
// Reads the image in pieces without holding it whole: each piece is converted
// to big-endian order (the last padded with zeros to a word), hashed and
// handed to `store` in order. An image with no mark hands nothing on; on any
// status but Ok the pieces handed on are to be dropped.
RomIntake take_in_rom(const std::filesystem::path& path, const RomPieceSink& store, std::string& error);

std::filesystem::path stored_rom_path(const std::string& game_id);
// True when the stored copy matches. A copy that was read and does not match
// is deleted; one that cannot be read (an I/O error, no regular file) is kept,
// and so is any copy while the game has no ROM identity to check it against.
bool check_stored_rom(const GameEntry& entry);
// Makes the stored copy the cartridge image; false when it does not match
// (deleted) or cannot be read (kept), as for check_stored_rom.
bool load_stored_rom(const std::string& game_id);

bool is_rom_valid(const std::string& game_id);
// Fills the valid-ROM set; called once by the runtime's start.
void mark_rom_valid(const std::string& game_id);

// ---- For tests only ---------------------------------------------------------

// Empties the valid-ROM set.
void clear_valid_roms_for_tests();

} // namespace xlate
