// The texture-pack actions: producers on any thread, the drain's two sets of
// mod ids, and the list it hands the texture cache, always in id order at the
// mod system's paths, or a clear when no pack is left.
#include <gmock/gmock.h>

#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "glint/glint_context.h"
#include "xlate/mod_system.h"

namespace xlateui::renderer::test {
namespace {

// Queues texture-pack actions through the public functions and checks what a drain hands to a
// target that only writes its calls down. A load becomes one string, the word load and then
// path|name for each pack, so one comparison covers the number, order, paths and names of the
// packs. A fake mod system, installed for the length of a test, turns ids into paths. The fixture
// owns the two id sets that the drains read and update, while the queue itself lives outside it
// and outlasts a test.
class RecordingTarget final : public TexturePackTarget {
public:
    void load_packs(const std::vector<ReplacementDirectory>& packs) override {
        std::string text = "load";
        for (const ReplacementDirectory& pack : packs) {
            text += " " + pack.path.string() + "|" + pack.name;
        }
        calls.push_back(text);
    }
    void clear_packs() override { calls.push_back("clear"); }
    std::vector<std::string> calls;
};

// Knows every id but "unknown".
class PathsModSystem final : public xlate::mods::ModSystem {
public:
    void register_game(const std::string&) override {}
    void set_mods_config_path(const std::filesystem::path&) override {}
    void set_mod_config_directory(const std::filesystem::path&) override {}
    std::vector<xlate::mods::ModOpenFailure> scan_mod_folder(const std::filesystem::path&) override { return {}; }
    void load_mods_config() override {}
    void set_latest_game_mode(const std::string&) override {}
    std::vector<xlate::mods::ModLoadFailure> load_mods(const xlate::GameEntry&, const std::string&, uint8_t*, uint32_t,
                                                       uint32_t&) override {
        return {};
    }
    std::optional<std::string> get_mod_display_name(const std::string&) override { return std::nullopt; }
    void init_mod_heap(uint8_t*, uint32_t) override {}
    void register_exports() override {}
    void reset_translator() override {}
    std::filesystem::path get_mod_path_by_id(const std::string& mod_id) override {
        // The id alpha gives mods/alpha.xlm. For unknown the path is empty, which shows in a
        // recorded call as a space directly followed by the bar.
        return mod_id == "unknown" ? std::filesystem::path() : std::filesystem::path("mods") / (mod_id + ".xlm");
    }
};

class TexturePackActions : public testing::Test {
protected:
    void SetUp() override {
        xlate::mods::set_mod_system(&mods_);
        // Runs after the mod system is installed, since a leftover action may need a path, and
        // before the clears, since this drain can itself record a call and fill the sets.
        drain(); // what an earlier test left queued
        target_.calls.clear();
        enabled_.clear();
        disabled_.clear();
    }
    // The mod system is a member of the fixture, so the global pointer has to go before the member
    // is destroyed.
    void TearDown() override { xlate::mods::set_mod_system(nullptr); }
    bool drain() { return drain_texture_pack_actions(enabled_, disabled_, target_); }

    PathsModSystem mods_;
    RecordingTarget target_;
    std::unordered_set<std::string> enabled_;
    std::unordered_set<std::string> disabled_;
};

TEST_F(TexturePackActions, AnEmptyQueueNeverTouchesTheCache) {
    // False means that no action was queued. The target gets no clear either, although both sets
    // are empty here.
    EXPECT_FALSE(drain());
    EXPECT_TRUE(target_.calls.empty());
}

TEST_F(TexturePackActions, EachDrainAppliesItsActionsAndHandsOverTheListInIdOrder) {
    // The steps share the fixture's sets, so their order matters: an expected call is the outcome
    // of that step and all those before it.
    struct Step {
        std::vector<std::pair<char, std::string>>
            actions; // + enable, - disable, s secondary enable, d secondary disable, u update
        std::string call;
    };
    // Ids sort by character code, which puts the capital of Beta before alpha. A secondary disable
    // hides alpha but leaves it enabled, so a secondary enable alone brings it back. Step 7 clears
    // while mid is still enabled but hidden, and step 8 can load mid only because step 4 had
    // enabled it.
    const std::vector<Step> steps = {
        {{{'+', "zeta"}, {'+', "alpha"}, {'+', "Beta"}}, "load mods/Beta.xlm| mods/alpha.xlm| mods/zeta.xlm|"},
        {{{'d', "alpha"}}, "load mods/Beta.xlm| mods/zeta.xlm|"},
        {{{'s', "alpha"}}, "load mods/Beta.xlm| mods/alpha.xlm| mods/zeta.xlm|"},
        {{{'u', ""}}, "load mods/Beta.xlm| mods/alpha.xlm| mods/zeta.xlm|"},
        // A secondary disable ahead of its enable keeps the pack out.
        {{{'d', "mid"}, {'+', "mid"}}, "load mods/Beta.xlm| mods/alpha.xlm| mods/zeta.xlm|"},
        {{{'-', "zeta"}, {'-', "Beta"}}, "load mods/alpha.xlm|"},
        // An unknown mod's empty path is the cache's to refuse.
        {{{'+', "unknown"}}, "load mods/alpha.xlm| |"},
        {{{'-', "unknown"}, {'-', "alpha"}}, "clear"},
        {{{'s', "mid"}}, "load mods/mid.xlm|"},
    };
    for (size_t i = 0; i < steps.size(); i++) {
        for (const auto& [kind, id] : steps[i].actions) {
            switch (kind) {
                case '+':
                    queue_texture_pack_enable(id);
                    break;
                case '-':
                    queue_texture_pack_disable(id);
                    break;
                case 's':
                    queue_secondary_texture_pack_enable(id);
                    break;
                case 'd':
                    queue_secondary_texture_pack_disable(id);
                    break;
                default:
                    queue_texture_pack_update();
                    break;
            }
        }
        // Emptied before the drain, so that the comparison below sees exactly one call for the
        // step, however many actions it queued.
        target_.calls.clear();
        EXPECT_TRUE(drain()) << "step " << i;
        EXPECT_EQ(target_.calls, std::vector<std::string>{steps[i].call}) << "step " << i;
    }
    EXPECT_FALSE(drain());
}

TEST_F(TexturePackActions, ProducersOnSeveralThreadsAllReachOneDrain) {
    constexpr int kThreads = 4, kEach = 50;
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; t++) {
        producers.emplace_back([t] {
            for (int i = 0; i < kEach; i++) {
                // No id is shared between threads, so their interleaving cannot change the result.
                // Counting from 100 keeps three digits in the numbers, which makes text order
                // equal to number order; with plain numbers m0_10 would sort before m0_2.
                const std::string id = "m" + std::to_string(t) + "_" + std::to_string(100 + i);
                queue_texture_pack_enable(id);
                queue_secondary_texture_pack_disable(id);
                // Even numbers have their secondary disable lifted again, so 25 of a thread's 50
                // packs are loaded, 100 in all.
                if (i % 2 == 0) {
                    queue_secondary_texture_pack_enable(id);
                }
            }
        });
    }
    // Joining first guarantees that all 500 actions, 125 from each thread, are queued before the
    // single drain.
    for (std::thread& producer : producers) {
        producer.join();
    }
    EXPECT_TRUE(drain());
    ASSERT_EQ(target_.calls.size(), 1u);
    std::string expected = "load";
    for (int t = 0; t < kThreads; t++) {
        for (int i = 0; i < kEach; i += 2) {
            expected += " mods/m" + std::to_string(t) + "_" + std::to_string(100 + i) + ".xlm|";
        }
    }
    EXPECT_EQ(target_.calls[0], expected);
    // A secondary disable takes nothing out of the enabled set: it holds all 200 ids although only
    // 100 packs were loaded.
    EXPECT_EQ(enabled_.size(), size_t(kThreads * kEach));
}

} // namespace
} // namespace xlateui::renderer::test
