// Input profiles, their bindings and the player profile table.
#include <climits>
#include <cstdint>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "input_support.h"
#include "xlateui/input_profiles.h"

namespace xlateinput::test {

namespace {

using xlateinput::GameInput;
using xlateinput::InputBinding;
using xlateinput::InputDevice;
using xlateinput::InputType;

// The value that an unset slot must compare equal to, and also what a read outside the valid
// ranges returns.
constexpr InputBinding kEmpty{};
// kKeyX usually stands for what a profile held before and kKeyY for a later write, so a failed
// check shows which of the two is in the slot.
constexpr InputBinding kKeyX{InputType::Keyboard, SDL_SCANCODE_X};
constexpr InputBinding kKeyY{InputType::Keyboard, SDL_SCANCODE_Y};

// A fresh profile state over fresh default tables for every test.
class Profiles : public testing::Test {
protected:
    // Puts the same binding in both slots of all 24 inputs, so that whatever a later call clears
    // or overwrites stands out. The profile has to exist, since writes to an unknown index are
    // dropped.
    void fill(int32_t profile, InputBinding binding) {
        for (int32_t i = 0; i < 24; i++) {
            list.set_binding(profile, input(i), 0, binding);
            list.set_binding(profile, input(i), 1, binding);
        }
    }
    const InputBinding& slot(int32_t profile, GameInput in, std::size_t s) { return list.get_binding(profile, in, s); }

    // The order of these members matters: list is built from defaults and installed from players,
    // so each must come after the object it is given and is destroyed before it.
    xlateinput::DefaultBindings defaults;
    xlateinput::ProfileList list{defaults};
    FakePlayers players;
    ScopedPlayers installed{players};
};

TEST_F(Profiles, AddingAKnownKeyKeepsTheFirstProfile) {
    const int32_t first = list.add_profile("pad", "Pad", InputDevice::Controller, false);
    list.set_binding(first, GameInput::A, 0, kKeyX);
    // A known key returns the old index, and the new name, device and custom flag are ignored. The
    // checks below go through each of them.
    EXPECT_EQ(list.add_profile("pad", "Other", InputDevice::Keyboard, true), first);
    EXPECT_EQ(list.get_profile_name(first), "Pad");
    EXPECT_EQ(list.get_profile(first)->device, InputDevice::Controller);
    EXPECT_FALSE(list.get_profile(first)->custom);
    EXPECT_EQ(slot(first, GameInput::A, 0), kKeyX);
    // Had the second call's device and custom flag been taken over, the profile would be listed
    // here.
    EXPECT_TRUE(list.get_custom_profiles(InputDevice::Keyboard).empty());
    EXPECT_EQ(list.profile_count(), 1);
    EXPECT_EQ(list.find_profile("pad"), first);
    EXPECT_EQ(list.find_profile("nope"), -1);
}

TEST_F(Profiles, CustomProfilesAreListedByKindInOrder) {
    const int32_t c1 = list.add_profile("c1", "C1", InputDevice::Controller, true);
    const int32_t k1 = list.add_profile("k1", "K1", InputDevice::Keyboard, true);
    // Neither this profile nor the next may show up. This one is not custom, and the next is
    // custom but has no device, so it is not listed even when its own kind is asked for.
    list.add_profile("plain", "Plain", InputDevice::Controller, false);
    list.add_profile("odd", "Odd", InputDevice::NoDevice, true);
    const int32_t c2 = list.add_profile("c2", "C2", InputDevice::Controller, true);
    EXPECT_EQ(list.get_custom_profiles(InputDevice::Controller), (std::vector<int32_t>{c1, c2}));
    EXPECT_EQ(list.get_custom_profiles(InputDevice::Keyboard), std::vector<int32_t>{k1});
    EXPECT_TRUE(list.get_custom_profiles(InputDevice::NoDevice).empty());
}

TEST_F(Profiles, NewProfileHasEveryBindingEmpty) {
    const int32_t p = list.add_profile("p", "P", InputDevice::Keyboard, false);
    for (int32_t i = 0; i < 24; i++) {
        EXPECT_EQ(slot(p, input(i), 0), kEmpty);
        EXPECT_EQ(slot(p, input(i), 1), kEmpty);
    }
}

TEST_F(Profiles, SlotsBeyondTheSecondReadEmptyAndStoreNothing) {
    const int32_t p = list.add_profile("p", "P", InputDevice::Keyboard, false);
    fill(p, kKeyX);
    // If the bindings lay flat with two slots per input, slot 2 of A would be slot 0 of the next
    // input. That is why all 48 bindings are checked afterwards and not only those of A.
    list.set_binding(p, GameInput::A, 2, kKeyY);
    list.set_binding(p, GameInput::A, SIZE_MAX, kKeyY); // a slot of -1
    for (int32_t i = 0; i < 24; i++) {
        EXPECT_EQ(slot(p, input(i), 0), kKeyX) << i;
        EXPECT_EQ(slot(p, input(i), 1), kKeyX) << i;
    }
    EXPECT_EQ(slot(p, GameInput::A, 2), kEmpty) << "not the next input's binding";
    EXPECT_EQ(slot(p, GameInput::A, SIZE_MAX), kEmpty);
}

TEST_F(Profiles, InputBeyondTheLastThrowsOutOfRange) {
    const int32_t p = list.add_profile("p", "P", InputDevice::Keyboard, false);
    // 24 is one past the last input. A bad input throws, whereas a bad profile index or slot reads
    // empty and stores nothing.
    for (const int32_t bad : {24, -1, INT_MIN}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(list.get_binding(p, input(bad), 0), std::out_of_range);
        EXPECT_THROW(list.set_binding(p, input(bad), 0, kKeyX), std::out_of_range);
        EXPECT_THROW(list.clear_input_bindings(p, input(bad)), std::out_of_range);
        EXPECT_THROW(list.reset_input_bindings(p, InputDevice::Keyboard, input(bad)), std::out_of_range);
        // Profile -1 with a valid input would just read empty. The exception shows that the input
        // is checked even when there is no profile to read.
        EXPECT_THROW(list.get_binding(-1, input(bad), 0), std::out_of_range) << "also without a profile";
    }
    EXPECT_EQ(slot(p, GameInput::TAB_RIGHT_MENU, 1), kEmpty) << "23 is the last valid input";
}

TEST_F(Profiles, IndicesOutsideTheListReadEmptyAndChangeNothing) {
    const int32_t p = list.add_profile("p", "P", InputDevice::Keyboard, false);
    fill(p, kKeyX);
    // The list holds one profile, at index 0, so 1 is the first index past its end.
    for (const int32_t bad : {-1, 1, 5000, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(list.get_profile(bad), nullptr);
        EXPECT_EQ(list.get_profile_name(bad), "");
        EXPECT_EQ(slot(bad, GameInput::A, 0), kEmpty);
        // None of these five calls may throw or reach the real profile, whose binding and count
        // are checked after the loop.
        list.set_binding(bad, GameInput::A, 0, kKeyY);
        list.clear_input_bindings(bad, GameInput::A);
        list.reset_input_bindings(bad, InputDevice::Keyboard, GameInput::A);
        list.reset_profile_bindings(bad, InputDevice::Keyboard);
        list.clear_player_keyboard_bindings(bad);
    }
    EXPECT_EQ(slot(p, GameInput::A, 0), kKeyX);
    EXPECT_EQ(list.profile_count(), 1);
}

TEST_F(Profiles, ResetTakesBothSlotsFromTheDefaultList) {
    const int32_t p = list.add_profile("p", "P", InputDevice::Controller, false);
    fill(p, kKeyX);
    // A has a single controller default. It goes to slot 0, and slot 1 is emptied instead of
    // keeping the key from fill().
    list.reset_input_bindings(p, InputDevice::Controller, GameInput::A); // one default
    EXPECT_EQ(slot(p, GameInput::A, 0), (InputBinding{InputType::ControllerButton, SDL_CONTROLLER_BUTTON_A}));
    EXPECT_EQ(slot(p, GameInput::A, 1), kEmpty) << "the old second binding goes";
    list.reset_input_bindings(p, InputDevice::Controller, GameInput::C_LEFT); // two defaults
    // An axis is stored as its number plus one, and the sign gives the direction.
    // SDL_CONTROLLER_AXIS_RIGHTX is 2, so pushing the right stick left is -3. Without the added
    // one, axis 0 could not carry a sign.
    EXPECT_EQ(slot(p, GameInput::C_LEFT, 0), (InputBinding{InputType::ControllerAxis, -(SDL_CONTROLLER_AXIS_RIGHTX + 1)}));
    EXPECT_EQ(slot(p, GameInput::C_LEFT, 1), (InputBinding{InputType::ControllerButton, SDL_CONTROLLER_BUTTON_Y}));
    // NoDevice has no defaults, so resetting to it leaves both slots empty.
    list.reset_input_bindings(p, InputDevice::NoDevice, GameInput::B);
    EXPECT_EQ(slot(p, GameInput::B, 0), kEmpty);
    EXPECT_EQ(slot(p, GameInput::B, 1), kEmpty);
    // Clearing touches this input alone: C_RIGHT still has the key that fill() gave it.
    list.clear_input_bindings(p, GameInput::C_LEFT);
    EXPECT_EQ(slot(p, GameInput::C_LEFT, 0), kEmpty);
    EXPECT_EQ(slot(p, GameInput::C_LEFT, 1), kEmpty);
    EXPECT_EQ(slot(p, GameInput::C_RIGHT, 0), kKeyX);
    // The default tables can be changed only until they are first read. The resets above have read
    // them, so a change now throws.
    EXPECT_THROW(defaults.set_controller(GameInput::A, {}), std::runtime_error) << "reading froze the defaults";
}

TEST_F(Profiles, ResetToDefaultsGivesEveryInputItsDefault) {
    const int32_t p = list.add_profile("p", "P", InputDevice::Controller, false);
    fill(p, kKeyX);
    list.reset_profile_bindings(p, InputDevice::Controller);
    for (int32_t i = 0; i < 24; i++) {
        const xlateinput::BindingList& d = defaults.get(InputDevice::Controller, input(i));
        // at(0) throws on an empty list, so the test also demands at least one controller default
        // for every input.
        EXPECT_EQ(slot(p, input(i), 0), d.at(0)) << i;
        // An input with a single default must end with an empty second slot, not with the old key.
        EXPECT_EQ(slot(p, input(i), 1), d.size() > 1 ? d[1] : kEmpty) << i;
    }
}

TEST_F(Profiles, PlayerKeyboardProfileInUseResetsToNothing) {
    const int32_t p1 = list.get_or_create_player_keyboard_profile(1);
    EXPECT_EQ(list.get_profile(p1)->key, "keyboard_mp_player_1");

    // With two players, player 1 is playing and this profile is in use.
    players.num_players = 2;
    fill(p1, kKeyX);
    // For a keyboard profile in use, a reset empties all the bindings, although the keyboard
    // defaults are asked for.
    list.reset_profile_bindings(p1, InputDevice::Keyboard);
    for (int32_t i = 0; i < 24; i++) {
        EXPECT_EQ(slot(p1, input(i), 0), kEmpty) << i;
        EXPECT_EQ(slot(p1, input(i), 1), kEmpty) << i;
    }

    players.num_players = 1; // player 1 is not playing: the keyboard defaults
    // The same call now loads the defaults, because the outcome depends on the player count at the
    // time of the reset.
    list.reset_profile_bindings(p1, InputDevice::Keyboard);
    EXPECT_EQ(slot(p1, GameInput::A, 0), (InputBinding{InputType::Keyboard, SDL_SCANCODE_SPACE}));
    EXPECT_EQ(slot(p1, GameInput::Y_AXIS_POS, 0), (InputBinding{InputType::Keyboard, SDL_SCANCODE_W}));
}

TEST_F(Profiles, SinglePlayerProfilesComeFirstAndPlayerZeroUsesThem) {
    // Set beforehand to show that creating the single-player profiles wipes the whole player
    // table: player 5 must read -1 below.
    list.set_player_profile_index(5, 9, InputDevice::Keyboard);
    list.create_single_player_profiles();
    // The indices are fixed by the order of creation, keyboard first and controller second, and
    // hold here because the list was empty.
    EXPECT_EQ(list.get_sp_keyboard_profile_index(), 0);
    EXPECT_EQ(list.get_sp_controller_profile_index(), 1);
    EXPECT_EQ(list.get_profile(0)->key, "keyboard_sp");
    EXPECT_EQ(list.get_profile_name(0), "Keyboard (SP)");
    EXPECT_EQ(list.get_profile(0)->device, InputDevice::Keyboard);
    EXPECT_EQ(list.get_profile(1)->key, "controller_sp");
    EXPECT_EQ(list.get_profile_name(1), "Controller (SP)");
    EXPECT_EQ(list.get_profile(1)->device, InputDevice::Controller);
    // Player 0 gets a profile in both columns, so in single-player mode the keyboard and the pad
    // can each find theirs.
    EXPECT_EQ(list.get_player_profile_index(0, InputDevice::Controller), 1);
    EXPECT_EQ(list.get_player_profile_index(0, InputDevice::Keyboard), 0);
    for (const int32_t player : {1, 5, 127}) {
        EXPECT_EQ(list.get_player_profile_index(player, InputDevice::Controller), -1) << player;
        EXPECT_EQ(list.get_player_profile_index(player, InputDevice::Keyboard), -1) << player;
    }
}

TEST_F(Profiles, PlayerProfileTableKeepsOneColumnPerKind) {
    // The table stores the number without looking it up: the list has no profiles here, yet 7 and
    // 8 are kept.
    list.set_player_profile_index(3, 7, InputDevice::Keyboard);
    list.set_player_profile_index(3, 8, InputDevice::Controller);
    // NoDevice has no column. The write is dropped and must not land in either of the other two.
    list.set_player_profile_index(3, 9, InputDevice::NoDevice);
    EXPECT_EQ(list.get_player_profile_index(3, InputDevice::Keyboard), 7);
    EXPECT_EQ(list.get_player_profile_index(3, InputDevice::Controller), 8);
    EXPECT_EQ(list.get_player_profile_index(3, InputDevice::NoDevice), -1);
    // The table covers players 0 to 127, so 128 is the first index past its end.
    for (const int32_t bad : {-1, 128, INT_MAX}) {
        list.set_player_profile_index(bad, 4, InputDevice::Keyboard);
        EXPECT_EQ(list.get_player_profile_index(bad, InputDevice::Keyboard), -1) << bad;
    }
    // The last valid player is still unset, so the write to 128 did not spill into the end of the
    // table.
    EXPECT_EQ(list.get_player_profile_index(127, InputDevice::Keyboard), -1);
}

TEST_F(Profiles, FirstPlayersKeyboardProfileCopiesTheSinglePlayerKeysStickIncluded) {
    list.create_single_player_profiles();
    const int32_t sp = list.get_sp_keyboard_profile_index();
    // A new profile is empty, so this gives it the default keys and the copy something to take.
    list.reset_profile_bindings(sp, InputDevice::Keyboard);
    // A change made after the reset, and in the second slot, shows that the copy takes the current
    // bindings of both slots and not just the first defaults.
    list.set_binding(sp, GameInput::R, 1, kKeyY);

    const int32_t p0 = list.get_or_create_player_keyboard_profile(0);
    EXPECT_EQ(list.get_profile(p0)->key, "keyboard_mp_player_0");
    EXPECT_EQ(list.get_profile_name(p0), "Keyboard (Player 1)");
    EXPECT_EQ(list.get_profile(p0)->device, InputDevice::Keyboard);
    EXPECT_FALSE(list.get_profile(p0)->custom);
    for (int32_t i = 0; i < 24; i++) {
        for (std::size_t s = 0; s < 2; s++) {
            EXPECT_EQ(slot(p0, input(i), s), slot(sp, input(i), s)) << i << "/" << s;
        }
    }
    EXPECT_EQ(slot(p0, GameInput::R, 1), kKeyY);
    // The stick steers from the keyboard: every direction has a key.
    for (const GameInput direction :
         {GameInput::Y_AXIS_POS, GameInput::Y_AXIS_NEG, GameInput::X_AXIS_NEG, GameInput::X_AXIS_POS}) {
        EXPECT_NE(slot(p0, direction, 0), kEmpty) << static_cast<int>(direction);
    }
    // Asking again finds the existing profile by its key instead of adding another.
    EXPECT_EQ(list.get_or_create_player_keyboard_profile(0), p0);
    EXPECT_EQ(list.find_player_keyboard_profile(0), p0);
}

TEST_F(Profiles, OtherPlayersKeyboardProfilesStartEmpty) {
    list.create_single_player_profiles();
    list.reset_profile_bindings(list.get_sp_keyboard_profile_index(), InputDevice::Keyboard);
    // Looking up does not create: before the next call there is no profile for player 2.
    EXPECT_EQ(list.find_player_keyboard_profile(2), -1);
    const int32_t p2 = list.get_or_create_player_keyboard_profile(2);
    EXPECT_EQ(list.get_profile_name(p2), "Keyboard (Player 3)");
    // The single-player profile has keys at this point, but only player 0's keyboard profile
    // starts as a copy of it.
    for (int32_t i = 0; i < 24; i++) {
        EXPECT_EQ(slot(p2, input(i), 0), kEmpty) << i;
    }
}

TEST_F(Profiles, ClearingAPlayerKeyboardProfileKeepsTheStick) {
    const int32_t p = list.add_profile("p", "P", InputDevice::Keyboard, false);
    fill(p, kKeyX);
    list.clear_player_keyboard_bindings(p);
    // Inputs 0 to 3 are the stick directions and keep both their keys. The other 20 inputs lose
    // theirs.
    for (int32_t i = 0; i < 24; i++) {
        EXPECT_EQ(slot(p, input(i), 0), i < 4 ? kKeyX : kEmpty) << i;
        EXPECT_EQ(slot(p, input(i), 1), i < 4 ? kKeyX : kEmpty) << i;
    }
}

TEST(PlayerKeyboardProfileTexts, KeyCountsFromZeroAndNameFromOne) {
    EXPECT_EQ(xlateinput::player_keyboard_profile_key(0), "keyboard_mp_player_0");
    EXPECT_EQ(xlateinput::player_keyboard_profile_name(0), "Keyboard (Player 1)");
    // 127 is the last player the tables hold; its key ends in 127 and its name in 128.
    EXPECT_EQ(xlateinput::player_keyboard_profile_key(127), "keyboard_mp_player_127");
    EXPECT_EQ(xlateinput::player_keyboard_profile_name(127), "Keyboard (Player 128)");
}

TEST(ProfileList, FullListRefusesNewKeysButFindsOldOnes) {
    xlateinput::DefaultBindings defaults;
    xlateinput::ProfileList list(defaults);
    // The keys are the decimal numbers "0", "1" and so on, each equal to its index, so the key
    // "17" must later be found at 17.
    for (int32_t i = 0; i < xlateinput::kMaxProfiles; i++) {
        ASSERT_EQ(list.add_profile(std::to_string(i), "n", InputDevice::Controller, false), i);
    }
    EXPECT_EQ(list.add_profile("one more", "n", InputDevice::Controller, false), -1);
    EXPECT_EQ(list.find_profile("one more"), -1);
    // The key is looked up before the limit matters, so a full list still answers for the profiles
    // it has.
    EXPECT_EQ(list.add_profile("17", "n", InputDevice::Controller, false), 17);
    EXPECT_EQ(list.profile_count(), xlateinput::kMaxProfiles);
    // Player 4 has no keyboard profile yet and the list has no room for one, so the refusal is
    // passed on as -1.
    EXPECT_EQ(list.get_or_create_player_keyboard_profile(4), -1);
}

TEST(ProfileList, ProfilesStayInPlaceWhileTheListGrows) {
    xlateinput::DefaultBindings defaults;
    xlateinput::ProfileList list(defaults);
    const int32_t first = list.add_profile("first", "First", InputDevice::Keyboard, false);
    // Callers may hold a reference to a binding while profiles are added. Storage that moved its
    // elements as it grew would leave this pointer dangling.
    const InputBinding* held = &list.get_binding(first, GameInput::A, 0);
    for (int32_t i = 0; i < 1000; i++) {
        list.add_profile("p" + std::to_string(i), "n", InputDevice::Keyboard, false);
    }
    // Writing through the list and reading through the old pointer shows that both still mean the
    // same object.
    list.set_binding(first, GameInput::A, 0, kKeyX);
    EXPECT_EQ(&list.get_binding(first, GameInput::A, 0), held);
    EXPECT_EQ(*held, kKeyX);
}

} // namespace

} // namespace xlateinput::test
