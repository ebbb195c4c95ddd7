// Recognising the user's ROM image (byte order, hash, internal name) and
// keeping the accepted big-endian copy as "<game id>.z64" in the config path.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <utility>

#include <xxhash.h>

#include "platform/platform.h"
#include "xlate/rom_check.h"
#include "xlate/rom_image.h"
#include "xlate/runtime.h"

namespace xlate {

namespace {

// The pieces an image is read in: small enough to stay in the cache through
// their conversion and hash.
constexpr std::size_t kPieceBytes = 256 * 1024;

// Offset of the internal name in the cartridge header.
constexpr std::size_t kInternalNameOffset = 0x20;

constexpr uint8_t kMarkBigEndian[4] = {0x80, 0x37, 0x12, 0x40};
constexpr uint8_t kMarkByteSwapped[4] = {0x37, 0x80, 0x40, 0x12};
constexpr uint8_t kMarkLittleEndian[4] = {0x40, 0x12, 0x37, 0x80};

// The byte order of an image, told by its first word.
enum class ByteOrder { None, Big, Swapped, Little };

ByteOrder byte_order_of(std::span<const uint8_t> image) {
    if (image.size() < 4) {
        return ByteOrder::None;
    }
    const auto has_mark = [&](const uint8_t(&mark)[4]) { return std::memcmp(image.data(), mark, 4) == 0; };
    if (has_mark(kMarkBigEndian)) {
        return ByteOrder::Big;
    }
    if (has_mark(kMarkByteSwapped)) {
        return ByteOrder::Swapped;
    }
    return has_mark(kMarkLittleEndian) ? ByteOrder::Little : ByteOrder::None;
}

// Swaps the two bytes of every halfword, four halfwords per step. The image
// size is a multiple of 4, so at most one word is left for the tail.
void swap_halfwords(std::span<uint8_t> image) {
    uint8_t* const p = image.data();
    const std::size_t n = image.size();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        w = ((w >> 8) & 0x00FF00FF00FF00FFull) | ((w << 8) & 0xFF00FF00FF00FF00ull);
        std::memcpy(p + i, &w, 8);
    }
    for (; i < n; i += 4) {
        uint32_t w;
        std::memcpy(&w, p + i, 4);
        w = ((w >> 8) & 0x00FF00FFu) | ((w << 8) & 0xFF00FF00u);
        std::memcpy(p + i, &w, 4);
    }
}

// Reverses every word; the compiler turns the expression into one byte-swap instruction.
void swap_words(std::span<uint8_t> image) {
    uint8_t* const p = image.data();
    const std::size_t n = image.size();
    for (std::size_t i = 0; i < n; i += 4) {
        uint32_t w;
        std::memcpy(&w, p + i, 4);
        w = (w >> 24) | ((w >> 8) & 0x0000FF00u) | ((w << 8) & 0x00FF0000u) | (w << 24);
        std::memcpy(p + i, &w, 4);
    }
}

// Turns a whole number of words into big-endian order.
void convert_words(ByteOrder order, std::span<uint8_t> words) {
    if (order == ByteOrder::Swapped) {
        swap_halfwords(words);
    } else if (order == ByteOrder::Little) {
        swap_words(words);
    }
}

// A build configured without the game's identity can recognise no image.
bool has_rom_identity(const GameEntry& entry) {
    return entry.rom_hash != 0 && !entry.internal_name.empty();
}

bool internal_name_matches(const std::vector<uint8_t>& image, const std::string& name) {
    // A header too short to hold the name cannot be the right game.
    if (image.size() < kInternalNameOffset + name.size()) {
        return false;
    }
    return std::equal(name.begin(), name.end(), image.begin() + kInternalNameOffset,
                      [](char c, uint8_t b) { return static_cast<uint8_t>(c) == b; });
}

// Writes the stored copy beside its place first, piece by piece as the image
// is read (a new file: never through a link left at the temporary name), and
// puts it in place only when the whole image matched and every step worked,
// so neither a failed write nor a wrong image costs an earlier good copy.
class RomStore {
public:
    explicit RomStore(std::filesystem::path path) : path_(std::move(path)), temp_(path_) { temp_ += ".temp"; }
    RomStore(const RomStore&) = delete;
    RomStore& operator=(const RomStore&) = delete;
    ~RomStore() { drop(); }

    // After the first failure nothing more is written; keep() reports it.
    void write(std::span<const uint8_t> piece) {
        if (!started_) {
            started_ = true;
            failed_ = !file_.create(temp_, error_);
        }
        if (!failed_) {
            failed_ = !file_.write(piece.data(), piece.size(), error_);
        }
    }

    bool keep() {
        if (!failed_ && !file_.finish(error_)) {
            failed_ = true;
        }
        if (failed_) {
            std::fprintf(stderr, "[brx] Could not write the ROM to \"%s\": %s\n", temp_.string().c_str(),
                         error_.c_str());
            return false;
        }
        std::error_code ec;
        std::filesystem::rename(temp_, path_, ec);
        if (ec) {
            std::fprintf(stderr, "[brx] Could not move the ROM to \"%s\": %s\n", path_.string().c_str(),
                         ec.message().c_str());
            return false;
        }
        placed_ = true;
        // The rename itself must survive a crash too.
        std::string error;
        platform::sync_folder(path_.parent_path(), error);
        return true;
    }

private:
    // Whatever keep() did not put in place goes.
    void drop() {
        if (started_ && !placed_) {
            file_ = platform::NewFile();
            std::error_code ec;
            std::filesystem::remove(temp_, ec);
        }
    }

    std::filesystem::path path_;
    std::filesystem::path temp_;
    platform::NewFile file_;
    std::string error_;
    bool started_ = false;
    bool failed_ = false;
    bool placed_ = false;
};

void remove_stored_rom(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    if (ec) {
        std::fprintf(stderr, "[brx] remove \"%s\": %s\n", path.string().c_str(), ec.message().c_str());
    }
}

// Reads the stored copy of the game and checks it against the registered
// hash; a copy that was read and does not match is deleted. A copy that cannot
// be read at all (an I/O error, or no regular file) is kept: the fault may
// pass, and deleting a good copy would make the user find the ROM again. The
// game has no valid ROM until the copy reads again.
// With no `bytes` to keep the copy in, it is hashed piece by piece as it is
// read, so a check never faults in a fresh buffer of the whole image.
bool read_stored_rom(const GameEntry& entry, std::vector<uint8_t>* bytes) {
    if (!has_rom_identity(entry)) {
        return false;
    }
    const std::filesystem::path path = stored_rom_path(entry.game_id);
    std::string error;
    uint64_t hash = 0;
    platform::FileReadStatus status = platform::FileReadStatus::Failed;
    if (bytes != nullptr) {
        status = platform::read_regular_file(path, kMaxRomSize, *bytes, error);
        hash = rom_hash(*bytes);
    } else {
        std::vector<uint8_t> buffer(kPieceBytes);
        const std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> state(XXH3_createState(), &XXH3_freeState);
        XXH3_64bits_reset(state.get());
        status = platform::read_regular_file_chunked(
            path, kMaxRomSize, buffer,
            [&](std::span<uint8_t> piece) { XXH3_64bits_update(state.get(), piece.data(), piece.size()); }, error);
        hash = XXH3_64bits_digest(state.get());
    }
    switch (status) {
        case platform::FileReadStatus::Missing:
            return false;
        case platform::FileReadStatus::NotRegular:
        case platform::FileReadStatus::Unavailable:
        case platform::FileReadStatus::Failed:
            std::fprintf(stderr, "[brx] Could not read the stored ROM \"%s\" (%s); it is kept\n", path.string().c_str(),
                         error.empty() ? platform::file_read_status_text(status) : error.c_str());
            return false;
        case platform::FileReadStatus::TooLarge:
            remove_stored_rom(path);
            return false;
        case platform::FileReadStatus::Ok:
            break;
    }
    if (hash != entry.rom_hash) {
        remove_stored_rom(path);
        return false;
    }
    return true;
}

std::mutex g_valid_roms_mutex;
std::set<std::string> g_valid_roms;

} // namespace

const char* rom_result_text(RomResult result) {
    switch (result) {
    case RomResult::Accepted:
        return "The ROM was accepted.";
    case RomResult::ReadFailed:
        return "Failed to open ROM file.";
    case RomResult::NotAnN64Rom:
        return "This is not a valid ROM file.";
    case RomResult::OtherGame:
        return "This ROM is not the correct game.";
    case RomResult::NotSupportedYet:
        return "This game isn't supported yet.";
    case RomResult::WrongVersion:
        return "This ROM is the correct game, but the wrong version.\n"
               "This project requires the NTSC-U N64 version of the game.";
    case RomResult::GameNotRegistered:
        return "An unknown error has occurred.";
    case RomResult::StoreFailed:
        return "The ROM is correct, but it could not be saved to the app folder.\n"
               "Check that the folder is writable and the disk has free space.";
    case RomResult::FileTooLarge:
        return "This file is too large to be an N64 ROM.";
    case RomResult::NoRomIdentity:
        return "This build of the program carries no ROM identity, so it cannot recognise any ROM.\n"
               "It has to be built with the game's ROM hash and internal name.";
    }
    return "An unknown error has occurred.";
}

uint64_t rom_hash(std::span<const uint8_t> bytes) {
    return XXH3_64bits(bytes.data(), bytes.size());
}

bool check_rom_hash(std::span<const uint8_t> bytes, uint64_t expected) {
    return rom_hash(bytes) == expected;
}

bool rom_to_big_endian(std::vector<uint8_t>& image) {
    image.resize((image.size() + 3) & ~std::size_t{3}, 0);
    const ByteOrder order = byte_order_of(image);
    convert_words(order, image);
    return order != ByteOrder::None;
}

RomIntake take_in_rom(const std::filesystem::path& path, const RomPieceSink& store, std::string& error) {
    // Room behind the piece for the padding of the last word.
    std::vector<uint8_t> buffer(kPieceBytes + 3);
    const std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> state(XXH3_createState(), &XXH3_freeState);
    XXH3_64bits_reset(state.get());

    RomIntake intake;
    ByteOrder order = ByteOrder::None;
    intake.status = platform::read_regular_file_chunked(
        path, kMaxRomSize, std::span(buffer).first(kPieceBytes),
        [&](std::span<uint8_t> piece) {
            const std::size_t words = (piece.size() + 3) & ~std::size_t{3};
            std::fill(piece.data() + piece.size(), piece.data() + words, uint8_t{0});
            const std::span<uint8_t> padded(piece.data(), words);
            if (intake.size == 0) {
                order = byte_order_of(padded);
                intake.marked = order != ByteOrder::None;
            }
            intake.size += words;
            if (!intake.marked) {
                return;
            }
            convert_words(order, padded);
            if (intake.head.empty()) {
                intake.head.assign(padded.begin(), padded.begin() + std::min(words, RomIntake::kHeadSize));
            }
            XXH3_64bits_update(state.get(), padded.data(), padded.size());
            store(padded);
        },
        error);
    intake.hash = XXH3_64bits_digest(state.get());
    return intake;
}

std::filesystem::path stored_rom_path(const std::string& game_id) {
    std::u8string name(game_id.begin(), game_id.end());
    name += u8".z64";
    return get_config_path() / std::filesystem::path(name);
}

RomResult select_rom(const std::filesystem::path& path, const std::string& game_id) {
    const GameEntry* game = find_game(game_id);
    if (game == nullptr) {
        return RomResult::GameNotRegistered;
    }
    // A build that cannot recognise the image stores nothing of it.
    const bool identity = has_rom_identity(*game);
    RomStore store(stored_rom_path(game_id));
    std::string error;
    const RomIntake intake = take_in_rom(
        path,
        [&](std::span<const uint8_t> piece) {
            if (identity) {
                store.write(piece);
            }
        },
        error);
    switch (intake.status) {
        case platform::FileReadStatus::Missing:
        case platform::FileReadStatus::NotRegular:
        case platform::FileReadStatus::Unavailable:
        case platform::FileReadStatus::Failed:
            return RomResult::ReadFailed;
        case platform::FileReadStatus::TooLarge:
            return RomResult::FileTooLarge;
        case platform::FileReadStatus::Ok:
            break;
    }
    if (intake.size == 0) {
        return RomResult::ReadFailed;
    }
    if (!intake.marked) {
        return RomResult::NotAnN64Rom;
    }
    // A file that cannot be read or is no ROM is named as such first: that
    // holds whatever the build can recognise.
    if (!identity) {
        return RomResult::NoRomIdentity;
    }
    if (intake.hash == game->rom_hash) {
        return store.keep() ? RomResult::Accepted : RomResult::StoreFailed;
    }
    return internal_name_matches(intake.head, game->internal_name) ? RomResult::WrongVersion : RomResult::OtherGame;
}

bool check_stored_rom(const GameEntry& entry) {
    return read_stored_rom(entry, nullptr);
}

bool load_stored_rom(const std::string& game_id) {
    const GameEntry* game = find_game(game_id);
    if (game == nullptr) {
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!read_stored_rom(*game, &bytes)) {
        return false;
    }
    set_rom_contents(std::move(bytes));
    return true;
}

bool is_rom_valid(const std::string& game_id) {
    std::lock_guard lock(g_valid_roms_mutex);
    return g_valid_roms.contains(game_id);
}

void mark_rom_valid(const std::string& game_id) {
    std::lock_guard lock(g_valid_roms_mutex);
    g_valid_roms.insert(game_id);
}

void clear_valid_roms_for_tests() {
    std::lock_guard lock(g_valid_roms_mutex);
    g_valid_roms.clear();
}

} // namespace xlate
