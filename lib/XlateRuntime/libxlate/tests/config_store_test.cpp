// The configuration store in memory: values and pending values, change
// callbacks, dependencies and the update list the settings page reads.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "xlate/config_store.h"

namespace xlate::test {

namespace {

using xlate::config::Config;
using xlate::config::ConfigValue;
using xlate::config::OptionChangeContext;
using xlate::config::OptionUpdate;
using xlate::config::OptionUpdateKind;

struct Call {
    std::string option;
    ConfigValue new_value;
    ConfigValue old_value;
    OptionChangeContext context;
    // The defaulted comparison lets the tests compare whole vectors of calls, so a missing, extra
    // or reordered callback fails as well as a wrong value.
    friend bool operator==(const Call&, const Call&) = default;
};

// The case numbers follow the order of the alternatives in ConfigValue. If that order changes,
// std::get here asks for the wrong type and throws std::bad_variant_access.
std::string describe(const ConfigValue& v) {
    switch (v.index()) {
    case 0: return "none";
    case 1: return "u32 " + std::to_string(std::get<uint32_t>(v));
    case 2: return "double " + std::to_string(std::get<double>(v));
    case 3: return "text \"" + std::get<std::string>(v) + "\"";
    default: return std::get<bool>(v) ? "bool true" : "bool false";
    }
}

// GoogleTest finds this by argument-dependent lookup when a comparison of calls fails, so it has
// to stay in the same namespace as Call.
void PrintTo(const Call& c, std::ostream* os) {
    *os << c.option << " new=" << describe(c.new_value) << " old=" << describe(c.old_value)
        << " ctx=" << static_cast<int>(c.context);
}

const std::vector<xlate::config::ConfigOptionEnumOption> kResolutions = {
    {0, "Original", "Original"}, {1, "Original2x", "Original 2x"}, {2, "Auto", "Auto"}};

// A small graphics-like group: an enum, a number, a bool and a text, each
// with a recording callback.
struct Group {
    Config config;
    std::vector<Call> calls;

    // The order of these additions fixes the option indexes that tests use as bare numbers: res is
    // 0, ds is 1, vsync is 2 and label is 3.
    explicit Group(bool confirm) : config("Graphics", "graphics", confirm) {
        config.add_enum_option("res", "Resolution", "", kResolutions, 0);
        config.add_number_option("ds", "Downsampling", "", 50.0);
        config.add_bool_option("vsync", "V-Sync", "", true);
        config.add_string_option("label", "Label", "", "x");
        for (const char* id : {"res", "ds", "vsync", "label"}) {
            // Callbacks come after the options because an unknown id is refused. The lambda keeps
            // `this`, so a Group must stay where it was built, and the raw `id` pointer stays
            // valid because it points to a string literal.
            config.add_option_change_callback(id, [this, id](const ConfigValue& n, const ConfigValue& o,
                                                             OptionChangeContext ctx) {
                calls.push_back({id, n, o, ctx});
            });
        }
    }
};

TEST(ConfigStore, ConfirmationKeepsChangesPendingUntilApplied) {
    struct Step {
        const char* what;
        std::function<void(Config&)> act;
        ConfigValue current;
        ConfigValue pending;
        bool has_pending;
        std::vector<Call> calls;
    };
    // The steps share one group, so each starts from the state the one before left. The old value
    // given to a pending callback is the previous pending value, not the current one: going back
    // from 2 to 0 reports new 0, old 2, although the current value was 0 throughout.
    const std::vector<Step> steps = {
        {"pending change", [](Config& c) { c.set_option_value("res", uint32_t{2}); }, uint32_t{0}, uint32_t{2},
         true, {{"res", uint32_t{2}, uint32_t{0}, OptionChangeContext::Pending}}},
        {"same pending value again", [](Config& c) { c.set_option_value("res", uint32_t{2}); }, uint32_t{0},
         uint32_t{2}, true, {}},
        {"back to the current value", [](Config& c) { c.set_option_value("res", uint32_t{0}); }, uint32_t{0},
         uint32_t{0}, false, {{"res", uint32_t{0}, uint32_t{2}, OptionChangeContext::Pending}}},
        {"pending again, then applied",
         [](Config& c) {
             // Two callbacks follow from this step. Setting 1 reports Pending with old 0, and
             // applying it reports Applied, again with old 0, because the current value was still
             // 0 until then.
             c.set_option_value("res", uint32_t{1});
             c.apply_pending_option("res");
         },
         uint32_t{1}, uint32_t{1}, false,
         {{"res", uint32_t{1}, uint32_t{0}, OptionChangeContext::Pending},
          {"res", uint32_t{1}, uint32_t{0}, OptionChangeContext::Applied}}},
        {"unknown id changes nothing", [](Config& c) {
             c.set_option_value("nope", uint32_t{2});
             c.apply_pending_option("nope");
         }, uint32_t{1}, uint32_t{1}, false, {}},
    };
    Group g(/*confirm=*/true);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Clearing the record leaves the option values alone, so every step lists just the
        // callbacks it caused itself.
        g.calls.clear();
        step.act(g.config);
        EXPECT_EQ(g.config.get_option_value("res"), step.current);
        EXPECT_EQ(g.config.get_pending_option_value("res"), step.pending);
        EXPECT_EQ(g.config.has_pending_changes(), step.has_pending);
        EXPECT_EQ(g.calls, step.calls);
    }
    // Reading an unknown id yields the empty value and does not throw, unlike the schema's lookup
    // by id.
    EXPECT_EQ(g.config.get_option_value("nope"), ConfigValue{});
}

TEST(ConfigStore, WithoutConfirmationValuesApplyAtOnce) {
    Group g(/*confirm=*/false);
    g.config.set_option_value("ds", 75.0);
    g.config.set_option_value("ds", 75.0);  // unchanged: no callback
    EXPECT_EQ(g.config.get_option_value("ds"), ConfigValue(75.0));
    // With nothing ever pending, the pending getter answers with the current value, so a caller
    // can read it in either kind of group.
    EXPECT_EQ(g.config.get_pending_option_value("ds"), ConfigValue(75.0));
    EXPECT_FALSE(g.config.has_pending_changes());
    // A single call with Applied and no Pending call before it: without confirmation the change
    // skips the pending stage.
    EXPECT_EQ(g.calls, (std::vector<Call>{{"ds", 75.0, 50.0, OptionChangeContext::Applied}}));

    g.calls.clear();
    g.config.discard_pending_changes();  // nothing is pending in such a group
    EXPECT_TRUE(g.calls.empty());
    EXPECT_EQ(g.config.get_option_value("ds"), ConfigValue(75.0));
}

TEST(ConfigStore, DiscardCallsBackOnlyForDifferingOptionsAndRecordsEveryValue) {
    Group g(/*confirm=*/true);
    g.config.set_option_value("res", uint32_t{2});
    g.config.set_option_value("vsync", false);
    g.config.set_option_value("label", std::string("x"));  // equal to the current value
    // Both records are emptied after the set-up, so what remains below comes from the discard
    // alone.
    g.config.clear_updates();
    g.calls.clear();

    g.config.discard_pending_changes();

    // On a discard the roles turn round: the restored current value is the new one and the dropped
    // pending value is the old one. For res that is new 0, old 2. Neither ds, never touched, nor
    // label, set to its own value, is called back.
    EXPECT_EQ(g.calls, (std::vector<Call>{{"res", uint32_t{0}, uint32_t{2}, OptionChangeContext::Pending},
                                          {"vsync", true, false, OptionChangeContext::Pending}}));
    EXPECT_FALSE(g.config.has_pending_changes());
    EXPECT_EQ(g.config.get_pending_option_value("res"), ConfigValue(uint32_t{0}));
    const std::vector<OptionUpdate>& updates = g.config.get_updates();
    ASSERT_EQ(updates.size(), 4u);
    // The update list is wider than the callbacks: all four options get a Value entry in schema
    // order, so a reader of the list refreshes ds and label too.
    for (std::size_t i = 0; i < updates.size(); ++i) {
        EXPECT_EQ(updates[i].option_index, i);
        EXPECT_EQ(updates[i].kinds, std::vector<OptionUpdateKind>{OptionUpdateKind::Value});
    }
}

// Source "mode" (enum 0..2); "detail" disabled while mode is 2; "extra"
// hidden while mode is 1 or 2; "secret" hidden by its own flag; "typed" is
// listed with the double 2.0, which an enum value never equals.
struct DependencyGroup {
    Config config;
    explicit DependencyGroup(bool confirm) : config("Deps", "deps", confirm) {
        config.add_enum_option("mode", "Mode", "", kResolutions, 0);
        config.add_bool_option("detail", "Detail", "", false);
        config.add_bool_option("extra", "Extra", "", false);
        config.add_bool_option("secret", "Secret", "", false, /*hidden=*/true);
        config.add_bool_option("typed", "Typed", "", false);
        // Dependencies are added after the options they join, since an id that is not in the
        // schema yet would be refused.
        config.add_option_disabled_dependency("detail", "mode", {uint32_t{2}});
        config.add_option_hidden_dependency("extra", "mode", {uint32_t{1}, uint32_t{2}});
        // By this dependency alone, secret would show again once mode leaves 0. Its own hidden
        // flag must win, so the tests expect it hidden at every mode.
        config.add_option_hidden_dependency("secret", "mode", {uint32_t{0}});
        // The values are variants, and a variant holding a double is unequal to one holding a
        // uint32_t even when both numbers are 2, so typed never becomes disabled.
        config.add_option_disabled_dependency("typed", "mode", {2.0});
    }
};

TEST(ConfigStore, DependenciesFollowTheSourceValue) {
    constexpr std::size_t kDetail = 1, kExtra = 2, kSecret = 3, kTyped = 4;
    struct Step {
        uint32_t mode;
        bool detail_disabled;
        bool extra_hidden;
        std::vector<OptionUpdate> updates;
    };
    // An update is recorded when a dependent's state flips, not whenever the source changes. From
    // 2 to 1, detail is enabled again, but extra stays hidden because 1 is on its list too, so
    // only detail is recorded. From 1 to 0, only extra flips. The source itself adds no entry.
    const std::vector<Step> steps = {
        {2, true, true,
         {{kDetail, {OptionUpdateKind::DisabledState}}, {kExtra, {OptionUpdateKind::HiddenState}}}},
        {2, true, true, {}},  // the same value twice records nothing more
        {1, false, true, {{kDetail, {OptionUpdateKind::DisabledState}}}},
        {0, false, false, {{kExtra, {OptionUpdateKind::HiddenState}}}},
    };
    // In the second round nothing is ever applied, so the same expectations hold there only if the
    // dependencies are judged by the pending value.
    for (bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "with confirmation (pending values count)" : "without confirmation");
        DependencyGroup g(confirm);
        for (const Step& step : steps) {
            SCOPED_TRACE("mode " + std::to_string(step.mode));
            g.config.clear_updates();
            g.config.set_option_value("mode", step.mode);
            EXPECT_EQ(g.config.is_option_disabled(kDetail), step.detail_disabled);
            EXPECT_EQ(g.config.is_option_hidden(kExtra), step.extra_hidden);
            EXPECT_TRUE(g.config.is_option_hidden(kSecret));
            EXPECT_FALSE(g.config.is_option_disabled(kTyped));
            // The fatal form stops here on a size mismatch, since the loop below indexes both
            // lists by the expected length.
            ASSERT_EQ(g.config.get_updates().size(), step.updates.size());
            for (std::size_t i = 0; i < step.updates.size(); ++i) {
                EXPECT_EQ(g.config.get_updates()[i].option_index, step.updates[i].option_index);
                EXPECT_EQ(g.config.get_updates()[i].kinds, step.updates[i].kinds);
            }
        }
    }
}

TEST(ConfigStore, DiscardReevaluatesDependenciesFromTheRestoredValues) {
    DependencyGroup g(/*confirm=*/true);
    g.config.set_option_value("mode", uint32_t{2});
    // Without this check the test could pass even if the pending value had never disabled
    // anything.
    ASSERT_TRUE(g.config.is_option_disabled(1));
    // The current mode is still 0, so after the discard neither detail, disabled at 2, nor extra,
    // hidden at 1 and 2, is affected any more.
    g.config.discard_pending_changes();
    EXPECT_FALSE(g.config.is_option_disabled(1));
    EXPECT_FALSE(g.config.is_option_hidden(2));
}

TEST(ConfigStore, BadIndexOrIdThrowsTheTextsOfTheErrors) {
    Group g(/*confirm=*/false);
    // With four options the valid indexes are 0 to 3, so the count itself is the first index that
    // must throw.
    const std::size_t count = g.config.get_schema().options.size();
    struct Case {
        std::function<void()> call;
        std::string text;
    };
    const std::vector<Case> cases = {
        {[&] { g.config.get_option(count); }, "Option index out of range: " + std::to_string(count)},
        {[&] { g.config.get_option(12345); }, "Option index out of range: 12345"},
        {[&] { g.config.get_schema().get_option_by_id("nope"); }, "Option ID not found: nope"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            // Reached when the call returns normally; without it a missing exception would go
            // unnoticed. An exception of another type is not caught here and fails the test
            // through GoogleTest.
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const std::out_of_range& e) {
            EXPECT_EQ(std::string(e.what()), c.text);
        }
    }
    // The last valid index still works, which pins the bound from the other side.
    EXPECT_EQ(g.config.get_option(count - 1).id, "label");
    // The default value of an unknown id is the empty value, so this lookup by id does not throw.
    EXPECT_EQ(g.config.get_option_default_value("nope"), ConfigValue{});
    EXPECT_EQ(g.config.get_option_default_value("ds"), ConfigValue(50.0));
}

TEST(ConfigStore, ShortNumberFormIsAPercentageFromZeroToHundred) {
    Config config("General", "general", false);
    config.add_number_option("rumble", "Rumble", "", 25.0);
    // Asking for the number alternative throws if the option was stored as another kind. The call
    // above gave just the default 25.0, so the limits, step and precision checked below were
    // filled in by the short form.
    const auto& n = std::get<xlate::config::ConfigOptionNumber>(config.get_option(0).variant);
    EXPECT_EQ(config.get_option(0).type, xlate::config::ConfigOptionType::Number);
    EXPECT_EQ(n.min, 0.0);
    EXPECT_EQ(n.max, 100.0);
    EXPECT_EQ(n.step, 1.0);
    EXPECT_EQ(n.precision, 0);
    EXPECT_TRUE(n.percent);
    EXPECT_EQ(config.get_option_value("rumble"), ConfigValue(25.0));
}

TEST(ConfigStore, StateSettersRecordTheirUpdatesAndIgnoreUnknownIds) {
    Group g(/*confirm=*/false);
    EXPECT_TRUE(g.config.set_option_disabled("ds", true));
    // The result says whether the id is known, not whether something changed: the repeated call
    // still returns true yet adds nothing to the updates.
    EXPECT_TRUE(g.config.set_option_disabled("ds", true));  // no change: no record
    EXPECT_TRUE(g.config.set_option_disabled_reason("ds", "Needs Vulkan"));
    EXPECT_TRUE(g.config.set_option_description("res", "New text"));
    EXPECT_TRUE(g.config.set_enum_option_value_disabled("res", 2, true));

    EXPECT_TRUE(g.config.is_option_disabled(1));
    EXPECT_EQ(g.config.get_option_disabled_reason(1), "Needs Vulkan");
    // An option that was never given a reason answers with empty text.
    EXPECT_EQ(g.config.get_option_disabled_reason(0), "");
    EXPECT_EQ(g.config.get_option(0).description, "New text");
    EXPECT_TRUE(g.config.is_enum_option_value_disabled(0, 2));
    EXPECT_FALSE(g.config.is_enum_option_value_disabled(0, 1));

    // This is a reference to the live list, not a copy; the checks after push_option_change read
    // the new contents through it.
    const std::vector<OptionUpdate>& updates = g.config.get_updates();
    // Four recorded changes make two entries, because changes to one option gather in one entry.
    // The entries stand in order of first change, so ds (index 1) precedes res (index 0), and the
    // kinds keep the order in which they were recorded.
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[0].option_index, 1u);
    EXPECT_EQ(updates[0].kinds,
              (std::vector<OptionUpdateKind>{OptionUpdateKind::DisabledState, OptionUpdateKind::DisabledReason}));
    EXPECT_EQ(updates[1].option_index, 0u);
    EXPECT_EQ(updates[1].kinds,
              (std::vector<OptionUpdateKind>{OptionUpdateKind::Description, OptionUpdateKind::DisabledEnumValues}));

    // A notice from outside joins the option's entry; an index past the
    // schema is dropped.
    g.config.push_option_change(1, OptionUpdateKind::Value);
    // Index 4 is one past label, the last of the four options, so this notice must leave no trace.
    g.config.push_option_change(4, OptionUpdateKind::Value);
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[0].kinds.back(), OptionUpdateKind::Value);

    // Starting from an empty list lets the final check prove that none of the refused calls below
    // left an update.
    g.config.clear_updates();
    EXPECT_FALSE(g.config.set_option_disabled("nope", true));
    EXPECT_FALSE(g.config.set_option_disabled_reason("nope", "x"));
    EXPECT_FALSE(g.config.set_option_description("nope", "x"));
    EXPECT_FALSE(g.config.set_enum_option_value_disabled("nope", 1, true));
    EXPECT_FALSE(g.config.add_option_change_callback("nope", {}));
    EXPECT_FALSE(g.config.add_option_disabled_dependency("nope", "res", {uint32_t{1}}));
    EXPECT_TRUE(g.config.get_updates().empty());
}

TEST(ConfigStore, EnumListLookupsIgnoreLetterCase) {
    using List = std::vector<xlate::config::ConfigOptionEnumOption>;
    EXPECT_EQ(Config::find_enum_option_by_key(kResolutions, "original2X")->value, 1u);
    // The whole key has to match apart from letter case: "Original2" is just the front part of
    // "Original2x", so the lookup returns the end iterator. Compare with the end before using a
    // result.
    EXPECT_EQ(Config::find_enum_option_by_key(kResolutions, "Original2"), kResolutions.end());
    EXPECT_EQ(Config::find_enum_option_by_value(kResolutions, 2)->key, "Auto");
    EXPECT_EQ(Config::find_enum_option_by_value(kResolutions, 3), kResolutions.end());

    struct Case {
        const char* key;
        uint32_t value;
        bool unused;
    };
    // A pair counts as unused when both its key and its value are free. "Auto" with 7 fails on the
    // key, "New" with 1 fails on the value that Original2x holds, and "New" with 7 passes.
    for (const Case& c : {Case{"Auto", 7, false}, Case{"AUTO", 7, false}, Case{"New", 1, false},
                          Case{"New", 7, true}}) {
        EXPECT_EQ(Config::is_enum_option_unused(kResolutions, c.key, c.value), c.unused) << c.key << " " << c.value;
    }
    EXPECT_TRUE(Config::is_enum_option_unused(List{}, "Auto", 2));
}

TEST(ConfigStore, SecondOptionWithOneIdKeepsBothRecordsAndMapsTheLaterOne) {
    Config config("General", "general", false);
    config.add_bool_option("flag", "First", "", false);
    // The second registration under one id is neither refused nor merged, even though its type
    // differs. Lookups by id then reach the later record, and the value becomes its default, 7.5
    // in place of false.
    config.add_number_option("flag", "Second", "", 0, 10, 1, 1, false, 7.5);
    EXPECT_EQ(config.get_schema().options.size(), 2u);
    EXPECT_EQ(config.get_schema().get_option_by_id("flag").name, "Second");
    EXPECT_EQ(config.get_option_value("flag"), ConfigValue(7.5));
}

} // namespace

} // namespace xlate::test
