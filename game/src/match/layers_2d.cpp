// The match's flat layers over the scene: the text layer (the name callout
// and the end-of-match line) and the pause layer (the pause panel). Each is
// a node with a view over the 480 x 240 screen and three lists used in
// rotation, so that the list being built is never the one the graphics task
// of the last frame still reads.
#include <cstdio>

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/heap.h"
#include "game/engine/model_records.h"
#include "game/engine/scene.h"
#include "game/engine/sprites.h"
#include "game/engine/text.h"
#include "game/engine/text_records.h"
#include "game/engine/textures.h"
#include "game/match/hud.h"
#include "game/match/layer_records.h"
#include "game/match/layers.h"
#include "game/match/match_text.h"
#include "game/rom_data.h"
#include "game/system_library/matrix_kit.h"
#include "layer_lists.h"
#include "node_drawing.h"
#include "pending_routines.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

#include "display_list/commands.h"

using namespace brx;
using namespace brx::match;
using engine::ModelRecord;
using engine::SceneNode;
using engine::TextBox;
namespace dl = display_list;

namespace {

constexpr uint32_t kLayerNodeKind = 5;
// Two matrices of the view and the projection, above the call arguments.
constexpr uint32_t kLayerFrame = 0xB0;
// Each matrix is 0x40 bytes, so the view fills 0x30 to 0x6F and the projection 0x70 to 0xAF, which
// together end exactly at the frame size 0xB0. The space below 0x30 takes the call arguments, of
// which the view call passes the most, six on the stack.
constexpr uint32_t kViewMatrix = 0x30;
constexpr uint32_t kProjectionMatrix = 0x70;
constexpr float kLayerDepth = 100.0f;
constexpr uint32_t kKseg0 = 0x80000000;

// The full mark and the end command take the last two slots.
constexpr uint32_t kListTail = 2 * dl::kCommandBytes;

// Text drawing: texel 0 through the palette, tinted by the primitive and
// environment colours.
constexpr dl::CommandWords kTextCombine = dl::combine({.a = dl::kInputEnvironment,
                                                       .b = dl::kInputTexel0,
                                                       .c = dl::kInputPrimitive,
                                                       .d = dl::kInputTexel0,
                                                       .alpha_a = dl::kInputTexel0,
                                                       .alpha_c = dl::kInputPrimitive});
constexpr uint32_t kTextSurface = 0x0F0A7008;
constexpr uint32_t kTextureFilter = dl::other_mode_h(12, 2);
constexpr uint32_t kTextureLut = dl::other_mode_h(14, 2);
constexpr uint32_t kLutRgba16 = 0x00008000;
constexpr uint32_t kLutIa16 = 0x0000C000;
constexpr uint32_t kTextureDetail = dl::other_mode_h(19, 1);
// The combiner computes (environment - texel) * primitive + texel. With black as the primitive
// colour the product is zero and the texel's palette colour comes out unchanged; the environment
// colour would count only with a brighter primitive. The alpha of 0xFF likewise leaves the texel's
// alpha as it is.
constexpr uint32_t kTextColour = dl::rgba(0, 0, 0, 0xFF);
constexpr uint32_t kTextEnvironment = dl::rgba(0xFF, 0xFF, 0xFF, 0xFF);
constexpr uint32_t kRectangleColour = dl::rgba(0, 0, 0, 0x80);
// Image objects: texel 0 times shade.
constexpr dl::CommandWords kImageCombine =
    dl::combine({.a = dl::kInputTexel0, .c = dl::kInputShade, .alpha_a = dl::kInputTexel0, .alpha_c = dl::kInputShade});

// Text images are 4-bit, drawn in blocks of 64 x 32 texels.
constexpr uint32_t kTextBlockWidth = 64;
constexpr uint32_t kTextBlockHeight = 32;
constexpr uint32_t kPaletteColours = 16;
constexpr uint32_t kTextBlocksFrame = 0x48;

// The text layer's frame keeps its cursor word above the call arguments.
constexpr uint32_t kTextFrameFrame = 0x20;
// The object placer takes two stack arguments, at 0x10 and 0x14, so 0x18 is the first word those
// calls leave alone. At a lower offset the scale and alpha set in func_80099AA4 would overwrite
// the cursor.
constexpr uint32_t kTextFrameCursor = 0x18;
// The quad placer's eight stack words.
constexpr uint32_t kPlacedObjectFrame = 0x38;
// The objects after the four result banners.
constexpr uint32_t kFurtherObjects = kBannerObjects - kCalloutParticipants;

constexpr uint32_t kObjectVertexBytes = 64;
constexpr uint32_t kObjectSubListBytes = 64;
constexpr uint32_t kObjectListBytes = 512;

// The layers whose lists are bounded. buffer_holding searches just these, so a cursor in the lists
// of a layer left out here would be let through by layer_room without a limit.
constexpr uint32_t kLayerBuffers[] = {kTextLayerLists.address, kPauseLayerLists.address};

uint32_t allocate(uint8_t* rdram, xlate_context* ctx, uint32_t bytes, const char* routine) {
    return engine::block_or_exit(call(func_800007F4, rdram, ctx, bytes), routine, bytes);
}

// The buffer of a layer that holds `at`, or 0.
uint32_t buffer_holding(const uint8_t* rdram, uint32_t at) {
    for (const uint32_t lists : kLayerBuffers) {
        for (uint32_t b = 0; b < kLayerListCount; b++) {
            const uint32_t begin = xlate::read(rdram, lists, LayerLists::buffer[b]);
            if (begin != 0 && at >= begin && at < begin + kLayerListBytes) {
                return begin;
            }
        }
    }
    return 0;
}

// Rounds up, as a partly covered block is still drawn: a width of 130 in blocks of 64 gives (130 +
// 63) / 64 = 3, and a width of 128 gives 2.
uint32_t blocks_of(uint32_t end, uint32_t block) {
    return end == 0 ? 0 : (end + block - 1) / block;
}

// The commands of a text record's image: the block loop's per block.
uint32_t text_image_bytes(uint32_t width, uint32_t height) {
    return blocks_of(width, kTextBlockWidth) * blocks_of(height, kTextBlockHeight) * engine::kSpriteBlockBytes;
}

// Zeroes each word as its buffer is freed, so that buffer_holding no longer counts the released
// memory as a layer's list. The caller has to clear the node's display list first, as the node may
// still point at one of these buffers.
void free_lists(uint8_t* rdram, xlate_context* ctx, uint32_t lists) {
    for (uint32_t b = 0; b < kLayerListCount; b++) {
        call(func_800008FC, rdram, ctx, xlate::read(rdram, lists, LayerLists::buffer[b]));
        xlate::write(rdram, lists, LayerLists::buffer[b], 0u);
    }
}

void allocate_lists(uint8_t* rdram, xlate_context* ctx, uint32_t lists, const char* routine) {
    for (uint32_t b = 0; b < kLayerListCount; b++) {
        uint32_t at = allocate(rdram, ctx, kLayerListBytes, routine);
        xlate::write(rdram, lists, LayerLists::buffer[b], at);
        // Each buffer begins as a valid empty list, so it can be run before a frame has been built
        // in it. The address has to be stored before this, because the call moves the local copy
        // on by eight bytes.
        put_layer_command(rdram, at, dl::end_list());
    }
}

void set_text_record(uint8_t* rdram, uint32_t record, int16_t style, int16_t anchor, int16_t x, int16_t y,
                     uint32_t box) {
    xlate::write(rdram, record, TextRecord::style, style);
    xlate::write(rdram, record, TextRecord::anchor, anchor);
    xlate::write(rdram, record, TextRecord::x, x);
    xlate::write(rdram, record, TextRecord::y, y);
    xlate::write(rdram, record, TextRecord::box, box);
}

void free_boxes(uint8_t* rdram, xlate_context* ctx, uint32_t records, uint32_t count) {
    for (uint32_t k = 0; k < count; k++) {
        call(func_80028FCC, rdram, ctx, xlate::read(rdram, records + k * TextRecord::size, TextRecord::box));
    }
}

uint32_t text_box(uint8_t* rdram, xlate_context* ctx, const rom::RomData& texts, uint32_t k) {
    return call(func_80028E90, rdram, ctx, xlate::rd_u32(rdram, texts.address + 4 * k), 8);
}

void set_up_pause_records(uint8_t* rdram, xlate_context* ctx) {
    constexpr int16_t kCentre = 240;
    constexpr uint32_t kRaisedLabels = 8;
    for (uint32_t k = 0; k < kPauseLabels; k++) {
        // The table holds signed 16-bit positions. The first eight labels have 10 added: an entry
        // of 60 becomes 70 for label 7 and stays 60 for label 8.
        auto y = static_cast<int16_t>(xlate::rd_s16(rdram, rom::kPauseLabelY.address + 2 * k) +
                                      (k < kRaisedLabels ? 10 : 0));
        set_text_record(rdram, kPauseLabelRecords.at(k), kHiddenStyle, 1, kCentre, y,
                        text_box(rdram, ctx, rom::kPauseLabelTexts, k));
    }
    for (uint32_t k = 0; k < kPausePrompts; k++) {
        const uint32_t box = text_box(rdram, ctx, rom::kPausePromptTexts, k);
        // Prompts use anchor 0, so they are centred here once, from the width the text has now:
        // 100 wide gives x = 240 - 50 = 190. A missing box counts as width 0 and leaves x at 240.
        const int32_t width = box != 0 ? xlate::read(rdram, box, TextBox::text_width) : 0;
        set_text_record(rdram, kPausePromptRecords.at(k), kHiddenStyle, 0, static_cast<int16_t>(kCentre - width / 2),
                        184, box);
    }
    // These records share the place (240, 42), so showing more than one at a time would draw the
    // texts over each other.
    for (uint32_t p = 0; p < kPausingPlayers; p++) {
        set_text_record(rdram, kPausingPlayerRecords.at(p), kHiddenStyle, 1, kCentre, 42,
                        text_box(rdram, ctx, rom::kPausingPlayerTexts, p));
    }
}

// One frame of the text layer: the cursor at the list the rotation
// selects, the drawers, the end, the hidden flag when nothing was drawn.
template <typename Draw>
void text_layer_frame(uint8_t* rdram, const StackFrame& stack, Draw draw) {
    const uint32_t cursor_word = stack.at(kTextFrameCursor);
    const uint8_t index = xlate::read(rdram, kTextLayerIndex);
    const uint32_t begin = xlate::read(rdram, kTextLayerLists.address, LayerLists::buffer[index % kLayerListCount]);
    xlate::wr_u32(rdram, cursor_word, begin);
    draw(cursor_word);
    const bool drawn = end_layer_list(rdram, begin, xlate::rd_u32(rdram, cursor_word), "text layer");
    // A frame that appended nothing hides the node; one that ran full still counts as drawn, as
    // its cursor has left the start.
    set_not_drawn(rdram, kTextLayerNode.address, !drawn);
    // The index moves on whether or not anything was drawn, and runs 0, 1, 2, 0 with three lists.
    // The node gets the list only after this, when its end command is in place, so it is not
    // handed a list without an end.
    xlate::write(rdram, kTextLayerIndex, static_cast<uint8_t>((index + 1) % kLayerListCount));
    xlate::write(rdram, kTextLayerNode.address, SceneNode::display_list, begin);
}

void set_up_pause_entries(uint8_t* rdram) {
    const uint32_t s = kPauseState.address;
    for (uint32_t e = 0; e < kPauseEntries; e++) {
        xlate::write(rdram, s, PauseState::flags[e], uint8_t{0});
        xlate::write(rdram, s, PauseState::label[e], int16_t{-1});
        xlate::write(rdram, s, PauseState::mask_index[e],
                     static_cast<int16_t>(xlate::rd_u8(rdram, rom::kPauseMaskIndexes.address + e)));
    }
    int16_t filled = 0, controlled = 0;
    // Controlled slots are counted among the filled ones only, so controlled_slots cannot exceed
    // filled_slots: two records set, one of them with a controller, gives 2 and 1. Zero counts as
    // empty for both fields.
    for (uint32_t p = 0; p < engine::kPositions; p++) {
        if (xlate::read(rdram, engine::kPlayerSetup.address, engine::PlayerSetup::record[p]) > 0) {
            filled++;
            if (xlate::read(rdram, engine::kPlayerSetup.address, engine::PlayerSetup::controller[p]) > 0) {
                controlled++;
            }
        }
    }
    xlate::write(rdram, s, PauseState::filled_slots, filled);
    xlate::write(rdram, s, PauseState::controlled_slots, controlled);
    const uint16_t type = xlate::read(rdram, engine::kMatchRules.address, engine::MatchRules::type_a);
    // Entry 1 is flagged only when the rules carry the no_restart bit and at least one filled slot
    // has a controller; otherwise it keeps the zero from the loop above, which therefore has to
    // run first.
    if ((type & static_cast<uint16_t>(engine::MatchTypeA::no_restart)) != 0 && controlled > 0) {
        xlate::write(rdram, s, PauseState::flags[1], uint8_t{0xFF});
    }
    xlate::write(rdram, s, PauseState::flags[4], uint8_t{0xFF});
    xlate::write(rdram, s, PauseState::unused, int16_t{0});
}

} // namespace

namespace brx::match {

// Prepares a node for flat drawing and leaves it hidden. The order counts: the node calls come
// first, as the code later reads the node's first record and writes into it, so that record must
// exist by then. The last parameter is the address of the depth bias word, not its value.
void set_up_flat_layer(uint8_t* rdram, xlate_context* ctx, uint32_t node, uint32_t record_word) {
    const StackFrame stack(ctx, kLayerFrame);
    stack.set_argument(rdram, 0, float_word(0.0f));
    call(func_80001730, rdram, ctx, node, kLayerNodeKind, float_word(0.0f), float_word(0.0f));
    call(func_80001808, rdram, ctx, node, 0);
    call(func_800017AC, rdram, ctx, node);
    xlate::write(rdram, node, SceneNode::fixed, uint8_t{1});
    // With the register arguments these are the eye (0, 240, -1), the target (0, 240, 0) and the
    // up vector (0, -1, 0). Up being negative makes y count downwards: y = 0 lands at 240 in the
    // view, the projection's top edge, and y = 240 lands at 0, its bottom edge.
    const uint32_t view_args[] = {float_word(0.0f), float_word(240.0f), float_word(0.0f),
                                  float_word(0.0f), float_word(-1.0f),  float_word(0.0f)};
    for (uint32_t i = 0; i < 6; i++) {
        stack.set_argument(rdram, i, view_args[i]);
    }
    call(func_8001C020, rdram, ctx, stack.at(kViewMatrix), float_word(0.0f), float_word(240.0f), float_word(-1.0f));
    // Completes an orthographic volume of 0 to 480 across and 0 to 240 up, so one unit is one
    // pixel of the layer's screen and its coordinates need no scaling; -1 and 10 bound the depth,
    // and the last 1 is the scale.
    const uint32_t projection_args[] = {float_word(240.0f), float_word(-1.0f), float_word(10.0f), float_word(1.0f)};
    for (uint32_t i = 0; i < 4; i++) {
        stack.set_argument(rdram, i, projection_args[i]);
    }
    call(func_8001C7B0, rdram, ctx, stack.at(kProjectionMatrix), float_word(0.0f), float_word(480.0f),
         float_word(0.0f));
    call(func_80002004, rdram, ctx, stack.at(kViewMatrix), stack.at(kProjectionMatrix),
         xlate::address_of(node, SceneNode::draw_matrix));
    set_not_drawn(rdram, node, true);
    const uint32_t record = xlate::read(rdram, node, SceneNode::first_record);
    xlate::wr_u32(rdram, xlate::address_of(record, engine::DrawRecord::depth_bias), xlate::rd_u32(rdram, record_word));
    xlate::write(rdram, record, engine::DrawRecord::view_position[2], kLayerDepth);
}

bool layer_room(uint8_t* rdram, uint32_t cursor_word, uint32_t bytes) {
    const uint32_t at = xlate::rd_u32(rdram, cursor_word);
    const uint32_t begin = buffer_holding(rdram, at);
    if (begin == 0) {
        return true;
    }
    // With 4,096 bytes the limit is begin + 4,080. A group may end there at the latest, which
    // leaves a slot for the end command and keeps begin + 4,088 free to serve as the full mark.
    const uint32_t limit = begin + kLayerListBytes - kListTail;
    // The cursor is tested first because limit - at would wrap to a huge number past the limit. At
    // begin + 4,000 a group of 80 bytes still fits and one of 88 does not. Once the cursor holds
    // the full mark this fails for every size, even zero, so a smaller group cannot follow a
    // refused one.
    if (at <= limit && bytes <= limit - at) {
        return true;
    }
    xlate::wr_u32(rdram, cursor_word, limit + dl::kCommandBytes);
    return false;
}

bool end_layer_list(uint8_t* rdram, uint32_t begin, uint32_t cursor, const char* layer) {
    uint32_t at = cursor;
    const uint32_t last = begin + kLayerListBytes - dl::kCommandBytes;
    // A list kept within layer_room's limit ends at begin + 4,080 or before, so reaching begin +
    // 4,088 tells a list that ran full from one that was filled exactly.
    if (at >= last) {
        std::fprintf(stderr, "[brx][gfx] %s list at 0x%08X is full; the rest of the frame's commands are not drawn\n",
                     layer, begin);
        at = last;
    }
    put_layer_command(rdram, at, dl::end_list());
    // Compares the caller's cursor, not the local one, which the end command has just moved on;
    // the end alone does not count as drawn.
    return cursor != begin;
}

} // namespace brx::match

// ---- Drawers ------------------------------------------------------------------------

extern "C" void func_80098B84(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cursor_word = arg(ctx, 0);
    const uint32_t record = arg(ctx, 1);
    const int16_t style = xlate::read(rdram, record, TextRecord::style);
    if (style == kHiddenStyle) {
        return;
    }
    const uint32_t box =
        engine::block_or_exit(xlate::read(rdram, record, TextRecord::box), "func_80098B84", TextBox::size);
    const uint32_t width = xlate::read(rdram, box, TextBox::width);
    const uint32_t height = xlate::read(rdram, box, TextBox::height);
    // Room is asked for the 12 set-up commands, 96 bytes, together with the image's blocks, so a
    // text is appended whole or not at all. Adding a command below means raising this count.
    if (!layer_room(rdram, cursor_word, 12 * dl::kCommandBytes + text_image_bytes(width, height))) {
        return;
    }
    const uint32_t palette = xlate::rd_u32(rdram, rom::kStylePalettes.address + 4 * static_cast<uint16_t>(style));
    uint32_t at = xlate::rd_u32(rdram, cursor_word);
    put_layer_command(rdram, at, kTextCombine);
    put_layer_command(rdram, at, {kLayerRenderMode, kTextSurface});
    put_layer_command(rdram, at, dl::texture_image(dl::kImageFormatRgba, dl::kImageSize16, 1, palette - kKseg0));
    put_layer_command(rdram, at, dl::tile_sync());
    put_layer_command(rdram, at, dl::set_tile({.tmem = dl::kPaletteWord, .tile = dl::kLoadingTile}));
    put_layer_command(rdram, at, dl::load_sync());
    put_layer_command(rdram, at, dl::load_tlut(dl::kLoadingTile, kPaletteColours));
    put_layer_command(rdram, at, dl::pipe_sync());
    put_layer_command(rdram, at, dl::primitive_colour(kTextColour));
    put_layer_command(rdram, at, dl::environment_colour(kTextEnvironment));
    put_layer_command(rdram, at, {kTextureFilter, 0});
    put_layer_command(rdram, at, {kTextureDetail, 0});
    // The cursor has to be stored before the block drawer runs, since that is given only the
    // cursor word and appends where it points.
    xlate::wr_u32(rdram, cursor_word, at);
    const float anchor = static_cast<float>(xlate::read(rdram, record, TextRecord::anchor));
    const float text_width = static_cast<float>(xlate::read(rdram, box, TextBox::text_width));
    // Anchor 0 puts the text's left edge at x, 1 its middle and 2 its right edge: x = 240 with
    // anchor 1 and a text width of 100 starts at 240 - 50 = 190. The width is that of the text,
    // not of the image that holds it.
    const float x = static_cast<float>(xlate::read(rdram, record, TextRecord::x)) - anchor * 0.5f * text_width;
    const float y = static_cast<float>(xlate::read(rdram, record, TextRecord::y));
    const uint32_t image = physical(rdram, ctx, xlate::read(rdram, box, TextBox::image));
    const StackFrame stack(ctx, kTextBlocksFrame);
    const uint32_t words[] = {width, height, kTextBlockWidth, kTextBlockHeight, 0,
                              0,     width,  height,          float_word(x),    float_word(y)};
    for (uint32_t i = 0; i < std::size(words); i++) {
        stack.set_argument(rdram, i, words[i]);
    }
    call(func_800073D0, rdram, ctx, cursor_word, image, dl::kImageFormatCi, dl::kImageSize4);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x80098B84, 0x2BC, func_80098B84);

extern "C" void func_80098E40(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cursor_word = arg(ctx, 0);
    // Coordinates keep their low ten bits, 0 to 1,023, which covers the 480 x 240 screen; a value
    // outside wraps, so 1,030 becomes 6 and -1 becomes 1,023.
    const uint32_t left = arg(ctx, 1) & 0x3FF;
    const uint32_t top = arg(ctx, 2) & 0x3FF;
    const uint32_t right = arg(ctx, 3) & 0x3FF;
    const uint32_t bottom = stack_word(rdram, ctx, 0) & 0x3FF;
    if (layer_room(rdram, cursor_word, 5 * dl::kCommandBytes)) {
        uint32_t at = xlate::rd_u32(rdram, cursor_word);
        put_layer_command(rdram, at, dl::primitive_colour(kRectangleColour));
        put_layer_command(rdram, at, {kLayerRenderMode, kLayerTranslucentSurface});
        put_layer_command(rdram, at, kLayerRectangleCombine);
        put_layer_command(rdram, at, {dl::fill_rectangle(right, bottom), dl::rectangle_corner(left, top)});
        put_layer_command(rdram, at, dl::pipe_sync());
        xlate::wr_u32(rdram, cursor_word, at);
    }
    ctx->r2 = xlate::n64_reg(xlate::rd_u32(rdram, cursor_word));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x80098E40, 0xC4, func_80098E40);

// The four vertices' load and the two triangles go in the face list, which
// the object's list reaches once an image is attached; until then the
// object's list is empty.
extern "C" void func_80098F04(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t object = arg(ctx, 0);
    const StackFrame stack(ctx, kCallFrame);
    xlate::write(rdram, object, ModelRecord::loaded, uint8_t{1});
    xlate::write(rdram, object, ModelRecord::face_count, int8_t{2});
    xlate::write(rdram, object, ModelRecord::vertex_count, int8_t{4});
    const uint32_t vertices = allocate(rdram, ctx, kObjectVertexBytes, "func_80098F04");
    xlate::write(rdram, object, ModelRecord::vertices, vertices);
    const uint32_t faces = allocate(rdram, ctx, kObjectSubListBytes, "func_80098F04");
    xlate::write(rdram, object, ModelRecord::face_list, faces);
    uint32_t list = allocate(rdram, ctx, kObjectListBytes, "func_80098F04");
    xlate::write(rdram, object, ModelRecord::display_list, list);
    put_layer_command(rdram, list, dl::end_list());
    uint32_t at = faces;
    put_layer_command(rdram, at, {kTextureLut, kLutIa16});
    put_layer_command(rdram, at, {dl::vertex_load(0, 4), physical(rdram, ctx, vertices)});
    put_layer_command(rdram, at, dl::triangles({0, 1, 2}, {2, 1, 3}));
    // The sync lets the triangles finish before the palette mode changes. RGBA16 is put back
    // because the layer's list goes on after the object and would otherwise inherit IA16.
    put_layer_command(rdram, at, dl::pipe_sync());
    put_layer_command(rdram, at, {kTextureLut, kLutRgba16});
    put_layer_command(rdram, at, dl::end_list());
    xlate::write(rdram, object, ModelRecord::texture_width, int16_t{1});
    xlate::write(rdram, object, ModelRecord::texture_height, int16_t{1});
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x80098F04, 0x114, func_80098F04);

extern "C" void func_80099018(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t object = arg(ctx, 0);
    const uint32_t image = arg(ctx, 1);
    const StackFrame stack(ctx, kCallFrame);
    // The object borrows the image's two addresses for the one call and has them cleared right
    // after, so its record keeps no pointer to them once this returns.
    xlate::write(rdram, object, ModelRecord::texels, xlate::read(rdram, image, engine::ImagePair::texels));
    xlate::write(rdram, object, ModelRecord::palette, xlate::read(rdram, image, engine::ImagePair::palette));
    call(func_80006540, rdram, ctx, object, 0, 0);
    xlate::write(rdram, object, ModelRecord::texels, 0u);
    xlate::write(rdram, object, ModelRecord::palette, 0u);
    uint32_t at =
        engine::block_or_exit(xlate::read(rdram, object, ModelRecord::display_list), "func_80099018", kObjectListBytes);
    // These go into the first two slots of the object's list, and they come after the call because
    // attaching the image is what fills that list.
    put_layer_command(rdram, at, {kLayerRenderMode, kLayerTranslucentSurface});
    put_layer_command(rdram, at, kImageCombine);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x80099018, 0x7C, func_80099018);

// The object's quad centred on (x, y) at the scale, white at the alpha, and
// its list called from the layer's.
extern "C" void func_80099094(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t object = arg(ctx, 0);
    const uint32_t cursor_word = arg(ctx, 1);
    const uint32_t x = arg(ctx, 2);
    const uint32_t y = arg(ctx, 3);
    const uint32_t scale = float_word(stack_float(rdram, ctx, 0));
    const uint32_t alpha = stack_word(rdram, ctx, 1) & 0xFF;
    const StackFrame stack(ctx, kPlacedObjectFrame);
    // The placer's eight stack words: the centre as half the width and half the height, one scale
    // for both axes, then white with the caller's alpha.
    const uint32_t placement[] = {float_word(0.5f), float_word(0.5f), scale, scale, 0xFF, 0xFF, 0xFF, alpha};
    for (uint32_t i = 0; i < std::size(placement); i++) {
        stack.set_argument(rdram, i, placement[i]);
    }
    call(func_80092AE4, rdram, ctx, 0, object, widened(static_cast<int16_t>(x)), widened(static_cast<int16_t>(y)));
    // Placement happens first and regardless of room; a full layer list only loses the eight-byte
    // call, and the object is then absent from the frame.
    if (layer_room(rdram, cursor_word, dl::kCommandBytes)) {
        uint32_t at = xlate::rd_u32(rdram, cursor_word);
        const uint32_t list = xlate::read(rdram, object, ModelRecord::display_list);
        put_layer_command(rdram, at, dl::call_list(physical(rdram, ctx, list)));
        xlate::wr_u32(rdram, cursor_word, at);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x80099094, 0x24C, func_80099094);

extern "C" void func_800992E0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t address = arg(ctx, 0);
    xlate::wr_u8(rdram, address, 0);
    keep_argument(rdram, ctx, 1);
    ctx->r2 = xlate::n64_reg(address);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800992E0, 0x10, func_800992E0);

// ---- Text layer ---------------------------------------------------------------------

extern "C" void func_8009A108(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    set_up_flat_layer(rdram, ctx, kTextLayerNode.address, rom::kTextLayerRecordWord.address);
    allocate_lists(rdram, ctx, kTextLayerLists.address, "func_8009A108");
    xlate::write(rdram, kTextLayerWord, int16_t{0});
    func_800992F0(rdram, ctx);
    func_80099734(rdram, ctx);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009A108, 0x188, func_8009A108);

extern "C" void func_8009A290(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    // The node lets go of its list before the buffers are freed; in the other order it would point
    // at released memory for a time.
    xlate::write(rdram, kTextLayerNode.address, SceneNode::display_list, 0u);
    free_lists(rdram, ctx, kTextLayerLists.address);
    func_8009943C(rdram, ctx);
    func_800998EC(rdram, ctx);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009A290, 0x60, func_8009A290);

extern "C" void func_8009A2F0(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kTextFrameFrame);
    text_layer_frame(rdram, stack, [&](uint32_t cursor_word) {
        call(func_800994C0, rdram, ctx, cursor_word);
        call(func_80099A04, rdram, ctx, cursor_word);
    });
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009A2F0, 0xE0, func_8009A2F0);

// The text layer's list of a frame with the six further records and the
// two further objects, each object at the place of the record of its index.
extern "C" void func_80099AA4(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kTextFrameFrame);
    text_layer_frame(rdram, stack, [&](uint32_t cursor_word) {
        for (uint32_t k = 0; k < kFurtherRecords; k++) {
            call(func_80098B84, rdram, ctx, cursor_word, kFurtherTexts.at(k));
        }
        for (uint32_t j = 0; j < kFurtherObjects; j++) {
            // Object j uses only the x and y of record j, so the first records serve both as texts
            // and as places. The style is not looked at, and an object is placed even where its
            // record is hidden.
            const uint32_t record = kFurtherTexts.at(j);
            stack.set_argument(rdram, 0, float_word(1.0f));
            stack.set_argument(rdram, 1, 0xFF);
            call(func_80099094, rdram, ctx, kBannerObjectRecords.at(kCalloutParticipants + j), cursor_word,
                 widened(xlate::read(rdram, record, TextRecord::x)),
                 widened(xlate::read(rdram, record, TextRecord::y)));
        }
    });
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x80099AA4, 0x29C, func_80099AA4);

// ---- Pause layer --------------------------------------------------------------------

extern "C" void func_8009A900(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    set_up_flat_layer(rdram, ctx, kPauseLayerNode.address, rom::kPauseLayerRecordWord.address);
    allocate_lists(rdram, ctx, kPauseLayerLists.address, "func_8009A900");
    set_up_pause_records(rdram, ctx);
    set_up_pause_entries(rdram);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009A900, 0x478, func_8009A900);

extern "C" void func_8009AD78(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    // As in the text layer, the node drops its list first. The three box releases mirror the three
    // loops of set_up_pause_records, so a record array added there needs a release here too.
    xlate::write(rdram, kPauseLayerNode.address, SceneNode::display_list, 0u);
    free_lists(rdram, ctx, kPauseLayerLists.address);
    free_boxes(rdram, ctx, kPauseLabelRecords.address, kPauseLabels);
    free_boxes(rdram, ctx, kPausePromptRecords.address, kPausePrompts);
    free_boxes(rdram, ctx, kPausingPlayerRecords.address, kPausingPlayers);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009AD78, 0xC8, func_8009AD78);
