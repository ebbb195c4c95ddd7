// The controls file against what happens to files: broken copies, a kill in
// the middle of repeated saves, a full disk, and restarts of the program in
// child processes of their own.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "input_controls_file_support.h"
#include "input_support.h"
#include "testsupport/files.h"
#include "testsupport/kill_child.h"
#include "testsupport/small_tmpfs.h"
#include "xlate/safe_file.h"
#include "xlateui/input_events.h"
#include "xlateui/input_identity.h"
#include "xlateui/input_players.h"
#include "xlateui/input_scan.h"

namespace xlateinput::test {

namespace {

namespace fs = std::filesystem;
using xlate::test::fresh_dir;
using xlate::test::read_text;
using xlate::test::write_text;

// The single-player profiles with their defaults plus `extra` keyboard
// profiles whose START is bound to `tag`, so two such sets differ throughout.
void fill(Stores& s, int extra, int32_t tag) {
    ASSERT_FALSE(load_controls_file("/nonexistent/controls.json", s.view()));
    for (int i = 0; i < extra; i++) {
        const int32_t p = s.profiles.add_profile("extra_" + std::to_string(i), "Extra", InputDevice::Keyboard, true);
        s.profiles.set_binding(p, GameInput::START, 0, key(tag));
    }
}

// Removes a test's folder when the test ends, however it ends.
struct FolderOfTheTest {
    fs::path dir;
    ~FolderOfTheTest() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

nlohmann::json loaded_document(const fs::path& file, bool expected_result = true) {
    Stores s;
    EXPECT_EQ(load_controls_file(file, s.view()), expected_result);
    return controls_document(s.view());
}

TEST(ControlsFileDamage, ATruncatedFileLoadsFromItsBackupAndTwoBrokenCopiesGiveDefaults) {
    const FolderOfTheTest folder{fresh_dir("controls-damage")};
    const fs::path file = folder.dir / kControlsFileName;
    Stores older;
    fill(older, 1, SDL_SCANCODE_1);
    Stores newer;
    fill(newer, 2, SDL_SCANCODE_2);
    ASSERT_TRUE(save_controls_file(file, older.view()));
    ASSERT_TRUE(save_controls_file(file, newer.view()));
    const std::string text = read_text(file);
    write_text(file, text.substr(0, text.size() / 2));
    EXPECT_EQ(loaded_document(file), controls_document(older.view())) << "the previous save, from the backup";

    write_text(xlate::backup_path_for(file), "{\"version\": 3, \"prof");
    Stores s;
    EXPECT_FALSE(load_controls_file(file, s.view()));
    EXPECT_TRUE(s.has_defaults(s.sp_keyboard(), InputDevice::Keyboard));
    EXPECT_TRUE(s.has_defaults(s.sp_controller(), InputDevice::Controller));
    EXPECT_EQ(s.profiles.profile_count(), 2);
    // The user's bindings are moved out of the next save's way, never replaced.
    const fs::path kept = fs::path(file) += ".unreadable";
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(read_text(kept), text.substr(0, text.size() / 2));
    write_text(file, "[");
    EXPECT_FALSE(load_controls_file(file, s.view()));
    EXPECT_EQ(read_text(kept), text.substr(0, text.size() / 2));
    EXPECT_EQ(read_text(fs::path(kept) += ".2"), "[");
}

// A child saves the two sets in turn until it is killed, `delay` after its
// first save began.
void kill_while_saving(const fs::path& file, Stores& a, Stores& b, std::chrono::microseconds delay) {
    xlate::test::kill_while_repeating([&](int i) { save_controls_file(file, i % 2 == 0 ? a.view() : b.view()); },
                                      delay);
}

TEST(ControlsFileDamage, AKillDuringRepeatedSavesLeavesTheFileOrItsBackupComplete) {
    const FolderOfTheTest folder{fresh_dir("controls-kill")};
    const fs::path file = folder.dir / kControlsFileName;
    // Some 200 KB each, so that a kill often lands inside a write.
    Stores a;
    fill(a, 48, SDL_SCANCODE_A);
    Stores b;
    fill(b, 48, SDL_SCANCODE_B);
    const nlohmann::json doc_a = controls_document(a.view());
    const nlohmann::json doc_b = controls_document(b.view());
    ASSERT_TRUE(save_controls_file(file, a.view()));
    // Kills are spread over about the first two saves, however fast this disk is.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(save_controls_file(file, b.view()));
    ASSERT_TRUE(save_controls_file(file, a.view()));
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int64_t> delay_us(0, std::max<int64_t>(span.count(), 1000));
    for (int round = 0; round < 60; ++round) {
        kill_while_saving(file, a, b, std::chrono::microseconds(delay_us(rng)));
        nlohmann::json read;
        ASSERT_TRUE(read_json_file(file, read)) << "round " << round << ": neither copy parses";
        const nlohmann::json loaded = loaded_document(file);
        ASSERT_TRUE(loaded == doc_a || loaded == doc_b) << "round " << round;
        ASSERT_FALSE(fs::exists(fs::path(file) += ".unreadable")) << "round " << round << ": a copy was set aside";
    }
}

using ControlsFileFullDisk = xlate::test::SmallTmpfsTest;

TEST_F(ControlsFileFullDisk, ASaveThatDoesNotFitFailsAndKeepsTheGoodFile) {
    const fs::path file = dir_ / kControlsFileName;
    Stores small;
    fill(small, 0, 0);
    ASSERT_TRUE(save_controls_file(file, small.view()));
    const std::string good = read_text(file);
    fill_up();
    Stores big;
    fill(big, 8, SDL_SCANCODE_B);
    EXPECT_FALSE(save_controls_file(file, big.view()));
    EXPECT_EQ(read_text(file), good);
    EXPECT_FALSE(fs::exists(xlate::temp_path_for(file)));
    EXPECT_EQ(loaded_document(file), controls_document(small.view()));
}

// ---- Restarts ----------------------------------------------------------------------

constexpr uint16_t kPadVendor = 0x2DC8;
constexpr uint16_t kPadProduct = 0x3106;

// What main does before the first event: multi-player, the program's
// defaults, the controls file. Then the pad is plugged in and the pump opens
// it; the code of the first step that failed, or 0.
struct Start {
    FakeRuntime runtime;
    RecordingUi ui;
    ScopedServices services{runtime, ui};
    std::unique_ptr<AttachedPad> pad;
    EventPump pump;
    int32_t own = -1;

    int begin(const fs::path& file, bool expect_file) {
        set_single_player_mode(false);
        set_player_count_limits(1, 4);
        set_program_default_bindings();
        if (load_controls_file(file) != expect_file) {
            return 10;
        }
        pad = std::make_unique<AttachedPad>(kPadVendor, kPadProduct, "Restart Pad");
        for (int i = 0; i < 500 && pad->controller() == nullptr; i++) {
            pump.pump();
            SDL_Delay(1);
        }
        if (pad->controller() == nullptr) {
            return 11;
        }
        own = find_profile(controller_identity_text(make_controller_identity(pad->controller())));
        if (own < 0 || get_controller_profile_index(pad->controller()) != own) {
            return 12;
        }
        return get_player_profile_index(0, InputDevice::Controller) == own ? 0 : 13;
    }
};

int first_start(const fs::path& file) {
    Start start;
    if (const int failed = start.begin(file, false)) {
        return failed;
    }
    start_scanning_input(0, GameInput::DPAD_UP, 1, InputDevice::Controller);
    start.pad->set_button(SDL_CONTROLLER_BUTTON_X, true);
    for (int i = 0; i < 500 && is_scanning_input(); i++) {
        start.pump.pump();
        SDL_Delay(1);
    }
    if (is_scanning_input() || get_binding(start.own, GameInput::DPAD_UP, 1) != button(SDL_CONTROLLER_BUTTON_X)) {
        return 20;
    }
    return save_controls_file(file) ? 0 : 21;
}

int next_start(const fs::path& file) {
    Start start;
    if (const int failed = start.begin(file, true)) {
        return failed;
    }
    return get_binding(start.own, GameInput::DPAD_UP, 1) == button(SDL_CONTROLLER_BUTTON_X) ? 0 : 30;
}

TEST(ControlsFileRestart, ABindingMadeByAScanAndThePadsProfileSurviveARestart) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each start is a process of its own, which runs this test from the top:
    // the folder is made once and handed down through the environment.
    const char* kFolder = "XLATEINPUT_RESTART_FOLDER";
    if (std::getenv(kFolder) == nullptr) {
        setenv(kFolder, fresh_dir("controls-restart").c_str(), 1);
    }
    const fs::path file = fs::path(std::getenv(kFolder)) / kControlsFileName;
    EXPECT_EXIT(std::exit(first_start(file)), ::testing::ExitedWithCode(0), "");
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EXIT(std::exit(next_start(file)), ::testing::ExitedWithCode(0), "");
    unsetenv(kFolder);
}

} // namespace

} // namespace xlateinput::test
