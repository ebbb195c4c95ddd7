// The HUD's objects: the quads (a ModelRecord drawn as one shaded or
// textured quad), the layer nodes that carry a quad's list over a 480 x 240
// view, the clock nodes; the set-up that creates every one of them hidden,
// the frame that runs the drawers and the release that frees them.
#include "../engine/mesh_lists.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/heap.h"
#include "game/engine/model_binding.h"
#include "game/engine/models.h"
#include "game/engine/scene.h"
#include "game/engine/sprites.h"
#include "game/engine/text.h"
#include "game/engine/textures.h"
#include "game/match/hud.h"
#include "game/match/hud_records.h"
#include "game/match/layers.h"
#include "game/rom_data.h"
#include "game/system_library/matrix_kit.h"
#include "hud_objects.h"
#include "pending_routines.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

#include "display_list/commands.h"

using namespace brx;
using namespace brx::match;
using engine::ImagePair;
using engine::ModelRecord;
using engine::SceneNode;
namespace dl = display_list;

namespace {

// Builds, runs and releases the HUD's drawing objects. func_800952EC stores the participant count,
// creates the clock nodes, quads, layers and shared image pairs, and ends by placing the panels;
// func_80095AF4 then runs the drawers for a frame, and func_80095B80 frees what was built. A quad
// begins as a flat shaded one in func_800926E8 and is then given its own translucent picture by
// func_80092A00, bound to a shared pair by func_80092AA0, or left flat. Quads and pairs are built
// and freed in fixed numbers, whatever the participant count.
constexpr uint32_t kHudNodeLayer = 5;

// G_SETOTHERMODE_H over the texture LUT.
constexpr uint32_t kOpaqueSurface = 0x0F0A4000;
// Takes the place of the opaque word at the head of a quad's list once func_80092A00 has given it
// a picture.
constexpr uint32_t kTranslucentSurface = 0x00504240;
// A two-bit field at bit 14, so the two values below are 2 << 14 = 0x8000 and 3 << 14 = 0xC000.
constexpr uint32_t kTextureLut = dl::other_mode_h(14, 2);
constexpr uint32_t kLutRgba16 = 0x00008000;
constexpr uint32_t kLutIa16 = 0x0000C000;
// A flat quad takes colour and alpha from the shade alone; a quad with its own picture multiplies
// the texel by the shade, as the next constant sets out.
constexpr dl::CommandWords kShadeCombine = dl::combine({.d = dl::kInputShade, .alpha_d = dl::kInputShade});
constexpr dl::CommandWords kTexelShadeCombine =
    dl::combine({.a = dl::kInputTexel0, .c = dl::kInputShade, .alpha_a = dl::kInputTexel0, .alpha_c = dl::kInputShade});

constexpr uint32_t kPaletteEntries = 16;
// An IA16 entry has intensity in its high byte and alpha in its low one, so this is white with the
// alpha still to be added.
constexpr uint16_t kFullIntensity = 0xFF00;

// func_8009290C tests for 0 and 1 and treats any other number as blue.
constexpr uint32_t kRedChannel = 0;
constexpr uint32_t kBlueChannel = 2;

uint32_t allocate(uint8_t* rdram, xlate_context* ctx, uint32_t bytes, const char* routine) {
    return engine::block_or_exit(call(func_800007F4, rdram, ctx, bytes), routine, bytes);
}

// An index past the end takes the last entry: with a count of 6, both 5 and 8 read entry 5. The
// table must hold at least one entry, because count - 1 would wrap at 0.
int16_t table_entry(const uint8_t* rdram, const rom::RomData& table, uint32_t k) {
    return xlate::rd_s16(rdram, table.address + 2 * (k < table.count ? k : table.count - 1));
}

// The quad has to be built first, since func_80092A00 writes into the list and sub-list that
// func_800926E8 allocates.
void prepare_image_quad(uint8_t* rdram, xlate_context* ctx, uint32_t quad, int32_t texels, uint32_t palette,
                        uint32_t channel) {
    call(func_800926E8, rdram, ctx, quad);
    call(func_80092A00, rdram, ctx, quad, static_cast<uint32_t>(texels), palette, channel);
}

void prepare_layer(uint8_t* rdram, xlate_context* ctx, uint32_t node) {
    call(func_800927EC, rdram, ctx, node);
}

void load_pair(uint8_t* rdram, xlate_context* ctx, uint32_t pair, int32_t texels, int32_t palette) {
    call(func_80007AC0, rdram, ctx, pair, static_cast<uint32_t>(texels), static_cast<uint32_t>(palette));
}

// The notices' and countdown's words at their idle values: no count shown,
// no digit.
void set_idle_countdown(uint8_t* rdram) {
    xlate::write(rdram, kCountNotice.address, CountNoticeState::state, int16_t{0});
    xlate::write(rdram, kCountNotice.address, CountNoticeState::counter, int16_t{0});
    xlate::write(rdram, kCountdown.address, CountdownState::counter, int16_t{0});
    xlate::write(rdram, kCountdown.address, CountdownState::count, int16_t{0});
    for (uint32_t g = 0; g < kCountdownGroups; g++) {
        xlate::write(rdram, kCountdown.address, CountdownState::position[g], int16_t{0});
        xlate::write(rdram, kCountdown.address, CountdownState::digit[g], int16_t{-1});
    }
}

// Each notice is two quads, a picture and an overlay with its own palette, carried by separate
// layers. Throughout this routine the overlay's layer is prepared before the picture's.
void set_up_notices(uint8_t* rdram, xlate_context* ctx) {
    for (uint32_t i = 0; i < kCountNotices; i++) {
        prepare_image_quad(rdram, ctx, kCountNoticeQuads.at(i), kNoticeTexels + i, kPicturePalette, kRedChannel);
        prepare_image_quad(rdram, ctx, kCountNoticeOverlays.at(i), kNoticeOverlayTexels + i, kOverlayPalette,
                           kRedChannel);
    }
    prepare_layer(rdram, ctx, kCountNoticeOverlayLayer.address);
    prepare_layer(rdram, ctx, kCountNoticeLayer.address);
    for (uint32_t g = 0; g < kCountdownGroups; g++) {
        for (uint32_t d = 0; d < kDigits; d++) {
            // The groups lie one after another, kDigits quads each, so digit 3 of group 1 is quad
            // kDigits + 3. Every group loads the same images into quads of its own, which lets
            // groups show the same digit at different places.
            prepare_image_quad(rdram, ctx, kCountdownQuads.at(kDigits * g + d), kDigitTexels + d, kPicturePalette,
                               kRedChannel);
            prepare_image_quad(rdram, ctx, kCountdownOverlays.at(kDigits * g + d), kDigitOverlayTexels + d,
                               kOverlayPalette, kRedChannel);
        }
        prepare_layer(rdram, ctx, kCountdownOverlayLayers.at(g));
        prepare_layer(rdram, ctx, kCountdownLayers.at(g));
    }
    set_idle_countdown(rdram);
    for (uint32_t k = 0; k < kPairNotices; k++) {
        // The table names the overlay's image and the picture is the one after it: an entry of 20
        // gives overlay 20 and picture 21.
        const int16_t t = table_entry(rdram, rom::kPairNoticeTexels, k);
        prepare_image_quad(rdram, ctx, kPairNoticeQuads.at(k), t + 1, kPairNoticePalette, kBlueChannel);
        prepare_image_quad(rdram, ctx, kPairNoticeOverlays.at(k), t, kPairNoticeOverlayPalette, kBlueChannel);
    }
    prepare_layer(rdram, ctx, kPairNoticeOverlayLayer.address);
    prepare_layer(rdram, ctx, kPairNoticeLayer.address);
}

void set_up_banners(uint8_t* rdram, xlate_context* ctx) {
    for (uint32_t k = 0; k < kEndBanners; k++) {
        // Unlike the other banners, picture and overlay have a table each here, so the two images
        // need not be neighbours.
        prepare_image_quad(rdram, ctx, kEndBannerQuads.at(k), table_entry(rdram, rom::kEndBannerTexels, k),
                           kPicturePalette, kRedChannel);
        prepare_image_quad(rdram, ctx, kEndBannerOverlays.at(k), table_entry(rdram, rom::kEndBannerOverlayTexels, k),
                           kOverlayPalette, kRedChannel);
    }
    prepare_layer(rdram, ctx, kEndBannerOverlayLayer.address);
    prepare_layer(rdram, ctx, kEndBannerLayer.address);
    xlate::write(rdram, kEndBanner.address, EndBannerState::kind, int16_t{-1});
    xlate::write(rdram, kEndBanner.address, EndBannerState::delay, int16_t{0});
    for (uint32_t k = 0; k < kTimedBanners; k++) {
        const int16_t t = table_entry(rdram, rom::kTimedBannerTexels, k);
        // Both quads are built even when the entry is negative and there is no picture to load.
        // They then stay flat, and the release can free the same number of quads in every case.
        call(func_800926E8, rdram, ctx, kTimedBannerQuads.at(k));
        call(func_800926E8, rdram, ctx, kTimedBannerOverlays.at(k));
        if (t >= 0) {
            call(func_80092A00, rdram, ctx, kTimedBannerQuads.at(k), widened(int16_t(t + 1)), kPicturePalette,
                 kRedChannel);
            call(func_80092A00, rdram, ctx, kTimedBannerOverlays.at(k), widened(t), kOverlayPalette, kRedChannel);
        }
    }
    prepare_layer(rdram, ctx, kTimedBannerOverlayLayer.address);
    prepare_layer(rdram, ctx, kTimedBannerLayer.address);
    xlate::write(rdram, kTimedBanner.address, TimedBannerState::entry, int16_t{-1});
    for (uint32_t k = 0; k < kStartBannerPictures; k++) {
        const int16_t t = table_entry(rdram, rom::kStartBannerTexels, k);
        prepare_image_quad(rdram, ctx, kStartBannerQuads.at(k), t + 1, kPicturePalette, kRedChannel);
        prepare_image_quad(rdram, ctx, kStartBannerOverlays.at(k), t, kOverlayPalette, kRedChannel);
    }
    // The order is spelled out because it is not the index order: layers 2 and 3 are prepared
    // before 0 and 1.
    for (const uint32_t layer : {2u, 3u, 0u, 1u}) {
        prepare_layer(rdram, ctx, kStartBannerLayers.at(layer));
    }
    xlate::write(rdram, kStartBannerState, int16_t{-1});
}

// Loads the images that panels share, once each, and must come before set_up_panels, which binds
// the background, glow and badge pairs to quads. The icon quads get no picture yet; show_icon
// binds one when there is a number to show.
void set_up_panel_pictures(uint8_t* rdram, xlate_context* ctx) {
    for (uint32_t n = 0; n < kStatusIcons; n++) {
        load_pair(rdram, ctx, kIconPairs.at(n), static_cast<int32_t>(kIconTexels + n), kIconPalette);
    }
    for (uint32_t i = 0; i < kHudParticipants; i++) {
        call(func_800926E8, rdram, ctx, kIconQuads.at(i));
        prepare_layer(rdram, ctx, kIconLayers.at(i));
        // Has to agree with the hidden layer: show_icon compares against this value and does
        // nothing while the number stays the same.
        xlate::write(rdram, kIconsShown.address, IconsShown::icon[i], int8_t{-1});
    }
    load_pair(rdram, ctx, kBackgroundPair.address, kBackgroundTexels, kBackgroundPalette);
    load_pair(rdram, ctx, kGlowPair.address, kGlowTexels, kGlowPalette);
    for (uint32_t n = 0; n < kBadges; n++) {
        const int16_t t = table_entry(rdram, rom::kBadgeTexels, n);
        // A badge brings its own palette: the entry t names the palette and t + 1 the texels,
        // where the other pairs use a fixed palette.
        load_pair(rdram, ctx, kBadgePairs.at(n), t + 1, t);
    }
}

void set_up_panels(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t setup = engine::kPlayerSetup.address;
    for (uint32_t i = 0; i < kHudParticipants; i++) {
        call(func_800926E8, rdram, ctx, kBackgroundQuads.at(i));
        call(func_80092AA0, rdram, ctx, kBackgroundQuads.at(i), kBackgroundPair.address);
        prepare_layer(rdram, ctx, kBackgroundLayers.at(i));
        // The bar is given no picture. It keeps the flat shaded list from func_800926E8, and
        // update_panel passes its colour to the placer each frame.
        call(func_800926E8, rdram, ctx, kBarQuads.at(i));
        prepare_layer(rdram, ctx, kBarLayers.at(i));
        prepare_layer(rdram, ctx, kGlowLayers.at(i));
        call(func_800926E8, rdram, ctx, kGlowQuads.at(i));
        call(func_80092AA0, rdram, ctx, kGlowQuads.at(i), kGlowPair.address);
        call(func_800926E8, rdram, ctx, kBadgeQuads.at(i));
        prepare_layer(rdram, ctx, kBadgeLayers.at(i));
        // Without a positive selection the badge quad stays unbound. Otherwise the pad port is
        // used directly as the badge number, so it must be a valid index into the badge pairs.
        if (xlate::read(rdram, setup, engine::PlayerSetup::selection[i]) > 0) {
            const auto port = static_cast<uint32_t>(xlate::read(rdram, setup, engine::PlayerSetup::pad_port[i]));
            call(func_80092AA0, rdram, ctx, kBadgeQuads.at(i), kBadgePairs.at(port));
        }
    }
}

// Takes the addresses of two arrays of equal length and steps through both by the quad's size, so
// the quads of each must be contiguous.
void free_quads(uint8_t* rdram, xlate_context* ctx, uint32_t pictures, uint32_t overlays, uint32_t count) {
    for (uint32_t k = 0; k < count; k++) {
        call(func_80008324, rdram, ctx, pictures + k * HudQuad::size);
        call(func_80008324, rdram, ctx, overlays + k * HudQuad::size);
    }
}

// A single pair is released by passing its address with a count of 1.
void free_pairs(uint8_t* rdram, xlate_context* ctx, uint32_t pairs, uint32_t count) {
    for (uint32_t n = 0; n < count; n++) {
        call(func_800083D0, rdram, ctx, pairs + n * ImagePair::size);
    }
}

// The hidden bit of the node's draw record and its two words.
void finish_node(uint8_t* rdram, uint32_t node, const rom::RomData& word) {
    set_not_drawn(rdram, node, true);
    // Goes through the node's first draw record, so the node must already have one. That is why
    // func_800925E0 calls this after its other steps.
    const uint32_t record = xlate::read(rdram, node, SceneNode::first_record);
    xlate::wr_u32(rdram, xlate::address_of(record, engine::DrawRecord::depth_bias), xlate::rd_u32(rdram, word.address));
}

void set_up_node(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t node) {
    // The fifth argument travels on the stack, so it is stored before the call, in the frame the
    // caller opened. Floats are passed as their bit patterns.
    stack.set_argument(rdram, 0, float_word(0.0f));
    call(func_80001730, rdram, ctx, node, kHudNodeLayer, float_word(0.0f), float_word(0.0f));
}

} // namespace

// Makes one clock node, left hidden at the end. func_800952EC calls it for each character of the
// clock, and func_80095B80 releases these nodes one by one, unlike the layer nodes.
extern "C" void func_800925E0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t node = arg(ctx, 0);
    const StackFrame stack(ctx, kCallFrame);
    set_up_node(rdram, ctx, stack, node);
    call(func_80007B58, rdram, ctx, node, 0, float_word(0.0f), float_word(0.0f));
    call(func_80002274, rdram, ctx, node);
    finish_node(rdram, node, rom::kClockNodeWord);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800925E0, 0x80, func_800925E0);

// Writes the three commands of a quad without a picture: render mode, shade combine, and the way
// into the sub-list. func_80092A00 later overwrites the first two and leaves the third, so the
// order here must match the order there.
extern "C" void func_80092660(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t quad = arg(ctx, 0);
    engine::ListWriter list(rdram, engine::block_or_exit(xlate::read(rdram, quad, ModelRecord::display_list),
                                                         "func_80092660", kQuadListBytes));
    list.put(engine::kRenderModeCommand, kOpaqueSurface);
    list.put(kShadeCombine);
    const uint32_t sub_list = xlate::read(rdram, quad, ModelRecord::face_list);
    // The branch does not return, so the end command of the sub-list closes the whole list;
    // without a sub-list the list has to end itself. The display processor wants a physical
    // address, hence the subtraction: 0x80123450 becomes 0x00123450.
    list.put(sub_list != 0 ? dl::branch_list(sub_list - engine::kKseg0) : dl::end_list());
    xlate::write(rdram, quad, ModelRecord::texture_width, int16_t{1});
    xlate::write(rdram, quad, ModelRecord::texture_height, int16_t{1});
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x80092660, 0x88, func_80092660);

// Gives a quad three blocks of its own: vertices, a sub-list that draws them, and a main list that
// leads into it. The record's fields are filled before func_80092660 runs, because that routine
// finds both lists through them. The contents of the vertex block are not written here.
extern "C" void func_800926E8(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t quad = arg(ctx, 0);
    const StackFrame stack(ctx, kCallFrame);
    call(func_80005E44, rdram, ctx, quad);
    xlate::write(rdram, quad, ModelRecord::loaded, uint8_t{1});
    xlate::write(rdram, quad, ModelRecord::face_count, int8_t{2});
    xlate::write(rdram, quad, ModelRecord::vertex_count, int8_t{4});
    const uint32_t vertices = allocate(rdram, ctx, kQuadVertexBytes, "func_800926E8");
    xlate::write(rdram, quad, ModelRecord::vertices, vertices);
    const uint32_t sub_list = allocate(rdram, ctx, kQuadSubListBytes, "func_800926E8");
    xlate::write(rdram, quad, ModelRecord::face_list, sub_list);
    xlate::write(rdram, quad, ModelRecord::display_list, allocate(rdram, ctx, kQuadListBytes, "func_800926E8"));
    engine::ListWriter list(rdram, sub_list);
    // Must stay the first command, since func_80092A00 overwrites the start of the sub-list to
    // switch to IA16. Quads bound by func_80092AA0 keep RGBA16 because their palette is not
    // converted.
    list.put(kTextureLut, kLutRgba16);
    list.put(dl::vertex_load(0, 4), physical(rdram, ctx, vertices));
    // The triangles share the edge between vertices 1 and 2, so four vertices cover the quad.
    list.put(dl::triangles({0, 1, 2}, {2, 1, 3}));
    // The sync lets the triangles finish before the mode changes under them. The LUT type then
    // goes back to RGBA16, so a quad that switched to IA16 does not pass that on to whatever is
    // drawn next.
    list.put(dl::pipe_sync());
    list.put(kTextureLut, kLutRgba16);
    list.put(dl::end_list());
    call(func_80092660, rdram, ctx, quad);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800926E8, 0x104, func_800926E8);

// A flat layer over the 480 x 240 screen with the HUD's record word.
extern "C" void func_800927EC(uint8_t* rdram, xlate_context* ctx) {
    set_up_flat_layer(rdram, ctx, arg(ctx, 0), rom::kHudLayerWord.address);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800927EC, 0x120, func_800927EC);

// Each RGBA 5551 entry becomes full-intensity IA16 whose alpha is one
// channel's five bits, the low three bits filled unless the channel is 0.
extern "C" void func_8009290C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t palette = arg(ctx, 0);
    const uint32_t channel = arg(ctx, 1);
    for (uint32_t k = 0; k < kPaletteEntries; k++) {
        const uint32_t e = xlate::rd_u16(rdram, palette + 2 * k);
        uint32_t d = 0;
        // Each shift brings the channel's five bits to bits 3 to 7. What lands in the low three
        // belongs to a neighbouring field and is masked off below.
        if (channel == 0) {
            d = (e >> 8) & 0xFF;
        } else if (channel == 1) {
            d = (e >> 3) & 0xFF;
        } else {
            d = (e << 2) & 0xFF;
        }
        // Filling the low bits lets a channel of 31 reach 255 instead of 248, while 0 stays wholly
        // transparent. The grey entry 0x8421 gives d = 0x84, then alpha 0x87, and is stored as
        // 0xFF87.
        const uint32_t a = d < 8 ? d & 0xF8 : (d & 0xF8) | 7;
        xlate::wr_u16(rdram, palette + 2 * k, static_cast<uint16_t>(kFullIntensity | a));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009290C, 0xF4, func_8009290C);

// Turns a flat quad into a translucent one with a picture of its own. The image goes in first,
// because the conversion needs the palette it leaves in the record.
extern "C" void func_80092A00(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t quad = arg(ctx, 0);
    const uint32_t texels = arg(ctx, 1);
    const uint32_t palette = arg(ctx, 2);
    const uint32_t channel = arg(ctx, 3);
    const StackFrame stack(ctx, kCallFrame);
    call(func_80006540, rdram, ctx, quad, texels, palette);
    call(func_8009290C, rdram, ctx, xlate::read(rdram, quad, ModelRecord::palette), channel);
    engine::ListWriter list(rdram, engine::block_or_exit(xlate::read(rdram, quad, ModelRecord::display_list),
                                                         "func_80092A00", kQuadListBytes));
    // Replaces only the render mode and the combine at the head of the list; the branch to the
    // sub-list behind them stays as func_80092660 wrote it.
    list.put(engine::kRenderModeCommand, kTranslucentSurface);
    list.put(kTexelShadeCombine);
    engine::ListWriter sub_list(rdram, engine::block_or_exit(xlate::read(rdram, quad, ModelRecord::face_list),
                                                             "func_80092A00", kQuadSubListBytes));
    // Must go with the converted palette: read as RGBA16, the same entries would give wrong
    // colours and lose their graded alpha.
    sub_list.put(kTextureLut, kLutIa16);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x80092A00, 0xA0, func_80092A00);

// Binds a picture that a pair holds. The pointers are lent to the record for the call and cleared
// afterwards, so the pair remains their holder; this is how one background pair can serve the
// panels of all participants, and why quads and pairs are released separately.
extern "C" void func_80092AA0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t quad = arg(ctx, 0);
    const uint32_t pair = arg(ctx, 1);
    const StackFrame stack(ctx, kCallFrame);
    xlate::write(rdram, quad, ModelRecord::texels, xlate::read(rdram, pair, ImagePair::texels));
    xlate::write(rdram, quad, ModelRecord::palette, xlate::read(rdram, pair, ImagePair::palette));
    call(func_80006540, rdram, ctx, quad, 0, 0);
    xlate::write(rdram, quad, ModelRecord::texels, 0u);
    xlate::write(rdram, quad, ModelRecord::palette, 0u);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x80092AA0, 0x44, func_80092AA0);

extern "C" void func_800952EC(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    // Stored before anything else because func_80095F20, the last step, reads it to choose the
    // layouts. Only the low byte is kept.
    xlate::write(rdram, kHudParticipantCount, static_cast<uint8_t>(arg(ctx, 0)));
    func_8002910C(rdram, ctx);
    xlate::write(rdram, kHudFlags.address, HudFlags::closing, int16_t{0});
    xlate::write(rdram, kHudFlags.address, HudFlags::opening, int16_t{1});
    // While this is 0, func_80095AF4 hides the panels instead of updating them, so set-up leaves
    // them out of sight.
    xlate::write(rdram, kHudFlags.address, HudFlags::panels_on, int16_t{0});
    for (uint32_t k = 0; k < kClockCharacters; k++) {
        call(func_800925E0, rdram, ctx, kClockNodes.at(k));
    }
    for (uint32_t n = 0; n < kClockImages; n++) {
        load_pair(rdram, ctx, kClockPairs.at(n), static_cast<int32_t>(kClockTexels + n), kClockPalette);
    }
    set_up_notices(rdram, ctx);
    set_up_banners(rdram, ctx);
    set_up_panel_pictures(rdram, ctx);
    set_up_panels(rdram, ctx);
    // Comes last because it places the background quads on their layers, and set_up_panels has to
    // have made both.
    func_80095F20(rdram, ctx);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800952EC, 0x808, func_800952EC);

// Paused, only the panels go on.
extern "C" void func_80095AF4(uint8_t* rdram, xlate_context* ctx) {
    // Only the low 16 bits count, so an argument of 0x10000 would mean not paused.
    const auto paused = static_cast<uint16_t>(arg(ctx, 0));
    const StackFrame stack(ctx, kCallFrame);
    if (paused == 0) {
        // This drawer runs with exactly two participants; the two after it run for any count.
        if (xlate::read(rdram, kHudParticipantCount) == 2) {
            func_800984C4(rdram, ctx);
        }
        func_800976E8(rdram, ctx);
        func_80094CAC(rdram, ctx);
    }
    // Either condition is enough to hide the panels, and the hiding is repeated on every such
    // frame. Once both are lifted, the first update finds the badge hidden and show_first brings
    // the panel back.
    if (xlate::read(rdram, engine::kOptions.address, engine::OptionBytes::hud_hidden) != 0 ||
        xlate::read(rdram, kHudFlags.address, HudFlags::panels_on) == 0) {
        func_80097040(rdram, ctx);
    } else {
        func_800960A0(rdram, ctx);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x80095AF4, 0x8C, func_80095AF4);

// The layer nodes stay: their records belong to the scene's pool.
extern "C" void func_80095B80(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    for (uint32_t k = 0; k < kClockCharacters; k++) {
        call(func_800082D0, rdram, ctx, kClockNodes.at(k));
    }
    free_pairs(rdram, ctx, kClockPairs.address, kClockImages);
    free_quads(rdram, ctx, kCountNoticeQuads.address, kCountNoticeOverlays.address, kCountNotices);
    // The countdown's groups are freed as one run of quads, which matches the kDigits * g + d
    // numbering used to build them.
    free_quads(rdram, ctx, kCountdownQuads.address, kCountdownOverlays.address, kCountdownGroups * kDigits);
    free_quads(rdram, ctx, kPairNoticeQuads.address, kPairNoticeOverlays.address, kPairNotices);
    free_quads(rdram, ctx, kEndBannerQuads.address, kEndBannerOverlays.address, kEndBanners);
    free_quads(rdram, ctx, kTimedBannerQuads.address, kTimedBannerOverlays.address, kTimedBanners);
    free_quads(rdram, ctx, kStartBannerQuads.address, kStartBannerOverlays.address, kStartBannerQuads.count);
    free_pairs(rdram, ctx, kIconPairs.address, kStatusIcons);
    // The icon quads have no overlays, so they are freed singly and not through free_quads. All
    // kHudParticipants are released, as set-up built them all even for a smaller match.
    for (uint32_t i = 0; i < kHudParticipants; i++) {
        call(func_80008324, rdram, ctx, kIconQuads.at(i));
    }
    // These pairs can go before the quads that showed them, because func_80092AA0 left no texel or
    // palette pointers in the quads' records.
    free_pairs(rdram, ctx, kBackgroundPair.address, 1);
    free_pairs(rdram, ctx, kGlowPair.address, 1);
    free_pairs(rdram, ctx, kBadgePairs.address, kBadges);
    for (uint32_t i = 0; i < kHudParticipants; i++) {
        for (const uint32_t quad : {kBackgroundQuads.at(i), kBarQuads.at(i), kGlowQuads.at(i), kBadgeQuads.at(i)}) {
            call(func_80008324, rdram, ctx, quad);
        }
    }
    // Runs after all the frees, mirroring func_8002910C, which set-up calls before it creates any
    // object.
    func_8002924C(rdram, ctx);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x80095B80, 0x100, func_80095B80);
