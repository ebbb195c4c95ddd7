// SDL set-up for the whole test binary, and the helpers of input_support.h.
#include "input_support.h"

#include <cstdlib>
#include <stdexcept>
#include <utility>

#include <gtest/gtest.h>

#include "xlateui/input_controllers.h"

namespace xlateinput::test {

namespace {

class SdlEnvironment : public testing::Environment {
public:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    }
    void TearDown() override { SDL_Quit(); }
};

[[maybe_unused]] testing::Environment* const g_sdl = testing::AddGlobalTestEnvironment(new SdlEnvironment);

} // namespace

VirtualPad::VirtualPad(uint16_t vendor, uint16_t product, std::string name) : name_(std::move(name)) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.vendor_id = vendor;
    desc.product_id = product;
    desc.name = name_.c_str();
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    if (device < 0) {
        throw std::runtime_error(std::string("virtual joystick: ") + SDL_GetError());
    }
    controller_ = SDL_GameControllerOpen(device);
    if (controller_ == nullptr) {
        throw std::runtime_error(std::string("open virtual controller: ") + SDL_GetError());
    }
    instance_id_ = SDL_JoystickInstanceID(joystick());
    xlateinput::add_controller(instance_id_, controller_);
    xlateinput::rebuild_open_controllers();
}

VirtualPad::~VirtualPad() {
    xlateinput::remove_controller(instance_id_);
    xlateinput::rebuild_open_controllers();
    SDL_GameControllerClose(controller_);
    for (int i = 0; i < SDL_NumJoysticks(); i++) {
        if (SDL_JoystickGetDeviceInstanceID(i) == instance_id_) {
            SDL_JoystickDetachVirtual(i);
            break;
        }
    }
}

void VirtualPad::set_button(int raw_button, bool down) {
    SDL_JoystickSetVirtualButton(joystick(), raw_button, down ? 1 : 0);
    SDL_GameControllerUpdate();
}

void VirtualPad::set_axis(int raw_axis, int16_t value) {
    SDL_JoystickSetVirtualAxis(joystick(), raw_axis, value);
    SDL_GameControllerUpdate();
}

std::string glyph(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    return out;
}

} // namespace xlateinput::test
