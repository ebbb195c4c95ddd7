// The screens' scene: the buffers and records built once per run, the scene
// tree of the 36 screens and their elements, the view-state reset, the test
// that lets a faded screen go, and the teardown.
#include "screen_setup.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/heap.h"
#include "game/engine/scene.h"
#include "game/engine/scene_records.h"
#include "game/front_end/menu_records.h"
#include "game/front_end/screen_records.h"
#include "game/front_end/screens.h"
#include "game/rom_data.h"
#include "game/system_library/matrix_kit.h"
#include "node_setup.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::front_end;
using engine::SceneNode;

namespace {

constexpr uint32_t kListBufferBytes = 0x10000;
constexpr uint32_t kVertexBufferBytes = 0x4000;
constexpr uint32_t kElementBufferBytes = ScreenElement::size * kElementCapacity;
// Ties the allocation to the record layout: a change to the element's size or the capacity stops
// the build here instead of quietly altering the buffer.
static_assert(kElementBufferBytes == 0x33400);

constexpr uint8_t kRootKind = 0;
constexpr uint8_t kElementKind = 3;
constexpr uint8_t kScreenKind = 6;
constexpr uint8_t kOverlayKind = 69;
constexpr uint8_t kExtraNodeLayer = 6;
// Given to each screen when it is built and at each view reset; only screen 0 then gets its
// descriptor's view instead.
constexpr int16_t kUnsettledView = 5;
// Links are element indices within a screen, so 0 is a real link and -1 has to mean none. In the
// built element, none becomes address 0.
constexpr int16_t kNoLink = -1;
// Stack arguments of a node set-up (z) and of a position matrix (s, x, y, z).
constexpr uint32_t kSetUpFrame = 0x28;

uint32_t driver() {
    return kScreenDriver.address;
}
// The root node is embedded in the driver record, so this computes an address and reads no
// pointer.
uint32_t root_node() {
    return ScreenDriver::root_node.at(driver());
}

// The highlight's and the overlay layers' node: the screens' fixed quad.
void set_up_extra_node(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t node, uint8_t kind,
                       uint32_t next) {
    set_up_node(rdram, ctx, stack, node, kind);
    xlate::write(rdram, node, SceneNode::next_sibling, next);
    xlate::write(rdram, node, SceneNode::parent, root_node());
    xlate::write(rdram, node, SceneNode::vertices, rom::kElementNodeVertices.address);
    xlate::write(rdram, node, SceneNode::display_list, rom::kElementNodeList.address);
    // set_up_element passes its placement's vertex count in this same second argument.
    call(func_80001808, rdram, ctx, node, kExtraNodeLayer);
    call(func_800017AC, rdram, ctx, node);
}

// Builds a screen's node and its local matrix. The screen's first_element must already be stored,
// since the child link is computed from it.
void set_up_screen_node(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t screen,
                        uint32_t descriptor) {
    const uint32_t node = FrontEndScreen::node.at(screen);
    set_up_node(rdram, ctx, stack, node, kScreenKind);
    const uint32_t first = xlate::read(rdram, screen, FrontEndScreen::first_element);
    // Only the address is needed here; the element's own node is set up later, in set_up_screen's
    // loop.
    xlate::write(rdram, node, SceneNode::first_child, ScreenElement::node.at(first));
    // The view comes from the descriptor, not from the screen's own view field, which still holds
    // the unsettled value at this point.
    const uint32_t view =
        rom::kScreenViews.address + ScreenView::size * xlate::read(rdram, descriptor, ScreenDescriptor::view);
    // Stack slot 0 takes the scale, 1.0, and slots 1 to 3 the translation's x, y and z. They
    // travel as the bit patterns of floats.
    stack.set_argument(rdram, 0, float_word(1.0f));
    for (uint32_t k = 0; k < 3; k++) {
        const auto t = static_cast<float>(xlate::read(rdram, view, ScreenView::translation, k));
        stack.set_argument(rdram, 1 + k, float_word(t));
    }
    // The three angles follow the matrix address as ordinary arguments, again as float bits rather
    // than converted integers.
    auto angle = [&](uint32_t k) {
        return float_word(static_cast<float>(xlate::read(rdram, view, ScreenView::angle, k)));
    };
    call(func_8001C4F0, rdram, ctx, xlate::address_of(node, SceneNode::local_matrix), angle(0), angle(1), angle(2));
}

// Fills element e of the screen from definition f, then sets up its scene node. An element starts
// at rest, at full brightness but with alpha 0 and marked not drawn, so nothing shows until
// something raises its alpha.
void set_up_element(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t screen, uint32_t e,
                    uint32_t f) {
    xlate::write(rdram, e, ScreenElement::bounce, 0);
    xlate::write(rdram, e, ScreenElement::bounce_steps, 0);
    xlate::write(rdram, e, ScreenElement::x, static_cast<float>(xlate::read(rdram, f, ElementDefinition::x)));
    xlate::write(rdram, e, ScreenElement::y, static_cast<float>(xlate::read(rdram, f, ElementDefinition::y)));
    // The definition stores the scale in units of 1/1024: 1024 is full size and 512 gives 0.5.
    const double scale = static_cast<double>(xlate::read(rdram, f, ElementDefinition::scale)) / 1024.0;
    xlate::write(rdram, e, ScreenElement::scale, static_cast<float>(scale));
    xlate::write(rdram, e, ScreenElement::slot_velocity, 0);
    xlate::write(rdram, e, ScreenElement::alpha_speed, 0);
    xlate::write(rdram, e, ScreenElement::brightness, 255);
    xlate::write(rdram, e, ScreenElement::brightness_speed, 0);
    // Has to be stored before placement_of is called below, which finds the placement through this
    // field.
    xlate::write(rdram, e, ScreenElement::definition, f);
    xlate::write(rdram, e, ScreenElement::slot_offset, 0);
    xlate::write(rdram, e, ScreenElement::alpha, 0);

    const uint16_t flags = xlate::read(rdram, f, ElementDefinition::flags);
    xlate::write(rdram, e, ScreenElement::type, xlate::read(rdram, f, ElementDefinition::type));
    // Bits 4 to 7 of the definition's flags hold the starting slot: 0x0035 gives slot 3.
    const auto slot = static_cast<uint8_t>((flags >> 4) & 0x0F);
    // The three slot fields start out equal, so the element is already at its target.
    xlate::write(rdram, e, ScreenElement::clamped_slot, slot);
    xlate::write(rdram, e, ScreenElement::slot, slot);
    xlate::write(rdram, e, ScreenElement::target_slot, slot);
    xlate::write(rdram, e, ScreenElement::help, xlate::read(rdram, f, ElementDefinition::help));
    // The low byte of the definition's flags moves to the high byte and the rest is dropped:
    // 0x1235 becomes 0x3500. The low byte starts clear.
    xlate::write(rdram, e, ScreenElement::flags, static_cast<uint16_t>(flags << 8));

    const int16_t linked = xlate::read(rdram, f, ElementDefinition::linked);
    const uint32_t first = xlate::read(rdram, screen, FrontEndScreen::first_element);
    // Turns the index into the address of a sibling on the same screen. The sibling may not be
    // built yet, which is fine because only its address is taken.
    xlate::write(rdram, e, ScreenElement::linked,
                 linked == kNoLink ? 0u : first + ScreenElement::size * static_cast<uint32_t>(linked));

    const uint32_t node = ScreenElement::node.at(e);
    const uint32_t pl = placement_of(rdram, e);
    set_up_node(rdram, ctx, stack, node, kElementKind);
    xlate::write(rdram, node, SceneNode::display_list, rom::kElementNodeList.address);
    xlate::write(rdram, node, SceneNode::vertices, xlate::read(rdram, pl, ElementPlacement::vertices));
    // Only the low byte of the vertex count is passed on.
    call(func_80001808, rdram, ctx, node, xlate::read(rdram, pl, ElementPlacement::vertex_count) & 0xFF);
    call(func_800017AC, rdram, ctx, node);
    // Works on the node's draw record, so it comes after the node's set-up calls.
    set_not_drawn(rdram, e, true);
    xlate::write(rdram, node, SceneNode::parent, FrontEndScreen::node.at(screen));
}

// Builds screen i and its elements. The elements of all screens lie back to back in one buffer,
// and the driver's element_count is the running total that tells where the next screen begins, so
// screens have to be built one after another from a count of 0.
void set_up_screen(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t i) {
    const uint32_t d = rom::kScreenDescriptors.address + ScreenDescriptor::size * i;
    const uint32_t s = kScreens.at(i);
    xlate::write(rdram, s, FrontEndScreen::descriptor, d);
    xlate::write(rdram, s, FrontEndScreen::view, kUnsettledView);
    xlate::write(rdram, s, FrontEndScreen::cursor, xlate::read(rdram, d, ScreenDescriptor::cursor));
    xlate::write(rdram, s, FrontEndScreen::depth_offset, 0);
    xlate::write(rdram, s, FrontEndScreen::position, xlate::read(rdram, d, ScreenDescriptor::position));
    xlate::write(rdram, s, FrontEndScreen::y_offset, 0);
    xlate::write(rdram, s, FrontEndScreen::x_offset, 0);
    // The total before this screen gives its first element: if the earlier screens took 10
    // elements, this one starts at index 10.
    const auto built = static_cast<uint32_t>(xlate::read(rdram, driver(), ScreenDriver::element_count));
    const uint32_t first = xlate::read(rdram, driver(), ScreenDriver::element_buffer) + ScreenElement::size * built;
    xlate::write(rdram, s, FrontEndScreen::first_element, first);
    // Needs first_element, written just above, for the node's child link.
    set_up_screen_node(rdram, ctx, stack, s, d);

    const uint32_t definitions = xlate::read(rdram, d, ScreenDescriptor::elements);
    for (uint32_t j = 0; j < xlate::read(rdram, d, ScreenDescriptor::element_count); j++) {
        const uint32_t e = first + ScreenElement::size * j;
        set_up_element(rdram, ctx, stack, s, e, definitions + ElementDefinition::size * j);
        // Chains each element's node to the next. The last one gets no link here, so the chain
        // does not run on into the next screen's elements.
        if (j + 1 < xlate::read(rdram, d, ScreenDescriptor::element_count)) {
            xlate::write(rdram, ScreenElement::node.at(e), SceneNode::next_sibling,
                         ScreenElement::node.at(e + ScreenElement::size));
        }
        // Counted per element, so that after the loop the total already points past this screen.
        const int16_t count = xlate::read(rdram, driver(), ScreenDriver::element_count);
        xlate::write(rdram, driver(), ScreenDriver::element_count, static_cast<int16_t>(count + 1));
    }
}

// The elements the table names start on a slot of their own; the slot
// offset is scaled as the class needs it at rest.
void apply_initial_slots(uint8_t* rdram) {
    // The loop has no bound of its own: the table must end with a record whose screen is
    // kLastScreen.
    for (uint32_t r = rom::kInitialSlots.address;; r += InitialSlot::size) {
        const int16_t screen = xlate::read(rdram, r, InitialSlot::screen);
        if (screen == kLastScreen) {
            return;
        }
        const uint32_t first =
            xlate::read(rdram, kScreens.at(static_cast<uint32_t>(screen)), FrontEndScreen::first_element);
        const uint32_t e =
            first + ScreenElement::size * static_cast<uint32_t>(xlate::read(rdram, r, InitialSlot::element));
        // The value is signed. The slot bytes keep its bit pattern, so -1 is stored as 0xFF, while
        // the offset below is computed from the signed number.
        const int8_t v = xlate::read(rdram, r, InitialSlot::value);
        xlate::write(rdram, e, ScreenElement::clamped_slot, static_cast<uint8_t>(v));
        xlate::write(rdram, e, ScreenElement::slot, static_cast<uint8_t>(v));
        xlate::write(rdram, e, ScreenElement::target_slot, static_cast<uint8_t>(v));
        const uint32_t c = image_class(rdram, e);
        // Slot 3 gives an offset of 384 for class 5, 3 for class 6 and 192 for the rest.
        // func_80097F48 groups the classes differently: there class 1 is also scaled by 128 and
        // classes 7 to 9 are unscaled too.
        const int32_t offset = c == 5 ? v * 128 : c == 6 ? v : v * 64;
        xlate::write(rdram, e, ScreenElement::slot_offset, static_cast<int16_t>(offset));
    }
}

} // namespace

namespace brx::front_end {

// Goes from the element to its definition and uses the placement index there to address the shared
// placement table. The element's definition field must be set first.
uint32_t placement_of(const uint8_t* rdram, uint32_t element) {
    const uint32_t f = xlate::read(rdram, element, ScreenElement::definition);
    return rom::kElementPlacements.address +
           ElementPlacement::size * xlate::read(rdram, f, ElementDefinition::placement);
}

// The class is the low four bits of the definition's field: 0x25 is class 5. The upper bits are
// ignored.
uint32_t image_class(const uint8_t* rdram, uint32_t element) {
    const uint32_t f = xlate::read(rdram, element, ScreenElement::definition);
    return xlate::read(rdram, f, ElementDefinition::image_class) & 0x0F;
}

// Sets or clears the not-drawn bit on the element's draw record. Alpha is not touched, so an
// element can be hidden while its fade state is kept.
void set_not_drawn(uint8_t* rdram, uint32_t element, bool hidden) {
    const uint32_t record = xlate::read(rdram, ScreenElement::node.at(element), SceneNode::first_record);
    // Past the draw-record pool a node gets no record and is never drawn.
    if (record == 0) {
        return;
    }
    // The bit shares a word with the record's kind, hence the read, change and write back that
    // preserves the other bits.
    const uint32_t word = xlate::address_of(record, engine::DrawRecord::kind);
    const uint32_t v = xlate::rd_u32(rdram, word);
    xlate::wr_u32(rdram, word, hidden ? v | kNotDrawn : v & ~kNotDrawn);
}

} // namespace brx::front_end

// Start of the screens: zoom 0, fade level 255, the buffers, the scene.
extern "C" void func_8009918C(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    xlate::write(rdram, driver(), ScreenDriver::zoom, 0.0f);
    xlate::write(rdram, driver(), ScreenDriver::fade, 255u);
    xlate::write(rdram, driver(), ScreenDriver::list_half, 0u);
    // The three buffers are taken before the scene is built, because set_up_screen derives each
    // element address from element_buffer.
    xlate::write(rdram, driver(), ScreenDriver::list_buffer, call(func_800007F4, rdram, ctx, kListBufferBytes));
    xlate::write(rdram, driver(), ScreenDriver::vertex_buffer, call(func_800007F4, rdram, ctx, kVertexBufferBytes));
    xlate::write(rdram, driver(), ScreenDriver::element_buffer, call(func_800007F4, rdram, ctx, kElementBufferBytes));
    func_80098FD8(rdram, ctx);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x8009918C, 0x70, func_8009918C);

// The scene tree: root, highlight, overlay layers, then the screens in order.
extern "C" void func_80098FD8(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kSetUpFrame);
    // Restarting the count at 0 lets the scene be built again in the same element buffer without a
    // new allocation.
    xlate::write(rdram, driver(), ScreenDriver::element_count, int16_t{0});
    // Builds the screens and their elements first; the rest of this function joins the finished
    // nodes into one tree.
    func_800968E0(rdram, ctx);
    const uint32_t root = root_node();
    const uint32_t highlight = ScreenDriver::highlight_node.at(driver());
    const uint32_t overlay = ScreenDriver::overlay_node.at(driver());
    set_up_node(rdram, ctx, stack, root, kRootKind);
    // The root has a single child link, and everything else hangs on it as a sibling chain:
    // highlight, overlay, screen 0 and on to the last screen.
    xlate::write(rdram, root, SceneNode::first_child, highlight);
    set_up_extra_node(rdram, ctx, stack, highlight, kElementKind, overlay);
    set_up_extra_node(rdram, ctx, stack, overlay, kOverlayKind, FrontEndScreen::node.at(kScreens.at(0)));
    for (uint32_t i = 0; i < kScreenCount; i++) {
        const uint32_t node = FrontEndScreen::node.at(kScreens.at(i));
        xlate::write(rdram, node, SceneNode::parent, root);
        // The last screen has no successor, so no sibling link is written for it.
        if (i + 1 < kScreenCount) {
            xlate::write(rdram, node, SceneNode::next_sibling, FrontEndScreen::node.at(kScreens.at(i + 1)));
        }
    }
    // Comes last because it reads screen 0's descriptor, which func_800968E0 stores, and replaces
    // the unsettled view that screen was built with.
    func_80098F6C(rdram, ctx);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80098FD8, 0x154, func_80098FD8);

// The 36 screens from their descriptors, their elements from the
// definitions, then the initial slots.
extern "C" void func_800968E0(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kSetUpFrame);
    for (uint32_t i = 0; i < kScreenCount; i++) {
        set_up_screen(rdram, ctx, stack, i);
    }
    // Runs after the loop, since the table can name any screen's elements and set_up_element would
    // overwrite the slots it sets.
    apply_initial_slots(rdram);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800968E0, 0x420, func_800968E0);

// Screen 0 in its settled view, every other screen away from it.
extern "C" void func_80098F6C(uint8_t* rdram, xlate_context*) {
    // Only the view fields change here, so the menu reset can call this on a built scene; the
    // descriptor of screen 0 must already be in place.
    const uint32_t first = kScreens.at(0);
    const uint32_t d = xlate::read(rdram, first, FrontEndScreen::descriptor);
    xlate::write(rdram, first, FrontEndScreen::view,
                 static_cast<int16_t>(xlate::read(rdram, d, ScreenDescriptor::view)));
    for (uint32_t i = 1; i < kScreenCount; i++) {
        xlate::write(rdram, kScreens.at(i), FrontEndScreen::view, kUnsettledView);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80098F6C, 0x6C, func_80098F6C);

// Marks the screen's transparent elements not drawn; v0 = -1 while any
// element still shows, 0 once the screen can leave the scene.
extern "C" void func_8009912C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t s = arg(ctx, 0);
    const uint32_t d = xlate::read(rdram, s, FrontEndScreen::descriptor);
    const uint32_t first = xlate::read(rdram, s, FrontEndScreen::first_element);
    int32_t result = 0;
    // The loop does not stop at the first visible element, so each transparent one is marked not
    // drawn in the same pass.
    for (uint32_t j = 0; j < xlate::read(rdram, d, ScreenDescriptor::element_count); j++) {
        const uint32_t e = first + ScreenElement::size * j;
        if (xlate::read(rdram, e, ScreenElement::alpha) != 0) {
            // One element with alpha left is enough, and no later element sets the result back to
            // 0.
            result = -1;
        } else {
            set_not_drawn(rdram, e, true);
        }
    }
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(result));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x8009912C, 0x60, func_8009912C);

// The end of the screens: the buffers go back to the heap.
extern "C" void func_800991FC(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    // Releases the three buffers that func_8009918C took. The driver keeps the old addresses until
    // the next start overwrites them.
    call(func_800008FC, rdram, ctx, xlate::read(rdram, driver(), ScreenDriver::vertex_buffer));
    call(func_800008FC, rdram, ctx, xlate::read(rdram, driver(), ScreenDriver::list_buffer));
    call(func_800008FC, rdram, ctx, xlate::read(rdram, driver(), ScreenDriver::element_buffer));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800991FC, 0x3C, func_800991FC);

// Global matrices of the whole front-end scene.
extern "C" void func_80099740(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    call(func_80002274, rdram, ctx, root_node());
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80099740, 0x24, func_80099740);

// The render step's hook of the screens, which has nothing to do.
extern "C" void func_80099764(uint8_t*, xlate_context*) {}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80099764, 0x8, func_80099764);

// f0 = the depth the current screen sits at.
extern "C" void func_8009976C(uint8_t* rdram, xlate_context* ctx) {
    // The driver holds the current screen as the address of its record, not as a screen number.
    const uint32_t s = xlate::read(rdram, driver(), ScreenDriver::current_screen);
    ctx->f0.fl = static_cast<float>(kScreenDepth * xlate::read(rdram, s, FrontEndScreen::position));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x8009976C, 0x24, func_8009976C);

// A slot as the class moves by it: x 128 for classes 1 and 5, unscaled for
// classes 6 to 9, x 64 for every other class.
extern "C" void func_80097F48(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t c = image_class(rdram, arg(ctx, 0));
    const uint32_t v = arg(ctx, 1);
    // Slot 3 gives 192 by default, 3 for classes 6 to 9 and 384 for classes 1 and 5. The shift on
    // an unsigned word also suits negative slots: -1 becomes 0xFFFFFFC0, which reads as -64.
    uint32_t r = v << 6;
    if (c >= 6 && c <= 9) {
        r = v;
    } else if (c == 1 || c == 5) {
        r = v << 7;
    }
    ctx->r2 = xlate::n64_reg(r);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80097F48, 0x4C, func_80097F48);
