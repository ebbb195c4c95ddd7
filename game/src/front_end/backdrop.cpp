// The backdrop behind the menus and the title: a tilted root turning once
// every 1,024 frames at half size, four groups of decorative nodes in the
// menu screens, one fixed node, and 48 sparkles rising from a square ring,
// each a seven-vertex fan whose rim turns a degree a frame, facing the camera
// and fading as it rises.
#include "game/front_end/backdrop.h"

#include "display_list/commands.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/scene.h"
#include "game/front_end/backdrop_records.h"
#include "game/front_end/frame_loop_records.h"
#include "game/front_end/menu_records.h"
#include "game/front_end/transitions.h"
#include "game/system_library/matrix_kit.h"
#include "game/system_library/memory.h"
#include "game/system_library/trigonometry.h"
#include "node_setup.h"
#include "xlate/code_registry.h"
#include "xlate/fpu.h"
#include "xlate/rdram.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::front_end;
using engine::DrawRecord;
using engine::RspVertex;
using engine::SceneNode;
namespace dl = ::display_list;

namespace {

constexpr uint8_t kNodeKind = 6;
constexpr uint32_t kSparkleLayer = 1;
constexpr uint32_t kFixedLayer = 5;
constexpr uint32_t kLastDecorationLayer = 8;
// Phase at which a sparkle's rise ends; height, distance, scale and fade are all derived from it.
constexpr int32_t kTopPhase = 400;
constexpr uint32_t kFanRim = 6;
// Index within one list: the sync takes words 0 and 1, the colour command 2 and 3. Reordering
// write_sparkle_list's commands would move it.
constexpr uint32_t kColourWord = 3; // the primitive colour's second word
// Words set apart for each of a sparkle's two lists, so list b starts at word 16 b; a command
// takes two.
constexpr uint32_t kListWords = 16;
// Stack: the calls' arguments, a matrix, a point, the camera's six values.
constexpr uint32_t kMatrix = 0x20;
constexpr uint32_t kPoint = kMatrix + 64;
constexpr uint32_t kCamera = kPoint + 16;
// The camera's six floats take 24 bytes and the last 8 round the frame up to 0x90, a multiple of
// 16.
constexpr uint32_t kFrame = kCamera + 24 + 8;

uint32_t sparkle(uint32_t i) {
    return kSparkleRecords.at(i);
}
uint32_t placement(uint32_t i) {
    return kSparklePlacements.at(i);
}
uint32_t local(uint32_t n) {
    return xlate::address_of(n, SceneNode::local_matrix[0]);
}
uint32_t global(uint32_t n) {
    return xlate::address_of(n, SceneNode::global_matrix[0]);
}
double constant(const uint8_t* rdram, auto field) {
    return xlate::read(rdram, kBackdropConstants.address, field);
}

// A drawn node: its vertex and list words, its layer and its registration.
void set_up_drawn(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t n, uint8_t kind,
                  uint32_t vertices, uint32_t list, uint32_t layer) {
    set_up_node(rdram, ctx, stack, n, kind);
    xlate::write(rdram, n, SceneNode::vertices, vertices);
    xlate::write(rdram, n, SceneNode::display_list, list);
    call(func_80001808, rdram, ctx, n, layer);
    call(func_800017AC, rdram, ctx, n);
}

// func_8001C4F0: angles in degrees, a uniform scale, a translation.
void position(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t m, const float angles[3], float s,
              const float at[3]) {
    // The matrix address and three angles fill the four argument registers, so scale and
    // translation travel in the stack slots, scale first.
    stack.set_argument(rdram, 0, float_word(s));
    for (uint32_t k = 0; k < 3; k++) {
        stack.set_argument(rdram, 1 + k, float_word(at[k]));
    }
    call(func_8001C4F0, rdram, ctx, m, float_word(angles[0]), float_word(angles[1]), float_word(angles[2]));
}

// M applied to a point, into the frame's point slot.
void transform(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t m, const float p[3],
               float out[3]) {
    for (uint32_t k = 0; k < 3; k++) {
        // The routine gets three separate output addresses, one for each coordinate.
        stack.set_argument(rdram, k, stack.at(kPoint + 4 * k));
    }
    call(func_80013950, rdram, ctx, m, float_word(p[0]), float_word(p[1]), float_word(p[2]));
    for (uint32_t k = 0; k < 3; k++) {
        // Read back at once, because the next transform on this frame reuses the same slots.
        out[k] = xlate::rd_f32(rdram, stack.at(kPoint + 4 * k));
    }
}

// The hidden bit shares a word with the kind in the node's first draw record, so the other bits
// are kept. The node must already have that record.
void set_hidden(uint8_t* rdram, uint32_t n, bool hidden) {
    const uint32_t record = xlate::read(rdram, n, SceneNode::first_record);
    const auto word = static_cast<uint32_t>(xlate::read(rdram, record, DrawRecord::kind));
    const uint32_t v = hidden ? word | kDrawHidden : word & ~kDrawHidden;
    xlate::write(rdram, record, DrawRecord::kind, static_cast<engine::DrawRecordKind>(v));
}

int32_t next_speed(uint8_t* rdram, xlate_context* ctx) {
    const auto v = static_cast<int32_t>(call(func_80011BF0, rdram, ctx));
    // A non-negative draw gives 4, 5 or 6 phases a frame; the remainder keeps the sign, so a
    // negative one can give 2 or 3. At speed 4 a full rise takes 100 frames.
    return v % 3 + 4;
}

// Vertices are white and lie in the plane z = 0; alpha is what sets the fan's centre, 255, apart
// from its rim, 0, so the sparkle fades outwards.
void write_vertex(uint8_t* rdram, uint32_t v, int16_t x, int16_t y, uint8_t alpha) {
    xlate::write(rdram, v, RspVertex::x, x);
    xlate::write(rdram, v, RspVertex::y, y);
    xlate::write(rdram, v, RspVertex::z, int16_t{0});
    xlate::write(rdram, v, RspVertex::flag, uint16_t{0});
    xlate::write(rdram, v, RspVertex::s, int16_t{0});
    xlate::write(rdram, v, RspVertex::t, int16_t{0});
    xlate::write(rdram, v, RspVertex::red, uint8_t{255});
    xlate::write(rdram, v, RspVertex::green, uint8_t{255});
    xlate::write(rdram, v, RspVertex::blue, uint8_t{255});
    xlate::write(rdram, v, RspVertex::alpha, alpha);
}

// Sparkle i's list for fan buffer b: sync, its colour, the fan's seven
// vertices, the fan's triangles, end.
void write_sparkle_list(uint8_t* rdram, xlate_context* ctx, uint32_t r, uint32_t b) {
    // The colour is a placeholder that face_camera overwrites each time it shows the sparkle. The
    // vertex address depends on b, while both lists call the same triangle list.
    const dl::CommandWords words[kSparkleListCommands] = {
        dl::pipe_sync(),
        dl::primitive_colour(0),
        {dl::vertex_load(0, kFanRim + 1), physical(rdram, ctx, kFanBuffers.at(kFanVertices * b))},
        dl::call_list(physical(rdram, ctx, kFanList)),
        dl::end_list(),
    };
    for (uint32_t c = 0; c < kSparkleListCommands; c++) {
        // Command 2 of list 1 lands in words 20 and 21.
        xlate::write(rdram, r, Sparkle::list_words, kListWords * b + 2 * c, words[c].w0);
        xlate::write(rdram, r, Sparkle::list_words, kListWords * b + 2 * c + 1, words[c].w1);
    }
}

// Twelve sparkles stand on each side of a square from -250 to 250, 41 apart. The offset of 42
// starts sparkle 0 halfway along a side: n is 42, side 3, k 246, so x is -4 and z 250. Sparkle 6
// has n 48 and stands on the corner at 250, 250.
void place_on_ring(uint32_t i, float& x, float& z) {
    const uint32_t n = i + 42;
    const uint32_t side = (n / 12) & 3;
    const auto k = static_cast<float>(41 * (n % 12));
    const float along[4][2] = {
        {250.0f, 250.0f - k}, {250.0f - k, -250.0f}, {-250.0f, k - 250.0f}, {k - 250.0f, 250.0f}};
    x = along[side][0];
    z = along[side][1];
}

// The fan's rim: six points 72 units of d apart on a 160 x 64 ellipse.
void turn_fan(uint8_t* rdram, xlate_context* ctx, uint32_t b) {
    // The stored angle counts on without wrapping; the remainder below brings it into one turn.
    const int32_t c = xlate::read(rdram, kFanState.address, FanState::angle) + 1;
    xlate::write(rdram, kFanState.address, FanState::angle, c);
    for (uint32_t j = 1; j <= kFanRim; j++) {
        // The sixth point gives 432 + c, the same remainder as the first, 72 + c, so the rim
        // closes on itself.
        const int32_t d = (72 * static_cast<int32_t>(j) + c) % 360;
        const auto angle = static_cast<float>(static_cast<double>(d) * constant(rdram, BackdropConstants::fan_scale) /
                                              constant(rdram, BackdropConstants::fan_divisor));
        ctx->f12.fl = angle;
        func_8001C970(rdram, ctx);
        const float s = ctx->f0.fl;
        // The argument register is loaded again because the first call need not preserve it.
        ctx->f12.fl = angle;
        func_8001CB30(rdram, ctx);
        const float co = ctx->f0.fl;
        // Slot 0 of the buffer is the fan's centre, written once in func_80090090; j starts at 1
        // to leave it alone.
        write_vertex(rdram, kFanBuffers.at(kFanVertices * b + j),
                     static_cast<int16_t>(xlate::trunc_w(-(s * 32.0f * 5.0f))),
                     static_cast<int16_t>(xlate::trunc_w(-(co * 32.0f * 2.0f))), 0);
    }
}

// Sparkle i rises by its speed, restarting below with a new speed, or
// waiting at the top while the menus' state word is set.
void rise(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t i) {
    const uint32_t p = placement(i);
    int32_t phase = xlate::read(rdram, p, SparklePlacement::phase) + xlate::read(rdram, p, SparklePlacement::speed);
    xlate::write(rdram, p, SparklePlacement::phase, phase);
    if (phase >= kTopPhase) {
        if (xlate::read(rdram, kMenuGlobals.address, MenuGlobals::state) != 0) {
            // A sparkle held at 400 passes this test again each frame, so it stays until the state
            // word clears. At that phase face_camera gives it alpha 0, so it waits unseen.
            xlate::write(rdram, p, SparklePlacement::phase, kTopPhase);
        } else {
            // The overshoot is carried over: phase 398 at speed 5 reaches 403 and restarts at 3.
            xlate::write(rdram, p, SparklePlacement::phase, phase - kTopPhase);
            xlate::write(rdram, p, SparklePlacement::speed, next_speed(rdram, ctx));
        }
    }
    // Read again because either branch above may have replaced it.
    phase = xlate::read(rdram, p, SparklePlacement::phase);
    // The ring step is shared out over the 48 sparkles, so each one leaves in its own direction.
    const float turn[3] = {
        0.0f, static_cast<float>(static_cast<double>(i) * constant(rdram, BackdropConstants::ring_step) / 48.0), 0.0f};
    const float base[3] = {xlate::read(rdram, p, SparklePlacement::x), 0.0f,
                           xlate::read(rdram, p, SparklePlacement::z)};
    position(rdram, ctx, stack, stack.at(kMatrix), turn, 1.0f, base);
    // In the turned frame the sparkle moves up and along z together: phase 200 gives height 32 and
    // distance 200. The height is an integer division, so it climbs in whole units.
    const float up[3] = {0.0f, static_cast<float>((64 * phase) / kTopPhase), static_cast<float>(phase)};
    float at[3];
    transform(rdram, ctx, stack, stack.at(kMatrix), up, at);
    const float none[3] = {0.0f, 0.0f, 0.0f};
    // The local matrix gets the place alone; turning towards the camera and scaling happen later,
    // in face_camera, on the global matrix.
    position(rdram, ctx, stack, local(sparkle(i)), none, 1.0f, at);
}

// Sparkle i faces the camera at its place, scaled and faded by its phase.
void face_camera(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t i, uint32_t b,
                 const float angles[3]) {
    const uint32_t r = sparkle(i);
    const int32_t phase = xlate::read(rdram, placement(i), SparklePlacement::phase);
    // A sparkle with a negative phase is hidden and its lists stay untouched.
    if (phase < 0) {
        set_hidden(rdram, r, true);
        return;
    }
    set_hidden(rdram, r, false);
    // Runs from 0.5 at phase 0 to 2.0 at phase 400 and passes 1.0 at about phase 133, where the
    // fade begins.
    const auto s = static_cast<float>(static_cast<double>(phase) * 1.5 / 400.0 + 0.5);
    uint32_t alpha = 255;
    if (s > 1.0f) {
        const double scale = constant(rdram, BackdropConstants::alpha_scale);
        // At phase 200 the scale is 1.25, so alpha is 0.75 of the constant; at phase 400 it is 0.
        alpha = static_cast<uint32_t>(xlate::trunc_w(scale * (2.0 - static_cast<double>(s))));
    }
    xlate::write(rdram, r, Sparkle::list_words, kListWords * b + kColourWord, 0xFFFFFF00u | (alpha & 0xFF));
    // The node is pointed at the list just recoloured, and the other buffer's list keeps its words
    // for this frame.
    xlate::write(rdram, r, SceneNode::display_list, xlate::address_of(r, Sparkle::list_words[kListWords * b]));
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    float at[3];
    // Transforming the origin extracts the node's place. This has to precede the next call, which
    // overwrites the same matrix.
    transform(rdram, ctx, stack, global(r), origin, at);
    // Discards the inherited rotation so that the camera's angles alone orient the fan; the
    // applied scale runs from 0.25 to 1.0.
    position(rdram, ctx, stack, global(r), angles, s / 2.0f, at);
}

} // namespace

// Builds the tree of b over a over the decorative nodes, which are taken one after another from
// the memory behind a, so the caller must provide room for them. The last node is returned.
extern "C" void func_80090AE4(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t a = arg(ctx, 0);
    const uint32_t b = arg(ctx, 1);
    const StackFrame stack(ctx, kFrame);
    set_up_node(rdram, ctx, stack, b, kNodeKind);
    xlate::write(rdram, b, SceneNode::first_child, a);
    set_up_node(rdram, ctx, stack, a, kNodeKind);
    xlate::write(rdram, a, SceneNode::parent, b);
    // Points at the next node before it is set up. With a display mode of 0 the groups are skipped
    // and that node is the last decoration.
    xlate::write(rdram, a, SceneNode::first_child, a + SceneNode::size);
    uint32_t n = a + SceneNode::size;
    if (xlate::read(rdram, kMenuGlobals.address, MenuGlobals::display_mode) != 0) {
        const uint32_t m_at = stack.at(kMatrix);
        for (uint32_t m = 0; m < kDecorationGroups; m++) {
            const double step = constant(rdram, BackdropConstants::group_step);
            // Group 0 is turned by minus one step, group 1 not at all and group 2 by one step.
            const auto angle = static_cast<float>(static_cast<double>(static_cast<int32_t>(m) - 1) * step);
            call(func_8001C350, rdram, ctx, m_at, float_word(0.0f), float_word(angle), float_word(0.0f));
            for (const DecorationNode& d : kDecorationNodes) {
                set_up_drawn(rdram, ctx, stack, n, kNodeKind, d.vertices, d.lists[m], d.layer);
                xlate::write(rdram, n, SceneNode::parent, a);
                // Also right for the end of the last group, whose sibling is then the last
                // decoration set up after the loops.
                xlate::write(rdram, n, SceneNode::next_sibling, n + SceneNode::size);
                // One matrix serves the whole group: its 64 bytes are copied into each node's own
                // local matrix.
                call(func_80012CA0, rdram, ctx, m_at, local(n), 64u);
                n += SceneNode::size;
            }
            // n has already moved on, so the group's last node lies one node back.
            xlate::write(rdram, kDecorationGroupNodes.address, DecorationGroups::third_node, m, n - SceneNode::size);
        }
    }
    set_up_drawn(rdram, ctx, stack, n, kNodeKind, kLastDecorationVertices, kLastDecorationList, kLastDecorationLayer);
    // No next sibling is written here; the returned address lets the caller continue the chain.
    xlate::write(rdram, n, SceneNode::parent, a);
    ctx->r2 = xlate::n64_reg(n);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80090AE4, 0x300, func_80090AE4);

extern "C" void func_80090090(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t a = arg(ctx, 0);
    const StackFrame stack(ctx, kFrame);
    set_up_drawn(rdram, ctx, stack, kFixedNode.address, 0, kSparkleVertexWord, kFixedNodeList, kFixedLayer);
    for (uint32_t b = 0; b < 2; b++) {
        // Both centres are written once, because turn_fan rewrites the rims alone.
        write_vertex(rdram, kFanBuffers.at(kFanVertices * b), 0, 0, 255);
    }
    for (uint32_t i = 0; i < kSparkles; i++) {
        const uint32_t r = sparkle(i);
        // The shared triangle list is just the starting value; face_camera swaps in the sparkle's
        // own list.
        set_up_drawn(rdram, ctx, stack, r, kNodeKind, kSparkleVertexWord, kFanList, kSparkleLayer);
        xlate::write(rdram, r, SceneNode::parent, a);
        if (i + 1 < kSparkles) {
            xlate::write(rdram, r, SceneNode::next_sibling, sparkle(i + 1));
        }
        // Both lists are complete from here on; per frame face_camera changes just their colour
        // word.
        write_sparkle_list(rdram, ctx, r, 0);
        write_sparkle_list(rdram, ctx, r, 1);
    }
    for (uint32_t i = 0; i < kSparkles; i++) {
        const uint32_t p = placement(i);
        // Neighbours start at 0, 100, 200 and 300, so the ring does not rise as one row.
        xlate::write(rdram, p, SparklePlacement::phase, static_cast<int32_t>(100 * (i & 3)));
        xlate::write(rdram, p, SparklePlacement::speed, next_speed(rdram, ctx));
        float x = 0, z = 0;
        // The place on the ring is fixed here; rise uses it as the starting point of each new
        // climb.
        place_on_ring(i, x, z);
        xlate::write(rdram, p, SparklePlacement::x, x);
        xlate::write(rdram, p, SparklePlacement::z, z);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80090090, 0x348, func_80090090);

extern "C" void func_8009051C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t four_models = arg(ctx, 0);
    // Returns before anything advances: phases, fan angle and buffer number stay put and resume
    // once the argument is 0 again. face_camera then clears the hidden bits.
    if (four_models != 0) {
        for (uint32_t i = 0; i < kSparkles; i++) {
            set_hidden(rdram, sparkle(i), true);
        }
        return;
    }
    const StackFrame stack(ctx, kFrame);
    // Chosen once so that the fan's rim and the lists of this frame use the same buffer.
    const auto b = static_cast<uint32_t>(xlate::read(rdram, kFanState.address, FanState::buffer)) & 1;
    turn_fan(rdram, ctx, b);
    for (uint32_t i = 0; i < kSparkles; i++) {
        rise(rdram, ctx, stack, i);
    }
    // Has to stand between rise, which writes the local matrices, and face_camera, which reads the
    // global ones.
    call(func_80002274, rdram, ctx, sparkle(0));
    // The routine takes six output addresses: four go in registers, and the last two, at offsets
    // 16 and 20, on the stack.
    for (uint32_t k = 0; k < 2; k++) {
        stack.set_argument(rdram, k, stack.at(kCamera + 16 + 4 * k));
    }
    call(func_800B87D0, rdram, ctx, stack.at(kCamera), stack.at(kCamera + 4), stack.at(kCamera + 8),
         stack.at(kCamera + 12));
    // The last three of the six values serve as the camera's angles; the first three are not used
    // here.
    const float angles[3] = {xlate::rd_f32(rdram, stack.at(kCamera + 12)), xlate::rd_f32(rdram, stack.at(kCamera + 16)),
                             xlate::rd_f32(rdram, stack.at(kCamera + 20))};
    for (uint32_t i = 0; i < kSparkles; i++) {
        face_camera(rdram, ctx, stack, i, b, angles);
    }
    // Flipped at the end, so the next frame writes the other fan and the other set of lists.
    xlate::write(rdram, kFanState.address, FanState::buffer,
                 xlate::read(rdram, kFanState.address, FanState::buffer) ^ 1);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x8009051C, 0x5C8, func_8009051C);

extern "C" void func_80090DE4(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t a = arg(ctx, 0);
    const uint32_t b = arg(ctx, 1);
    const uint32_t n = arg(ctx, 2);
    const StackFrame stack(ctx, kFrame);
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    // With four models shown the backdrop stands still: no tilt, full size and turned half way
    // round.
    if (xlate::read(rdram, kModelSwitch.address, ModelSwitch::four_models) != 0) {
        const float half_turn[3] = {0.0f, 180.0f, 0.0f};
        position(rdram, ctx, stack, local(b), origin, 1.0f, origin);
        position(rdram, ctx, stack, local(a), half_turn, 1.0f, origin);
        return;
    }
    // Tilted by -5 degrees, half size, a turn every 1,024 frames.
    const float tilt[3] = {-5.0f, 0.0f, 0.0f};
    // Frame 256 gives 90 degrees and frame 1,024 is back at 0; masking first keeps the product
    // small for any frame number.
    const float turn[3] = {0.0f, static_cast<float>(static_cast<double>((n & 0x3FF) * 180) / 512.0), 0.0f};
    // The tilt goes to b and the spin to a, which func_80090AE4 makes b's child, so the axis of
    // the spin leans and stays fixed.
    position(rdram, ctx, stack, local(b), tilt, 1.0f, origin);
    position(rdram, ctx, stack, local(a), turn, 0.5f, origin);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80090DE4, 0x14C, func_80090DE4);

// The game hands the sparkles' records, which lie in the overlay's BSS, to
// the heap release; nothing of the heap is freed here.
extern "C" void func_800904F8(uint8_t*, xlate_context*) {}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800904F8, 0x24, func_800904F8);
