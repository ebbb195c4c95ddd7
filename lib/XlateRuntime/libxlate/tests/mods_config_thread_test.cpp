// The mod-config thread: one write a second after the last request, a request
// made just before the end still written, nothing written while the mods are
// closed, and the writer copying while the menus change the lists.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "mods_manual_queue.h"
#include "mods_zip_fixture.h"
#include "testsupport/files.h"
#include "xlate/mods/mod_context.h"
#include "xlate/runtime.h"
#include "xlate/safe_file.h"
#include "xlate/settings_files.h"

namespace xlate::mods::test {

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Checks when the config thread of a ModContext writes "mods.json" and what it puts there. Each
// test builds a context around a queue that decides how time passes, makes changes through the
// context, then reads the file back into a Written. ManualConfigQueue lets a test step the clock
// by milliseconds, while ImmediateConfigQueue removes the delay to get as many writes as possible.
// Destroying the context completes a pending write, so tests that rely on this read the file only
// afterwards.
struct Written {
    std::string latest_game_mode;
    std::unordered_set<std::string> enabled;
    std::vector<std::string> order;
};

// Uses EXPECT because a fatal assertion cannot be used in a function that returns a value; if
// reading fails, the caller gets whatever the fields then hold.
Written read_back(const fs::path& file) {
    Written w;
    EXPECT_TRUE(ModContext::read_mods_config(file, w.latest_game_mode, w.enabled, w.order)) << file;
    return w;
}

std::vector<std::string> order_of(const ModContext& context) {
    std::vector<std::string> ids;
    for (std::size_t index : context.load_order()) {
        ids.push_back(context.get_mod_id(index));
    }
    return ids;
}

// A timed wait that never waits: the thread writes after every burst.
class ImmediateConfigQueue : public ModConfigQueue {
public:
    // Without a timeout it blocks until an item arrives. With one it polls once, and false tells
    // the caller that the time ran out, so the quiet period ends as soon as the queue is empty.
    bool take(ModConfigQueueItem& item, std::optional<milliseconds> timeout) override {
        if (!timeout) {
            queue_.wait_dequeue(item);
            return true;
        }
        return queue_.try_dequeue(item);
    }
};

class ModConfigThread : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = xlate::test::fresh_dir("mods-config-thread");
        fs::create_directories(dir_ / "mods");
        fs::create_directories(dir_ / config::kModConfigFolder);
        register_config_path(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Takes over the queue. A null queue is accepted too, and requests are still written then, as
    // the test of the exit shows.
    std::unique_ptr<ModContext> make_context(std::unique_ptr<ModConfigQueue> queue) {
        auto context = std::make_unique<ModContext>(std::move(queue));
        context->register_game(kModGameId);
        context->set_mods_config_path(file());
        return context;
    }
    fs::path file() const { return dir_ / "mods.json"; }

    fs::path dir_;
};

TEST_F(ModConfigThread, ThreeReordersHalfASecondApartWriteOnceASecondAfterTheLast) {
    auto owned = std::make_unique<ManualConfigQueue>();
    // Taken before the pointer is moved. The object itself stays where it is, so the reference is
    // good for as long as the context lives.
    ManualConfigQueue& queue = *owned;
    auto context = make_context(std::move(owned));
    for (const char* id : {"p", "q", "r"}) {
        open_folder_mod(*context, dir_ / "mods", id);
    }
    context->load_mods_config();
    queue.advance(milliseconds(5000));
    EXPECT_FALSE(fs::exists(file())) << "applying the file is no change";

    // From p, q, r the three moves give r, p, q, then q, r, p, then q, p, r. The requests fall at
    // 0, 500 and 1000 ms; each restarts the wait, so the file is still absent at 1999 ms and
    // present at 2000 ms.
    context->set_mod_index(kModGameId, "r", 0);
    queue.advance(milliseconds(500));
    context->set_mod_index(kModGameId, "q", 0);
    queue.advance(milliseconds(500));
    context->set_mod_index(kModGameId, "p", 1);
    queue.advance(milliseconds(999));
    EXPECT_FALSE(fs::exists(file())) << "written before a second without requests";
    queue.advance(milliseconds(1));
    ASSERT_TRUE(fs::exists(file()));
    const Written w = read_back(file());
    EXPECT_EQ(w.order, (std::vector<std::string>{"q", "p", "r"}));
    EXPECT_EQ(w.enabled, (std::unordered_set<std::string>{"p", "q", "r"}));

    queue.advance(milliseconds(5000));
    // A backup appears only when an existing file is written over, so its absence proves there was
    // a single write.
    EXPECT_FALSE(fs::exists(backup_path_for(file()))) << "a second write";

    context->set_latest_game_mode("time_trial");
    queue.advance(milliseconds(1000));
    EXPECT_EQ(read_back(file()).latest_game_mode, "time_trial");
}

TEST_F(ModConfigThread, ARequestJustBeforeTheEndIsWrittenUnlessTheModsAreClosed) {
    {
        // The block ends the context right after the toggle, well inside the one-second wait, so
        // the write has to come from its destruction.
        auto context = make_context(nullptr);
        open_folder_mod(*context, dir_ / "mods", "p");
        open_folder_mod(*context, dir_ / "mods", "q");
        context->load_mods_config();
        context->enable_mod("p", false, true);
    }
    ASSERT_TRUE(fs::exists(file())) << "a toggle followed by the exit was lost";
    Written w = read_back(file());
    EXPECT_EQ(w.enabled, (std::unordered_set<std::string>{"q"}));
    EXPECT_EQ(w.order, (std::vector<std::string>{"p", "q"}));

    const std::string before = xlate::test::read_text(file());
    {
        auto context = make_context(nullptr);
        open_folder_mod(*context, dir_ / "mods", "p");
        open_folder_mod(*context, dir_ / "mods", "q");
        context->load_mods_config();
        // The second context has read the file the first one left, so P starts disabled.
        EXPECT_FALSE(context->is_mod_enabled("p"));
        context->enable_mod("q", false, true);
        // An install closes every mod; the emptied lists are no user choice.
        context->close_mods();
    }
    // Had the closed state been written, the file would have lost its lists; it must still show Q
    // enabled and the order p, q.
    EXPECT_EQ(xlate::test::read_text(file()), before);
}

TEST_F(ModConfigThread, ASaveJustBeforeARescanWritesTheRescannedLists) {
    for (const char* id : {"a", "b", "c"}) {
        fs::create_directories(dir_ / "mods" / id);
        xlate::test::write_text(dir_ / "mods" / id / "mod.json", manifest_json(id));
    }
    auto owned = std::make_unique<ManualConfigQueue>();
    ManualConfigQueue& queue = *owned;
    auto context = make_context(std::move(owned));
    EXPECT_TRUE(context->scan_mod_folder(dir_ / "mods").empty());
    context->load_mods_config();
    queue.settle();

    context->enable_mod("a", false, true);
    context->close_mods();
    // The request from the toggle falls due here, with no mods open. It is held back rather than
    // dropped, and the rescan below lets it through.
    queue.advance(milliseconds(1000));
    queue.advance(milliseconds(5000));
    EXPECT_FALSE(fs::exists(file())) << "written while the mods were closed";

    EXPECT_TRUE(context->scan_mod_folder(dir_ / "mods").empty());
    context->load_mods_config();
    queue.advance(milliseconds(1000));
    ASSERT_TRUE(fs::exists(file()));
    const Written w = read_back(file());
    // Compared with the context and not with a fixed list, because the order in which a folder is
    // listed is unspecified.
    EXPECT_EQ(w.order, order_of(*context));
    EXPECT_EQ(w.order.size(), 3u);
    // A is on again: its toggle was never saved, so the rescanned mod starts from its default.
    EXPECT_EQ(w.enabled, (std::unordered_set<std::string>{"a", "b", "c"}));
}

// Run under ThreadSanitizer: the menus' thread changes the lists and rescans
// while the writer copies them and writes.
TEST_F(ModConfigThread, WriterCopiesWhileTheListsChange) {
    const std::vector<std::string> ids = {"a", "b", "c", "d"};
    for (const std::string& id : ids) {
        fs::create_directories(dir_ / "mods" / id);
        xlate::test::write_text(dir_ / "mods" / id / "mod.json", manifest_json(id));
    }
    auto context = make_context(std::make_unique<ImmediateConfigQueue>());
    context->scan_mod_folder(dir_ / "mods");
    context->load_mods_config();
    for (int round = 0; round < 300; ++round) {
        const std::string& id = ids[round % ids.size()];
        context->enable_mod(id, round % 3 != 0, true);
        // Positions run from 0 to 4 while the last index of four mods is 3, so a position past the
        // end is tried as well.
        context->set_mod_index(kModGameId, id, static_cast<std::size_t>(round % 5));
        context->set_latest_game_mode(round % 2 == 0 ? "" : "mode");
        // True in rounds 30, 90, 150, 210 and 270, so mods are closed and reopened in the middle
        // of the changes and 29 more rounds follow the last rescan.
        if (round % 60 == 30) {
            context->scan_mod_folder(dir_ / "mods");
            context->load_mods_config();
        }
    }
    // Copied before the reset, which destroys the context and finishes the last write.
    const std::vector<std::string> final_order = order_of(*context);
    context.reset();
    const Written w = read_back(file());
    EXPECT_EQ(w.order, final_order);
    // The last round is 299, an odd number, so the mode set last is "mode".
    EXPECT_EQ(w.latest_game_mode, "mode");
}

} // namespace

} // namespace xlate::mods::test
