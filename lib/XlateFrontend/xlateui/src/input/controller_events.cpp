// Controller events: hot-plug, sensors, and the axes and buttons a binding
// scan takes. The identity, profile and binding lookups take the input
// mutex themselves, so nothing here holds it around them.
#include <cmath>
#include <cstdio>

#include "xlateui/input_controllers.h"
#include "xlateui/input_events.h"
#include "xlateui/input_identity.h"
#include "xlateui/input_motion.h"
#include "xlateui/input_players.h"
#include "xlateui/input_profiles.h"
#include "xlateui/input_scan.h"
#include "xlateui/input_services.h"

namespace xlateinput {

namespace {

// SDL reports gyro rates in radians per second and acceleration in metres per second squared; the
// sensor handler turns them into degrees per second and multiples of g.
constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kStandardGravity = 9.80665f;

// The menu's toggle, accept and apply stay reachable without a D-pad or a
// stray stick movement.
bool is_guarded_menu_input(GameInput input) {
    return input == GameInput::TOGGLE_MENU || input == GameInput::ACCEPT_MENU || input == GameInput::APPLY_MENU;
}

// Relies on SDL numbering the four D-pad buttons in a row, from up to right.
bool is_dpad_button(int32_t button) {
    return button >= SDL_CONTROLLER_BUTTON_DPAD_UP && button <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
}

// The profile a pressed controller answers to during a scan.
int32_t pressed_controller_profile(int32_t instance_id) {
    if (is_single_player_mode()) {
        return get_sp_controller_profile_index();
    }
    // A null controller gives profile -1 here.
    return get_controller_profile_index(find_controller_by_instance_id(instance_id));
}

// The controls page resets the menu inputs on the present thread, so this
// asks under the input mutex.
bool is_toggle_menu_button(int32_t profile, int32_t button) {
    return binds_controller_button(profile, GameInput::TOGGLE_MENU, button);
}

// A controller already in the list keeps the profile it has. Otherwise single-player mode only
// remembers the identity as pending, while multiplayer finds or makes a profile and lists the
// controller under it; a negative profile leaves it unlisted.
void enter_identity(SDL_GameController* controller) {
    const ControllerIdentity identity = make_controller_identity(controller);
    if (find_controller_entry(identity) >= 0) {
        return;
    }
    if (is_single_player_mode()) {
        remember_pending_controller(identity);
    } else if (const int32_t profile = get_or_create_controller_profile(identity); profile >= 0) {
        set_controller_profile(identity, profile);
    }
}

} // namespace

void handle_controller_added(const SDL_ControllerDeviceEvent& event) {
    // In an added event, which is a device index, not an instance id. The instance id used by
    // later events is known only once the device is open.
    SDL_GameController* controller = SDL_GameControllerOpen(event.which);
    std::printf("Controller added: %d\n", event.which);
    if (controller == nullptr) {
        // Nothing to identify: no identity or profile is made for it.
        std::fflush(stdout);
        return;
    }
    SDL_Joystick* joystick = SDL_GameControllerGetJoystick(controller);
    const int32_t instance_id = SDL_JoystickInstanceID(joystick);
    const char* path = SDL_JoystickPath(joystick);
    std::printf("  Instance ID: %d\n", instance_id);
    std::printf("  Path: %s\n", path != nullptr ? path : "");
    std::fflush(stdout);
    add_controller(instance_id, controller);
    // Sensors are turned on only when both exist, because each motion step combines a gyro reading
    // with the latest acceleration.
    if (SDL_GameControllerHasSensor(controller, SDL_SENSOR_GYRO) &&
        SDL_GameControllerHasSensor(controller, SDL_SENSOR_ACCEL)) {
        SDL_GameControllerSetSensorEnabled(controller, SDL_SENSOR_GYRO, SDL_TRUE);
        SDL_GameControllerSetSensorEnabled(controller, SDL_SENSOR_ACCEL, SDL_TRUE);
    }
    enter_identity(controller);
    auto_assign_controller(controller);
}

void handle_controller_removed(const SDL_ControllerDeviceEvent& event) {
    std::printf("Controller removed: %d\n", event.which);
    std::fflush(stdout);
    // Unassigning comes first because it finds the controller by the instance id that is removed
    // next.
    unassign_controller(find_controller_by_instance_id(event.which));
    remove_controller(event.which);
}

// Acceleration events only store their values; a gyro event does the motion step, using the last
// acceleration stored for the same controller.
void handle_controller_sensor(const SDL_ControllerSensorEvent& event) {
    ControllerState& record = get_controller_state(event.which);
    if (event.sensor == SDL_SENSOR_ACCEL) {
        for (int i = 0; i < 3; i++) {
            record.accel[i] = event.data[i] / kStandardGravity;
        }
        return;
    }
    if (event.sensor != SDL_SENSOR_GYRO) {
        return;
    }
    // Timestamps are 32-bit milliseconds, and the unsigned difference stays right when they wrap:
    // from 4294967290 to 5 is 11 ms, or 0.011 s.
    const float dt = static_cast<float>(static_cast<uint32_t>(event.timestamp - record.last_gyro_time)) * 0.001f;
    record.motion.process(event.data[0] * kDegreesPerRadian, event.data[1] * kDegreesPerRadian,
                          event.data[2] * kDegreesPerRadian, record.accel[0], record.accel[1], record.accel[2], dt);
    record.last_gyro_time = event.timestamp;
    const std::array<float, 2> rate = player_space_rate(record.motion.calibrated_gyro(), record.motion.gravity());
    add_gyro_delta(event.which, rate[0], rate[1]);
}

void handle_controller_axis(const SDL_Event& event) {
    const SDL_ControllerAxisEvent& axis = event.caxis;
    // No separate check for a running scan is needed: an ended scan has its device reset to
    // NoDevice, which accepts no controller, so the event goes to the UI.
    if (!scan_accepts_controller(axis.which)) {
        forward_event_to_ui(event);
        return;
    }
    // The movement is dropped rather than forwarded, and the scan keeps waiting for a button.
    if (is_guarded_menu_input(get_scanning_input())) {
        return;
    }
    const float v = static_cast<float>(axis.value) / 32768.0f;
    // The stick must go past half its travel, so drift cannot take the binding. Raw 16384 is
    // exactly 0.5 and still ignored; 16385 is taken.
    if (v <= 0.5f && v >= -0.5f) {
        return;
    }
    // Tells the controls page which axis took the binding.
    SDL_Event moved{};
    moved.type = SDL_USEREVENT;
    // This is SDL's plain axis number, from 0 and without direction, unlike the signed id stored
    // in the binding.
    moved.user.code = axis.axis;
    ui_services().queue_event(moved);
    // Ids start at 1 because axis 0 could not carry a sign. Axis 1 pushed to its negative side
    // becomes -2, the form get_controller_axis takes apart again.
    const int32_t id = v > 0.5f ? axis.axis + 1 : -(axis.axis + 1);
    finish_scanning_input({InputType::ControllerAxis, id});
}

void handle_controller_button_down(const SDL_Event& event) {
    const SDL_ControllerButtonEvent& button = event.cbutton;
    if (!is_scanning_input() || !scan_accepts_controller(button.which)) {
        forward_event_to_ui(event);
        return;
    }
    // Checked before anything is stored, so the button that toggles the menu ends the scan without
    // a binding and cannot be given to another input this way.
    if (is_toggle_menu_button(pressed_controller_profile(button.which), button.button)) {
        cancel_scanning_input();
        return;
    }
    if (get_scanning_device() != InputDevice::Controller) {
        return;
    }
    // The press is swallowed and the scan goes on, so another button can still be chosen.
    if (is_guarded_menu_input(get_scanning_input()) && is_dpad_button(button.button)) {
        return;
    }
    // Button ids are SDL's own numbers from 0, with no offset as axis ids have.
    finish_scanning_input({InputType::ControllerButton, button.button});
}

} // namespace xlateinput
