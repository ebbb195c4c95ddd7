// Making the renderer context through the program's factory, the graphics
// API names and the start-up error texts.
#include "kestrel/renderer_context.h"

#include "kestrel/kestrel.h"

namespace kestrel {

namespace {

// Start-up failures become text in two steps: a setup result is turned into a sentence, naming the
// graphics API where that matters, and a non-empty sentence gets a common prefix and is shown.
// Context creation stands apart and treats a missing factory or a null context as fatal, reporting
// it before exiting with code 1.
constexpr const char* kDriverHint = "\nPlease make sure your GPU drivers and your OS are up to date.";

} // namespace

std::unique_ptr<renderer::RendererContext> renderer::create_render_context(uint8_t* rdram, WindowHandle window,
                                                                           bool developer_mode) {
    const auto factory = get_callbacks().create_render_context;
    if (factory == nullptr) {
        show_error_message("[Error] The mandatory render callback `create_render_context` was not registered");
        kestrel::quick_exit(BRX_KESTREL_SOURCE "/src/renderer_context.cpp", __LINE__, "create_render_context", 1);
    }
    // The factory's result is owned from here on and moves to the caller once it is known not to
    // be null.
    std::unique_ptr<RendererContext> context = factory(rdram, window, developer_mode);
    if (context == nullptr) {
        show_error_message("[Error] The render callback `create_render_context` returned no context");
        kestrel::quick_exit(BRX_KESTREL_SOURCE "/src/renderer_context.cpp", __LINE__, "create_render_context", 1);
    }
    return context;
}

std::string renderer::get_graphics_api_name(GraphicsApi api) {
    // A registered callback overrides the built-in names for every value, and so also changes the
    // names inside the setup error texts.
    if (const auto name = get_callbacks().get_graphics_api_name; name != nullptr) {
        return name(static_cast<int>(api));
    }
    switch (api) {
    case GraphicsApi::Automatic:
        return "Auto";
    case GraphicsApi::D3D12:
        return "D3D12";
    case GraphicsApi::Vulkan:
        return "Vulkan";
    case GraphicsApi::Metal:
        return "Metal";
    }
    // Reached only by a value that matches no case above, such as an out-of-range integer cast to
    // the enum.
    return "[Unknown graphics API]";
}

std::string renderer::setup_result_text(SetupResult result, GraphicsApi chosen_api) {
    switch (result) {
    case SetupResult::Ready:
        // Empty means nothing to report; show_startup_error relies on this to stay silent.
        return {};
    case SetupResult::LibraryLoadFailed:
        return "Failed to load dynamic libraries. Make sure the DLLs are next to the xlate executable.";
    case SetupResult::ApiUnsupported:
        return get_graphics_api_name(chosen_api) +
               " is not supported on this platform. Please select a different graphics API.";
    case SetupResult::ApiInitFailed:
        return "Unable to initialize " + get_graphics_api_name(chosen_api) + "." + kDriverHint;
    case SetupResult::NoCompatibleDevice:
        // The std::string wrapper is needed because two C strings cannot be joined with +.
        return std::string("Unable to find compatible graphics device.") + kDriverHint;
    }
    return {};
}

std::string format_startup_error(const std::string& text) {
    return "An error has been encountered on startup: " + text;
}

// ApiInitFailed with Vulkan, under the built-in names, shows "An error has been encountered on
// startup: Unable to initialize Vulkan." and the driver hint on the next line.
void show_startup_error(renderer::SetupResult result, renderer::GraphicsApi chosen_api) {
    const std::string text = renderer::setup_result_text(result, chosen_api);
    if (!text.empty()) {
        show_error_message(format_startup_error(text));
    }
}

} // namespace kestrel
