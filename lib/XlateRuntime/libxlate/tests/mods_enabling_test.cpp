// Enabling with the dependency closure, and moving mods in the load order
// counted among one game's mods.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/files.h"
#include "xlate/mods/mod_context.h"
#include "xlate/runtime.h"
#include "xlate/settings_files.h"

namespace xlate::mods::test {

namespace {

namespace fs = std::filesystem;

// Every test gets its own empty folder with the mods and mod config subfolders, set as the config
// path, and one context that knows two games. No mod is opened here: each test adds its own,
// because the order of the add calls fixes the mod indices.
class ModEnabling : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = xlate::test::fresh_dir("mods-enabling");
        fs::create_directories(dir_ / "mods");
        fs::create_directories(dir_ / config::kModConfigFolder);
        register_config_path(dir_);
        context_.register_game(kModGameId);
        context_.register_game("othergame");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A folder mod opened at once, so indices follow the calls.
    void add(const std::string& id, const std::string& extra = {}, const std::string& game = kModGameId) {
        const fs::path folder = dir_ / "mods" / id;
        fs::create_directories(folder);
        // The text in extra is spliced in just before the closing brace, so it has to start with a
        // comma, as in , "dependencies": ["q"]. Left empty, it still gives a valid manifest.
        xlate::test::write_text(folder / "mod.json", R"({"game_id": ")" + game + R"(", "id": ")" + id +
                                                         R"(", "display_name": ")" + id +
                                                         R"(", "version": "1.0.0", "authors": ["A"], )"
                                                         R"("minimum_xlate_version": "0.1.0")" +
                                                         extra + "}");
        std::string detail;
        // A failed ASSERT leaves only this helper, not the calling test, so the message carries
        // the id to tell which mod did not open.
        ASSERT_EQ(context_.open_loose_mod(folder, detail, {}, true), ModOpenError::Good) << id << ": " << detail;
    }
    // Asks about each id separately, so ids that were never opened can be passed too and are
    // expected to answer false. The set makes the comparison independent of the order of ids.
    std::set<std::string> enabled(const std::vector<std::string>& ids) const {
        std::set<std::string> out;
        for (const std::string& id : ids) {
            if (context_.is_mod_enabled(id)) {
                out.insert(id);
            }
        }
        return out;
    }
    // Kept apart from enabled because a mod can be in both sets: one the user switched on and
    // another mod also depends on.
    std::set<std::string> auto_enabled(const std::vector<std::string>& ids) const {
        std::set<std::string> out;
        for (const std::string& id : ids) {
            if (context_.is_mod_auto_enabled(id)) {
                out.insert(id);
            }
        }
        return out;
    }
    // The load order is a list of mod indices. Turning them into ids lets a test write the
    // expected order without knowing which index each mod got.
    std::vector<std::string> order() const {
        std::vector<std::string> ids;
        for (std::size_t index : context_.load_order()) {
            ids.push_back(context_.get_mod_id(index));
        }
        return ids;
    }

    fs::path dir_;
    ModContext context_;
};

// One context runs through all the steps, so each row starts from the state the row before it
// left, and the rows cannot be reordered.
TEST_F(ModEnabling, Closures) {
    // The closure runs from p to q and on to s and absent. The optional o is listed to show that
    // it is not pulled in.
    add("p", R"(, "dependencies": ["q"], "optional_dependencies": ["o"])");
    add("q", R"(, "dependencies": ["s", "absent"])");
    add("s");
    add("o");
    // The id absent is named as a dependency but never opened, and nobody is not mentioned by any
    // manifest. Both are asked about after every step.
    const std::vector<std::string> all = {"p", "q", "s", "o", "absent", "nobody"};

    struct Step {
        const char* name;
        std::string id;
        bool enable;
        std::set<std::string> enabled;
        std::set<std::string> auto_enabled;
    };
    // After p and q are both enabled by hand, q is in both sets. Disabling p then takes q out of
    // the automatic set, but q stays enabled and still holds s and absent. Only disabling q as
    // well lets those two go.
    const std::vector<Step> steps = {
        {"enable P pulls Q, S and the missing one", "p", true, {"p"}, {"q", "s", "absent"}},
        {"enable P twice", "p", true, {"p"}, {"q", "s", "absent"}},
        {"enable Q, already depended on", "q", true, {"p", "q"}, {"q", "s", "absent"}},
        {"disable P once keeps Q's closure", "p", false, {"q"}, {"s", "absent"}},
        {"disable P again changes nothing", "p", false, {"q"}, {"s", "absent"}},
        {"disable an auto-enabled only mod changes nothing", "s", false, {"q"}, {"s", "absent"}},
        {"an id not opened changes nothing", "nobody", true, {"q"}, {"s", "absent"}},
        {"disable Q empties the closure", "q", false, {}, {}},
        {"enable O, only optional elsewhere", "o", true, {"o"}, {}},
    };
    // Both sets are compared over all the ids, so a step that switches some unrelated mod fails as
    // well.
    for (const Step& s : steps) {
        context_.enable_mod(s.id, s.enable, false);
        EXPECT_EQ(enabled(all), s.enabled) << s.name;
        EXPECT_EQ(auto_enabled(all), s.auto_enabled) << s.name;
    }
    // Only o is still enabled at this point, and none of these manifests declares a custom game
    // mode, so the count is 0.
    EXPECT_EQ(context_.count_custom_gamemodes("", false), 0u);
}

// The shared log of the three recorders below. It outlives a test, so it is cleared before each
// part whose callbacks are compared.
std::vector<std::string> g_callbacks;

// Kind and id go into one string, so a single vector comparison checks which callback ran, for
// which mod and in what order.
void record_enabled(ModContext&, ModHandle& mod) {
    g_callbacks.push_back("on " + mod.manifest.mod_id);
}
void record_disabled(ModContext&, ModHandle& mod) {
    g_callbacks.push_back("off " + mod.manifest.mod_id);
}
// This callback gets no mod, so the entry can only show that a reorder was reported and how often.
void record_reordered(ModContext&) {
    g_callbacks.push_back("reordered");
}

// Goes through three stages on one context: switching before any game is loaded, switching and
// moving while one is, and dropping the code mods at the end.
TEST_F(ModEnabling, WhileAGameIsLoadedOnlyItsToggleableModsSwitchWithTheirCallbacks) {
    context_.register_content_type({"textures.bin", true, record_enabled, record_disabled, record_reordered});
    // Indices P 0, Q 1, O 2, C 3, S 4.
    const auto add_with = [&](const std::string& id, const char* file, const std::string& extra = {},
                              const std::string& game = kModGameId) {
        // The content file has to be in the folder before add runs, because add opens the mod at
        // once.
        fs::create_directories(dir_ / "mods" / id);
        xlate::test::write_text(dir_ / "mods" / id / file, "content");
        add(id, extra, game);
    };
    add_with("p", "textures.bin", R"(, "dependencies": ["q", "c"])");
    add_with("q", "textures.bin");
    add_with("o", "textures.bin", {}, "othergame");
    add_with("c", "mod_syms.bin");
    add("s");
    // Drops anything logged while the mods were opened, so the check below sees only the effect of
    // enable_mod.
    g_callbacks.clear();
    context_.enable_mod("s", true, false);
    EXPECT_TRUE(g_callbacks.empty()) << "callbacks before a game's mods are loaded";

    // The index 3 is where c landed in the opening order p, q, o, c, s. The active game is set
    // after this, and from then on the rules in the steps apply.
    context_.set_loading_ids({{"c", 3}});
    context_.set_active_game(context_.games().at(kModGameId));
    struct Step {
        const char* name;
        std::string id;
        bool enable;
        std::vector<std::string> callbacks;
        bool enabled_after;
    };
    // The dependency c belongs to the closure of p but shows up in no callback list, since it is
    // not switched while the game is loaded. The mod s was enabled before loading, so its last row
    // is a real change and not a repeat.
    const std::vector<Step> steps = {
        {"enabling P runs its own, then its dependencies'", "p", true, {"on p", "on q"}, true},
        {"a code mod is not switched", "c", true, {}, false},
        {"nor a mod of another game", "o", true, {}, false},
        {"disabling P runs its own, then the dropped dependencies'", "p", false, {"off p", "off q"}, false},
        {"a mod without content switches silently", "s", false, {}, false},
    };
    // The log is emptied for each step but the enabled state carries over, so disabling p works on
    // what enabling it did.
    for (const Step& step : steps) {
        g_callbacks.clear();
        context_.enable_mod(step.id, step.enable, false);
        EXPECT_EQ(g_callbacks, step.callbacks) << step.name;
        EXPECT_EQ(context_.is_mod_enabled(step.id), step.enabled_after) << step.name;
    }
    EXPECT_EQ(context_.code_mods(), (std::vector<std::size_t>{3})) << "C was admitted through P";
    EXPECT_FALSE(context_.is_mod_auto_enabled("c"));

    g_callbacks.clear();
    // Two moves but one callback: q carries textures.bin, while s has no content whose order could
    // matter.
    context_.set_mod_index(kModGameId, "q", 0);
    context_.set_mod_index(kModGameId, "s", 0);
    EXPECT_EQ(g_callbacks, (std::vector<std::string>{"reordered"}));

    // With no loading ids the list of code mods becomes empty, though c itself is still open.
    context_.set_loading_ids({});
    EXPECT_TRUE(context_.code_mods().empty());
}

// The flag is set while the mod is open and not yet enabled. The refusal shows in the state
// afterwards, which is why is_mod_enabled is asked.
TEST_F(ModEnabling, FlaggedModIsNotEnabled) {
    add("p");
    context_.set_flagged_mod("p", {ModBlockReason::ModFaulty, Version(-1, -1, -1)});
    context_.enable_mod("p", true, false);
    EXPECT_FALSE(context_.is_mod_enabled("p"));
}

// The position is the rank the moved mod ends up with among the mods of the named game. Mods of
// other games are skipped in the count but still take up places in the load order.
TEST_F(ModEnabling, SetModIndexCountsTheGamesMods) {
    struct Case {
        const char* name;
        std::string game;
        std::string id;
        std::size_t position;
        std::vector<std::string> expected;
    };
    // The start is p, x, q, r with x from the other game. Moving r to 1 puts it right before q,
    // the game's second mod, which gives p, x, r, q. Moving p to 1 puts it right behind q, which
    // gives x, q, p, r. A rank past the last mod means the end of the whole list.
    const std::vector<Case> cases = {
        {"R to 0", kModGameId, "r", 0, {"r", "p", "x", "q"}},
        {"R to 1", kModGameId, "r", 1, {"p", "x", "r", "q"}},
        {"R to 2 is where it is", kModGameId, "r", 2, {"p", "x", "q", "r"}},
        {"Q to 1 is where it is", kModGameId, "q", 1, {"p", "x", "q", "r"}},
        {"P to 1 goes behind X", kModGameId, "p", 1, {"x", "q", "p", "r"}},
        {"P to 2", kModGameId, "p", 2, {"x", "q", "r", "p"}},
        {"P past the end", kModGameId, "p", 9, {"x", "q", "r", "p"}},
        {"empty game counts every mod", "", "p", 1, {"x", "p", "q", "r"}},
        {"X, first of its game, to 0 stays", "othergame", "x", 0, {"p", "x", "q", "r"}},
        {"X of the other game to 1 goes last", "othergame", "x", 1, {"p", "q", "r", "x"}},
        {"unregistered game appends", "nogame", "p", 0, {"x", "q", "r", "p"}},
        {"unopened id changes nothing", kModGameId, "nobody", 0, {"p", "x", "q", "r"}},
    };
    add("p");
    add("x", {}, "othergame");
    add("q");
    add("r");
    for (const Case& c : cases) {
        // Each case starts again from P, X, Q, R.
        while (order() != std::vector<std::string>{"p", "x", "q", "r"}) {
            // Closing everything and opening again in the same sequence restores the start order.
            // A case that left the order unchanged needs no rebuild.
            context_.close_mods();
            add("p");
            add("x", {}, "othergame");
            add("q");
            add("r");
        }
        context_.set_mod_index(c.game, c.id, c.position);
        EXPECT_EQ(order(), c.expected) << c.name;
        for (const std::string& id : c.expected) {
            const int64_t at = context_.get_mod_order_index(id);
            // Checked before the cast below, because a negative index would turn into a huge
            // position there.
            ASSERT_GE(at, 0) << c.name;
            EXPECT_EQ(order()[static_cast<std::size_t>(at)], id) << c.name;
        }
    }
}

} // namespace

} // namespace xlate::mods::test
