// The mod-context wrappers over a recording stand-in of the mod system: each
// reaches its operation once with its arguments, under the mutex, and
// without a mod system answers as with no mods.
#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/null_mod_system.h"
#include "xlate/mod_system.h"

namespace xlate::test {

namespace {

namespace mods = xlate::mods;

// Records every call; checks from another thread that the mutex is held,
// since the calling thread may not try a mutex it owns.
class RecordingModContext : public xlate::test::NullModSystem {
public:
    std::vector<std::string> calls;
    // Counts calls that arrived while another thread could take the mutex, which means the wrapper
    // did not hold it.
    int calls_without_lock = 0;
    // Counts calls that began before an earlier one had finished recording.
    int overlapping_calls = 0;
    config::Config config;

    void close_mods() override { record("close_mods"); }
    void enable_mod(const std::string& id, bool on, bool save) override {
        // The text spells out both flags. The tests leave the last argument to the wrapper's
        // default, and the expected " saved" pins that default as true.
        record("enable_mod " + id + (on ? " on" : " off") + (save ? " saved" : ""));
    }
    // The comma operator records the call first and then yields the fixed answer; the short
    // overrides below use the same form.
    bool is_mod_enabled(const std::string& id) override { return record("is_mod_enabled " + id), true; }
    bool is_mod_auto_enabled(const std::string& id) override { return record("is_mod_auto_enabled " + id), true; }
    bool is_mod_version_blocked(const std::string& id, const Version& v) override {
        return record("is_mod_version_blocked " + id + " " + v.to_string()), true;
    }
    mods::ModBlockReason get_mod_block_reason(const std::string& id) override {
        return record("get_mod_block_reason " + id), mods::ModBlockReason::ModFaulty;
    }
    config::ConfigSchema get_mod_config_schema(const std::string& id) override {
        record("get_mod_config_schema " + id);
        config::ConfigSchema schema;
        // Two blank options are enough, as the check looks at nothing but their number.
        schema.options.resize(2);
        return schema;
    }
    config::Config* get_mod_config(const std::string& id) override { return record("get_mod_config " + id), &config; }
    std::vector<char> get_mod_thumbnail(const std::string& id) override {
        return record("get_mod_thumbnail " + id), std::vector<char>{'P', 'N'};
    }
    config::ConfigValue get_mod_config_value(std::size_t index, const std::string& option) override {
        return record("get_mod_config_value " + std::to_string(index) + " " + option), config::ConfigValue{7u};
    }
    std::string get_latest_game_mode() override { return record("get_latest_game_mode"), "time_trial"; }
    std::string get_mod_id_from_filename(const std::filesystem::path& file) override {
        return record("get_mod_id_from_filename " + file.string()), "mod.a";
    }
    std::filesystem::path get_mod_path_by_id(const std::string& id) override {
        return record("get_mod_path_by_id " + id), "mods/a.nrm";
    }
    int64_t get_mod_order_index(const std::string& id) override { return record("get_mod_order_index " + id), 3; }
    std::optional<mods::ModDetails> get_mod_details_by_id(const std::string& id) override {
        record("get_mod_details_by_id " + id);
        return mods::ModDetails{id, "A", {}, {}, {}, false, false};
    }
    std::vector<mods::ModDetails> get_mod_details(const std::string& game) override {
        record("get_mod_details " + game);
        return std::vector<mods::ModDetails>(2);
    }
    std::size_t count_custom_gamemodes(const std::string& game, bool flag) override {
        return record("count_custom_gamemodes " + game + (flag ? " 1" : " 0")), 5;
    }
    Version get_mod_version(std::size_t index) override {
        return record("get_mod_version " + std::to_string(index)), Version(1, 2, 3);
    }
    std::string get_mod_id(std::size_t index) override {
        return record("get_mod_id " + std::to_string(index)), "mod.b";
    }
    std::string get_mod_display_name_by_index(std::size_t index) override {
        return record("get_mod_display_name " + std::to_string(index)), "Mod B";
    }
    std::filesystem::path get_mod_path(std::size_t index) override {
        return record("get_mod_path " + std::to_string(index)), "mods/b";
    }
    mods::ModImportInfo get_mod_import_info(std::size_t index, std::size_t import) override {
        record("get_mod_import_info " + std::to_string(index) + " " + std::to_string(import));
        return {"dep", "func"};
    }
    mods::DependencyStatus get_dependency_status(std::size_t index, const std::string& dep) override {
        return record("get_dependency_status " + std::to_string(index) + " " + dep),
               mods::DependencyStatus::WrongVersion;
    }
    void set_mod_index(const std::string& game, const std::string& id, std::size_t position) override {
        record("set_mod_index " + game + " " + id + " " + std::to_string(position));
    }
    void write_mod_settings(const std::function<void()>& write) override {
        // The write runs inside this call, after it is recorded, and so still under the mutex that
        // the wrapper holds.
        record("write_mod_settings");
        write();
    }

private:
    // Plain members on purpose: unserialised callers show up as a race
    // under ThreadSanitizer and as overlaps here.
    int inside_ = 0;
    void record(std::string call) {
        // The counter goes up on entry and down at the end, so a value other than 1 here means
        // another call is still inside.
        if (++inside_ != 1) {
            overlapping_calls++;
        }
        // The explicit launch policy matters: a deferred task would run on the calling thread at
        // get(), and that thread may already own the mutex. Waiting for the result keeps the
        // caller inside record, and thus its lock held, during the probe.
        const bool free = std::async(std::launch::async, [] {
                              if (!mods::mod_context_mutex().try_lock()) {
                                  return false;
                              }
                              // A successful probe owns the mutex and must give it back on this
                              // same thread, or the next wrapper would block for good.
                              mods::mod_context_mutex().unlock();
                              return true;
                          }).get();
        if (free) {
            calls_without_lock++;
        }
        // The call joins the list before the counter drops, so a second caller entering during the
        // append still shows as an overlap.
        calls.push_back(std::move(call));
        --inside_;
    }
};

// Every wrapper once, with the results it hands back checked.
void call_every_wrapper() {
    mods::close_mods();
    mods::enable_mod("mod.a", true);
    EXPECT_TRUE(mods::is_mod_enabled("mod.a"));
    EXPECT_TRUE(mods::is_mod_auto_enabled("mod.a"));
    EXPECT_TRUE(mods::is_mod_version_blocked("mod.a", Version(0, 9, 1)));
    EXPECT_EQ(mods::get_mod_block_reason("mod.a"), mods::ModBlockReason::ModFaulty);
    EXPECT_EQ(mods::get_mod_config_schema("mod.a").options.size(), 2u);
    EXPECT_NE(mods::get_mod_config("mod.a"), nullptr);
    EXPECT_EQ(mods::get_mod_thumbnail("mod.a").size(), 2u);
    EXPECT_EQ(mods::get_mod_config_value(1, "speed"), config::ConfigValue{7u});
    EXPECT_EQ(mods::get_latest_game_mode(), "time_trial");
    EXPECT_EQ(mods::get_mod_id_from_filename("a.nrm"), "mod.a");
    EXPECT_EQ(mods::get_mod_path_by_id("mod.a"), "mods/a.nrm");
    EXPECT_EQ(mods::get_mod_order_index("mod.a"), 3);
    EXPECT_EQ(mods::get_mod_details_by_id("mod.a")->display_name, "A");
    EXPECT_EQ(mods::get_mod_details("virudevevuviv").size(), 2u);
    EXPECT_EQ(mods::count_custom_gamemodes("virudevevuviv", true), 5u);
    EXPECT_EQ(mods::get_mod_version(2).to_string(), "1.2.3");
    EXPECT_EQ(mods::get_mod_id(2), "mod.b");
    // The wrapper's name is shorter than that of the operation it reaches,
    // get_mod_display_name_by_index; the recorded text uses the short one.
    EXPECT_EQ(mods::get_mod_display_name(2), "Mod B");
    EXPECT_EQ(mods::get_mod_path(2), "mods/b");
    EXPECT_EQ(mods::get_mod_import_info(2, 4).function_name, "func");
    EXPECT_EQ(mods::get_dependency_status(2, "dep"), mods::DependencyStatus::WrongVersion);
    mods::set_mod_index("virudevevuviv", "mod.b", 0);
}

class ModContext : public ::testing::Test {
protected:
    void TearDown() override { mods::set_mod_system(nullptr); }
    RecordingModContext stand_in;
};

} // namespace

TEST_F(ModContext, EveryWrapperCallsItsOperationOnceUnderTheMutex) {
    mods::set_mod_system(&stand_in);
    call_every_wrapper();
    const std::vector<std::string> expected = {
        "close_mods",
        "enable_mod mod.a on saved",
        "is_mod_enabled mod.a",
        "is_mod_auto_enabled mod.a",
        "is_mod_version_blocked mod.a 0.9.1",
        "get_mod_block_reason mod.a",
        "get_mod_config_schema mod.a",
        "get_mod_config mod.a",
        "get_mod_thumbnail mod.a",
        "get_mod_config_value 1 speed",
        "get_latest_game_mode",
        "get_mod_id_from_filename a.nrm",
        "get_mod_path_by_id mod.a",
        "get_mod_order_index mod.a",
        "get_mod_details_by_id mod.a",
        "get_mod_details virudevevuviv",
        "count_custom_gamemodes virudevevuviv 1",
        "get_mod_version 2",
        "get_mod_id 2",
        "get_mod_display_name 2",
        "get_mod_path 2",
        "get_mod_import_info 2 4",
        "get_dependency_status 2 dep",
        "set_mod_index virudevevuviv mod.b 0",
    };
    // Comparing the whole list catches a wrapper that calls its operation twice, skips it, or
    // passes an argument in the wrong place, such as the two indexes of the import query (2 and
    // 4).
    EXPECT_EQ(stand_in.calls, expected);
    EXPECT_EQ(stand_in.calls_without_lock, 0);
}

TEST_F(ModContext, FourThreadsAreSerialised) {
    mods::set_mod_system(&stand_in);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([] {
            for (int i = 0; i < 5; i++) {
                call_every_wrapper();
            }
        });
    }
    // The joins come before the checks because the counters and the list are plain members, which
    // may be read only when no thread writes them any more.
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Four threads make five rounds of 24 calls, 480 in all; a lost entry would mean that two
    // appends had collided.
    EXPECT_EQ(stand_in.calls.size(), 4u * 5u * 24u);
    EXPECT_EQ(stand_in.overlapping_calls, 0);
    EXPECT_EQ(stand_in.calls_without_lock, 0);
}

TEST_F(ModContext, ASettingsWriteRunsInsideTheModSystemUnderTheMutexOrAloneWithoutOne) {
    int writes = 0;
    mods::set_mod_system(&stand_in);
    mods::write_mod_settings([&] { ++writes; });
    EXPECT_EQ(stand_in.calls, std::vector<std::string>{"write_mod_settings"});
    EXPECT_EQ(stand_in.calls_without_lock, 0);
    // Without a mod system the write must still happen, so the wrapper runs the callable itself.
    // The total of 2 shows that each request ran exactly once, and neither twice.
    mods::set_mod_system(nullptr);
    mods::write_mod_settings([&] { ++writes; });
    EXPECT_EQ(writes, 2);
}

TEST_F(ModContext, WithoutAModSystemTheAnswersAreThoseOfNoMods) {
    // The first three calls return nothing; for them it is enough that they come back without a
    // mod system to reach.
    mods::close_mods();
    mods::enable_mod("mod.a", true);
    mods::set_mod_index("virudevevuviv", "mod.a", 1);
    EXPECT_FALSE(mods::is_mod_enabled("mod.a"));
    EXPECT_FALSE(mods::is_mod_auto_enabled("mod.a"));
    EXPECT_FALSE(mods::is_mod_version_blocked("mod.a", Version(1, 0, 0)));
    EXPECT_EQ(mods::get_mod_block_reason("mod.a"), mods::ModBlockReason::None);
    EXPECT_TRUE(mods::get_mod_config_schema("mod.a").options.empty());
    // Callers have to expect a null pointer here, as there is no configuration to point to.
    EXPECT_EQ(mods::get_mod_config("mod.a"), nullptr);
    EXPECT_TRUE(mods::get_mod_thumbnail("mod.a").empty());
    // The answer is the variant's empty alternative, which stays distinct from a real value such
    // as 0 or empty text.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(mods::get_mod_config_value(0, "speed")));
    EXPECT_EQ(mods::get_latest_game_mode(), "");
    EXPECT_EQ(mods::get_mod_id_from_filename("a.nrm"), "");
    EXPECT_TRUE(mods::get_mod_path_by_id("mod.a").empty());
    // Minus one marks an unknown mod, since 0 is a real position in the order.
    EXPECT_EQ(mods::get_mod_order_index("mod.a"), -1);
    EXPECT_FALSE(mods::get_mod_details_by_id("mod.a").has_value());
    EXPECT_TRUE(mods::get_mod_details("virudevevuviv").empty());
    EXPECT_EQ(mods::count_custom_gamemodes("virudevevuviv", false), 0u);
    EXPECT_EQ(mods::get_mod_id(0), "");
    EXPECT_EQ(mods::get_mod_display_name(0), "");
    EXPECT_TRUE(mods::get_mod_path(0).empty());
    EXPECT_EQ(mods::get_mod_import_info(0, 0).dependency_id, "");
    // With no mods there is no declaration to look up, so the status differs from that of a
    // declared dependency with the wrong version.
    EXPECT_EQ(mods::get_dependency_status(0, "dep"), mods::DependencyStatus::NotDeclared);
    // The mutex is free again after each call.
    EXPECT_TRUE(mods::mod_context_mutex().try_lock());
    // The try_lock in the check above took the mutex, so it has to be released here, or the next
    // test's first wrapper would wait for ever.
    mods::mod_context_mutex().unlock();
}

TEST(ModBlockReason, TextsOfTheCodes) {
    // Codes 1 to 3 have texts of their own. Code 0 and the codes outside that range, 4 and -1,
    // share the fallback, so a number without a text still gives a readable answer.
    const std::pair<int, const char*> cases[] = {
        {0, "Reason is unknown"},
        {1, "This mod has already been integrated into the game"},
        {2, "This version of the mod is known to cause issues. Please update it"},
        {3, "This mod is known to cause issues. Please uninstall it"},
        {4, "Reason is unknown"},
        {-1, "Reason is unknown"},
    };
    for (const auto& [code, text] : cases) {
        // The cast lets the table try numbers that no named reason covers, and the code is printed
        // on failure because three rows share one text.
        EXPECT_EQ(mods::get_mod_block_reason_text(static_cast<mods::ModBlockReason>(code)), text) << code;
    }
}

} // namespace xlate::test
