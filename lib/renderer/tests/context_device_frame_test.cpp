// The first frame from end to end, in a child process as the OS layer's own
// scenarios run: the OS layer's Gfx Thread makes the bridge on the program's
// window under the validation layers, its VI Thread's blank frames reach the
// window, then a scripted game hands one graphics task with a hand-made
// F3DEX list to the OS layer: a fill, a rectangle, a shaded triangle, and a
// texture loaded by LoadBlock drawn by a texture rectangle and a textured
// triangle. The window shows the frame (xwd and ImageMagick) and the colour
// image's render target holds it exactly.
#include <SDL.h>
#include <gtest/gtest.h>
#include <xxhash.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "application_fixture.h"
#include "framebuffers/framebuffer.h"
#include "framebuffers/framebuffer_manager.h"
#include "framebuffers/render_target.h"
#include "framebuffers/render_target_manager.h"
#include "glint/glint_context.h"
#include "interpreter/interpreter.h"
#include "interpreter/ucode_database.h"
#include "interpreter_fixture.h"
#include "kestrel/callbacks.h"
#include "kestrel/events.h"
#include "kestrel/graphics_config.h"
#include "kestrel/kestrel.h"
#include "kestrel/messages.h"
#include "kestrel/os_task.h"
#include "kestrel/threads.h"
#include "kestrel/vi_state.h"
#include "queues/shared_resources.h"
#include "queues/workload_queue.h"
#include "testsupport/display_list_checker.h"
#include "testsupport/files.h"
#include "testsupport/rdram_fixture.h"
#include "testsupport/scripted_game.h"
#include "testsupport/x_server.h"
#include "vulkan_commands_support.h"
#include "xlate/run_state.h"
#include "xlate/runtime.h"

namespace xlateui::renderer::test {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kKseg0 = 0x80000000;
constexpr uint32_t kText = 0x100000;
constexpr uint32_t kData = 0x101000;
constexpr uint32_t kTextBytes = 0x100;
constexpr uint32_t kDataBytes = 0x80;
constexpr uint32_t kList = 0x110000;
constexpr uint32_t kProjection = 0x120000;
constexpr uint32_t kModelView = 0x120040;
constexpr uint32_t kViewport = 0x120100;
constexpr uint32_t kVertices = 0x121000;
constexpr uint32_t kTexture = 0x140000;
constexpr uint32_t kTask = 0x130000;
constexpr uint32_t kViMode = 0x130100;
constexpr uint32_t kColorImage = 0x200000;
constexpr uint32_t kDepthImage = 0x240000;
constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 240;

// What the list draws, in pixels of the 320 x 240 image.
struct Box {
    uint32_t left, top, right, bottom; // right and bottom excluded
    bool contains(uint32_t x, uint32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
};
constexpr Box kScissor{16, 16, 304, 224};
constexpr Box kRectangle{40, 40, 100, 100};
// Drawn by the game's CPU after the frame.
constexpr Box kCpuBlock{200, 150, 220, 170};
// The triangle's corners on screen: (200, 60), (290, 60), (245, 195).
constexpr uint32_t kCentroidX = 245, kCentroidY = 105;
// A 32 x 32 texture rectangle over a 16 x 16 texture that wraps in S and
// mirrors in T, and a textured triangle over the same tile.
constexpr Box kTextureRectangle{120, 40, 152, 72};
constexpr Box kTexturedTriangleBox{30, 135, 110, 195}; // its corners: (30, 135), (110, 135), (30, 195)
constexpr uint16_t kFill16 = 0xF801;                   // red, alpha 1
// Read back as RGBA8 bytes from the lowest address: 0xAABBGGRR.
constexpr uint32_t kRed = 0xFF0000FF, kGreen = 0xFF00FF00;

// Ends the child with the number of the first failed check. Threads may
// still run: leave without static destructors.
#define CHECK(n, cond)                                                                                                 \
    do {                                                                                                               \
        if (!(cond)) {                                                                                                 \
            std::fprintf(stderr, "check %d failed: %s\n", n, #cond);                                                   \
            std::fflush(stderr);                                                                                       \
            std::_Exit(n);                                                                                             \
        }                                                                                                              \
    } while (0)

// Shared with the Gfx Thread, which makes the context.
struct Run {
    std::mutex mutex;
    std::vector<std::string> messages; // from the validation layers
    GlintContext* context = nullptr;
    const Glint::GBIDescriptor* candidate = nullptr;
    Glint::UCodeHashRow textRow{}, dataRow{};
};
Run g_run;

std::vector<std::string> validation_messages() {
    std::lock_guard lock(g_run.mutex);
    return g_run.messages;
}

// The program's factory, with the device's messages heard here and the
// synthetic microcode known to the interpreter.
std::unique_ptr<kestrel::renderer::RendererContext> hooked_factory(uint8_t* rdram, kestrel::WindowHandle window,
                                                                   bool developerMode) {
    Glint::Application::Platform platform = Glint::Application::Platform::host();
    platform.createInterface = [](Glint::UserConfiguration::GraphicsAPI) {
        strata::RenderInterfaceOptions options;
        options.debugMessageHook = [](const char* message) {
            std::lock_guard lock(g_run.mutex);
            std::fprintf(stderr, "validation: %s\n", message);
            g_run.messages.emplace_back(message);
        };
        return strata::createVulkanInterface(options);
    };
    auto context = std::make_unique<GlintContext>(rdram, window, 0, developerMode, std::move(platform));
    if (context->is_valid()) {
        Glint::test::GBIManagerRows::install(context->application->interpreter->gbiManager(),
                                             std::span(&g_run.textRow, 1), std::span(&g_run.dataRow, 1));
    }
    g_run.context = context.get();
    return context;
}

// ---- The scene in RDRAM ------------------------------------------------------

void put(xlate::test::Rdram& rdram, uint32_t address, std::initializer_list<uint32_t> words) {
    rdram.set_words(kKseg0 | address, words);
}

// Texel (x, y) of the 16 x 16 RGBA16 texture, and as the target holds it
// (0xAABBGGRR).
uint16_t texel16(uint32_t x, uint32_t y) {
    return static_cast<uint16_t>((x * 2) << 11 | (y * 2) << 6 | (31 - x) << 1 | 1);
}
uint32_t texel_target(uint32_t x, uint32_t y) {
    const auto widen = [](uint32_t q) { return (q << 3) | (q >> 2); };
    const uint16_t t = texel16(x, y);
    return 0xFF000000u | widen((t >> 1) & 31) << 16 | widen((t >> 6) & 31) << 8 | widen(t >> 11);
}
// The texel the rectangle shows at (x, y): wrapped in S, mirrored in T.
uint32_t rectangle_texel(uint32_t x, uint32_t y) {
    const uint32_t s = (x - kTextureRectangle.left) & 15;
    const uint32_t t = y - kTextureRectangle.top;
    return texel_target(s, (t & 16) != 0 ? 15 - (t & 15) : t & 15);
}

void write_matrix(xlate::test::Rdram& rdram, uint32_t address, float diagonal) {
    for (uint32_t i = 0; i < 16; i++) {
        const float value = i % 5 == 0 ? (i == 15 ? 1.0f : diagonal) : 0.0f;
        const auto fixed = static_cast<int32_t>(std::lround(value * 65536.0));
        rdram.set_u16(kKseg0 | (address + 2 * i), static_cast<uint16_t>(static_cast<uint32_t>(fixed) >> 16));
        rdram.set_u16(kKseg0 | (address + 32 + 2 * i), static_cast<uint16_t>(fixed & 0xFFFF));
    }
}

// Segments of a microcode nobody ships, known through rows of their hashes.
void write_microcode(xlate::test::Rdram& rdram) {
    for (uint32_t i = 0; i < kTextBytes; i++) {
        rdram.base()[kText + i] = static_cast<uint8_t>(i * 7 + 1);
    }
    for (uint32_t i = 0; i < kDataBytes; i++) {
        rdram.base()[kData + i] = static_cast<uint8_t>(i * 13 + 5);
    }
    for (const Glint::GBIDescriptor& d : Glint::ucodeDescriptors()) {
        if (std::strcmp(d.name, "F3DEX 1.23") == 0) {
            g_run.candidate = &d;
        }
    }
    CHECK(40, g_run.candidate != nullptr);
    g_run.textRow = {kTextBytes, XXH3_64bits(rdram.base() + kText, kTextBytes), std::span(&g_run.candidate, 1)};
    g_run.dataRow = {kDataBytes, XXH3_64bits(rdram.base() + kData, kDataBytes), std::span(&g_run.candidate, 1)};
}

void write_scene(xlate::test::Rdram& rdram) {
    write_microcode(rdram);
    write_matrix(rdram, kProjection, 1.0f);
    write_matrix(rdram, kModelView, 1.0f / 64);
    // Scale and translation of a 320 x 240 screen, in quarter pixels.
    const int16_t viewport[8] = {640, 480, 511, 0, 640, 480, 511, 0};
    for (uint32_t i = 0; i < 8; i++) {
        rdram.set_u16(kKseg0 | (kViewport + 2 * i), static_cast<uint16_t>(viewport[i]));
    }
    // x, y, z, flag, s, t, then red, green, blue, alpha: one corner of each.
    const int16_t corners[3][2] = {{16, 32}, {52, 32}, {34, -40}};
    const uint32_t colours[3] = {0xFF0000FF, 0x00FF00FF, 0x0000FFFF};
    for (uint32_t v = 0; v < 3; v++) {
        const uint32_t a = kKseg0 | (kVertices + 16 * v);
        rdram.set_u16(a, static_cast<uint16_t>(corners[v][0]));
        rdram.set_u16(a + 2, static_cast<uint16_t>(corners[v][1]));
        rdram.set_u32(a + 12, colours[v]);
    }
    // The textured triangle: (30, 135), (110, 135), (30, 195), two texture
    // widths across and two heights down.
    const int16_t textured[3][4] = {{-52, -8, 0, 0}, {-20, -8, 1024, 0}, {-52, -40, 0, 1024}};
    for (uint32_t v = 0; v < 3; v++) {
        const uint32_t a = kKseg0 | (kVertices + 48 + 16 * v);
        rdram.set_u16(a, static_cast<uint16_t>(textured[v][0]));
        rdram.set_u16(a + 2, static_cast<uint16_t>(textured[v][1]));
        rdram.set_u16(a + 8, static_cast<uint16_t>(textured[v][2]));
        rdram.set_u16(a + 10, static_cast<uint16_t>(textured[v][3]));
        rdram.set_u32(a + 12, 0xFFFFFFFF);
    }
    for (uint32_t y = 0; y < 16; y++) {
        for (uint32_t x = 0; x < 16; x++) {
            rdram.set_u16(kKseg0 | (kTexture + 2 * (y * 16 + x)), texel16(x, y));
        }
    }
    const uint32_t texel0L = 0xFC000000 | 8u << 20 | 16u << 15 | 7u << 12 | 7u << 9 | 8u << 5 | 16u;
    const uint32_t texel0H =
        8u << 28 | 8u << 24 | 7u << 21 | 7u << 18 | 1u << 15 | 7u << 12 | 1u << 9 | 1u << 6 | 7u << 3 | 1u;
    const auto corner = [](uint32_t x, uint32_t y) { return (x << 14) | (y << 2); };
    put(rdram, kList,
        {
            0xFF10013F,
            kColorImage, // colour image: RGBA 16-bit, 320 wide
            0xFE000000,
            kDepthImage,                                      // depth image
            0xED000000 | corner(kScissor.left, kScissor.top), // scissor
            corner(kScissor.right, kScissor.bottom),          //
            0xE7000000,
            0, // pipe sync
            0xBA001402,
            3u << 20, // fill cycle
            0xF7000000,
            uint32_t(kFill16) << 16 | kFill16, // fill colour
            0xF6000000 | corner(kWidth - 1, kHeight - 1),
            0, // fill rectangle, the whole image
            0xE7000000,
            0, //
            0xBA001402,
            0, // one cycle
            0xFCFFFFFF,
            0xFFFDF6FB, // combine: primitive
            0xFA000000,
            0x00FF00FF,                                               // primitive colour: green
            0xF6000000 | corner(kRectangle.right, kRectangle.bottom), // one-cycle rectangle
            corner(kRectangle.left, kRectangle.top),                  //
            0xE7000000,
            0, //
            0xFCFFFFFF,
            0xFFFE793C, // combine: shade
            0x03800010,
            kViewport, // viewport
            0x01030040,
            kProjection, // projection, load
            0x01020040,
            kModelView, // modelview, load
            0xB6000000,
            0xFFFFFFFF, // geometry mode: nothing ...
            0xB7000000,
            0x00000204, // ... but shade, smooth
            0x04000000 | 3u << 10 | (3 * 16 - 1),
            kVertices, // three vertices into slots 0 to 2
            0xBF000000,
            0x00000204, // triangle 0, 1, 2
            0xE7000000,
            0, //
            0xBA000404,
            0xF0, // no dither
            0xFD10000F,
            kTexture, // texture image: RGBA 16-bit, 16 wide
            0xF5100000,
            0x07000000, // load tile 7
            0xE6000000,
            0, // load sync
            0xF3000000,
            0x07000000 | 255u << 12 | 512u, // load block: 256 texels, four words a row
            0xE7000000,
            0, //
            0xF5100000 | 4u << 9,
            1u << 18 | 4u << 14 | 4u << 4, // tile 0: four words a row, T mirrored, masks of 16
            0xF2000000,
            60u << 12 | 60u, // tile 0 size: 16 x 16
            texel0L,
            texel0H, // combine: texel 0
            0xE4000000 | corner(kTextureRectangle.right, kTextureRectangle.bottom),
            corner(kTextureRectangle.left, kTextureRectangle.top), // texture rectangle, tile 0
            0xB4000000,
            0, // s and t 0
            0xB3000000,
            1u << 26 | 1u << 10, // one texel a pixel
            0xE7000000,
            0, //
            0xBB000001,
            0xFFFFFFFF, // texture on, tile 0
            0x04000000 | 3u << 10 | (3 * 16 - 1),
            kVertices + 48, // the textured triangle's vertices into slots 0 to 2
            0xBF000000,
            0x00000204, // triangle 0, 1, 2
            0xE9000000,
            0, // full sync
            0xB8000000,
            0, // end
        });

    // A 320 x 240 16-bit VI mode, the one the OS layer shows before a game.
    std::memcpy(rdram.base() + kViMode, kestrel::placeholder_vi_mode(), kestrel::kOSViModeSize);
}

// ---- The window --------------------------------------------------------------

// A screenshot of the window as 8-bit RGB.
struct Shot {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;

    // The window pixel at the centre of the image pixel, the picture
    // filling the window.
    std::array<int, 3> at_image(uint32_t x, uint32_t y) const {
        const int wx = static_cast<int>((x * 2 + 1) * uint32_t(width) / (2 * kWidth));
        const int wy = static_cast<int>((y * 2 + 1) * uint32_t(height) / (2 * kHeight));
        const uint8_t* p = rgb.data() + 3 * (std::size_t(wy) * width + wx);
        return {p[0], p[1], p[2]};
    }
    bool all_black() const {
        for (const uint8_t v : rgb) {
            if (v != 0) {
                return false;
            }
        }
        return !rgb.empty();
    }
};

Shot screenshot(uint64_t windowId, const std::filesystem::path& folder) {
    const std::string xwd = (folder / "shot.xwd").string();
    const std::string ppm = (folder / "shot.ppm").string();
    const std::string command = "xwd -id " + std::to_string(windowId) + " -silent > " + xwd + " && convert xwd:" + xwd +
                                " -alpha off -depth 8 ppm:" + ppm;
    Shot shot;
    if (std::system(command.c_str()) != 0) {
        return shot;
    }
    const std::vector<uint8_t> bytes = xlate::test::read_bytes(ppm);
    // "P6", width, height, 255, each followed by one white-space byte; a
    // comment (the window's title) may stand between them.
    std::size_t at = 2;
    int fields[3] = {};
    for (int& field : fields) {
        while (at < bytes.size() && (std::isspace(bytes[at]) || bytes[at] == '#')) {
            if (bytes[at] == '#') {
                while (at < bytes.size() && bytes[at] != '\n') {
                    at++;
                }
            }
            at++;
        }
        while (at < bytes.size() && std::isdigit(bytes[at])) {
            field = field * 10 + (bytes[at++] - '0');
        }
    }
    at++;
    if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '6' || fields[2] != 255 ||
        bytes.size() - at != std::size_t(fields[0]) * fields[1] * 3) {
        return shot;
    }
    shot.width = fields[0];
    shot.height = fields[1];
    shot.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
    return shot;
}

// Screenshots until one passes, for at most five seconds; the last one taken.
Shot wait_for_shot(uint64_t windowId, const std::filesystem::path& folder, const std::function<bool(const Shot&)>& ok) {
    Shot shot;
    for (int i = 0; i < 50; i++) {
        shot = screenshot(windowId, folder);
        if (!shot.rgb.empty() && ok(shot)) {
            break;
        }
        std::this_thread::sleep_for(100ms);
    }
    return shot;
}

bool near(const std::array<int, 3>& got, const std::array<int, 3>& want, int tolerance) {
    for (int c = 0; c < 3; c++) {
        if (std::abs(got[c] - want[c]) > tolerance) {
            return false;
        }
    }
    return true;
}

// ---- The renderer's side -----------------------------------------------------

Glint::SharedResources& shared() {
    return *g_run.context->application->sharedResources;
}

// The framebuffer the shared side keeps for the image, as {width, height};
// {0, 0} when it has none.
std::array<uint32_t, 2> framebuffer_size(uint32_t address) {
    std::lock_guard lock(shared().renderMutex);
    const Glint::Framebuffer* fb = shared().framebufferManager->find(address);
    return fb != nullptr ? std::array<uint32_t, 2>{fb->width, fb->height} : std::array<uint32_t, 2>{0, 0};
}

struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(uint32_t x, uint32_t y) const { return pixels[std::size_t(y) * width + x]; }
};

// The image's colour target, read back as RGBA8 on a queue of the test's own
// while the render threads leave the targets alone.
Picture read_target(uint32_t address) {
    strata::RenderDevice& device = *g_run.context->application->device;
    std::lock_guard lock(shared().renderMutex);
    Glint::RenderTarget* target =
        shared().renderTargetManager->get({address, kWidth, 2, Glint::RenderTarget::kColor}, true);
    Picture picture;
    if (target->texture == nullptr || target->format != strata::RenderFormat::R8G8B8A8_UNORM) {
        return picture;
    }
    picture.width = target->width;
    picture.height = target->height;
    auto readback =
        device.createBuffer({uint64_t(picture.width) * picture.height * 4, strata::RenderHeapType::READBACK});
    auto queue = device.createCommandQueue(strata::RenderCommandListType::DIRECT);
    auto list = queue->createCommandList();
    auto fence = device.createCommandFence();
    list->begin();
    strata::test::recordReadback(*list, target->texture.get(), readback.get(), target->format, picture.width,
                                 picture.height);
    list->end();
    strata::RenderCommandList* lists[] = {list.get()};
    queue->executeCommandLists(lists, 1, nullptr, 0, nullptr, 0, fence.get());
    if (!queue->waitForCommandFence(fence.get())) {
        return {};
    }
    picture.pixels = strata::test::readBack<uint32_t>(*readback, std::size_t(picture.width) * picture.height);
    return picture;
}

// ---- The scenario ------------------------------------------------------------

void check_blank_frames(uint64_t windowId, const std::filesystem::path& folder) {
    // Blank frames alternate between the two placeholder images; each is
    // 320 x 240 (a fill rectangle one pixel too wide or tall makes 321 x 241).
    const auto known = [] {
        return framebuffer_size(kestrel::kPlaceholderFramebuffer0 & 0xFFFFFF)[0] != 0 &&
               framebuffer_size(kestrel::kPlaceholderFramebuffer1 & 0xFFFFFF)[0] != 0;
    };
    for (int i = 0; i < 500 && !known(); i++) {
        std::this_thread::sleep_for(10ms);
    }
    for (const uint32_t placeholder : {kestrel::kPlaceholderFramebuffer0, kestrel::kPlaceholderFramebuffer1}) {
        const std::array<uint32_t, 2> size = framebuffer_size(placeholder & 0xFFFFFF);
        std::fprintf(stderr, "placeholder 0x%X: %u x %u\n", placeholder, size[0], size[1]);
        CHECK(10, size[0] == kWidth && size[1] == kHeight);
    }
    // They reach the window black: painted magenta first, it turns black
    // only when they are presented.
    CHECK(13, xlate::test::paint_window(windowId, 0xFF00FF));
    const Shot shot = wait_for_shot(windowId, folder, [](const Shot& s) { return s.all_black(); });
    CHECK(11, shot.width > 0);
    CHECK(12, shot.all_black());
}

void check_window_shows_the_frame(uint64_t windowId, const std::filesystem::path& folder) {
    const auto shows = [](const Shot& s) {
        return near(s.at_image(70, 70), {0, 255, 0}, 8) && near(s.at_image(160, 210), {255, 0, 0}, 8);
    };
    const Shot shot = wait_for_shot(windowId, folder, shows);
    CHECK(20, shot.width > 0);
    const auto show = [&](const char* what, uint32_t x, uint32_t y) {
        const std::array<int, 3> p = shot.at_image(x, y);
        std::fprintf(stderr, "window at %s (%u, %u): %d %d %d\n", what, x, y, p[0], p[1], p[2]);
        return p;
    };
    CHECK(21, near(show("rectangle", 70, 70), {0, 255, 0}, 8));
    CHECK(22, near(show("fill", 160, 210), {255, 0, 0}, 8));
    CHECK(23, near(show("outside the scissor", 6, 120), {0, 0, 0}, 8));
    // Texels of the rectangle through the VI's gamma of 1 / 2.2.
    for (const auto& [x, y] : {std::array<uint32_t, 2>{125, 45}, {141, 66}, {134, 58}}) {
        const uint32_t t = rectangle_texel(x, y);
        std::array<int, 3> texel{};
        for (int ch = 0; ch < 3; ch++) {
            texel[ch] = int(std::lround(255.0 * std::pow(double((t >> (8 * ch)) & 0xFF) / 255.0, 1.0 / 2.2)));
        }
        CHECK(25, near(show("texture rectangle", x, y), texel, 8));
    }
    // Shaded: neither the fill nor black.
    const std::array<int, 3> shade = show("triangle", kCentroidX, kCentroidY);
    CHECK(24, shade[0] > 0x30 && shade[1] > 0x30 && shade[2] > 0x30 && !near(shade, {255, 0, 0}, 60));
}

void check_render_target() {
    const Picture picture = read_target(kColorImage);
    std::fprintf(stderr, "colour target: %u x %u\n", picture.width, picture.height);
    CHECK(30, picture.width == kWidth && picture.height >= kScissor.bottom && picture.height <= kHeight);
    CHECK(31, !picture.pixels.empty());
    const uint32_t outside = picture.at(0, 0);
    std::fprintf(stderr, "outside the scissor: %08X; centroid: %08X\n", outside, picture.at(kCentroidX, kCentroidY));
    CHECK(32, outside != kRed);

    for (uint32_t y = 0; y < picture.height; y++) {
        for (uint32_t x = 0; x < picture.width; x++) {
            if (!kScissor.contains(x, y)) {
                CHECK(33, picture.at(x, y) == outside);
            } else if (kRectangle.contains(x, y)) {
                CHECK(34, picture.at(x, y) == kGreen);
            }
        }
    }
    // The fill's corners inside the scissor and beside the rectangle.
    for (const auto& [x, y] :
         {std::array<uint32_t, 2>{16, 16}, {303, 223}, {303, 16}, {16, 223}, {100, 70}, {70, 100}}) {
        CHECK(35, picture.at(x, y) == kRed);
    }
    // Each corner's colour weighs a third at the centroid.
    const uint32_t centroid = picture.at(kCentroidX, kCentroidY);
    for (int shift : {0, 8, 16}) {
        const int channel = static_cast<int>((centroid >> shift) & 0xFF);
        CHECK(36, std::abs(channel - 85) <= 8);
    }
    CHECK(37, centroid >> 24 == 0xFF);
    // The rectangle shows the texture wrapped in S and mirrored in T.
    for (uint32_t y = kTextureRectangle.top; y < kTextureRectangle.bottom; y++) {
        for (uint32_t x = kTextureRectangle.left; x < kTextureRectangle.right; x++) {
            CHECK(38, picture.at(x, y) == rectangle_texel(x, y));
        }
    }
    // Every pixel well inside the triangle is one texel, and many differ.
    std::vector<uint32_t> seen;
    for (uint32_t y = kTexturedTriangleBox.top + 4; y < kTexturedTriangleBox.bottom - 4; y++) {
        for (uint32_t x = kTexturedTriangleBox.left + 4; x < kTexturedTriangleBox.right - 4; x++) {
            // Inside the hypotenuse from (110, 135) to (30, 195), with a margin.
            if ((x - kTexturedTriangleBox.left) * 60 + (y - kTexturedTriangleBox.top) * 80 > 80 * 60 - 600) {
                continue;
            }
            bool texel = false;
            for (uint32_t t = 0; t < 256 && !texel; t++) {
                texel = picture.at(x, y) == texel_target(t % 16, t / 16);
            }
            CHECK(39, texel);
            seen.push_back(picture.at(x, y));
        }
    }
    std::sort(seen.begin(), seen.end());
    CHECK(44, std::unique(seen.begin(), seen.end()) - seen.begin() > 64);
}

// The game's CPU draws a blue block into the shown image after the renderer
// drew it: the next VI tick uploads the change and the next screenshot shows
// the block over the drawn frame. Without Render to RAM the RDRAM around the
// block still holds what it held before the frame, so only the pixels the CPU
// changed may be drawn: the fill, the rectangle and the triangle stay.
void check_cpu_write_is_shown(xlate::test::Rdram& rdram, uint64_t windowId, const std::filesystem::path& folder) {
    constexpr uint16_t kBlue16 = 0x003F;
    for (uint32_t y = kCpuBlock.top; y < kCpuBlock.bottom; y++) {
        for (uint32_t x = kCpuBlock.left; x < kCpuBlock.right; x++) {
            rdram.set_u16(kKseg0 | (kColorImage + 2 * (y * kWidth + x)), kBlue16);
        }
    }
    const auto shows = [](const Shot& s) {
        return near(s.at_image(kCpuBlock.left, kCpuBlock.top), {0, 0, 255}, 8) &&
               near(s.at_image(kCpuBlock.right - 1, kCpuBlock.bottom - 1), {0, 0, 255}, 8);
    };
    const Shot shot = wait_for_shot(windowId, folder, shows);
    CHECK(50, shot.width > 0 && shows(shot));
    const auto show = [&](const char* what, uint32_t x, uint32_t y) {
        const std::array<int, 3> p = shot.at_image(x, y);
        std::fprintf(stderr, "window after the CPU write at %s (%u, %u): %d %d %d\n", what, x, y, p[0], p[1], p[2]);
        return p;
    };
    CHECK(51, near(show("rectangle", 70, 70), {0, 255, 0}, 8));
    CHECK(52, near(show("fill", 160, 210), {255, 0, 0}, 8));
    CHECK(53, near(show("fill left of the block", kCpuBlock.left - 1, kCpuBlock.top), {255, 0, 0}, 8));
    CHECK(54, near(show("fill below the block", kCpuBlock.left, kCpuBlock.bottom), {255, 0, 0}, 8));
    const std::array<int, 3> shade = show("triangle", kCentroidX, kCentroidY);
    CHECK(55, shade[0] > 0x30 && shade[1] > 0x30 && shade[2] > 0x30 && !near(shade, {255, 0, 0}, 60));
}

void first_frame_through_the_os_layer() {
    CHECK(1, Glint::test::xServerError().empty());
    SDL_Window* window = Glint::test::programWindow();
    CHECK(2, window != nullptr);
    const uint64_t windowId = Glint::test::nativeHandleOf(window);
    const std::filesystem::path folder = xlate::test::fresh_dir("context_frame");

    xlate::test::Rdram rdram;
    write_scene(rdram);
    xlate::test::DisplayListRules rules;
    rules.vertex_blocks = {{kVertices, 6 * 16}};
    const xlate::test::DisplayListWalk walk = xlate::test::walk_display_list(rdram.base(), kList, rules);
    if (!walk.ok()) {
        std::fprintf(stderr, "%s\n", walk.error.c_str());
    }
    CHECK(3, walk.ok() && walk.ends_with_full_sync);

    kestrel::renderer::GraphicsConfig config;
    config.api_option = 2;  // Vulkan
    config.res_option = 0;  // Original: one target pixel per image pixel
    config.hpfb_option = 2; // standard colour targets
    kestrel::renderer::set_graphics_config(config);
    kestrel::renderer::callbacks factory{};
    factory.create_render_context = hooked_factory;
    kestrel::renderer::set_callbacks(factory);
    kestrel::init_events(rdram.base(), kestrel::WindowHandle{reinterpret_cast<void*>(windowId), 0});
    CHECK(4, g_run.context != nullptr && g_run.context->is_valid());

    check_blank_frames(windowId, folder);

    // The game starts: it shows its colour image and submits one task.
    xlate::set_game_status(xlate::GameStatus::Running);
    auto* game = new xlate::test::ScriptedGame(rdram); // ends with the process
    const uint32_t dpQueue = game->queue(4);
    const uint32_t received = game->word();
    const xlate::test::ScriptedThread& gameThread = game->thread("main", 3, 10, [&](uint8_t* ram, xlate_context*) {
        kestrel::osSetEventMesg(kestrel::kEventDp, dpQueue, 0x99);
        kestrel::osViSetMode(ram, kKseg0 | kViMode);
        kestrel::osViSwapBuffer(kKseg0 | kColorImage);
        rdram.set_words(kKseg0 | kTask, {kestrel::kTaskTypeGraphics, 0, 0, 0, kKseg0 | kText, kTextBytes,
                                         kKseg0 | kData, kDataBytes, 0, 0, 0, 0, kKseg0 | kList, 0, 0, 0});
        kestrel::submit_rsp_task(ram, kKseg0 | kTask);
        game->note("submitted");
        kestrel::osRecvMesg(ram, dpQueue, received, kestrel::kMesgBlock);
        game->note("dp done");
        game->finish();
    });
    // The game's idle thread: it starts the main one and waits for the
    // OS layer's events as the game's own idle loop would.
    const xlate::test::ScriptedThread& idle = game->thread("idle", 1, 1, [&](uint8_t* ram, xlate_context*) {
        game->start(gameThread);
        kestrel::pause_self(ram);
    });
    game->run([&](uint8_t*, xlate_context*) { game->start(idle); });
    CHECK(5, (game->trace() == std::vector<std::string>{"main: submitted", "main: dp done"}));

    // The task's workload is the last one: the game shows no blank frames.
    Glint::Application& app = *g_run.context->application;
    app.workloadQueue->waitForProcessed(app.state->workloadId);
    check_render_target();
    check_window_shows_the_frame(windowId, folder);
    check_cpu_write_is_shown(rdram, windowId, folder);

    xlate::quit();
    xlate::main_loop_finished().signal();
    kestrel::join_event_threads();
    const std::vector<std::string> messages = validation_messages();
    for (const std::string& message : messages) {
        std::fprintf(stderr, "validation: %s\n", message.c_str());
    }
    CHECK(6, messages.empty());
    std::filesystem::remove_all(folder);
    std::_Exit(0);
}

TEST(ContextFrame, AGameTaskThroughTheOSLayerReachesTheWindowAndTheRenderTarget) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(first_frame_through_the_os_layer(), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace xlateui::renderer::test

#undef CHECK
