// Option rows: the value shown (pending with confirmation), enum values by
// number rather than position, per-value and whole-option disabling, the
// reason line, the number row's disabled state kept apart from its hidden
// state, empty names, and what reaches on_change.
#include "settings_support.h"
#include "xlateui/config_option.h"
#include "xlateui/label.h"
#include "xlateui/radio.h"
#include "xlateui/slider.h"
#include "xlateui/text_input.h"
#include "xlateui/toggle.h"

namespace xlateui::test {
namespace {

using xlate::config::Config;
using xlate::config::ConfigValue;

// Builds settings rows over a small Config and compares what each row shows with what that Config
// holds. Data runs two ways: a test changes the Config and calls the matching refresh method on
// the row, or it drives the inner widget as a user would and reads the callbacks' output from
// reports. The refresh calls matter, because the tests read a row's new state after asking for it
// and not straight after the Config changes. The value numbers 0, 2 and 4 leave gaps, so a number
// mistaken for a position shows up in the results.
const std::vector<xlate::config::ConfigOptionEnumOption> kQuality{{0, "Off", "Off"}, {2, "2x", "2x"}, {4, "4x", "4x"}};

class RowTest : public SettingsTest {
protected:
    // Finds the option's position by id, because a row is built from an index into the group. The
    // id must name an option of the group, since a match is what ends the search. The row gets the
    // group's address, so later changes to the same Config are what a refresh reads.
    template <typename Row>
    Row* row(const Config& config, const std::string& id) {
        std::size_t index = 0;
        while (config.get_option(index).id != id) {
            ++index;
        }
        // Both callbacks append to the fixture's reports in call order, so a test can check how
        // many reports came as well as their content.
        return context.create_element<Row>(
            context.get_root_element(), id, index, &config,
            [this](const std::string& option, ConfigValue value) { reports.changes.emplace_back(option, value); },
            [this](const std::string& option) { reports.focus.push_back(option); });
    }
    // The options cover the cases the tests need: volume has a precision of 2 and percent turned
    // off, share leaves its format to the defaults, name has an empty display name, and ghost is
    // hidden from the start. The default 2 of quality is a value number, found at position 1.
    static Config group(bool confirm) {
        Config config("Test", "test", confirm);
        config.add_enum_option("quality", "Quality", "", kQuality, 2);
        config.add_number_option("volume", "Volume", "", 0, 10, 0.5, 2, false, 2.5);
        config.add_number_option("share", "Share", "", 40);
        config.add_string_option("name", "", "", "brx");
        config.add_bool_option("fast", "Fast", "", true);
        config.add_bool_option("ghost", "Ghost", "", false, true);
        return config;
    }
    // Gives one character per choice in display order, so "110" means that the third choice alone
    // is disabled.
    static std::string enabled_choices(const ConfigOptionEnum& r) {
        std::string out;
        for (const RadioOption* o : r.get_radio()->get_options()) {
            out += o->is_enabled() ? '1' : '0';
        }
        return out;
    }
    static doc::Colourb colourb(Color c) { return {c.r, c.g, c.b, c.a}; }
    Reports reports;
};

TEST_F(RowTest, EnumValuesTravelAsTheirNumbersNotTheirPositions) {
    Config config = group(false);
    auto* r = row<ConfigOptionEnum>(config, "quality");
    EXPECT_EQ(r->get_radio()->get_index(), 1u);
    // The third choice sits at position 2 but carries the number 4, so the report must hold 4u.
    r->get_radio()->get_options()[2]->get_base()->Click();
    ASSERT_EQ(reports.changes.size(), 1u);
    EXPECT_EQ(reports.changes[0].first, "quality");
    EXPECT_EQ(reports.changes[0].second, ConfigValue{4u});
    // The row never writes the group.
    EXPECT_EQ(config.get_option_value("quality"), ConfigValue{2u});

    // A number no value carries selects no choice.
    config.set_option_value("quality", 3u);
    r->refresh_value();
    // No entry of kQuality carries 3, and the index becomes 3, one past the last position, which
    // stands for no selection.
    EXPECT_EQ(r->get_radio()->get_index(), 3u);
    // A value of another kind leaves the choice.
    config.set_option_value("quality", 4u);
    // 4 is the number of the third entry, so the index goes from 3 to position 2.
    r->refresh_value();
    EXPECT_EQ(r->get_radio()->get_index(), 2u);
    EXPECT_EQ(r->get_type_name(), "ConfigOptionEnum");
}

TEST_F(RowTest, RowsShowThePendingValueOnlyWhenTheGroupNeedsConfirmation) {
    // The same steps run for both kinds of group, because what a row shows must not depend on
    // confirmation; the difference lies in what get_option_value returns.
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm);
        Config config = group(confirm);
        auto* choice = row<ConfigOptionEnum>(config, "quality");
        auto* toggle = row<ConfigOptionBool>(config, "fast");
        auto* slider = row<ConfigOptionNumber>(config, "volume");
        auto* text = row<ConfigOptionString>(config, "name");
        config.set_option_value("quality", 0u);
        config.set_option_value("fast", false);
        config.set_option_value("volume", 7.5);
        config.set_option_value("name", std::string("vtq"));
        for (ConfigOptionElement* r : std::initializer_list<ConfigOptionElement*>{choice, toggle, slider, text}) {
            r->refresh_value();
        }
        EXPECT_EQ(choice->get_radio()->get_index(), 0u);
        EXPECT_FALSE(toggle->get_toggle()->is_checked());
        EXPECT_EQ(slider->get_slider()->get_value(), 7.5);
        EXPECT_EQ(text->get_text_input()->get_text(), "vtq");
        // Refreshing reports nothing back.
        EXPECT_TRUE(reports.changes.empty());
        // With confirmation the new value is still pending: the row already shows 0 while the
        // group's value remains the default 2.
        if (confirm) {
            EXPECT_EQ(config.get_option_value("quality"), ConfigValue{2u});
        }
    }
}

TEST_F(RowTest, DisablingTheOptionOverridesThePerValueStatesUntilItIsEnabledAgain) {
    Config config = group(false);
    auto* r = row<ConfigOptionEnum>(config, "quality");
    EXPECT_EQ(enabled_choices(*r), "111");
    // The 2 here is a position, unlike the value numbers used elsewhere: the third choice, with
    // number 4, goes off and gives "110". Taken as a number it would have given "101".
    config.set_enum_option_value_disabled("quality", 2, true);
    r->refresh_enum_option_states();
    EXPECT_EQ(enabled_choices(*r), "110");
    config.set_option_disabled("quality", true);
    r->refresh_enabled();
    EXPECT_EQ(enabled_choices(*r), "000");
    config.set_option_disabled("quality", false);
    r->refresh_enabled();
    // The choice disabled earlier is still off although refresh_enum_option_states was not called
    // again, so refresh_enabled has to apply the per-value states too.
    EXPECT_EQ(enabled_choices(*r), "110");
}

TEST_F(RowTest, TheReasonLineShowsTheReasonEscapedAndEmptiesWithoutOne) {
    Config config = group(false);
    auto* r = row<ConfigOptionEnum>(config, "quality");
    config.set_option_disabled_reason("quality", "Needs <b>more</b>");
    r->refresh_disabled_reason();
    // Label text is queued, so the context has to run its updates before the inner markup can be
    // read.
    frame();
    EXPECT_EQ(inner(r->get_disabled_reason_label()), "Needs &lt;b&gt;more&lt;/b&gt;");
    EXPECT_EQ(r->get_disabled_reason_label()->get_properties().at(doc::PropertyId::Color),
              doc::Property::Colour(colourb(get_theme_color(ThemeColor::Primary))));
    config.set_option_disabled_reason("quality", "");
    r->refresh_disabled_reason();
    frame();
    EXPECT_EQ(inner(r->get_disabled_reason_label()), "");
}

TEST_F(RowTest, ANumberRowKeepsItsDisabledStateApartFromItsHiddenState) {
    Config config = group(false);
    config.add_enum_option("mode", "Mode", "", {{0, "A", "A"}, {1, "B", "B"}}, 0);
    // The listed values are those that hide volume: it shows while mode is 0 and disappears when
    // mode becomes 1.
    config.add_option_hidden_dependency("volume", "mode", {ConfigValue{1u}});
    auto* r = row<ConfigOptionNumber>(config, "volume");
    config.set_option_disabled("volume", true);
    r->refresh_enabled();
    r->refresh_hidden();
    // Shown but disabled: the row itself stays enabled.
    EXPECT_EQ(r->get_display(), Display::Flex);
    // Disabling the option reaches the slider and the name label but not the row, whose own
    // enabled flag follows hiding.
    EXPECT_TRUE(r->is_enabled());
    EXPECT_FALSE(r->get_slider()->is_enabled());
    EXPECT_FALSE(r->get_name_label()->is_enabled());

    config.set_option_value("mode", 1u);
    r->refresh_hidden();
    EXPECT_EQ(r->get_display(), Display::None);
    EXPECT_FALSE(r->is_enabled());
    // Shown again, still disabled.
    config.set_option_value("mode", 0u);
    r->refresh_hidden();
    EXPECT_TRUE(r->is_enabled());
    // Showing the row again must not switch the slider back on, since the option is still disabled
    // in the group.
    EXPECT_FALSE(r->get_slider()->is_enabled());
    config.set_option_disabled("volume", false);
    r->refresh_enabled();
    EXPECT_TRUE(r->get_slider()->is_enabled());
}

TEST_F(RowTest, NumberRowsFormatByPercentAndPrecision) {
    Config config = group(false);
    auto* decimal = row<ConfigOptionNumber>(config, "volume");
    auto* percent = row<ConfigOptionNumber>(config, "share");
    // Precision 2 turns 2.5 into "2.50", while share, added without format arguments, is shown as
    // a percentage without decimals.
    EXPECT_EQ(decimal->get_slider()->get_label_text(), "2.50");
    EXPECT_EQ(percent->get_slider()->get_label_text(), "40%");
    EXPECT_EQ(decimal->get_name_label()->get_properties().at(doc::PropertyId::MarginBottom),
              doc::Property(8.0f, doc::Unit::Dp));
}

TEST_F(RowTest, AnEmptyNameKeepsAnEmptyLabelAndDropsTheTopPadding) {
    Config config = group(false);
    auto* unnamed = row<ConfigOptionString>(config, "name");
    auto* named = row<ConfigOptionBool>(config, "fast");
    frame();
    EXPECT_EQ(inner(unnamed->get_name_label()), "");
    // An unnamed row has no top padding, where a named one has 12dp; the label element exists in
    // both.
    EXPECT_EQ(unnamed->get_properties().at(doc::PropertyId::PaddingTop), doc::Property(0.0f, doc::Unit::Dp));
    EXPECT_EQ(named->get_properties().at(doc::PropertyId::PaddingTop), doc::Property(12.0f, doc::Unit::Dp));
    EXPECT_EQ(inner(named->get_name_label()), "Fast");
}

TEST_F(RowTest, AHiddenOptionGetsARowWithDisplayNoneThatIsDisabled) {
    Config config = group(false);
    auto* r = row<ConfigOptionBool>(config, "ghost");
    // No refresh is called here, so creating the row must already apply the hidden flag.
    EXPECT_EQ(r->get_display(), Display::None);
    EXPECT_FALSE(r->is_enabled());
    EXPECT_FALSE(r->get_toggle()->is_enabled());
}

TEST_F(RowTest, UserChangesReachOnChangeWithTheKindsAlternative) {
    Config config = group(false);
    auto* toggle = row<ConfigOptionBool>(config, "fast");
    auto* text = row<ConfigOptionString>(config, "name");
    toggle->get_toggle()->get_base()->Click();
    // The event carries the field's whole text, so the report is "vtq" with nothing left of the
    // default "brx".
    text->get_text_input()->handle_event(Event{EventType::Text, EventText{"vtq"}});
    ASSERT_EQ(reports.changes.size(), 2u);
    // The default of fast is true, so one click reports false, held as a bool and not as a number.
    EXPECT_EQ(reports.changes[0], (std::pair<std::string, ConfigValue>{"fast", false}));
    EXPECT_EQ(reports.changes[1], (std::pair<std::string, ConfigValue>{"name", std::string("vtq")}));
}

TEST_F(RowTest, FocusAndHoverNameTheOptionAndTheirEndsDoNot) {
    Config config = group(false);
    auto* r = row<ConfigOptionEnum>(config, "quality");
    r->process_event(Event{EventType::Hover, EventHover{true}});
    r->process_event(Event{EventType::Hover, EventHover{false}});
    r->process_event(Event{EventType::Focus, EventFocus{false}});
    r->get_radio()->get_options()[0]->focus();
    // Four actions give two reports: the hover start and the focus given to a choice inside the
    // row. The hover end and the focus loss add nothing.
    EXPECT_EQ(reports.focus, (std::vector<std::string>{"quality", "quality"}));
}

} // namespace
} // namespace xlateui::test
