// The settings page: its rows in schema order, the Apply footer and its
// enabled state, the change notices of every kind reaching the rows on the
// next Update, descriptions as markup or as escaped text, and notices for
// options without a row.
#include <fstream>

#include <nlohmann/json.hpp>

#include "settings_support.h"
#include "xlateui/button.h"
#include "xlateui/label.h"
#include "xlateui/radio.h"
#include "xlateui/settings_page.h"

namespace xlateui::test {
namespace {

using xlate::config::Config;
using xlate::config::ConfigValue;

class PageTest : public SettingsTest {
protected:
    // One option of each kind, so each kind of row is covered. The enum values 0, 2 and 4 differ
    // from their positions 0, 1 and 2 on purpose, so mixing up the two shows. The first
    // description has markup and a line break for the test on descriptions.
    static Config group(bool confirm) {
        Config config("Test", "test", confirm);
        config.add_enum_option("quality", "Quality", "Sets the <b>quality</b>.\nSecond line",
                               {{0, "Off", "Off"}, {2, "2x", "2x"}, {4, "4x", "4x"}}, 2);
        config.add_bool_option("fast", "Fast", "Goes fast.", true);
        config.add_number_option("level", "Level", "The level.", 0, 10, 1, 0, false, 5);
        // "level" is hidden while "fast" is false. As "fast" starts as true, the row is visible
        // until a test switches it off.
        config.add_option_hidden_dependency("level", "fast", {ConfigValue{false}});
        return config;
    }
    // The page works on the caller's group through its address, so changes made directly on the
    // group are what the page has to notice.
    ConfigPageOptionsMenu* page(Config& config, bool markup = true) {
        return context.create_element<ConfigPageOptionsMenu>(context.get_root_element(), &config, markup);
    }
    // Rows follow the order of the schema, so the option added first is at position 0.
    static ConfigOptionEnum* quality(ConfigPageOptionsMenu* p) {
        return dynamic_cast<ConfigOptionEnum*>(p->get_option_elements()[0]);
    }
    static void update(ConfigPageOptionsMenu* p) { p->process_event(Event{EventType::Update, std::monostate{}}); }
    // The file is named after the group's id. The last argument makes the parser return a
    // discarded value, instead of throwing, when the file is missing or malformed.
    nlohmann::json file() const {
        std::ifstream in(folder / "test.json");
        return nlohmann::json::parse(in, nullptr, false);
    }
};

TEST_F(PageTest, ApplyFollowsThePendingChangesAndMenuActionTwoApplies) {
    Config config = group(true);
    ConfigPageOptionsMenu* p = page(config);
    Button* apply = p->get_apply_button();
    ASSERT_NE(apply, nullptr);
    EXPECT_EQ(p->footer->get_display(), Display::Flex);
    EXPECT_FALSE(apply->is_enabled());

    // The choice at position 2 has the value 4. With confirmation on it is only pending, so the
    // stored value remains 2 until Apply is clicked.
    quality(p)->get_radio()->get_options()[2]->get_base()->Click();
    EXPECT_TRUE(apply->is_enabled());
    EXPECT_EQ(config.get_option_value("quality"), ConfigValue{2u});
    apply->get_base()->Click();
    EXPECT_FALSE(apply->is_enabled());
    EXPECT_EQ(config.get_option_value("quality"), ConfigValue{4u});
    EXPECT_EQ(file()["quality"], "4x");

    quality(p)->get_radio()->get_options()[0]->get_base()->Click();
    EXPECT_TRUE(apply->is_enabled());
    // The menu action stores the value like the button does, but the button's own state is not
    // refreshed until the Update below. A click on a choice or on the button changes it at once.
    p->process_event(Event{EventType::MenuAction, EventMenuAction{MenuAction::Apply}});
    EXPECT_EQ(file()["quality"], "Off");
    // The button follows at the next Update.
    update(p);
    EXPECT_FALSE(apply->is_enabled());
    // Other menu actions apply nothing.
    quality(p)->get_radio()->get_options()[1]->get_base()->Click();
    p->process_event(Event{EventType::MenuAction, EventMenuAction{MenuAction::Accept}});
    // The click above chose value 2 while 0 is stored, so there is a change that Accept could have
    // applied by mistake.
    EXPECT_TRUE(config.has_pending_changes());
}

TEST_F(PageTest, AGroupWithoutConfirmationStoresAtOnceAndHasNoFooter) {
    Config config = group(false);
    ConfigPageOptionsMenu* p = page(config);
    // The footer element exists in both modes; here it is merely hidden and has no button.
    EXPECT_EQ(p->get_apply_button(), nullptr);
    EXPECT_EQ(p->footer->get_display(), Display::None);
    // With the footer hidden, the page's own lower edge is the visible one and gets the rounded
    // corner.
    EXPECT_EQ(p->get_properties().at(doc::PropertyId::BorderBottomLeftRadius), doc::Property(16.0f, doc::Unit::Dp));
    quality(p)->get_radio()->get_options()[0]->get_base()->Click();
    EXPECT_EQ(config.get_option_value("quality"), ConfigValue{0u});
    // The row after a hidden option's: hidden options get rows too.
    ASSERT_EQ(p->get_option_elements().size(), 3u);
    EXPECT_EQ(p->get_option_elements()[2]->get_option_id(), "level");
}

TEST_F(PageTest, EveryChangeKindReachesItsRowAtTheNextUpdate) {
    struct Case {
        const char* kind;
        void (*change)(Config&);
        bool (*shown)(ConfigPageOptionsMenu*, SettingsTest&);
    };
    // Each row pairs a change made on the group, behind the page's back, with a check on what the
    // page shows. The check has to be false before the Update and true after it.
    const Case cases[] = {
        {"0 disabled", [](Config& c) { c.set_option_disabled("quality", true); },
         [](ConfigPageOptionsMenu* p, SettingsTest&) {
             return !quality(p)->get_radio()->get_options()[0]->is_enabled();
         }},
        {"1 hidden", [](Config& c) { c.set_option_value("fast", false); },
         [](ConfigPageOptionsMenu* p, SettingsTest&) {
             // Switching "fast" off is only pending in this group, yet it must already hide the
             // dependent "level".
             return p->get_option_elements()[2]->get_display() == Display::None;
         }},
        {"2 disabled reason", [](Config& c) { c.set_option_disabled_reason("quality", "Not now"); },
         [](ConfigPageOptionsMenu* p, SettingsTest&) {
             return inner(quality(p)->get_disabled_reason_label()) == "Not now";
         }},
        {"3 enum value disabled", [](Config& c) { c.set_enum_option_value_disabled("quality", 1, true); },
         [](ConfigPageOptionsMenu* p, SettingsTest&) {
             const auto& choices = quality(p)->get_radio()->get_options();
             // The number 1 in the change is a position, not a value: it stands for the choice
             // with value 2. The neighbours must stay enabled, which tells this case apart from
             // disabling the whole option.
             return choices[0]->is_enabled() && !choices[1]->is_enabled() && choices[2]->is_enabled();
         }},
        {"4 value", [](Config& c) { c.discard_pending_changes(); },
         [](ConfigPageOptionsMenu* p, SettingsTest&) { return quality(p)->get_radio()->get_index() == 1; }},
        {"5 description", [](Config& c) { c.set_option_description("quality", "New text"); },
         [](ConfigPageOptionsMenu* p, SettingsTest&) { return inner(p->get_description()) == "New text"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Config config = group(true);
        ConfigPageOptionsMenu* p = page(config);
        // The description panel shows the focused option, so the description case needs "quality"
        // focused before its text changes.
        p->config_option_focused("quality");
        // A pending value the rows have not been told about: only a
        // discard's value notices bring the rows back to the stored one.
        config.set_option_value("quality", 4u);
        // This moves the radio to position 2, for value 4. Without it the radio would still be at
        // position 1, and the value case would count as shown before the discard was delivered.
        quality(p)->refresh_value();
        c.change(config);
        // Texts wait for the frame, which also runs the page's Update.
        EXPECT_FALSE(c.shown(p, *this));
        update(p);
        frame();
        EXPECT_TRUE(c.shown(p, *this));
        // The page must empty the list once it has handled it, or the same notices would come back
        // at the next Update.
        EXPECT_TRUE(config.get_updates().empty());
        // The loop goes on by itself.
        EXPECT_TRUE(context.is_update_queued(p->get_resource_id()));
    }
}

TEST_F(PageTest, DescriptionsAreMarkupOnTheModalAndEscapedTextElsewhere) {
    Config config = group(false);
    // Both pages show the same group, so any difference between the texts comes from the markup
    // argument.
    ConfigPageOptionsMenu* markup = page(config, true);
    ConfigPageOptionsMenu* literal = page(config, false);
    markup->config_option_focused("quality");
    literal->config_option_focused("quality");
    frame();
    EXPECT_EQ(markup->get_description_option_id(), "quality");
    EXPECT_EQ(inner(markup->get_description()), "Sets the <b>quality</b>.\nSecond line");
    // As literal text the angle brackets are escaped, and the newline, which markup would treat as
    // a space, becomes a break element.
    EXPECT_EQ(inner(literal->get_description()), "Sets the &lt;b&gt;quality&lt;/b&gt;.<br/>Second line");
    // The pointer leaving the page empties the panel but keeps the option.
    markup->process_event(Event{EventType::Hover, EventHover{false}});
    frame();
    EXPECT_EQ(inner(markup->get_description()), "");
    EXPECT_EQ(markup->get_description_option_id(), "quality");
}

TEST_F(PageTest, ANoticeForAnOptionWithoutARowIsReportedOnceAndTheOthersApply) {
    Config config = group(false);
    xlate::config::ConfigOption odd;
    odd.id = "odd";
    // No row kind matches type 9, so the option is part of the group but the page builds no row
    // for it. That is why the count below stays at 3.
    odd.type = static_cast<xlate::config::ConfigOptionType>(9);
    config.add_option(odd);
    ConfigPageOptionsMenu* p = page(config);
    ASSERT_EQ(p->get_option_elements().size(), 3u);
    // Two changes to the same option must give a single report. The change to "quality" comes
    // last, so the page has to carry on past the option it cannot find.
    config.set_option_disabled("odd", true);
    config.set_option_disabled_reason("odd", "x");
    config.set_option_disabled("quality", true);
    ::testing::internal::CaptureStdout();
    update(p);
    // Text still in the stdio buffer is pushed out before the capture is read. The comparison is
    // exact, so a second report would fail it.
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Failed to update conf option: 'odd'\n");
    EXPECT_FALSE(quality(p)->get_radio()->get_options()[0]->is_enabled());
}

} // namespace
} // namespace xlateui::test
