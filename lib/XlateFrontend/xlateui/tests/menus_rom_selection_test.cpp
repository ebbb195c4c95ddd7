// ROM selection from the launcher's start row: a dialog on PATH that answers
// with a chosen file (or cancels), the runtime's check on real files, and
// the checks the runtime cannot be made to fail through the test seam.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core_support.h"
#include "testsupport/files.h"
#include "testsupport/rom_builder.h"
#include "xlate/game_table.h"
#include "xlate/rom_check.h"
#include "xlate/runtime.h"
#include "xlateui/launcher.h"
#include "xlateui/theme.h"
#include "xlateui/ui_state.h"

namespace xlateui::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kGameId = "test.launcher";
// Twenty characters with the padding spaces, the width of the internal name field in an N64
// header; the other name used below is padded to twenty as well.
constexpr const char* kInternalName = "BRX LAUNCHER TEST   ";
constexpr const char* kLoadRom = "Load ROM";
constexpr const char* kStartGame = "Start Game";

// Built once and shared, so the hash that SetUp registers and the images the tests write come from
// the same builder and match.
const xlate::test::RomBuilder& test_rom() {
    static const xlate::test::RomBuilder rom = xlate::test::RomBuilder().pattern(7).internal_name(kInternalName);
    return rom;
}

std::vector<uint8_t> bytes_of(const std::string& text) {
    return {text.begin(), text.end()};
}

// Fixture that owns one game entry, one menu with its start row, and a fake dialog steered through
// the file "choice". A test calls choose() first and then press(), and reads the outcome from
// boxes, the menu and the row.
class RomSelection : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        theme::install();
        dir = xlate::test::fresh_dir("rom-selection");
        fs::create_directories(dir / "config");
        xlate::register_config_path(dir / "config");
        // Both tables outlive a single test, so they are emptied here before the entry is
        // registered and again in TearDown.
        xlate::clear_game_table_for_tests();
        xlate::clear_valid_roms_for_tests();
        xlate::GameEntry game;
        game.rom_hash = test_rom().hash();
        game.internal_name = kInternalName;
        game.display_name = "Launcher test game";
        game.game_id = kGameId;
        game.enabled = true;
        xlate::register_game(game);
        // Needs dir, because the script is written below it, and has to run before the first press
        // looks for the dialog on PATH.
        install_dialog();

        context = shown_context();
        // The context stays open until TearDown, so the tests can touch the row and process
        // updates without opening it themselves.
        context.open();
        menu = context.create_element<GameOptionsMenu>(context.get_root_element(), kGameId, "test-mods", "Launcher",
                                                       std::span<const uint8_t>(), GameOptionsMenuLayout::Center);
        row = menu->add_start_game_or_load_rom_option(kLoadRom, kStartGame);
    }
    void TearDown() override {
        context.close();
        // A test's check captures that test's locals by reference, so it must not stay installed
        // once the test body has ended.
        set_rom_check(nullptr);
        setenv("PATH", saved_path.c_str(), 1);
        xlate::clear_game_table_for_tests();
        xlate::clear_valid_roms_for_tests();
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing, so the base TearDown still
        // runs.
        fs::remove_all(dir, ec);
        CoreTest::TearDown();
    }

    // A zenity that prints the path in "choice", or cancels without one.
    void install_dialog() {
        const fs::path script = dir / "bin" / "zenity";
        fs::create_directories(script.parent_path());
        const std::string choice = (dir / "choice").string();
        // The choice is written without a line end, and the closing echo supplies one, so the path
        // arrives as a line of output. The exit status 1 stands for the cancelled dialog.
        xlate::test::write_text(script, "#!/bin/sh\n[ -f '" + choice + "' ] || exit 1\ncat '" + choice + "'\necho\n");
        // The script is found through PATH and run as a program, so it needs the execute bit that
        // write_text does not ask for.
        fs::permissions(script, fs::perms::owner_all);
        // Copied into a string before setenv, which may invalidate the pointer from getenv. The
        // script's folder goes in front, as in "<dir>/bin:/usr/bin", so it is found before an
        // installed zenity.
        saved_path = std::getenv("PATH");
        setenv("PATH", ((dir / "bin").string() + ":" + saved_path).c_str(), 1);
    }
    void choose(const std::optional<fs::path>& file) {
        if (file) {
            xlate::test::write_text(dir / "choice", file->string());
        } else {
            // Removing a file that was never written is no error, so a test may cancel without
            // having chosen before.
            fs::remove(dir / "choice");
        }
    }
    fs::path user_file(const std::string& name, const std::vector<uint8_t>& bytes) {
        xlate::test::write_file(dir / name, bytes);
        return dir / name;
    }
    // A press of the start row, the dialog's answer run as the draw hook
    // runs it, and the frame's text changes.
    void press() {
        row->handle_event({EventType::Click, EventClick{}});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The answer arrives as a posted closure, so the loop has to run those closures itself for
        // the selection to end. It looks every millisecond and gives up after 20 seconds instead
        // of hanging the test run.
        while (GameOptionsMenu::is_selecting_rom() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            run_posted_ui_closures();
        }
        // A fatal assertion leaves only this helper: the update below is skipped, but the calling
        // test goes on to its own expectations.
        ASSERT_FALSE(GameOptionsMenu::is_selecting_rom()) << "the dialog never answered";
        context.process_updates();
    }
    // Reads the markup of the row's first child, that is what is drawn, whereas get_label_text()
    // asks the row; the tests compare both where the two could drift apart.
    std::string shown_label() const { return row->get_children().at(0)->get_base()->GetInnerRML(); }

    fs::path dir;
    std::string saved_path;
    ContextId context;
    GameOptionsMenu* menu = nullptr;
    GameOption* row = nullptr;
};

std::string box(const char* text) {
    return std::string("Core Test: ") + text;
}

TEST_F(RomSelection, RealFilesGiveTheRuntimesVerdictAsOneMessageOrTheStartRow) {
    // The first image differs from the registered game in content and name, the second in content
    // alone. That difference separates "not the correct game" from "wrong version".
    const xlate::test::RomBuilder other = xlate::test::RomBuilder().pattern(9).internal_name("ANOTHER CART        ");
    const xlate::test::RomBuilder regional = xlate::test::RomBuilder().pattern(8).internal_name(kInternalName);
    const fs::path huge = dir / "huge.z64";
    {
        // Four real header bytes followed by a hole up to 65 MiB, one more than the 64 MiB of the
        // largest cartridges. The file opens like a ROM, so its size is what is wrong with it, and
        // being sparse it costs little disk space.
        const std::vector<uint8_t> start = test_rom().big_endian();
        xlate::test::write_file(huge, std::span(start.data(), 4));
        fs::resize_file(huge, 65ull * 1024 * 1024);
    }
    const struct Case {
        const char* name;
        fs::path file;
        std::optional<std::string> message;
    } cases[] = {
        {"empty", user_file("empty.z64", {}), box("Failed to open ROM file.")},
        {"text", user_file("notes.txt", bytes_of("not a cartridge at all\n")), box("This is not a valid ROM file.")},
        {"other game", user_file("other.z64", other.big_endian()), box("This ROM is not the correct game.")},
        {"wrong version", user_file("regional.z64", regional.big_endian()),
         box("This ROM is the correct game, but the wrong version.\n"
             "This project requires the NTSC-U N64 version of the game.")},
        {"sparse 65 MiB", huge, box("This file is too large to be an N64 ROM.")},
    };
    // All cases press the same row, so each refusal must also leave it ready for another try.
    // Every case carries a message, which the dereference below relies on, and boxes is emptied
    // because it collects across presses.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        choose(c.file);
        press();
        EXPECT_EQ(boxes, std::vector<std::string>{*c.message});
        EXPECT_FALSE(menu->is_rom_valid());
        EXPECT_EQ(row->get_label_text(), kLoadRom);
        EXPECT_EQ(shown_label(), kLoadRom);
    }

    // A byte-swapped image of the right game is accepted and kept big-endian.
    boxes.clear();
    // Comes after the refusals because acceptance turns the row into "Start Game", while the loop
    // above expects "Load ROM" after each press.
    choose(user_file("swapped.v64", test_rom().byte_swapped()));
    press();
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(menu->is_rom_valid());
    EXPECT_EQ(row->get_label_text(), kStartGame);
    EXPECT_EQ(shown_label(), kStartGame);
    EXPECT_EQ(xlate::test::read_bytes(xlate::stored_rom_path(kGameId)), test_rom().big_endian());
}

TEST_F(RomSelection, BuildWithoutARomIdentityShowsSoForTheRightImage) {
    // Replaces the entry from SetUp with one that differs only in leaving rom_hash at its default.
    // The image chosen is the right one, so the missing hash alone accounts for the refusal.
    xlate::clear_game_table_for_tests();
    xlate::GameEntry game;
    game.internal_name = kInternalName;
    game.display_name = "Launcher test game";
    game.game_id = kGameId;
    game.enabled = true;
    xlate::register_game(game);
    choose(user_file("right.z64", test_rom().big_endian()));
    press();
    EXPECT_EQ(boxes, std::vector<std::string>{box("This build of the program carries no ROM identity, so it cannot "
                                                  "recognise any ROM.\n"
                                                  "It has to be built with the game's ROM hash and internal name.")});
    EXPECT_FALSE(menu->is_rom_valid());
    EXPECT_EQ(shown_label(), kLoadRom);
    EXPECT_FALSE(fs::exists(xlate::stored_rom_path(kGameId)));
}

TEST_F(RomSelection, ResultsOnlyTheRuntimeKnowsHowToProduceShowTheirTextsAndUnknownCodesShowNothing) {
    const struct Case {
        int code;
        std::optional<std::string> message;
    } cases[] = {
        {4, box("This game isn't supported yet.")},
        {6, box("An unknown error has occurred.")},
        {7, box("The ROM is correct, but it could not be saved to the app folder.\n"
                "Check that the folder is writable and the disk has free space.")},
        {99, std::nullopt},
        {-1, std::nullopt},
    };
    // The registered game's own image, which the real check would accept, so each refusal below
    // can come only from the code returned by the installed check.
    const fs::path chosen = user_file("any.z64", test_rom().big_endian());
    choose(chosen);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        boxes.clear();
        std::vector<std::string> checked;
        // Captures the loop's locals by reference; the next turn installs a new check before it
        // presses, and TearDown removes the last one.
        set_rom_check([&](const fs::path& path, const std::string& game_id) {
            checked.push_back(path.string() + " " + game_id);
            return c.code;
        });
        press();
        // One entry means one call per press. The path equals the chosen one exactly, so the line
        // end echoed by the script has been cut off.
        EXPECT_EQ(checked, std::vector<std::string>{chosen.string() + " " + kGameId});
        EXPECT_EQ(boxes, c.message ? std::vector<std::string>{*c.message} : std::vector<std::string>{});
        EXPECT_FALSE(menu->is_rom_valid());
        EXPECT_EQ(shown_label(), kLoadRom);
    }
}

TEST_F(RomSelection, ACancelledDialogShowsNothingAndAsksNoCheck) {
    bool checked = false;
    set_rom_check([&](const fs::path&, const std::string&) {
        checked = true;
        return 0;
    });
    // With no "choice" file the script exits with 1 and prints nothing, so there is no path to
    // hand to the check.
    choose(std::nullopt);
    press();
    EXPECT_FALSE(checked);
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(menu->is_rom_valid());
    EXPECT_EQ(shown_label(), kLoadRom);
}

} // namespace
} // namespace xlateui::test
