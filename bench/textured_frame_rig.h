// A textured frame on the headless device for the raster benchmarks: 1,000
// rectangles of 24 x 24 pixels, filtered and with the LOD over a two-tile
// chain, recorded through the framebuffer renderer and waited for. The same
// frame can be drawn with texturing off (each tile held to one clamped
// texel, as the display-list state makes it) and with the ubershader only;
// every rectangle shares one shader description.
#pragma once

#include <memory>
#include <mutex>

#include "framebuffers/framebuffer_storage_cache.h"
#include "framebuffers/render_target.h"
#include "headless_device.h"
#include "raster/framebuffer_renderer.h"
#include "raster/raster_shader_cache.h"
#include "raster/shader_description.h"
#include "shaders/shader_library.h"
#include "workers/render_worker.h"

struct TexturedFrameRig {
    explicit TexturedFrameRig(HeadlessDevice& shared);

    // Builds the frame's specialised pipeline on the cache's compile thread
    // and waits for it; false when the build stored no pipeline.
    bool compileSpecialised();
    // One frame, submitted and waited for; its milliseconds.
    double frame(bool textured, bool ubershadersOnly = false);

    Glint::ShaderDescription description() const;

    strata::RenderDevice& device;
    Glint::ShaderLibrary library{false, false};
    Glint::RasterShaderCache cache{1, 2};
    Glint::RenderWorker worker;
    Glint::RenderTarget color{0x100000, Glint::RenderTarget::kColor, Glint::Multisampling{}, false};
    Glint::RenderTarget depth{0x200000, Glint::RenderTarget::kDepth, Glint::Multisampling{}, false};
    Glint::FramebufferStorageCache storages;
    Glint::FramebufferStorage* storage = nullptr;
    Glint::Workload workload;
    std::unique_ptr<strata::RenderBuffer> uploads[2];
    std::unique_ptr<strata::RenderTexture> textures[2];
    std::unique_ptr<strata::RenderBuffer> positions, texcoords, colors, faces, tested, rdp, params;
    std::unique_ptr<strata::RenderBuffer> gpuTiles, rdpTiles[2];
    std::mutex cacheMutex;
    Glint::TextureCacheTables tables;

private:
    void buildScene();
};
