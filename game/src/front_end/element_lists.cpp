// An element's display list of the frame: its matrix from the pose and the
// placement, the fixed head (vertices, render mode, colours), the kind's
// drawer through the interpreter, and the end.
#include "display_list/commands.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/scene_records.h"
#include "game/front_end/layer_records.h"
#include "game/front_end/screen_records.h"
#include "game/front_end/screens.h"
#include "game/system_library/matrix_kit.h"
#include "pending_routines.h"
#include "screen_lists.h"
#include "screen_setup.h"
#include "xlate/code_registry.h"
#include "xlate/os_wrappers.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::front_end;
namespace dl = display_list;

namespace {

// Anti-aliased surfaces in both cycles: opaque, and translucent.
constexpr uint32_t kOpaqueSurface = 0x00552048;
constexpr uint32_t kTranslucentSurface = 0x005041C8;
constexpr uint32_t kRenderModeCommand = dl::other_mode_l(3, 0x1D);
constexpr uint32_t kRedLight = 0xFF0000FF;
constexpr uint32_t kWhiteLight = 0xFFFFFFFF;
constexpr uint32_t kBlackShade = 0x000000FF;
// Stack arguments of the position matrix: scale, x, y, z.
constexpr uint32_t kPlacementFrame = 0x28;

uint32_t list_cell() {
    return xlate::address_of(kScreenDriver.address, ScreenDriver::list_pointer);
}

uint16_t definition_flags(const uint8_t* rdram, uint32_t e) {
    return xlate::read(rdram, xlate::read(rdram, e, ScreenElement::definition), ElementDefinition::flags);
}

// The local matrix: the pose's angles, the element's scale times the pose's,
// the placement's offsets scaled the same way.
void place(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t e, uint32_t pose) {
    const uint32_t pl = placement_of(rdram, e);
    const float element_scale = xlate::read(rdram, e, ScreenElement::scale);
    const float pose_scale = xlate::read(rdram, pose, ElementPose::scale);
    stack.set_argument(rdram, 0, float_word(element_scale * pose_scale));
    const float at[3] = {xlate::read(rdram, pose, ElementPose::x), xlate::read(rdram, pose, ElementPose::y),
                         xlate::read(rdram, pose, ElementPose::z)};
    for (uint32_t k = 0; k < 3; k++) {
        const auto offset = static_cast<float>(xlate::read(rdram, pl, ElementPlacement::offset, k));
        stack.set_argument(rdram, 1 + k, float_word(at[k] + offset * element_scale * pose_scale));
    }
    auto angle = [&](uint32_t k) { return float_word(xlate::read(rdram, pose, ElementPose::angle, k)); };
    call(func_8001C4F0, rdram, ctx, xlate::address_of(ScreenElement::node.at(e), engine::SceneNode::local_matrix),
         angle(0), angle(1), angle(2));
}

void put_head(uint8_t* rdram, xlate_context* ctx, uint32_t e) {
    const uint32_t pl = placement_of(rdram, e);
    const auto n = static_cast<int32_t>(xlate::read(rdram, pl, ElementPlacement::vertex_count));
    const uint32_t vertices =
        xlate::os::virtual_to_physical(rdram, ctx, xlate::read(rdram, pl, ElementPlacement::vertices));
    put_command(rdram, list_cell(), {dl::vertex_load(0, n), vertices});
    put_command(rdram, list_cell(), dl::pipe_sync());

    const uint8_t alpha = xlate::read(rdram, e, ScreenElement::alpha);
    const uint16_t flags = definition_flags(rdram, e);
    const bool opaque = alpha == 255 && (flags & xlate::bits(DefinitionFlags::never_opaque)) == 0;
    put_command(rdram, list_cell(), {kRenderModeCommand, opaque ? kOpaqueSurface : kTranslucentSurface});

    const int16_t b = xlate::read(rdram, e, ScreenElement::brightness);
    uint32_t light = kBlackShade;
    auto grey = static_cast<uint8_t>(255 - b);
    if (b >= 256) {
        light = (flags & xlate::bits(DefinitionFlags::fixed_pulse)) != 0 ? kRedLight : kWhiteLight;
        grey = static_cast<uint8_t>(b);
    }
    put_command(rdram, list_cell(), dl::environment_colour(light));
    xlate::write(rdram, e, ScreenElement::grey, grey);
    put_command(rdram, list_cell(), dl::primitive_colour(dl::rgba(grey, grey, grey, alpha)));
}

} // namespace

// (element, pose): the element's list of this frame starts at the write
// pointer; a transparent element, or any while the overlay layers cover the
// screens, gets only the end.
extern "C" void func_800978E8(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t e = arg(ctx, 0);
    const uint32_t pose = arg(ctx, 1);
    const StackFrame stack(ctx, kPlacementFrame);
    const uint32_t node = ScreenElement::node.at(e);
    xlate::write(rdram, node, engine::SceneNode::display_list, xlate::rd_u32(rdram, list_cell()));
    const bool shown = xlate::read(rdram, e, ScreenElement::alpha) != 0 &&
                       xlate::read(rdram, kOverlayLayers.address, OverlayLayers::panel_alpha) == 0;
    if (!shown) {
        set_not_drawn(rdram, e, true);
    } else {
        set_not_drawn(rdram, e, false);
        place(rdram, ctx, stack, e, pose);
        put_head(rdram, ctx, e);
        call(func_80096D00, rdram, ctx, list_cell(), e);
    }
    put_command(rdram, list_cell(), dl::end_list());
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800978E8, 0x308, func_800978E8);
