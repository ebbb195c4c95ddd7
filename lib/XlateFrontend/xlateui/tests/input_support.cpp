// SDL set-up for the whole test binary, and the helpers of input_support.h.
#include "input_support.h"

#include <cstdlib>
#include <stdexcept>
#include <utility>

#include <gtest/gtest.h>

#include "xlateui/input_controllers.h"
#include "xlateui/input_settings.h"

namespace xlateinput::test {

namespace {

// GoogleTest runs SetUp once before the first test and TearDown once after the last, so the tests
// share one SDL session and clean up their own pads and events.
class SdlEnvironment : public testing::Environment {
public:
    void SetUp() override {
        // Must come before SDL_Init, which picks the video driver. The dummy driver needs no
        // display, and the final 1 overrides a value already set in the environment.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    }
    void TearDown() override { SDL_Quit(); }
};

// The initializer does the work: it registers the environment before main runs the tests.
// GoogleTest takes ownership of the object, so nothing here deletes it.
[[maybe_unused]] testing::Environment* const g_sdl = testing::AddGlobalTestEnvironment(new SdlEnvironment);

} // namespace

// Attaches the device, opens it and enters it in the controller table, in that order, since each
// step needs the result of the one before. A failure throws, so a constructed pad has an open
// controller.
VirtualPad::VirtualPad(uint16_t vendor, uint16_t product, std::string name) : name_(std::move(name)) {
    SDL_VirtualJoystickDesc desc{};
    // SDL rejects a description whose version field is not set.
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.vendor_id = vendor;
    desc.product_id = product;
    desc.name = name_.c_str();
    // The result is a device index, which shifts as joysticks come and go. The instance id taken
    // below stays the same for the life of the device, so that is what the pad keeps.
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
    // The table lets go of the pad before the handle is closed, so it never holds a closed
    // controller.
    xlateinput::remove_controller(instance_id_);
    xlateinput::rebuild_open_controllers();
    SDL_GameControllerClose(controller_);
    // Detaching needs the current device index, so it is looked up again by instance id. The loop
    // stops at the match because detaching changes the indices.
    for (int i = 0; i < SDL_NumJoysticks(); i++) {
        if (SDL_JoystickGetDeviceInstanceID(i) == instance_id_) {
            SDL_JoystickDetachVirtual(i);
            break;
        }
    }
}

void VirtualPad::set_button(int raw_button, bool down) {
    SDL_JoystickSetVirtualButton(joystick(), raw_button, down ? 1 : 0);
    // A virtual joystick's new values take effect only at an update. Without it, the state and the
    // events would lag behind the call.
    SDL_GameControllerUpdate();
}

void VirtualPad::set_axis(int raw_axis, int16_t value) {
    SDL_JoystickSetVirtualAxis(joystick(), raw_axis, value);
    SDL_GameControllerUpdate();
}

AttachedPad::AttachedPad(uint16_t vendor, uint16_t product, const char* name) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.vendor_id = vendor;
    desc.product_id = product;
    desc.name = name;
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    if (device < 0) {
        throw std::runtime_error(std::string("virtual joystick: ") + SDL_GetError());
    }
    // The id can be read from the device index without opening the device, which is left to the
    // pump.
    instance_id_ = SDL_JoystickGetDeviceInstanceID(device);
}

AttachedPad::~AttachedPad() {
    detach();
}

// May run twice, once from a test and again from the destructor. The second call finds no device
// with this id and does nothing.
void AttachedPad::detach() {
    for (int i = 0; i < SDL_NumJoysticks(); i++) {
        if (SDL_JoystickGetDeviceInstanceID(i) == instance_id_) {
            SDL_JoystickDetachVirtual(i);
            return;
        }
    }
}

void AttachedPad::set_button(int raw_button, bool down) {
    // This class keeps no handle, so the joystick is found by id, which works only once the pump
    // has opened the pad.
    SDL_JoystickSetVirtualButton(SDL_JoystickFromInstanceID(instance_id_), raw_button, down ? 1 : 0);
    SDL_GameControllerUpdate();
}

void AttachedPad::set_axis(int raw_axis, int16_t value) {
    SDL_JoystickSetVirtualAxis(SDL_JoystickFromInstanceID(instance_id_), raw_axis, value);
    SDL_GameControllerUpdate();
}

std::vector<uint32_t> RecordingUi::queued_types() const {
    std::vector<uint32_t> types;
    for (const SDL_Event& event : queued) {
        types.push_back(event.type);
    }
    return types;
}

ScopedServices::ScopedServices(FakeRuntime& runtime, RecordingUi& ui) {
    xlateinput::install_runtime_services(&runtime);
    xlateinput::install_ui_services(&ui);
    // Drops what was queued before the test, so the fakes do not record another test's events.
    flush_events();
}

ScopedServices::~ScopedServices() {
    flush_events();
    xlateinput::install_runtime_services(nullptr);
    xlateinput::install_ui_services(nullptr);
}

ScopedGeneralConfig::ScopedGeneralConfig(double deadzone) {
    group.add_number_option("joystick_deadzone", "Joystick Deadzone", "", deadzone);
    group.add_number_option("rumble_strength", "Rumble Strength", "", 25.0);
    xlateui::config::install_general_config(&group);
}

ScopedGeneralConfig::~ScopedGeneralConfig() {
    // The installed pointer refers to the member group, so it is withdrawn before that member is
    // destroyed.
    xlateui::config::install_general_config(nullptr);
}

SDL_Event key_down(SDL_Scancode scancode, uint16_t modifiers, uint8_t repeat) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.repeat = repeat;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = modifiers;
    return event;
}

SDL_Event button_event(uint32_t type, int32_t instance_id, uint8_t button) {
    SDL_Event event{};
    event.type = type;
    event.cbutton.which = instance_id;
    event.cbutton.button = button;
    // The state follows from the type, so the two cannot disagree: anything other than button-down
    // counts as released.
    event.cbutton.state = type == SDL_CONTROLLERBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    return event;
}

SDL_Event axis_event(int32_t instance_id, uint8_t axis, int16_t value) {
    SDL_Event event{};
    event.type = SDL_CONTROLLERAXISMOTION;
    event.caxis.which = instance_id;
    event.caxis.axis = axis;
    event.caxis.value = value;
    return event;
}

void push(const SDL_Event& event) {
    // SDL_PushEvent takes a non-const pointer, hence the copy. It returns 1 only when the event
    // was queued, so an event dropped by a filter throws just as an error does.
    SDL_Event copy = event;
    if (SDL_PushEvent(&copy) != 1) {
        throw std::runtime_error(std::string("push event: ") + SDL_GetError());
    }
}

void flush_events() {
    // Pumping first brings waiting device events into the queue. A flush alone would miss them,
    // and they would turn up later in a test.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

// Encodes one to three bytes, enough for code points up to 0xFFFF. For example, 0xFF21 gives 0xE0
// | 0xF = EF, then 0x80 | 0x3C = BC, then 0x80 | 0x21 = A1.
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
