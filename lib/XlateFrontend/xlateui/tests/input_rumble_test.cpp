// Rumble per VI tick, seen where SDL hands the motor values to a virtual
// joystick. SDL passes on only values that change, so the tests read the
// sequence of changes.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "input_support.h"
#include "xlateui/input_controllers.h"
#include "xlateui/input_rumble.h"
#include "xlateui/input_settings.h"

namespace xlateinput::test {

namespace {

// A virtual game controller whose motor commands are recorded; it may
// refuse them.
class RumblePad {
public:
    // Attaches the virtual device, opens it and enters it in the controllers list, so that
    // update_rumble() can find it. A failure at SDL throws, since a test could not go on without
    // its pad.
    RumblePad(uint16_t product, bool refuses = false) : refuses_(refuses) {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.vendor_id = 0x1209;
        desc.product_id = product;
        desc.name = "Rumble Pad";
        // SDL hands this pointer back to the callback, so the object must stay at its address for
        // as long as the device is attached.
        desc.userdata = this;
        // The lambda captures nothing, so it converts to the plain function pointer SDL wants, and
        // the pad comes in through the user data. A command is recorded even when it is refused.
        desc.Rumble = [](void* self, uint16_t low, uint16_t high) {
            auto* pad = static_cast<RumblePad*>(self);
            pad->low_.push_back(low);
            pad->high_.push_back(high);
            return pad->refuses_ ? -1 : 0;
        };
        const int device = SDL_JoystickAttachVirtualEx(&desc);
        if (device < 0) {
            throw std::runtime_error(std::string("virtual joystick: ") + SDL_GetError());
        }
        controller_ = SDL_GameControllerOpen(device);
        if (controller_ == nullptr) {
            throw std::runtime_error(std::string("open virtual controller: ") + SDL_GetError());
        }
        // A device index can shift when other devices come or go, but the instance ID stays the
        // same. It is kept for the lists and for the detach.
        instance_id_ = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller_));
        add_controller(instance_id_, controller_);
        rebuild_open_controllers();
    }
    // Undoes the constructor from the end: the pad leaves the lists before its handle is closed,
    // so they do not hold a closed controller.
    ~RumblePad() {
        remove_controller(instance_id_);
        rebuild_open_controllers();
        SDL_GameControllerClose(controller_);
        // Detaching needs the current device index, which is looked up again by instance ID. The
        // loop stops there, as the detach changes the indices.
        for (int i = 0; i < SDL_NumJoysticks(); i++) {
            if (SDL_JoystickGetDeviceInstanceID(i) == instance_id_) {
                SDL_JoystickDetachVirtual(i);
                break;
            }
        }
    }
    // SDL keeps the address of this object, and the destructor closes the handle, so there must be
    // only one owner.
    RumblePad(const RumblePad&) = delete;
    RumblePad& operator=(const RumblePad&) = delete;

    SDL_GameController* controller() const { return controller_; }
    int32_t instance_id() const { return instance_id_; }
    // The high-frequency values the pad was sent, in order.
    const std::vector<uint16_t>& high() const { return high_; }
    const std::vector<uint16_t>& low() const { return low_; }

private:
    bool refuses_;
    SDL_GameController* controller_ = nullptr;
    int32_t instance_id_ = -1;
    std::vector<uint16_t> low_;
    std::vector<uint16_t> high_;
};

// The rumble levels and requests are global, so they are reset on both sides of a test. The fake
// player table decides which pad belongs to which player.
class Rumble : public testing::Test {
protected:
    void SetUp() override { reset_rumble(); }
    void TearDown() override { reset_rumble(); }

    // The pad becomes player `player` of `count`.
    void seat(const RumblePad& pad, int32_t player, uint64_t count) {
        // The slot holds a bare handle, so the pad must outlive the ticks that use it. The count
        // is overwritten each time, and the last call decides.
        players.slots[player] = pad.controller();
        players.num_players = count;
    }
    static void ticks(int n) {
        for (int i = 0; i < n; i++) {
            update_rumble();
        }
    }

    FakePlayers players;
    ScopedPlayers scoped_players{players};
    ScopedGeneralConfig general;
};

TEST_F(Rumble, AOneTickRequestRisesOnceAndDecaysToRestOverElevenTicks) {
    RumblePad pad(0x5201);
    seat(pad, 0, 1);
    set_rumble(0, true);
    update_rumble();
    set_rumble(0, false);
    EXPECT_FLOAT_EQ(get_rumble_level(0), 0.17f);
    // One tick raises the level by 0.17, and 1259 is the motor value for that level at a strength
    // of 25.
    ASSERT_EQ(pad.high(), std::vector<uint16_t>{1259});
    // The fall is slower than the rise: ten ticks do not use up the 0.17 and the eleventh ends at
    // exactly 0.
    ticks(10);
    EXPECT_GT(get_rumble_level(0), 0.0f);
    ticks(1);
    EXPECT_EQ(get_rumble_level(0), 0.0f);
    // Neighbouring small levels can give the same motor value, which SDL does not pass on, so only
    // a minimum is asked for and not one value per tick.
    ASSERT_GE(pad.high().size(), 3u);
    for (std::size_t i = 1; i < pad.high().size(); i++) {
        EXPECT_LT(pad.high()[i], pad.high()[i - 1]) << "tick " << i;
    }
    EXPECT_EQ(pad.high().back(), 0);
    // Only the high-frequency motor is driven.
    for (uint16_t low : pad.low()) {
        EXPECT_EQ(low, 0);
    }
    const std::size_t sent = pad.high().size();
    ticks(5);
    EXPECT_EQ(pad.high().size(), sent) << "a motor at rest is not sent anything new";
}

TEST_F(Rumble, AHeldRequestReachesFullStrengthOnTheSixthTick) {
    struct Case {
        double strength;
        uint16_t full;
    };
    // The full value is the strength's share of 65535: 25 percent is 16383.75, cut to 16383.
    for (const Case c : {Case{25.0, 16383}, Case{100.0, 65535}}) {
        SCOPED_TRACE(c.strength);
        // The second case would otherwise start from the full level that the first one left
        // behind.
        reset_rumble();
        general.group.set_option_value("rumble_strength", c.strength);
        RumblePad pad(0x5202);
        seat(pad, 0, 1);
        set_rumble(0, true);
        // Five ticks give 5 x 0.17 = 0.85. The sixth would give 1.02 and is held at 1.
        ticks(5);
        EXPECT_LT(get_rumble_level(0), 1.0f);
        EXPECT_LT(pad.high().back(), c.full);
        ticks(1);
        EXPECT_EQ(get_rumble_level(0), 1.0f);
        EXPECT_EQ(pad.high().back(), c.full);
        ticks(3);
        EXPECT_EQ(pad.high().size(), 6u) << "full strength held: no new value";
    }
}

TEST_F(Rumble, APadThatRefusesIsNeverSentAnotherCommand) {
    RumblePad pad(0x5203, /*refuses=*/true);
    seat(pad, 0, 1);
    set_rumble(0, true);
    ticks(4);
    // The first command is recorded and refused, which marks the pad. The level rises on the next
    // three ticks, so without the mark new values would have been sent.
    EXPECT_EQ(pad.high().size(), 1u);
    EXPECT_TRUE(get_controller_state(pad.instance_id()).rumble_unsupported);
    // Four ticks give 4 x 0.17 = 0.68.
    EXPECT_GT(get_rumble_level(0), 0.5f) << "the level still follows the request";
}

TEST_F(Rumble, NothingRumblesWithoutTheOption) {
    RumblePad pad(0x5204);
    seat(pad, 0, 1);
    set_rumble(0, true);
    // These settings have a number option but not rumble_strength, which is a different case from
    // no settings at all, tried further down.
    xlate::config::Config without{"General", "general", false};
    without.add_number_option("joystick_deadzone", "Joystick Deadzone", "", 5.0);
    xlateui::config::install_general_config(&without);
    ticks(3);
    xlateui::config::install_general_config(nullptr);
    ticks(3); // no settings at all: no throw on the VI thread either
    EXPECT_TRUE(pad.high().empty());
    // The request is on throughout, but without the option the level does not rise either.
    EXPECT_EQ(get_rumble_level(0), 0.0f);
    // Puts the fixture's own settings back before the fixture is torn down.
    xlateui::config::install_general_config(&general.group);
}

TEST_F(Rumble, PlayersWithoutPadsKeepTheirLevelsAndOthersAreDrivenAlone) {
    RumblePad first(0x5205);
    RumblePad third(0x5206);
    seat(first, 0, 3);
    seat(third, 2, 3);
    set_rumble(1, true); // a keyboard player, or one without a pad
    set_rumble(2, true);
    set_rumble(-1, true); // outside the tables: ignored
    set_rumble(kMaxPlayers, true);
    update_rumble();
    EXPECT_FLOAT_EQ(get_rumble_level(1), 0.17f);
    EXPECT_EQ(third.high(), std::vector<uint16_t>{1259});
    EXPECT_TRUE(first.high().empty()) << "0, as the motor already stands";
    players.num_players = 2; // player 2 is no longer served
    ticks(2);
    // Player 2's request is still on, but with a count of 2 only players 0 and 1 are served. Its
    // pad gets nothing more and its level stays where it was.
    EXPECT_EQ(third.high().size(), 1u);
    EXPECT_FLOAT_EQ(get_rumble_level(2), 0.17f);
}

TEST_F(Rumble, SinglePlayerModeDrivesEveryPadFromPlayerZero) {
    RumblePad one(0x5207);
    RumblePad two(0x5208);
    players.single_player = true;
    // No pad is seated and the count is 0. In this mode the pads come from the list of open
    // controllers, which each RumblePad joins when it is made.
    players.num_players = 0;
    set_rumble(1, true);
    update_rumble();
    EXPECT_TRUE(one.high().empty()) << "only player 0's request counts";
    EXPECT_EQ(get_rumble_level(1), 0.0f) << "and only player 0 is served";
    set_rumble(0, true);
    update_rumble();
    EXPECT_EQ(one.high(), std::vector<uint16_t>{1259});
    EXPECT_EQ(two.high(), std::vector<uint16_t>{1259});
}

TEST(RumbleAmplitude, ShapesTheLevelAndSaturates) {
    EXPECT_EQ(rumble_amplitude(25.0, 0.0f), 0);
    // The expected values fit the curve 3x^2 - 2x^3: for 0.17 it gives about 0.0769, and times
    // 65535 x 0.25 that is 1259.5, cut to 1259.
    EXPECT_EQ(rumble_amplitude(25.0, 0.17f), 1259);
    EXPECT_EQ(rumble_amplitude(25.0, 1.0f), 16383);
    EXPECT_EQ(rumble_amplitude(100.0, 1.0f), 65535);
    // A strength above 100 is held at the motor's maximum and a negative one at 0, so the result
    // cannot wrap around in 16 bits.
    EXPECT_EQ(rumble_amplitude(1000.0, 1.0f), 65535);
    EXPECT_EQ(rumble_amplitude(-50.0, 1.0f), 0);
    EXPECT_EQ(rumble_amplitude(100.0, 0.5f), 32767);
}

} // namespace

} // namespace xlateinput::test
