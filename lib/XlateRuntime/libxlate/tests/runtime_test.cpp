// The runtime's start, main loop, game start and shut-down. Each scenario runs
// xlate::start in a child process, since start owns process-wide state.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include "kestrel/kestrel.h"
#include "platform/platform.h"
#include "testsupport/files.h"
#include "testsupport/null_mod_system.h"
#include "testsupport/recording_renderer.h"
#include "testsupport/rom_builder.h"
#include "xlate/mod_system.h"
#include "xlate/rdram.h"
#include "xlate/rom_check.h"
#include "xlate/runtime.h"
#include "xlate/save_data.h"

namespace xlate::test {

namespace {

constexpr const char* kTestGameId = "test.game";
constexpr uint32_t kTestEntry = 0x80000400;

// What the scenarios observe; read after start returns.
struct Observed {
    // Atomic because test_entry counts on the game start thread while the update callbacks poll
    // the value from the main loop. The plain fields below have no such protection, so the
    // scenarios leave them alone until run_start has returned.
    std::atomic<int> entry_calls{0};
    std::atomic<int> create_window_calls{0};
    std::string thread_name;
    xlate_context ctx_at_entry{};
    const void* ctx_address = nullptr;
    uint32_t tv_type = 0, rom_base_hi = 0, rom_base_lo = 0, mem_size = 0;
    uint32_t first_code_word = 0;
    std::mutex errors_mutex;
    std::string errors;
    std::string error_text() {
        // Hands out a copy made under the lock, so a caller can compare the text while the start
        // thread appends to the original.
        std::lock_guard lock(errors_mutex);
        return errors;
    }
    // A plain int is enough, since the update callbacks alone touch it.
    int update_calls = 0;
};
Observed g_seen;

// Error boxes come from the start thread while the main loop reads them.
void record_error(const std::string& text) {
    std::lock_guard lock(g_seen.errors_mutex);
    g_seen.errors += text;
}

void test_entry(uint8_t* rdram, xlate_context* ctx) {
    // The count goes up before the other fields are filled, so the main loop can already ask to
    // quit while the rest of this function runs. That is why the fields are checked after start
    // has returned and not in the callback.
    g_seen.entry_calls++;
    g_seen.thread_name = platform::get_current_thread_name();
    g_seen.ctx_at_entry = *ctx;
    // The address is kept beside the copy because f_odd points into the original context.
    // Comparing it with an address inside the copy would fail even when the pointer is right.
    g_seen.ctx_address = ctx;
    // The boot values are read here, while the rdram pointer is at hand, and stored as plain
    // numbers for the checks made later.
    g_seen.tv_type = xlate::rd_u32(rdram, xlate::kBootTvType);
    g_seen.rom_base_hi = xlate::rd_u32(rdram, xlate::kBootRomBase);
    g_seen.rom_base_lo = xlate::rd_u32(rdram, xlate::kBootRomBase + 4);
    g_seen.mem_size = xlate::rd_u32(rdram, xlate::kBootMemSize);
    g_seen.first_code_word = xlate::rd_u32(rdram, kTestEntry);
}

RomBuilder runtime_rom() {
    RomBuilder rom;
    // The word sits at ROM offset 0x1000, where the game's entry segment begins. After the load it
    // must therefore be the first word at kTestEntry, which shows that the segment was copied to
    // the right place.
    rom.internal_name("TEST GAME").pattern(7).word(0x1000, 0x3C1D8004);
    return rom;
}

// Registers the test game and stores its ROM in a fresh config folder.
void set_up_game(const std::string& mod_game_id = {}, bool store_rom = true) {
    const std::filesystem::path dir = fresh_dir("runtime");
    // The folder has to be registered before select_rom below, because the accepted ROM is stored
    // under the registered path.
    xlate::register_config_path(dir);

    const auto rom = runtime_rom();
    xlate::GameEntry game;
    // The hash comes from the same builder as the image written below, so the two stay in step if
    // the test ROM changes.
    game.rom_hash = rom.hash();
    game.internal_name = "TEST GAME";
    game.display_name = "Test Game";
    game.game_id = kTestGameId;
    game.mod_game_id = mod_game_id;
    game.save_type = 3;
    game.enabled = true;
    game.entry_address = xlate::n64_reg(kTestEntry);
    game.entry_segment_rom = 0x1000;
    game.entry_segment_size = 0x100000;
    game.entry_function = test_entry;
    xlate::register_game(game);
    // Without this step the game is registered but has no stored ROM, which is how the scenarios
    // provoke a start that fails at opening it.
    if (store_rom) {
        const auto image = rom.little_endian();
        const std::filesystem::path file = dir / "user.rom";
        write_file(file, image);
        if (xlate::select_rom(file, kTestGameId) != xlate::RomResult::Accepted) {
            std::fprintf(stderr, "test ROM was refused\n");
            // 90 lies above the numbers used with CHECK and differs from the expected codes 0 and
            // 1, so a set-up failure cannot pass for a result of the scenario.
            std::exit(90);
        }
    }
}

using UpdateFn = void (*)(kestrel::gfx_callbacks::gfx_data_t);
using ErrorFn = void (*)(const std::string&);

// Runs the runtime on the calling thread and comes back once a callback has asked it to quit. The
// default window is a made-up non-null handle, with which create_window must not be called; a
// scenario that passes kNoWindow expects exactly one call. The callbacks are plain function
// pointers, so the lambdas given here cannot capture anything and work through globals or statics
// instead.
void run_start(UpdateFn update, kestrel::WindowHandle window = {reinterpret_cast<void*>(1), 7},
               ErrorFn on_error = record_error) {
    kestrel::gfx_callbacks gfx{};
    gfx.update_gfx = update;
    gfx.create_window = [](kestrel::gfx_callbacks::gfx_data_t) {
        g_seen.create_window_calls++;
        return kestrel::WindowHandle{reinterpret_cast<void*>(2), 3};
    };
    kestrel::error_handling_callbacks errors{};
    errors.show_error_message = on_error;
    // The Gfx Thread needs a renderer; the recording one draws nothing.
    xlate::start(xlate::Version(0, 1, 2), window, {}, {xlate::test::recording_factory}, {}, {}, gfx, {}, errors, {});
}

// Ends the child with the number of the first failed check, or 0.
#define CHECK(n, cond)                                                       \
    do {                                                                     \
        if (!(cond)) {                                                       \
            std::fprintf(stderr, "check %d failed: %s\n", n, #cond);         \
            std::exit(n);                                                    \
        }                                                                    \
    } while (0)

class RuntimeStart : public ::testing::Test {
protected:
    // With the "threadsafe" style, googletest runs the test binary again for the child instead of
    // just forking. The child goes through the test body up to its own EXPECT_EXIT, so it begins
    // with a fresh g_seen and without threads or runtime state left by another scenario.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The quit comes from the first update, with no game requested. The two mod folders must exist
// even so, which shows that start creates them itself and not as part of starting a game.
TEST_F(RuntimeStart, QuitBeforeAnyStartEndsTheLoopAndTheStartThread) {
    EXPECT_EXIT(
        {
            set_up_game();
            run_start([](auto) { xlate::quit(); });
            CHECK(1, xlate::get_game_status() == xlate::GameStatus::Quit);
            CHECK(3, g_seen.entry_calls == 0);
            CHECK(4, g_seen.create_window_calls == 0);
            CHECK(5, std::filesystem::is_directory(xlate::get_config_path() / "mods"));
            CHECK(6, std::filesystem::is_directory(xlate::get_config_path() / "mod_config"));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Follows one request through to the entry function. The name "Game Start Thread" has 17
// characters, so the check expects "Game Start Thre". f_odd must point 0x104 bytes into the very
// context that was passed in. The status stays Running after the quit here, whereas a quit from
// the idle state ends in Quit.
TEST_F(RuntimeStart, GameStartRunsTheEntryOnTheStartThreadWithBootValues) {
    EXPECT_EXIT(
        {
            set_up_game();
            run_start(
                [](auto) {
                    // The first update makes the request and later ones just poll, so the game is
                    // requested once however often the loop runs.
                    if (g_seen.update_calls++ == 0) {
                        xlate::start_game(kTestGameId, "");
                    } else if (g_seen.entry_calls > 0) {
                        xlate::quit();
                    }
                },
                kestrel::kNoWindow);
            const xlate_context& c = g_seen.ctx_at_entry;
            CHECK(1, g_seen.entry_calls == 1);
            // The host keeps the first 15 bytes of a thread name.
            CHECK(2, g_seen.thread_name == std::string("Game Start Thread").substr(0, 15));
            CHECK(3, reinterpret_cast<const uint8_t*>(c.f_odd) ==
                         static_cast<const uint8_t*>(g_seen.ctx_address) + 0x104);
            CHECK(4, c.r29 == 0 && c.r4 == 0 && c.r31 == 0 && c.status == 0 && c.mips3_float_mode == 0);
            CHECK(5, g_seen.tv_type == 1);
            CHECK(6, g_seen.rom_base_hi == 0xB0000000 && g_seen.rom_base_lo == 0);
            CHECK(7, g_seen.mem_size == 0x00800000);
            CHECK(8, g_seen.first_code_word == 0x3C1D8004);
            CHECK(9, xlate::is_rom_valid(kTestGameId));
            CHECK(10, xlate::get_game_status() == xlate::GameStatus::Running);
            CHECK(11, xlate::is_game_started());
            CHECK(12, xlate::get_save_type() == 3 && xlate::sram_allowed());
            CHECK(13, g_seen.create_window_calls == 1);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// The ROM is copied in while the tmpfs is still writable, and the remount then makes it read-only.
// The remount repeats MS_NOSUID and MS_NODEV because a remount replaces the flags instead of
// adding to them. The stored path is taken before the second register_config_path, which moves the
// config folder. Mounting needs the matching privilege, without which check 1 fails. The unmount
// and the removals come before checks 3 and 4, since a failed CHECK exits at once and would leave
// them undone.
TEST_F(RuntimeStart, ReadOnlyAppFolderStartsTheGameWithSavingOffAndOneMessage) {
    EXPECT_EXIT(
        {
            set_up_game();
            const std::filesystem::path stored = xlate::stored_rom_path(kTestGameId);
            const std::filesystem::path folder = fresh_dir("runtime-read-only");
            CHECK(1, ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4m") == 0);
            std::filesystem::copy_file(stored, folder / stored.filename());
            CHECK(2, ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                             nullptr) == 0);
            xlate::register_config_path(folder);
            run_start([](auto) {
                if (g_seen.update_calls++ == 0) {
                    xlate::start_game(kTestGameId, "");
                } else if (g_seen.entry_calls > 0 && !g_seen.error_text().empty()) {
                    // Waits for both the entry call and the message, so the result does not depend
                    // on which of them happens first.
                    xlate::quit();
                }
            });
            ::umount2(folder.c_str(), MNT_DETACH);
            std::filesystem::remove_all(folder);
            std::filesystem::remove_all(stored.parent_path());
            CHECK(3, g_seen.entry_calls == 1);
            CHECK(4, g_seen.error_text() == xlate::kSaveFolderUnwritableMessage);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(RuntimeStart, MissingStoredRomRefusesTheStartAndGoesBackToIdle) {
    EXPECT_EXIT(
        {
            set_up_game({}, /*store_rom=*/false);
            run_start([](auto) {
                if (g_seen.update_calls++ == 0) {
                    xlate::start_game(kTestGameId, "");
                } else if (!g_seen.error_text().empty() && xlate::get_game_status() == xlate::GameStatus::Idle) {
                    // Waiting for Idle as well as for the message proves that the refused start
                    // returned to its resting state by itself. Quitting on the message alone would
                    // hide a start that got stuck.
                    xlate::quit();
                }
            });
            CHECK(1, g_seen.entry_calls == 0);
            CHECK(2, g_seen.error_text() == "Error opening stored ROM! Please restart this program.");
            CHECK(3, !xlate::is_rom_valid(kTestGameId));
            CHECK(4, xlate::get_game_status() == xlate::GameStatus::Quit);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A mod system that fails its first load and succeeds afterwards.
class FakeMods : public xlate::test::NullModSystem {
public:
    // Counted on the start thread and polled by the main loop, hence atomic.
    std::atomic<int> load_calls{0};
    uint32_t heap_start = 0;
    std::string registered_game;
    std::string latest_mode;
    void register_game(const std::string& id) override { registered_game = id; }
    std::vector<xlate::mods::ModOpenFailure> scan_mod_folder(const std::filesystem::path& dir) override {
        // The failure is made up and needs no such file on disk. Its three parts are the path, the
        // reason and the detail that the printed line shows in parentheses.
        return {{dir / "broken.xlm", "bad archive", "no manifest"}};
    }
    void set_latest_game_mode(const std::string& mode) override { latest_mode = mode; }
    std::vector<xlate::mods::ModLoadFailure> load_mods(const xlate::GameEntry&, const std::string&, uint8_t*,
                                                       uint32_t load_address, uint32_t& bytes_used) override {
        // The old value is tested, so the first call fails with two mods and later calls succeed.
        // One of the two has a display name and the other does not, which exercises both ways of
        // naming a mod in the message.
        if (load_calls++ == 0) {
            return {{"fancy", "missing dependency", "needs core"}, {"ghost", "bad binary", ""}};
        }
        // The mod heap must begin right after this many bytes of mod code: the scenario expects
        // 0x81002345, which is 0x81000000 + 0x2345.
        bytes_used = 0x2345;
        (void)load_address;
        return {};
    }
    std::optional<std::string> get_mod_display_name(const std::string& id) override {
        if (id == "fancy") {
            return "Fancy Mod";
        }
        // No name for the other ids, so the message has to fall back to the id itself, as in
        // "ghost: bad binary".
        return std::nullopt;
    }
    void init_mod_heap(uint8_t*, uint32_t start) override { heap_start = start; }
};

// Makes two requests in one run: mode-a fails in load_mods, and mode-b succeeds. The mod system is
// static because the runtime keeps using it through a pointer and because the update lambda can
// reach a static without capturing it. The error text must hold the first failure alone, and the
// latest mode must be that of the second request.
TEST_F(RuntimeStart, FailedModLoadShowsOneMessageAndTheNextStartSucceeds) {
    EXPECT_EXIT(
        {
            static FakeMods mods;
            xlate::mods::set_mod_system(&mods);
            set_up_game("testmods");
            testing::internal::CaptureStdout();
            run_start([](auto) {
                // The counter is read once per update, so the branches below judge the same value.
                const int n = g_seen.update_calls++;
                if (n == 0) {
                    xlate::start_game(kTestGameId, "mode-a");
                } else if (mods.load_calls == 1 && xlate::get_game_status() == xlate::GameStatus::Idle) {
                    // Requested again only after the first load has been counted and the status is
                    // Idle, so the second request cannot overlap the failed one.
                    xlate::start_game(kTestGameId, "mode-b");
                } else if (g_seen.entry_calls > 0) {
                    xlate::quit();
                }
            });
            CHECK(1, mods.registered_game == "testmods");
            CHECK(2, g_seen.error_text() == "Error loading mods:\n\nFancy Mod: missing dependency (needs core)\n"
                                      "ghost: bad binary\n");
            CHECK(3, mods.load_calls == 2);
            CHECK(4, g_seen.entry_calls == 1);
            CHECK(5, mods.heap_start == 0x81002345);
            CHECK(6, mods.latest_mode == "mode-b");
            // The folder scan's failures go to standard output, one line each.
            const std::string out = testing::internal::GetCapturedStdout();
            const std::string line = "Error opening mod " + (xlate::get_mods_directory() / "broken.xlm").string() +
                                     ": bad archive (no manifest)\n";
            CHECK(7, out.find(line) != std::string::npos);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// The user closes the program while a failed start shows its message: the
// quit comes in before the start has gone back to waiting for a request.
TEST_F(RuntimeStart, QuitWhileAFailedStartShowsItsMessageEndsTheProgram) {
    struct Case {
        const char* what;
        const char* mod_game_id;
        bool store_rom;
    };
    // The two cases fail at different stages, the first at opening the stored ROM and the second
    // at loading mods, and both must notice the quit.
    const Case cases[] = {
        {"stored ROM missing", "", false},
        {"mod load failed", "testmods", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(
            {
                static FakeMods mods;
                xlate::mods::set_mod_system(&mods);
                set_up_game(c.mod_game_id, c.store_rom);
                run_start(
                    [](auto) {
                        // Unlike in the other scenarios, the update callback never quits. If the
                        // quit from the error callback were lost, the loop would go on and the
                        // child would not end.
                        if (g_seen.update_calls++ == 0) {
                            xlate::start_game(kTestGameId, "");
                        }
                    },
                    {reinterpret_cast<void*>(1), 7},
                    [](const std::string& text) {
                        // The text is recorded before the quit, so it is in place when the program
                        // winds down and check 1 looks for it.
                        record_error(text);
                        xlate::quit();
                    });
                CHECK(1, !g_seen.error_text().empty());
                CHECK(2, g_seen.entry_calls == 0);
                CHECK(3, xlate::get_game_status() == xlate::GameStatus::Quit);
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

TEST_F(RuntimeStart, StartRequestAfterAQuitStartsNothing) {
    EXPECT_EXIT(
        {
            set_up_game();
            run_start([](auto) {
                // Both calls fall in the same update, so the request arrives when the quit is
                // already made. It must leave no trace: no entry call and no current game id.
                xlate::quit();
                xlate::start_game(kTestGameId, "");
            });
            CHECK(1, xlate::get_game_status() == xlate::GameStatus::Quit);
            CHECK(2, g_seen.entry_calls == 0);
            CHECK(3, xlate::get_current_game_id().empty());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// load_mods must not be called at all here. With no mod code in memory, the heap starts at
// kModCodeAddress itself and not some bytes beyond it, as it does after a successful load.
TEST_F(RuntimeStart, GameWithoutModIdLoadsNoModsAndPutsTheHeapAtModCode) {
    EXPECT_EXIT(
        {
            static FakeMods mods;
            xlate::mods::set_mod_system(&mods);
            set_up_game("");
            run_start([](auto) {
                if (g_seen.update_calls++ == 0) {
                    xlate::start_game(kTestGameId, "");
                } else if (g_seen.entry_calls > 0) {
                    xlate::quit();
                }
            });
            CHECK(1, mods.load_calls == 0);
            CHECK(2, mods.heap_start == xlate::kModCodeAddress);
            CHECK(3, g_seen.entry_calls == 1);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// The limit is 3 << 30 = 3221225472 bytes, and it is set in the child, so the test process keeps
// its own. Success means exit code 1 with the message on stderr. If the reservation went through,
// the child would reach exit(0) and the test would fail.
TEST_F(RuntimeStart, FailedRdramReservationIsFatal) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "sanitizer runtimes need more address space than the limit this test sets";
#endif
    EXPECT_EXIT(
        {
            set_up_game();
            // An address-space limit below 4 GiB makes the reservation fail.
            rlimit limit;
            limit.rlim_cur = limit.rlim_max = uint64_t(3) << 30;
            setrlimit(RLIMIT_AS, &limit);
            run_start([](auto) { xlate::quit(); });
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "Failed to allocate memory!");
}

} // namespace

} // namespace xlate::test
