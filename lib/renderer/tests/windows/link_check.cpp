// Calls the renderer's Windows forms so the Windows link has to resolve every
// API they use. Built by the cross-compile check only; never run.
#include <cstdio>

#include "raster/shader_compiler.h"
#include "textures/mapped_file.h"
#include "utilities/file_dialog.h"
#include "utilities/graphics_api_host.h"
#include "utilities/shader_compiler_preload.h"
#include "window/window_host.h"

namespace {
// The Win32 half of the application window; the window record itself is
// built by the SDL half, so a blank one stands in (this never runs).
void callWindowHost() {
    alignas(Glint::ApplicationWindow) static unsigned char storage[sizeof(Glint::ApplicationWindow)];
    auto& window = *reinterpret_cast<Glint::ApplicationWindow*>(storage);
    using Host = Glint::ApplicationWindowHost;
    Host::makeDpiAware();
    int32_t rect[4] = {320, 180, 1600, 900};
    Host::outerRect(rect);
    const Glint::DisplayReading reading = Host::readDisplay(window);
    int32_t x = 0;
    int32_t y = 0;
    Host::windowPosition(window, x, y);
    Host::enterFullScreen(window);
    Host::leaveFullScreen(window);
    const bool hooked = Host::installMessageHook(window, 0);
    Host::removeMessageHook(window);
    std::printf("%d %d %u %d %d %d\n", rect[0], rect[2], reading.frequency, x, y, hooked ? 1 : 0);
}
} // namespace

int main(int argc, char**) {
    bool ok = Glint::preloadShaderCompilerLibraries();
    Glint::MappedFile mapped;
    if (mapped.open(L"pack.glz")) {
        std::printf("%llu %d\n", static_cast<unsigned long long>(mapped.size()), mapped.data()[0]);
        mapped.close();
    }
    {
        Glint::ShaderCompiler compiler;
        Glint::dxc::IDxcBlob* blob = nullptr;
        compiler.compile("", L"VSMain", L"lib_6_3", strata::RenderShaderFormat::DXIL, &blob);
        ok = ok && blob != nullptr;
    }
    if (Glint::FileDialog::initialize()) {
        const std::vector<Glint::FileFilter> filters = {{"Images", "png,dds"}, {"All files", ""}};
        const auto chosen = argc > 2   ? Glint::FileDialog::saveFile(filters)
                            : argc > 1 ? Glint::FileDialog::openFile(filters)
                                       : Glint::FileDialog::pickFolder();
        std::printf("%ls %d\n", chosen.c_str(), Glint::FileDialog::isOpen() ? 1 : 0);
        Glint::FileDialog::shutdown();
    } else {
        std::printf("%s\n", Glint::FileDialog::error().c_str());
        ok = false;
    }
    std::printf("%d %d\n", Glint::hostPrefersVulkan() ? 1 : 0, Glint::hostHasDirect3D12() ? 1 : 0);
    callWindowHost();
    return ok ? 0 : 1;
}
