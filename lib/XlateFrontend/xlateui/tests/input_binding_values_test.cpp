// Values of bindings against the keyboard snapshot and two SDL virtual game
// controllers.
#include <array>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "input_support.h"
#include "xlateui/input_bindings.h"
#include "xlateui/input_controllers.h"

namespace xlateinput::test {

namespace {

using xlateinput::InputBinding;
using xlateinput::InputType;

// The vector lets a test write its bindings as a braced list; pointer and length go on separately,
// so an empty list arrives with length 0.
bool digital(int32_t player, const std::vector<InputBinding>& bindings) {
    return xlateinput::get_bindings_digital(player, bindings.data(), bindings.size());
}
float analog(int32_t player, const std::vector<InputBinding>& bindings) {
    return xlateinput::get_bindings_analog(player, bindings.data(), bindings.size());
}

// Two pads of different makes: player 0 holds the first, player 1 the
// second, player 2 only the keyboard.
class BindingValues : public testing::Test {
protected:
    // Each pad is created before its handle goes into a slot. Slot 2 is left unset although three
    // players are counted, which makes player 2 the keyboard-only one. The snapshot stored last
    // has the full key count and no key down.
    void SetUp() override {
        one = std::make_unique<VirtualPad>(0x045E, 0x028E, "Test Pad One");
        two = std::make_unique<VirtualPad>(0x054C, 0x0CE6, "Test Pad Two");
        players.num_players = 3;
        players.slots[0] = one->controller();
        players.slots[1] = two->controller();
        xlateinput::store_keyboard_snapshot({keys.data(), static_cast<int32_t>(keys.size()), 0});
    }
    // The snapshot holds a pointer into keys, which is destroyed with the fixture, so an empty one
    // takes its place first.
    void TearDown() override { xlateinput::store_keyboard_snapshot({}); }

    // Keys pile up over several calls, since nothing clears an earlier one, while the modifiers
    // are replaced by each call. The scancode indexes the array directly and must be below
    // SDL_NUM_SCANCODES.
    void hold_key(int32_t scancode, int32_t modifiers = 0) {
        keys[scancode] = 1;
        xlateinput::store_keyboard_snapshot({keys.data(), static_cast<int32_t>(keys.size()), modifiers});
    }

    std::unique_ptr<VirtualPad> one;
    std::unique_ptr<VirtualPad> two;
    FakePlayers players;
    // Declared after players, so it is destroyed before the object it refers to.
    ScopedPlayers installed{players};
    std::array<uint8_t, SDL_NUM_SCANCODES> keys{};
};

TEST_F(BindingValues, ButtonIsReadFromThePlayersOwnController) {
    two->set_button(SDL_CONTROLLER_BUTTON_A, true);
    EXPECT_TRUE(digital(1, {button(SDL_CONTROLLER_BUTTON_A)}));
    EXPECT_FALSE(digital(0, {button(SDL_CONTROLLER_BUTTON_A)}));
    EXPECT_FALSE(digital(1, {button(SDL_CONTROLLER_BUTTON_B)}));
    EXPECT_FALSE(digital(2, {button(SDL_CONTROLLER_BUTTON_A)})) << "keyboard-only player";
    // The first index past either end of the player range reads as not pressed.
    EXPECT_FALSE(xlateinput::get_controller_button(-1, SDL_CONTROLLER_BUTTON_A));
    EXPECT_FALSE(xlateinput::get_controller_button(xlateinput::kMaxPlayers, SDL_CONTROLLER_BUTTON_A));
}

TEST_F(BindingValues, AxisDirectionValues) {
    // The id is the SDL axis number plus one, and its sign is the direction: LEFTY is axis 1, so 2
    // reads it one way and -2 the other. The offset is needed because axis 0 could not carry a
    // sign.
    struct Case {
        int raw_axis;
        int16_t raw;
        int32_t id;
        // The raw value over 32768: 8192 gives 0.25. The largest positive raw value is 32767, so
        // that direction stops just short of 1.
        float expected;
    };
    const Case cases[] = {
        {SDL_CONTROLLER_AXIS_LEFTY, -16384, -2, 0.5f},  // left stick half up
        {SDL_CONTROLLER_AXIS_LEFTY, 16384, -2, 0.0f},   // other direction
        {SDL_CONTROLLER_AXIS_LEFTY, 16384, 2, 0.5f},
        {SDL_CONTROLLER_AXIS_LEFTY, -32768, -2, 1.0f},  // full negative is exactly 1
        {SDL_CONTROLLER_AXIS_LEFTX, 32767, 1, 32767.0f / 32768.0f},
        {SDL_CONTROLLER_AXIS_RIGHTX, 8192, 3, 0.25f},
        {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767, 6, 32767.0f / 32768.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        one->set_axis(c.raw_axis, c.raw);
        EXPECT_FLOAT_EQ(xlateinput::get_controller_axis(0, c.id), c.expected);
        EXPECT_FLOAT_EQ(analog(0, {axis(c.id)}), c.expected);
        EXPECT_EQ(xlateinput::get_controller_axis(1, c.id), 0.0f) << "the other player's pad is centred";
        // Centred again so that no deflection carries over into the next case.
        one->set_axis(c.raw_axis, 0);
    }
}

TEST_F(BindingValues, AxisCountsAsPressedFromHalfDeflection) {
    // 16384 / 32768 is exactly 0.5 and counts as pressed; one step less, 16383, does not.
    one->set_axis(SDL_CONTROLLER_AXIS_RIGHTY, 16384);
    EXPECT_TRUE(digital(0, {axis(4)}));
    one->set_axis(SDL_CONTROLLER_AXIS_RIGHTY, 16383);
    EXPECT_FALSE(digital(0, {axis(4)}));
    one->set_axis(SDL_CONTROLLER_AXIS_RIGHTY, -16384);
    EXPECT_TRUE(digital(0, {axis(-4)}));
    // The deflection is large enough but points the other way, so the positive id stays released.
    EXPECT_FALSE(digital(0, {axis(4)}));
}

TEST_F(BindingValues, OutOfRangeIdsReadNothing) {
    // Everything on the pad is held, so a false or zero below comes from the id being refused and
    // not from an idle pad.
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; b++) {
        one->set_button(b, true);
    }
    for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; a++) {
        one->set_axis(a, -32768);
    }
    // SDL's buttons end at 20, which makes 21 the first id past them.
    for (const int32_t id : {21, 22, -1, INT_MIN, INT_MAX}) {
        EXPECT_FALSE(xlateinput::get_controller_button(0, id)) << "button " << id;
    }
    // Six axes give ids 1 to 6 with either sign, so 0, 7 and -7 are the nearest ones outside.
    // INT_MIN is an edge of its own, because its negation does not fit in an int.
    for (const int32_t id : {0, 7, -7, INT_MIN, INT_MAX}) {
        EXPECT_EQ(xlateinput::get_controller_axis(0, id), 0.0f) << "axis " << id;
        EXPECT_FALSE(digital(0, {axis(id)})) << "axis " << id;
    }
    // Neither value is a type that reads anything. Buttons 0 and 1 are both held, so treating
    // these entries as buttons would return true.
    EXPECT_FALSE(digital(0, {{static_cast<InputType>(2), 0}, {static_cast<InputType>(7), 1}}));
    EXPECT_TRUE(digital(0, {axis(-1)})) << "the pad itself does answer";
}

TEST_F(BindingValues, SinglePlayerModeReadsEveryOpenController) {
    players.single_player = true;
    two->set_button(SDL_CONTROLLER_BUTTON_START, true);
    one->set_axis(SDL_CONTROLLER_AXIS_RIGHTX, 8192);
    two->set_axis(SDL_CONTROLLER_AXIS_RIGHTX, 24576);
    // The player index makes no difference in this mode: player 2, who has no pad, gets the same
    // answers as the two who do.
    for (const int32_t player : {0, 1, 2}) {
        SCOPED_TRACE(player);
        EXPECT_TRUE(digital(player, {button(SDL_CONTROLLER_BUTTON_START)}));
        EXPECT_FLOAT_EQ(xlateinput::get_controller_axis(player, 3), 0.75f) << "the larger of the two";
    }
    // Now the first pad has the larger value, so the result follows the maximum and not the order
    // of the pads.
    one->set_axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    EXPECT_FLOAT_EQ(xlateinput::get_controller_axis(0, 3), 32767.0f / 32768.0f);
}

TEST_F(BindingValues, RemovedControllerLeavesTheOpenList) {
    players.single_player = true;
    two->set_button(SDL_CONTROLLER_BUTTON_X, true);
    // The pad stays attached with X held, so only the list decides the two answers: removal alone
    // leaves the button readable, and the rebuild ends that.
    xlateinput::remove_controller(two->instance_id());
    EXPECT_TRUE(digital(0, {button(SDL_CONTROLLER_BUTTON_X)})) << "the list changes at the next poll";
    xlateinput::rebuild_open_controllers();
    EXPECT_FALSE(digital(0, {button(SDL_CONTROLLER_BUTTON_X)}));
}

TEST_F(BindingValues, DatabaseMappingDecidesWhichRawInputIsWhichButton) {
    // SDL keeps a mapping for the rest of the process, so each run of this
    // test remaps a product of its own.
    static uint16_t runs = 0;
    // The product number starts at 0x3101 and rises with each repeat in the same process, giving a
    // GUID that no earlier mapping applies to.
    VirtualPad pad(0x2DC8, static_cast<uint16_t>(0x3100 + ++runs), "Test Pad Remapped");
    players.slots[3] = pad.controller();
    players.num_players = 4;
    pad.set_button(1, true);
    pad.set_axis(0, -32768);
    EXPECT_TRUE(digital(3, {button(SDL_CONTROLLER_BUTTON_B)})) << "the virtual pad's own layout";
    EXPECT_FALSE(digital(3, {button(SDL_CONTROLLER_BUTTON_A)}));
    EXPECT_FLOAT_EQ(xlateinput::get_controller_axis(3, -1), 1.0f);

    // 32 hexadecimal digits and the terminating zero.
    char guid[33];
    SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(pad.joystick()), guid, sizeof guid);
    // Swaps A with B and the two left stick axes. Raw button 1 and raw axis 0 stay held
    // throughout, so the changed answers below come from the mapping alone.
    const std::string mapping = std::string(guid) + "," + pad.name() + ",a:b1,b:b0,leftx:a1,lefty:a0,";
    // SDL returns 1 for a new mapping, 0 for an updated one and -1 on error, so both 0 and 1 are
    // success.
    ASSERT_GE(SDL_GameControllerAddMapping(mapping.c_str()), 0) << SDL_GetError();

    EXPECT_TRUE(digital(3, {button(SDL_CONTROLLER_BUTTON_A)}));
    EXPECT_FALSE(digital(3, {button(SDL_CONTROLLER_BUTTON_B)}));
    EXPECT_FLOAT_EQ(xlateinput::get_controller_axis(3, -2), 1.0f) << "raw axis 0 is now LEFTY";
    EXPECT_EQ(xlateinput::get_controller_axis(3, -1), 0.0f);
    EXPECT_FALSE(digital(0, {button(SDL_CONTROLLER_BUTTON_A)})) << "other makes keep their layout";
}

TEST_F(BindingValues, KeyboardBindingsIgnoreThePlayerAndAltReturn) {
    hold_key(SDL_SCANCODE_SPACE);
    // 127 is far beyond the three players, and a key binding still answers for it.
    for (const int32_t player : {0, 2, 127}) {
        EXPECT_TRUE(digital(player, {key(SDL_SCANCODE_SPACE)})) << player;
    }
    EXPECT_FALSE(digital(0, {key(SDL_SCANCODE_A)}));

    hold_key(SDL_SCANCODE_RETURN);
    EXPECT_TRUE(digital(0, {key(SDL_SCANCODE_RETURN)}));
    // Return is still down from the call before; only the modifiers change in this and the later
    // calls.
    hold_key(SDL_SCANCODE_RETURN, KMOD_LALT);
    EXPECT_FALSE(digital(0, {key(SDL_SCANCODE_RETURN)}));
    EXPECT_TRUE(digital(0, {key(SDL_SCANCODE_SPACE)})) << "Alt holds back only Return";
    hold_key(SDL_SCANCODE_RETURN, KMOD_RALT);
    EXPECT_FALSE(digital(0, {key(SDL_SCANCODE_RETURN)}));
    hold_key(SDL_SCANCODE_RETURN, KMOD_LCTRL);
    EXPECT_TRUE(digital(0, {key(SDL_SCANCODE_RETURN)}));
}

TEST_F(BindingValues, KeyboardIdsOutsideTheSnapshotAreInactive) {
    keys.fill(1);
    // The array is longer than the count given here, and all of it is set. Id 99 is the last one
    // inside, while 511 has an entry in the array but lies past the count.
    xlateinput::store_keyboard_snapshot({keys.data(), 100, 0});
    EXPECT_TRUE(digital(0, {key(99)}));
    for (const int32_t id : {100, 511, -1, INT_MIN}) {
        EXPECT_FALSE(digital(0, {key(id)})) << id;
    }
    xlateinput::store_keyboard_snapshot({});
    EXPECT_FALSE(digital(0, {key(5)})) << "before the first poll";
}

TEST_F(BindingValues, ListsCombineEveryBinding) {
    hold_key(SDL_SCANCODE_W);
    one->set_button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    // 8192 / 32768 makes this a quarter deflection, too little to count as pressed.
    one->set_axis(SDL_CONTROLLER_AXIS_LEFTY, -8192);
    // Two full inputs add up to 2 and are limited to 1.
    EXPECT_FLOAT_EQ(analog(0, {key(SDL_SCANCODE_W), button(SDL_CONTROLLER_BUTTON_DPAD_UP)}), 1.0f) << "not 2";
    EXPECT_FLOAT_EQ(analog(0, {axis(-2), {}}), 0.25f);
    // Analog values are summed, 0.25 + 0.25, where a maximum would give 0.25. The empty binding in
    // the line above adds nothing.
    EXPECT_FLOAT_EQ(analog(0, {axis(-2), axis(-2)}), 0.5f);
    EXPECT_FALSE(digital(0, {axis(-2)}));
    // Tried in both orders, so an inactive binding neither ends the search nor undoes an active
    // one.
    EXPECT_TRUE(digital(0, {axis(-2), key(SDL_SCANCODE_W)}));
    EXPECT_TRUE(digital(0, {key(SDL_SCANCODE_W), axis(-2)}));
    EXPECT_FALSE(digital(0, {}));
    EXPECT_EQ(analog(0, {}), 0.0f);
}

TEST(ControllerTable, RecordsAreFoundCreatedAndRemovedByInstanceId) {
    constexpr int32_t kId = 900001;
    // Looking up an id creates no record; get_controller_state does.
    EXPECT_EQ(xlateinput::find_controller_by_instance_id(kId), nullptr);
    xlateinput::ControllerState& created = xlateinput::get_controller_state(kId);
    EXPECT_EQ(created.instance_id, kId);
    EXPECT_EQ(created.controller, nullptr);
    created.rumble_unsupported = true;

    // A made-up address that is only stored and compared here. It must never reach an SDL call.
    auto* const handle = reinterpret_cast<SDL_GameController*>(0x1000);
    xlateinput::add_controller(kId, handle);
    EXPECT_EQ(xlateinput::find_controller_by_instance_id(kId), handle);
    EXPECT_EQ(&xlateinput::get_controller_state(kId), &created) << "records do not move";
    EXPECT_TRUE(created.rumble_unsupported) << "an existing record keeps its state";

    // It must not show up in the open list, which holds handles only.
    xlateinput::get_controller_state(kId + 1); // a record without a handle
    xlateinput::rebuild_open_controllers();
    {
        // The list is read under the input mutex, and the inner scope releases it before the table
        // is changed again.
        std::lock_guard lock(xlateinput::input_mutex());
        // Exact equality also requires that no earlier test has left an open pad in this
        // process-wide table.
        EXPECT_EQ(xlateinput::open_controllers(), std::vector<SDL_GameController*>{handle});
    }
    xlateinput::remove_controller(kId);
    xlateinput::remove_controller(kId + 1);
    EXPECT_EQ(xlateinput::find_controller_by_instance_id(kId), nullptr);
    xlateinput::rebuild_open_controllers();
    std::lock_guard lock(xlateinput::input_mutex());
    EXPECT_TRUE(xlateinput::open_controllers().empty());
}

TEST(KeyboardSnapshot, ReadsSdlsKeyStateArray) {
    const xlateinput::KeyboardSnapshot snapshot = xlateinput::read_keyboard_snapshot();
    EXPECT_NE(snapshot.keys, nullptr);
    EXPECT_EQ(snapshot.key_count, SDL_NUM_SCANCODES);
}

} // namespace

} // namespace xlateinput::test
