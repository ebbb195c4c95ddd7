// Virtual test pads in SDL's game-controller enumeration, and their button
// windows under injected ticks.
#include <gtest/gtest.h>

#include <SDL.h>

#include "virtual_pads.h"

namespace brx::test {

namespace {

uint32_t g_ticks = 0;
uint32_t injected_ticks() {
    return g_ticks;
}

class VirtualPads : public ::testing::Test {
protected:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        set_virtual_pad_ticks(injected_ticks);
    }
    void TearDown() override {
        reset_virtual_pads();
        set_virtual_pad_ticks(nullptr);
        unsetenv("BRX_VPADS");
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    }
    static int game_controllers() {
        int n = 0;
        for (int i = 0; i < SDL_NumJoysticks(); i++) {
            n += SDL_IsGameController(i) ? 1 : 0;
        }
        return n;
    }
};

} // namespace

TEST(VirtualPadCount, ClampedToFour) {
    const std::pair<const char*, int> cases[] = {{nullptr, 0}, {"", 0},  {"x", 0},
                                                 {"-1", 0},    {"0", 0}, {"1", 1},
                                                 {"4", 4},     {"7", 4}, {"99999999999999999999", 4}};
    for (const auto& [value, count] : cases) {
        EXPECT_EQ(virtual_pad_count(value), count) << (value ? value : "(unset)");
    }
}

TEST_F(VirtualPads, SevenGivesFourGameControllers) {
    setenv("BRX_VPADS", "7", 1);
    testing::internal::CaptureStderr();
    update_virtual_pads();
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(game_controllers(), 4);
    EXPECT_NE(out.find("[brx] virtual pad 4 attached (dev="), std::string::npos) << out;
    EXPECT_EQ(out.find("[brx] virtual pad 5"), std::string::npos) << out;
    update_virtual_pads();
    EXPECT_EQ(game_controllers(), 4) << "pads are attached once";
}

TEST_F(VirtualPads, NoneForZeroOrNegative) {
    for (const char* value : {"0", "-1"}) {
        setenv("BRX_VPADS", value, 1);
        update_virtual_pads();
        EXPECT_EQ(game_controllers(), 0) << value;
        reset_virtual_pads();
    }
}

TEST_F(VirtualPads, EachPadPressesItsButtonInItsWindows) {
    setenv("BRX_VPADS", "4", 1);
    update_virtual_pads();
    ASSERT_EQ(SDL_NumJoysticks(), 4);
    SDL_Joystick* pads[4];
    for (int i = 0; i < 4; i++) {
        pads[i] = SDL_JoystickOpen(i);
        ASSERT_NE(pads[i], nullptr);
    }
    // Pad i is pressed while (t + 250 i) mod 2000 < 500.
    for (uint32_t t = 0; t < 4000; t += 50) {
        g_ticks = t;
        update_virtual_pads();
        SDL_JoystickUpdate();
        for (int i = 0; i < 4; i++) {
            const bool expected = (t + 250u * i) % 2000u < 500u;
            EXPECT_EQ(SDL_JoystickGetButton(pads[i], i) != 0, expected) << "t=" << t << " pad " << i;
            for (int other = 0; other < 4; other++) {
                if (other != i) {
                    EXPECT_EQ(SDL_JoystickGetButton(pads[i], other), 0) << "pad " << i << " button " << other;
                }
            }
        }
    }
    // A 32-bit tick count that wraps keeps the rule.
    g_ticks = 0xFFFFFFFFu;
    update_virtual_pads();
    SDL_JoystickUpdate();
    EXPECT_EQ(SDL_JoystickGetButton(pads[0], 0) != 0, 0xFFFFFFFFu % 2000u < 500u);
    for (SDL_Joystick* pad : pads) {
        SDL_JoystickClose(pad);
    }
}

} // namespace brx::test
