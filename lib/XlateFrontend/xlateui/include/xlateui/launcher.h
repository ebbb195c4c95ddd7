// The launcher as the program shell sees it: the menu its hook fills and the
// slot that holds the hook. The launcher calls the hook each time it builds
// its content, on the thread that owns the UI context.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace xlateui {

enum class Unit : int { Px = 0, Dp = 1, Percent = 2 };
enum class Position : int { Absolute = 0 };

// The style setters of an element.
class Style {
public:
    virtual ~Style() = default;
    virtual void set_position(Position position) = 0;
    virtual void set_top(float value, Unit unit) = 0;
    virtual void set_left(float value, Unit unit) = 0;
    virtual void set_translate_2D(float x, float y, Unit unit) = 0;
    virtual void set_width(float value, Unit unit) = 0;
    virtual void set_height(float value, Unit unit) = 0;
};

class GameOptionsMenu {
public:
    virtual ~GameOptionsMenu() = default;
    // The label used depends on whether the game's stored ROM is valid.
    virtual void add_start_game_or_load_rom_option(const std::string& load_rom_label,
                                                   const std::string& start_label) = 0;
    virtual void add_setup_controls_option(const std::string& label) = 0;
    virtual void add_settings_option(const std::string& label) = 0;
    virtual void add_exit_option(const std::string& label) = 0;
};

class LauncherMenu {
public:
    virtual ~LauncherMenu() = default;
    virtual void remove_game_options_menu() = 0;
    // Placement 1: centred, 25 % above the bottom edge.
    virtual GameOptionsMenu& init_game_options_menu(const std::string& game_id, const std::string& mod_game_id,
                                                    const std::string& display_name, std::span<const uint8_t> thumbnail,
                                                    int placement) = 0;
    // Hands encoded image bytes to the UI's render interface under a texture
    // name elements can use as their source.
    virtual void queue_image_from_bytes(const std::string& texture_name, std::vector<uint8_t> bytes) = 0;
    // A child element of the menu by the id it was created with; null when
    // the menu holds none (a menu built anew holds none).
    virtual Style* find_element(const std::string& element_id) = 0;
    // Creates an image element as a child of the menu, in the UI context
    // open on the calling thread, with the texture as its source.
    virtual Style& add_image(const std::string& element_id, const std::string& texture_name) = 0;
};

using LauncherInitCallback = std::function<void(LauncherMenu&)>;

// Stores the hook; the launcher reads it when it builds its content. Empty
// until the program sets one.
void set_launcher_init_callback(LauncherInitCallback callback);
const LauncherInitCallback& get_launcher_init_callback();

} // namespace xlateui
