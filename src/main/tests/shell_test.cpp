/*
 * Checks start-up helpers and fixed records that need no window or running game: the console flag,
 * the ROM hash parser, the game entry and the device and thread callbacks. The tests call plain
 * functions and share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "game_registration.h"
#include "shell_callbacks.h"
#include "startup.h"

namespace brx::test {

namespace {

TEST(ShowConsoleFlag, OnlyAnExactArgumentAfterTheProgramNameCounts) {
    struct Case {
        // Holds no closing null pointer as a real argv does, so the function has to stop at the
        // count it is given.
        std::vector<const char*> argv;
        bool expected;
    };
    const Case cases[] = {
        {{"brx"}, false},
        {{"brx", "--show-console"}, true},
        {{"brx", "--show-console", "--show-console"}, true},
        {{"brx", "-x", "--show-console", "rom.z64"}, true},
        {{"brx", "--show-console-now"}, false},
        {{"brx", "--show"}, false},
        {{"--show-console"}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(brx::has_show_console_flag(static_cast<int>(c.argv.size()), c.argv.data()), c.expected)
            << c.argv.back();
    }
}

TEST(RomIdentity, PackagerHashMustBeSixteenHexDigits) {
    // A 0x prefix and either letter case are accepted, but exactly sixteen digits must follow.
    // Three digits, seventeen digits or one g give nullopt rather than a partial number.
    EXPECT_EQ(brx::parse_rom_hash("0123456789abcdef"), 0x0123456789ABCDEFull);
    EXPECT_EQ(brx::parse_rom_hash("0xFEDCBA9876543210"), 0xFEDCBA9876543210ull);
    EXPECT_EQ(brx::parse_rom_hash(""), std::nullopt);
    EXPECT_EQ(brx::parse_rom_hash("123"), std::nullopt);
    EXPECT_EQ(brx::parse_rom_hash("0123456789abcdeg"), std::nullopt);
    EXPECT_EQ(brx::parse_rom_hash("0123456789abcdef0"), std::nullopt);
}

TEST(GameRecord, DescribesTheOneGameThisProgramRuns) {
    const xlate::GameEntry game = brx::make_game_entry();
    EXPECT_EQ(game.display_name, "BRX vs. VTQ Circuit");
    EXPECT_EQ(game.game_id, "brx.vtq.circuit.us");
    EXPECT_EQ(game.mod_game_id, "virudevevuviv");
    EXPECT_EQ(game.save_type, 3);
    EXPECT_TRUE(game.enabled);
    EXPECT_FALSE(game.code_is_compressed);
    EXPECT_EQ(game.decompress_code, nullptr);
    // The 32-bit address 0x80000400, sign-extended to 64 bits.
    EXPECT_EQ(game.entry_address, 0xFFFFFFFF80000400ull);
    EXPECT_EQ(game.entry_segment_rom, 0x1000u);
    EXPECT_EQ(game.entry_segment_size, 0x100000u);
    EXPECT_NE(game.entry_function, nullptr);
    EXPECT_EQ(game.thread_hook, nullptr);
    EXPECT_EQ(game.start_hook, nullptr);
    EXPECT_EQ(brx::project_version().to_string(), "0.1.2");

    // A 512 x 512 RGBA PNG.
    const auto png = game.thumbnail;
    // The signature takes 8 bytes and the complete IHDR chunk 25, so 33 bytes cover the fields
    // read below.
    ASSERT_GT(png.size(), 33u);
    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(std::equal(std::begin(signature), std::end(signature), png.begin()));
    // Reads a number with its high byte first: 00 00 02 00 gives 512.
    auto be32 = [&](std::size_t at) {
        return (uint32_t(png[at]) << 24) | (uint32_t(png[at + 1]) << 16) | (uint32_t(png[at + 2]) << 8) | png[at + 3];
    };
    EXPECT_EQ(be32(16), 512u);
    EXPECT_EQ(be32(20), 512u);
    EXPECT_EQ(png[24], 8);  // bit depth
    EXPECT_EQ(png[25], 6);  // RGBA
}

TEST(ShellCallbacks, OnlyTheFirstPortHasAPakAndEveryThreadIsGame) {
    for (int port = 0; port < 4; port++) {
        // One 64-bit value carries two answers: the device type in the low 32 bits and the pak in
        // the high 32, which must be zero on ports 1 to 3.
        const uint64_t info = brx::get_connected_device_info(port);
        EXPECT_EQ(static_cast<uint32_t>(info), kestrel::kDeviceStandardController) << port;
        EXPECT_EQ((info >> 32) != 0, port == 0) << port;
    }
    EXPECT_EQ(brx::get_game_thread_name(0x80058820), "game");
}

} // namespace

} // namespace brx::test
