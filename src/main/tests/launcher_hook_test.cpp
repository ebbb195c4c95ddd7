// The launcher hook through a recording stand-in of the launcher menu.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game_registration.h"
#include "launcher_hook.h"

namespace brx::test {

namespace {

std::string unit_text(xlateui::Unit unit) {
    switch (unit) {
        case xlateui::Unit::Px:
            return "px";
        case xlateui::Unit::Dp:
            return "dp";
        case xlateui::Unit::Percent:
            return "%";
    }
    return "?";
}

// Records every call, in order, as one text line.
struct Recorder {
    std::vector<std::string> calls;
};

class RecordingStyle : public xlateui::Style {
public:
    explicit RecordingStyle(Recorder& r) : r_(r) {}
    void set_position(xlateui::Position p) override { r_.calls.push_back("position " + std::to_string(int(p))); }
    void set_top(float v, xlateui::Unit u) override { add("top", v, u); }
    void set_left(float v, xlateui::Unit u) override { add("left", v, u); }
    void set_translate_2D(float x, float y, xlateui::Unit u) override {
        r_.calls.push_back("translate " + std::to_string(x) + " " + std::to_string(y) + " " + unit_text(u));
    }
    void set_width(float v, xlateui::Unit u) override { add("width", v, u); }
    void set_height(float v, xlateui::Unit u) override { add("height", v, u); }
    float height = 0;

private:
    void add(const char* what, float v, xlateui::Unit u) {
        if (std::string(what) == "height") {
            height = v;
        }
        r_.calls.push_back(std::string(what) + " " + std::to_string(v) + " " + unit_text(u));
    }
    Recorder& r_;
};

class RecordingOptions : public xlateui::GameOptionsMenu {
public:
    explicit RecordingOptions(Recorder& r) : r_(r) {}
    void add_start_game_or_load_rom_option(const std::string& load, const std::string& start) override {
        r_.calls.push_back("option start '" + start + "' load '" + load + "'");
    }
    void add_setup_controls_option(const std::string& l) override { r_.calls.push_back("option controls '" + l + "'"); }
    void add_settings_option(const std::string& l) override { r_.calls.push_back("option settings '" + l + "'"); }
    void add_exit_option(const std::string& l) override { r_.calls.push_back("option exit '" + l + "'"); }

private:
    Recorder& r_;
};

class RecordingLauncher : public xlateui::LauncherMenu {
public:
    Recorder r;
    RecordingOptions options{r};
    std::map<std::string, std::unique_ptr<RecordingStyle>> elements;
    std::vector<uint8_t> queued;
    int images_created = 0;

    void remove_game_options_menu() override { r.calls.push_back("remove options"); }
    xlateui::GameOptionsMenu& init_game_options_menu(const std::string& game_id, const std::string& mod_game_id,
                                                     const std::string& name, std::span<const uint8_t> thumbnail,
                                                     int placement) override {
        r.calls.push_back("init options " + game_id + " " + mod_game_id + " '" + name + "' thumbnail " +
                          std::to_string(thumbnail.size()) + " placement " + std::to_string(placement));
        return options;
    }
    void queue_image_from_bytes(const std::string& name, std::vector<uint8_t> bytes) override {
        r.calls.push_back("queue image " + name);
        queued = std::move(bytes);
    }
    xlateui::Style* find_element(const std::string& id) override {
        const auto it = elements.find(id);
        return it != elements.end() ? it->second.get() : nullptr;
    }
    xlateui::Style& add_image(const std::string& id, const std::string& source) override {
        r.calls.push_back("image " + id + " source " + source);
        images_created++;
        auto& slot = elements[id];
        slot = std::make_unique<RecordingStyle>(r);
        return *slot;
    }
};

class LauncherHook : public ::testing::Test {
protected:
    void SetUp() override {
        if (supported_games().empty()) {
            supported_games().push_back(make_game_entry());
        }
    }
};

} // namespace

TEST_F(LauncherHook, BuildsTheLogoAndTheGameMenuInOrder) {
    RecordingLauncher launcher;
    launcher_hook(launcher);
    const std::string thumbnail = std::to_string(make_game_entry().thumbnail.size());
    const std::vector<std::string> expected = {
        "remove options",
        "queue image ?/game/brx.vtq.circuit.us/logo",
        "image brx-logo source ?/game/brx.vtq.circuit.us/logo",
        "position 0",
        "top 25.000000 %",
        "left 50.000000 %",
        "translate -50.000000 -50.000000 %",
        "width 520.000000 dp",
        "height 157.733337 dp",
        "init options brx.vtq.circuit.us virudevevuviv 'BRX vs. VTQ Circuit' thumbnail " + thumbnail + " placement 1",
        "option start 'Start Game' load 'Load ROM'",
        "option controls 'Controls'",
        "option settings 'Settings'",
        "option exit 'Exit'",
    };
    EXPECT_EQ(launcher.r.calls, expected);
    EXPECT_FLOAT_EQ(launcher.elements.at(kLogoElementId)->height, 520.0f * 364.0f / 1200.0f);

    // The queued bytes are the 1200 x 364 PNG built into the program.
    const std::vector<uint8_t>& png = launcher.queued;
    ASSERT_GT(png.size(), 24u);
    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(std::equal(signature, signature + 8, png.begin()));
    const auto be32 = [&](std::size_t at) {
        return uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 | png[at + 3];
    };
    EXPECT_EQ(be32(16), 1200u);
    EXPECT_EQ(be32(20), 364u);
}

TEST_F(LauncherHook, RebuildsKeepOneLogoAndQueueTheImageEachTime) {
    RecordingLauncher launcher;
    for (int i = 0; i < 3; i++) {
        launcher_hook(launcher);
    }
    EXPECT_EQ(launcher.images_created, 1);
    EXPECT_EQ(launcher.elements.size(), 1u);
    EXPECT_EQ(
        std::count(launcher.r.calls.begin(), launcher.r.calls.end(), "queue image ?/game/brx.vtq.circuit.us/logo"), 3);
    EXPECT_EQ(std::count(launcher.r.calls.begin(), launcher.r.calls.end(), "remove options"), 3);
}

TEST(LauncherSlot, HoldsTheHookTheProgramSets) {
    EXPECT_FALSE(xlateui::get_launcher_init_callback());
    xlateui::set_launcher_init_callback(launcher_hook);
    EXPECT_TRUE(xlateui::get_launcher_init_callback());
    xlateui::set_launcher_init_callback(nullptr);
}

} // namespace brx::test
