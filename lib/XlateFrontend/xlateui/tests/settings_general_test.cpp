// The general and sound groups: the files a first start writes, a stored
// value reaching the getters, the getters before the group exists, the
// General page with the program's flags, and slider moves reaching the
// getters through the published values.
#include <cstdlib>
#include <stdexcept>
#include <variant>

#include <nlohmann/json.hpp>

#include "settings_support.h"
#include "xlateui/config_option.h"
#include "xlateui/general_settings.h"
#include "xlateui/input_settings.h"
#include "xlateui/label.h"
#include "xlateui/settings_page.h"
#include "xlateui/slider.h"

namespace xlateui::test {
namespace {

using xlate::config::Config;
using json = nlohmann::json;

// The members are rumble, gyro and mouse in that order, so these flags create the rumble option
// and leave out the two sensitivities.
constexpr config::GeneralTabFlags kProgramFlags{true, false, false};

class GeneralTest : public SettingsTest {
protected:
    // The general group is uninstalled before the base fixture cleans up, so a test that expects
    // no group, such as the one on the getters' message, does not meet the group of an earlier
    // test.
    void TearDown() override {
        config::install_general_config(nullptr);
        SettingsTest::TearDown();
    }
    // Stored values take effect in here, so a test that wants its own file must write it before
    // this call. The defaults reach the files here too, without a separate save.
    void start(config::GeneralTabFlags flags = kProgramFlags) {
        config::create_general_tab(flags, "General");
        config::create_sound_tab("Sound");
        config::finalize();
    }
    // The file as python's json.tool reads it.
    json stored(const std::string& file) const {
        // A second JSON reader checks the syntax: json.tool exits with an error on malformed
        // input. It also keeps 25 and 25.0 apart when it rewrites the file, so the number types
        // seen in the result are those of the original. The paths sit in single quotes for the
        // shell, and python3 must be on the path.
        const std::string path = (folder / file).string();
        const std::string out = (folder / (file + ".tool")).string();
        const std::string command = "python3 -m json.tool '" + path + "' > '" + out + "'";
        // This check does not end the helper. After a failed run the redirected output is empty,
        // and the parse below throws.
        EXPECT_EQ(std::system(command.c_str()), 0) << file;
        return json::parse(xlate::test::read_text(folder / (file + ".tool")));
    }
};

TEST_F(GeneralTest, AFirstStartWritesBothFilesWithTheirDefaultsByKey) {
    start();
    const json general = stored("general.json");
    // Comparing the whole object also catches extra keys: with the program's flags neither
    // sensitivity may be written. The input mode is stored by its name, not by a number.
    EXPECT_EQ(general, (json{{"debug_mode", false},
                             {"rumble_strength", 25},
                             {"joystick_deadzone", 5},
                             {"background_input_mode", "On"}}));
    // The comparison above treats 25 and 25.0 as equal, so the integer form in the file needs
    // checks of its own.
    EXPECT_TRUE(general["rumble_strength"].is_number_integer());
    EXPECT_TRUE(general["joystick_deadzone"].is_number_integer());
    EXPECT_TRUE(general["debug_mode"].is_boolean());
    const json sound = stored("sound.json");
    EXPECT_EQ(sound, (json{{"main_volume", 100}}));
    EXPECT_TRUE(sound["main_volume"].is_number_integer());

    // The integers of the file come out of the getters as floating-point values, and the name "On"
    // as true.
    EXPECT_EQ(config::get_rumble_strength(), 25.0);
    EXPECT_EQ(config::get_joystick_deadzone(), 5.0);
    EXPECT_TRUE(config::get_background_input());
    EXPECT_FALSE(config::get_debug_mode_enabled());
}

TEST_F(GeneralTest, StoredValuesReachTheGettersThroughTheLoad) {
    xlate::test::write_text(folder / "general.json",
                            R"({"background_input_mode": "Off", "debug_mode": true, "joystick_deadzone": 12})");
    start();
    EXPECT_FALSE(config::get_background_input());
    EXPECT_TRUE(config::get_debug_mode_enabled());
    EXPECT_EQ(config::get_joystick_deadzone(), 12.0);
    // An option the file lacks keeps its default.
    EXPECT_EQ(config::get_rumble_strength(), 25.0);
}

// This test must not call start(). The lambdas capture nothing, which lets them convert to plain
// function pointers, and they drop the results because only the exception counts.
TEST_F(GeneralTest, EveryGetterThrowsItsMessageBeforeTheGroupExists) {
    const struct {
        const char* name;
        void (*call)();
    } getters[] = {
        {"get_joystick_deadzone", [] { config::get_joystick_deadzone(); }},
        {"get_mouse_sensitivity", [] { config::get_mouse_sensitivity(); }},
        {"get_rumble_strength", [] { config::get_rumble_strength(); }},
        {"has_mouse_sensitivity_option", [] { config::has_mouse_sensitivity_option(); }},
        {"has_rumble_strength_option", [] { config::has_rumble_strength_option(); }},
        {"get_background_input", [] { config::get_background_input(); }},
        {"get_debug_mode_enabled", [] { config::get_debug_mode_enabled(); }},
    };
    for (const auto& getter : getters) {
        SCOPED_TRACE(getter.name);
        try {
            getter.call();
            ADD_FAILURE() << "no error before create_general_tab";
        } catch (const std::runtime_error& e) {
            // Only a runtime_error is caught here; an exception of another type leaves the loop
            // and fails the test.
            EXPECT_STREQ(e.what(), "General config has not been created yet. Call create_general_tab() first.");
        }
    }
}

// The group is only created here, not finalized: which options exist is settled by
// create_general_tab() alone. No row sets all flags or leaves gyro and mouse different.
TEST_F(GeneralTest, TheFlagsDecideWhichOptionalOptionsExist) {
    const struct {
        config::GeneralTabFlags flags;
        bool rumble, gyro, mouse;
    } cases[] = {
        {{true, false, false}, true, false, false},
        {{false, true, true}, false, true, true},
        {{false, false, false}, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags.rumble << c.flags.gyro << c.flags.mouse);
        const Config& general = config::create_general_tab(c.flags, "General");
        EXPECT_EQ(general.has_option("gyro_sensitivity"), c.gyro);
        EXPECT_EQ(config::has_rumble_strength_option(), c.rumble);
        EXPECT_EQ(config::has_mouse_sensitivity_option(), c.mouse);
        if (c.mouse) {
            // This platform's default flag is false.
            EXPECT_EQ(config::get_mouse_sensitivity(), 0.0);
        } else {
            // With the group in place but the option left out, the getter fails on the type of the
            // value it finds. That is a different error from the runtime_error thrown without a
            // group, so callers should ask the has_ function first.
            EXPECT_THROW(config::get_mouse_sensitivity(), std::bad_variant_access);
        }
        if (!c.rumble) {
            EXPECT_THROW(config::get_rumble_strength(), std::bad_variant_access);
        }
        // The next round creates the same group again with other flags, so this one has to go
        // first. The reference taken above must not be used after this line.
        config::reset_settings();
    }
}

class GeneralPageTest : public GeneralTest {
protected:
    // The group is looked up by its id, so start() has to run before this.
    ConfigPageOptionsMenu* page() {
        return context.create_element<ConfigPageOptionsMenu>(context.get_root_element(), &config::get_config("general"),
                                                             true);
    }
    // The result is null when no row has the id, and also when the row is not a number row, since
    // the cast then fails. The ids asked for below belong to number options that start() creates
    // with the default flags.
    static ConfigOptionNumber* number_row(ConfigPageOptionsMenu* p, const std::string& id) {
        for (ConfigOptionElement* row : p->get_option_elements()) {
            if (row->get_option_id() == id) {
                return dynamic_cast<ConfigOptionNumber*>(row);
            }
        }
        return nullptr;
    }
};

TEST_F(GeneralPageTest, TheProgramsFlagsShowThreeRowsAndHideDebugMode) {
    start();
    ConfigPageOptionsMenu* p = page();
    // The name labels are read as laid-out text, so a frame runs first.
    frame();
    std::vector<std::string> shown;
    // A hidden option still has a row, with its display set to None. Filtering on that is what
    // keeps debug mode out of the list; the remaining names must come in schema order.
    for (ConfigOptionElement* row : p->get_option_elements()) {
        if (row->get_display() != Display::None) {
            shown.push_back(inner(row->get_name_label()));
        }
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Rumble Strength", "Joystick Deadzone", "Background Input Mode"}));
    EXPECT_FALSE(config::has_mouse_sensitivity_option());
}

TEST_F(GeneralPageTest, SliderMovesReachTheGettersAtOnce) {
    start();
    ConfigPageOptionsMenu* p = page();
    Slider* rumble = number_row(p, "rumble_strength")->get_slider();
    Slider* deadzone = number_row(p, "joystick_deadzone")->get_slider();
    // Each step moves the slider by 1: three to the right take 25 to 28, and one to the left takes
    // the deadzone from 5 to 4. No frame or Update runs before the getters are read, so the new
    // values must be published while the event is handled.
    for (int i = 0; i < 3; i++) {
        rumble->process_event({EventType::Navigate, EventNavigate{NavDirection::Right}});
    }
    deadzone->process_event({EventType::Navigate, EventNavigate{NavDirection::Left}});
    EXPECT_EQ(config::get_rumble_strength(), 28.0);
    EXPECT_EQ(config::get_joystick_deadzone(), 4.0);
}

} // namespace
} // namespace xlateui::test
