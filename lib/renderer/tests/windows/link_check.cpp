// Calls the renderer's Windows forms so the Windows link has to resolve every
// API they use. Built by the cross-compile check only; never run.
#include <cstdio>

#include "glint/file_dialog.h"
#include "glint/shader_compiler_preload.h"
#include "utilities/graphics_api_host.h"

int main(int argc, char**) {
    bool ok = Glint::preloadShaderCompilerLibraries();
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
    return ok ? 0 : 1;
}
