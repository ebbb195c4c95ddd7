// The program tests' Controller Paks, written and read as the save file
// holds them (the pak is the first 32 KB of the save buffer):
//   brx_test_pak write formatted|foreign-note|damaged-id <file>
//   brx_test_pak notes <file>
// "notes" prints one line per used note, "note <i> company=0x%04X
// game=0x%08X pages=<n>", and one "fault: ..." line per fault the file
// system check finds; it fails on a file that is no one-bank pak.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

#include "pak_image.h"

namespace brx::test {
namespace {

namespace p = pak_image;

constexpr int kBanks = 1;
// Another game's note on two pages after the system pages.
constexpr uint32_t kForeignGame = 0x4E465245; // "NFRE"

p::Bytes foreign_note() {
    p::Bytes image = p::formatted(kBanks);
    const auto first = static_cast<uint16_t>(p::first_data_page(kBanks));
    p::set_chain(image, kBanks, {first, static_cast<uint16_t>(first + 1)});
    p::set_entry(image, kBanks, 0, {.game = kForeignGame, .start = first, .name = "OTHER"});
    p::set_pages(image, {first, static_cast<uint16_t>(first + 1)}, p::filled_bytes(0x5A, 2 * 256));
    return image;
}

// Every identity copy fails its checksums; the tables stay, so the port
// does not take the pak for a blank one.
p::Bytes damaged_id() {
    p::Bytes image = p::formatted(kBanks);
    for (const std::size_t block : {1, 3, 4, 6}) {
        p::Bytes id = p::block(image, block);
        id[28] ^= 0xFF;
        p::set_block(image, block, id);
    }
    return image;
}

bool write(std::string_view kind, const std::filesystem::path& file) {
    p::Bytes image;
    if (kind == "formatted") {
        image = p::formatted(kBanks);
    } else if (kind == "foreign-note") {
        image = foreign_note();
    } else if (kind == "damaged-id") {
        image = damaged_id();
    } else {
        std::fprintf(stderr, "no pak of the kind \"%.*s\"\n", static_cast<int>(kind.size()), kind.data());
        return false;
    }
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    return static_cast<bool>(out);
}

bool notes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const p::Bytes image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (image.size() != p::kBankBytes) {
        std::fprintf(stderr, "%s holds %zu bytes, not one bank of a pak\n", file.string().c_str(), image.size());
        return false;
    }
    for (int i = 0; i < 16; i++) {
        const p::Entry e = p::entry(image, kBanks, i);
        if (e.game == 0 && e.company == 0) {
            continue;
        }
        std::printf("note %d company=0x%04X game=0x%08X pages=%zu\n", i, e.company, e.game, p::chain(image, i).size());
    }
    for (const std::string& fault : p::check(image)) {
        std::printf("fault: %s\n", fault.c_str());
    }
    return true;
}

} // namespace
} // namespace brx::test

int main(int argc, char** argv) {
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (command == "write" && argc == 4) {
        return brx::test::write(argv[2], argv[3]) ? 0 : 1;
    }
    if (command == "notes" && argc == 3) {
        return brx::test::notes(argv[2]) ? 0 : 1;
    }
    std::fprintf(stderr, "usage: %s write formatted|foreign-note|damaged-id <file> | notes <file>\n", argv[0]);
    return 2;
}
