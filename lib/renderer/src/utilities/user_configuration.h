// The renderer's persistent settings: the record, its JSON form under
// "configuration", its defaults and validation, and the graphics-API choice.
// This program sets the record from its own settings at every start and
// keeps no file of it (useConfigurationFile is false); the file form exists
// for hosts that do.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace Glint {

struct UserPaths;

struct UserConfiguration {
    enum class GraphicsAPI : int32_t { D3D12, Vulkan, Metal, Automatic };
    enum class Resolution : int32_t { Original, WindowIntegerScale, Manual };
    enum class Antialiasing : int32_t { None, MSAA2X, MSAA4X, MSAA8X };
    enum class Filtering : int32_t { Nearest, Linear, AntiAliasedPixelScaling };
    enum class AspectRatio : int32_t { Original, Expand, Manual };
    enum class Upscale2D : int32_t { Original, ScaledOnly, All };
    enum class RefreshRate : int32_t { Original, Display, Manual };
    enum class InternalColorFormat : int32_t { Standard, High, Automatic };
    enum class HardwareResolve : int32_t { Disabled, Enabled, Automatic };

    // 16/9 as a single-precision value.
    static constexpr double kDefaultAspectTarget = 1.7777777910232544;
    static constexpr double kMinAspectTarget = 0.10000000149011612;

    GraphicsAPI graphicsAPI = GraphicsAPI::Automatic;
    Resolution resolution = Resolution::WindowIntegerScale;
    int32_t displayBuffering = 0; // 0: two swap-chain textures, 1: three
    Antialiasing antialiasing = Antialiasing::None;
    double resolutionMultiplier = 2.0;
    int32_t downsampleMultiplier = 1;
    Filtering filtering = Filtering::AntiAliasedPixelScaling;
    AspectRatio aspectRatio = AspectRatio::Original;
    double aspectTarget = kDefaultAspectTarget;
    AspectRatio extAspectRatio = AspectRatio::Original;
    double extAspectTarget = kDefaultAspectTarget;
    Upscale2D upscale2D = Upscale2D::ScaledOnly;
    bool threePointFiltering = true;
    RefreshRate refreshRate = RefreshRate::Original;
    int32_t refreshRateTarget = 60; // Hz
    InternalColorFormat internalColorFormat = InternalColorFormat::Automatic;
    HardwareResolve hardwareResolve = HardwareResolve::Automatic;
    bool idleWorkActive = true;
    bool developerMode = false;

    bool operator==(const UserConfiguration&) const = default;

    // The nineteen keys in field order.
    void toJson(nlohmann::ordered_json& out) const;
    // Each key over its default (not the current value). False with the
    // first type error's text in `error`; the record is then partly read.
    bool fromJson(const nlohmann::json& in, std::string& error);
    // Clamps every field into its range; Metal becomes Automatic.
    void validate();
    uint32_t msaaSampleCount() const;

    // False after "JSON parsing error: %s\n" on standard error for a parse or
    // type error (the record is then the defaults), or for a stream failure.
    static bool loadFromStream(UserConfiguration& configuration, std::istream& stream);
    static bool saveToStream(const UserConfiguration& configuration, std::ostream& stream);
};

// 2, 4 and 8 samples for the three MSAA values, 1 for anything else.
uint32_t msaaSampleCountOf(UserConfiguration::Antialiasing antialiasing);

// Automatic becomes the API this host should use: Vulkan under Wine and on
// Linux, else Direct3D 12. Worked out once per process.
UserConfiguration::GraphicsAPI resolveGraphicsAPI(UserConfiguration::GraphicsAPI api);
// Metal never is; Direct3D 12 only on Windows.
bool isGraphicsAPIAvailable(UserConfiguration::GraphicsAPI api);

// The configuration file "glint.json" in the renderer's folder, read and
// written only when `useConfigurationFile` is set and the paths are not
// empty. Reading falls back to the ".bak" copy of the safe write and
// validates whatever it read; false (configuration untouched) when no copy
// could be read. Saving creates the folder and writes through the safe write.
bool loadConfiguration(bool useConfigurationFile, const UserPaths& paths, UserConfiguration& configuration);
bool saveConfiguration(bool useConfigurationFile, const UserPaths& paths, const UserConfiguration& configuration);

} // namespace Glint
