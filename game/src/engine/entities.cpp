// The entities' accessors (the character code and alternate-face flag of an
// entity, the number of variants a character code has in the game's
// character tables), creation and rebuild, the body assembled from the
// character tables with its part images, the release of an entity's parts
// and its destruction.
#include <cstdint>
#include <cstdio>

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/animation.h"
#include "game/engine/entities.h"
#include "game/engine/entity_hooks.h"
#include "game/engine/entity_records.h"
#include "game/engine/heap.h"
#include "game/engine/model_binding.h"
#include "game/engine/scene_records.h"
#include "game/engine/sound_effects.h"
#include "game/engine/textures.h"
#include "game/rom_data.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::engine;

namespace {

// The index is cut to a signed halfword and then masked, so a bad argument wraps to an existing
// entity and does not reach past the tables: -1 becomes the last one. The mask only works as a
// remainder while kEntities is a power of two.
uint32_t entity(const xlate_context* ctx) {
    return static_cast<uint32_t>(static_cast<int16_t>(arg(ctx, 0))) & (kEntities - 1);
}

// A table of words or a record of halfwords as the game's loads need it:
// inside RDRAM and aligned to its element.
bool inside(uint32_t a, uint32_t bytes, uint32_t alignment) {
    return xlate::inside_console_rdram(a, bytes) && a % alignment == 0;
}

// Word i of a table of the game's data, 0 where the table does not lie
// inside RDRAM.
uint32_t table_word(const uint8_t* rdram, uint32_t table, uint32_t i) {
    // Both the base and the entry are checked, because 4 * i added to a bad base can wrap around
    // 32 bits and land inside RDRAM again.
    const uint32_t at = table + 4 * i;
    return inside(table, 4, 4) && inside(at, 4, 4) ? xlate::rd_u32(rdram, at) : 0;
}

// Bits 8 to 12 of the code. Code 0x0203 gives group 2 here and, through member_of, member 2, since
// members are numbered from 1 in the code and from 0 in the tables. The mask keeps both results
// within 0 to 31 even for the -1 of an empty entity, which yields group 31 and member 30.
uint32_t group_of(int32_t code) {
    return static_cast<uint32_t>(code >> 8) & 31;
}
uint32_t member_of(int32_t code) {
    return static_cast<uint32_t>(code - 1) & 31;
}

} // namespace

// An entity that is reset or destroyed reads back as -1, the value reset_tables and func_8000CB8C
// store.
extern "C" void func_8000B930(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(widened(xlate::read(rdram, kEntityCodes.address, EntityCodes::code, entity(ctx))));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000B930, 0x20, func_8000B930);

// The lists come with the game's data; a list the tables do not lead to
// inside RDRAM, or one that runs out of it, ends there.
extern "C" void func_8000B950(uint8_t* rdram, xlate_context* ctx) {
    const int32_t code = static_cast<int16_t>(arg(ctx, 0));
    // Two table steps lead to the list: the group picks a table of members, the member picks that
    // character's list of variant records. The list ends with a zero word, so the entries {a, b,
    // 0} count as 2, and valid variant indices run from 0 to one below the result. store_choice
    // relies on this bound.
    const uint32_t list =
        table_word(rdram, table_word(rdram, rom::kCharacterVariants.address, group_of(code)), member_of(code));
    uint32_t count = 0;
    while (table_word(rdram, list, count) != 0) {
        count++;
    }
    ctx->r2 = xlate::n64_reg(count);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000B950, 0x80, func_8000B950);

// The flag is the one phase 0 of func_8000BF70 writes, so it tells whether the images loaded last
// included an alternate face.
extern "C" void func_8000BA04(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(xlate::read(rdram, kEntityCodes.address, EntityCodes::alternate_face, entity(ctx)));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000BA04, 0x1C, func_8000BA04);

// ---- Release and destruction ---------------------------------------------------------

namespace {

// Phase 0 of func_8000BF70 stores this value once the face is loaded, and func_8000C770 releases
// the face only when it finds exactly this value.
constexpr uint8_t kHoldsAlternateFace = 1;

// Hands the entity's nonzero block words to func_800008FC. Both the rebuild and the destruction
// come through here, so a word is zeroed right after its block goes; otherwise the next run would
// hand over the same block again.
void free_owned_blocks(uint8_t* rdram, xlate_context* ctx, uint32_t n) {
    const uint32_t words = kEntityBlocks.at(n);
    for (uint32_t i = 0; i < kEntityParts; i++) {
        const uint32_t block = xlate::read(rdram, words, EntityBlocks::block, i);
        if (block != 0) {
            call(func_800008FC, rdram, ctx, block);
            xlate::write(rdram, words, EntityBlocks::block, i, 0u);
        }
    }
}

} // namespace

// Undoes what creation or a rebuild attached to the parts: node i goes together with part record
// i, the same pairing bind_part uses. It serves func_8000CD08, which assembles a new body
// afterwards, as well as the destruction.
extern "C" void func_8000C770(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t n = entity(ctx);
    for (uint32_t i = 0; i < kEntityParts; i++) {
        call(func_80006788, rdram, ctx, EntityNodes::nodes.at(kBodyNodes.at(n), i),
             EntityRecord::parts.at(kEntityRecords.at(n), i));
    }
    if (xlate::read(rdram, kEntityCodes.address, EntityCodes::alternate_face, n) == kHoldsAlternateFace) {
        call(func_800083D0, rdram, ctx, kAlternateFaces.at(n));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000C770, 0xE4, func_8000C770);

// The codes are cleared first. With a variant of -1, body_of finds no variant record, so an
// assembly or image phase that still runs for this entity stops without touching its parts. The
// alternate-face flag is not cleared with them, because func_8000C770 reads it further down to
// decide whether a face has to be released.
extern "C" void func_8000CB8C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t n = entity(ctx);
    xlate::write(rdram, kEntityCodes.address, EntityCodes::code, n, int16_t{-1});
    xlate::write(rdram, kEntityCodes.address, EntityCodes::variant, n, int16_t{-1});
    xlate::write(rdram, kEntityCodes.address, EntityCodes::second_index, n, int16_t{-1});
    free_owned_blocks(rdram, ctx, n);
    call(func_8000C770, rdram, ctx, n);
    call(func_8000DDAC, rdram, ctx, n);
    call(func_8000D1DC, rdram, ctx, kShadowNodes.at(n), kShadowModels.at(n));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000CB8C, 0x130, func_8000CB8C);

// ---- Body assembly ---------------------------------------------------------------------

namespace {

// Node 0 is the root and parts 1 to 19 hang below it. The hat and the attachments follow as 20 to
// 22, so the node and part arrays must reach index 22.
constexpr uint32_t kBodyParts = 19;
// A variant holds images 0 to 16. The part byte that picks an image also picks the model of the
// same number, and the attachment models follow directly behind as entries 17 and 18.
constexpr uint32_t kVariantImages = 17;
constexpr uint8_t kNodeKind = 4;
// Despite its name this goes into the layer field of the hat's node, while kNodeKind is an
// argument to func_80005F5C.
constexpr uint8_t kHiddenKind = 128;
constexpr uint32_t kHeadPart = 4, kFacePart = 5, kHatPart = 20, kLeftAttachment = 21, kRightAttachment = 22;
constexpr uint32_t kHatParent = 5, kLeftAttachmentParent = 8, kRightAttachmentParent = 15;
constexpr uint32_t kLeftAttachmentModel = 17, kRightAttachmentModel = 18;
constexpr float kLoweredCentroid = 5.0f;
constexpr uint32_t kLoweredNodes[] = {12, 19};
constexpr uint32_t kCreateFrame = 0x30;

// Part, then the two nodes its joint vertices follow, in the order bound.
struct JointBinding {
    uint32_t part, node_a, node_b;
};
// Entry {2, 1, 3} ties part 2 to nodes 1 and 3. The pairs are not sorted, as {7, 6, 1} shows, and
// reordering one would swap the last two arguments of func_80006630.
constexpr JointBinding kJointBindings[] = {{2, 1, 3},   {4, 3, 5},    {7, 6, 1}, {14, 13, 1},
                                           {11, 9, 12}, {16, 17, 19}, {1, 7, 14}};

// The entity's records in the character tables; 0 for one the tables do not
// lead to inside RDRAM.
struct Body {
    // A zero variant means there is no body at all and callers stop there. The head set and the
    // part models can be missing on their own, in which case the remaining parts are still
    // assembled.
    uint32_t variant = 0;
    uint32_t head_set = 0;
    uint32_t part_models = 0;
    uint8_t body_byte = 0;
};

// The assembly reports what is missing; the image phases after it keep quiet.
Body body_of(const uint8_t* rdram, uint32_t n, bool report) {
    const int32_t code = xlate::read(rdram, kEntityCodes.address, EntityCodes::code, n);
    const int32_t index = xlate::read(rdram, kEntityCodes.address, EntityCodes::variant, n);
    const uint32_t group = group_of(code);
    const uint32_t member = member_of(code);
    Body b;
    const uint32_t list = table_word(rdram, table_word(rdram, rom::kCharacterVariants.address, group), member);
    // The stored index can be -1. Taken as unsigned it would wrap and read the word just before
    // the list, so a negative index is turned into "no record" here.
    const uint32_t variant = index >= 0 ? table_word(rdram, list, static_cast<uint32_t>(index)) : 0;
    if (!inside(variant, CharacterVariant::size, 2)) {
        if (report) {
            std::fprintf(stderr, "[brx] entity %u: character %d variant %d has no variant record; no body\n", n, code,
                         index);
        }
        return b;
    }
    b.variant = variant;
    // The variant's word packs two choices. The low byte is the body byte, whose low seven bits
    // select the part model table, and bits 8 to 11 select the head set. A word of 0x0283 gives
    // body byte 0x83, model table 3 and head set 2.
    const uint16_t word = xlate::read(rdram, variant, CharacterVariant::word);
    b.body_byte = static_cast<uint8_t>(word);
    const uint32_t sets = table_word(rdram, table_word(rdram, rom::kHeadSets.address, group), member);
    const uint32_t head_set = table_word(rdram, sets, (word >> 8) & 15);
    // A head set that does not fit inside RDRAM becomes 0, so later code needs only a test against
    // 0. The part model table has no known length here, which is why part_model checks the entry
    // it is asked for.
    b.head_set = inside(head_set, HeadSet::size, 2) ? head_set : 0;
    b.part_models = table_word(rdram, rom::kPartModelTables.address, b.body_byte & 0x7F);
    // This only reports. The body is still returned, and parts without a model then get empty
    // nodes.
    if (report && (b.head_set == 0 || !inside(b.part_models, 2, 2))) {
        std::fprintf(stderr, "[brx] entity %u: character %d variant %d lacks its head set or part models\n", n, code,
                     index);
    }
    return b;
}

// The part byte of part j (1..19).
int8_t part_byte(const uint8_t* rdram, uint32_t j) {
    // The root has no part byte, so part 1 uses entry 0 and j must not be 0. The byte is read as
    // signed, which makes a set bit 7 show up as a negative value that callers test with p < 0.
    return xlate::rd_s8(rdram, rom::kPartBytes.address + (j - 1));
}

// Entry i of the part model table; false when the table does not reach it.
bool part_model(const uint8_t* rdram, const Body& b, uint32_t i, int16_t& id) {
    // The table holds halfwords, so entry 17 lies 34 bytes in. On failure id keeps its former
    // value, so callers must look at the result first.
    const uint32_t at = b.part_models + 2 * i;
    if (b.part_models == 0 || !inside(b.part_models, 2, 2) || !inside(at, 2, 2)) {
        return false;
    }
    id = xlate::rd_s16(rdram, at);
    return true;
}

uint32_t body_node(uint32_t n, uint32_t j) {
    return EntityNodes::nodes.at(kBodyNodes.at(n), j);
}
uint32_t part_record(uint32_t n, uint32_t j) {
    return EntityRecord::parts.at(kEntityRecords.at(n), j);
}

void bind_part(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t n, uint32_t j, int16_t id,
               uint32_t parent, uint32_t next_sibling) {
    // The stack words have to be in place before the call, as they are arguments five and six. The
    // second is the next sibling: 0 ends the chain, as for the hat and the attachments.
    stack.set_argument(rdram, 0, 0);
    stack.set_argument(rdram, 1, next_sibling);
    call(func_80005FA0, rdram, ctx, body_node(n, j), part_record(n, j), widened(id), parent);
}

// The part's image through the entity's image routine (its stack argument is
// the part).
void load_part_image(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t n, uint32_t j,
                     int16_t texels, int16_t palette) {
    stack.set_argument(rdram, 0, j);
    call(func_8000BB54, rdram, ctx, part_record(n, j), widened(texels), widened(palette), n);
}

// Image p of the variant for part j, when the part byte names one.
bool load_variant_image(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t n, const Body& b,
                        uint32_t j) {
    // Returns false for a part whose byte is negative, whose model entry is out of reach, or whose
    // image number is 17 or more and would read beyond the variant's images. Callers use the
    // result to leave out steps that need a loaded image.
    const int8_t p = part_byte(rdram, j);
    int16_t id = 0;
    if (p < 0 || !part_model(rdram, b, static_cast<uint32_t>(p), id)) {
        return false;
    }
    if (static_cast<uint32_t>(p) >= kVariantImages) {
        std::fprintf(stderr, "[brx] entity %u: part %u names image %d of a variant of %u; no image\n", n, j, p,
                     kVariantImages);
        return false;
    }
    load_part_image(rdram, ctx, stack, n, j, xlate::read(rdram, b.variant, CharacterVariant::texels, p),
                    xlate::read(rdram, b.variant, CharacterVariant::palette, p));
    return true;
}

// Entry k of the head set is 0 for the head, 1 for the face and 2 for the hat. The head set is
// read without a test, so the caller must have made sure it is not 0.
void load_head_image(uint8_t* rdram, xlate_context* ctx, uint32_t n, const Body& b, uint32_t j, uint32_t k) {
    call(func_80006540, rdram, ctx, part_record(n, j), widened(xlate::read(rdram, b.head_set, HeadSet::texels, k)),
         widened(xlate::read(rdram, b.head_set, HeadSet::palette, k)));
}

// A model of 0 means no hat, and so does a missing head set. The assembly and the image phase both
// ask here, so they agree on whether part 20 is in use.
int16_t hat_model(const uint8_t* rdram, const Body& b) {
    return b.head_set != 0 ? xlate::read(rdram, b.head_set, HeadSet::model, 2) : int16_t{0};
}

} // namespace

// Only the part record, the texels and the palette are passed on; the entity and the part number
// that load_part_image supplies are not used.
extern "C" void func_8000BB54(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    call(func_80006540, rdram, ctx, arg(ctx, 0), arg(ctx, 1), arg(ctx, 2));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000BB54, 0x38, func_8000BB54);

// A part whose byte has bit 7 (other than the head's two) gets no model, but
// its node stays in the sibling chain so the parts behind it stay in the tree.
extern "C" void func_8000BB8C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t n = entity(ctx);
    const StackFrame stack(ctx, kCallFrame);
    const Body b = body_of(rdram, n, true);
    // Stored before the check below, so an entity without a variant record ends up with body byte
    // 0 and not that of an earlier character.
    xlate::write(rdram, kEntityCodes.address, EntityCodes::body_byte, n, b.body_byte);
    if (b.variant == 0) {
        return;
    }
    const uint32_t root = body_node(n, 0);
    // The root points to node 1 only. The other body parts are reached through the sibling links
    // the loop sets, from 1 to 2 and on to 19.
    xlate::write(rdram, root, SceneNode::first_child, body_node(n, 1));
    for (uint32_t j = 1; j <= kBodyParts; j++) {
        const int8_t p = part_byte(rdram, j);
        int16_t id = 0;
        bool has_model = false;
        if (p >= 0) {
            has_model = part_model(rdram, b, static_cast<uint32_t>(p), id);
        } else if ((j == kHeadPart || j == kFacePart) && b.head_set != 0) {
            // Parts 4 and 5 take models 0 and 1 of the head set when their part byte is negative.
            // Model 2 is the hat's, handled after the loop.
            id = xlate::read(rdram, b.head_set, HeadSet::model, j - kHeadPart);
            has_model = true;
        }
        if (has_model) {
            bind_part(rdram, ctx, stack, n, j, id, root, body_node(n, j + 1));
        } else {
            // No bind_part call sets the links of this node, so they are written by hand. Without
            // them the chain would break here and the parts behind it would drop out of the tree.
            xlate::write(rdram, body_node(n, j), SceneNode::parent, root);
            xlate::write(rdram, body_node(n, j), SceneNode::first_child, 0u);
            xlate::write(rdram, body_node(n, j), SceneNode::next_sibling, body_node(n, j + 1));
        }
    }
    // The loop linked part 19 to node 20, which is the hat. The hat belongs below node 5, so the
    // chain has to be cut here or the hat would also hang from the root.
    xlate::write(rdram, body_node(n, kBodyParts), SceneNode::next_sibling, 0u);

    const uint32_t hat = body_node(n, kHatPart);
    const int16_t hat_id = hat_model(rdram, b);
    if (hat_id != 0) {
        // Copying the parent's layer also replaces the 128 that an earlier body without a hat may
        // have left, as a rebuild does not set up the nodes again.
        xlate::write(rdram, hat, SceneNode::layer, xlate::read(rdram, body_node(n, kHatParent), SceneNode::layer));
        bind_part(rdram, ctx, stack, n, kHatPart, hat_id, body_node(n, kHatParent), 0);
        // This has to come after the loop, which clears first_child when node 5 itself has no
        // model.
        xlate::write(rdram, body_node(n, kHatParent), SceneNode::first_child, hat);
    } else {
        xlate::write(rdram, hat, SceneNode::layer, kHiddenKind);
        xlate::write(rdram, hat, SceneNode::parent, 0u);
    }
    const struct {
        uint32_t part, parent, model;
    } attachments[] = {{kLeftAttachment, kLeftAttachmentParent, kLeftAttachmentModel},
                       {kRightAttachment, kRightAttachmentParent, kRightAttachmentModel}};
    // An attachment exists when the model table reaches entry 17 or 18; unlike the hat, an id of 0
    // is not treated as absent. It becomes the first child of node 8 or 15.
    for (const auto& a : attachments) {
        int16_t id = 0;
        if (part_model(rdram, b, a.model, id)) {
            bind_part(rdram, ctx, stack, n, a.part, id, body_node(n, a.parent), 0);
            xlate::write(rdram, body_node(n, a.parent), SceneNode::first_child, body_node(n, a.part));
        }
    }

    // Joints name nodes that are bound after their own part, such as part 2 with node 3, so this
    // cannot move into the loop that binds the parts.
    for (const JointBinding& joint : kJointBindings) {
        call(func_80006630, rdram, ctx, body_node(n, joint.part), part_record(n, joint.part),
             body_node(n, joint.node_a), body_node(n, joint.node_b));
    }
    // A node the used-up record pool left without a record has no centroid to lower.
    for (const uint32_t j : kLoweredNodes) {
        const uint32_t record = xlate::read(rdram, body_node(n, j), SceneNode::first_record);
        if (record != 0) {
            // The view pass derives the depth key from this centroid, so lowering it changes where
            // parts 12 and 19 sort. The change is relative: a y of 20 becomes 15, and a second run
            // over the same record would make it 10.
            const float y = xlate::read(rdram, record, DrawRecord::centroid, 1);
            xlate::write(rdram, record, DrawRecord::centroid, 1, y - kLoweredCentroid);
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000BB8C, 0x3E4, func_8000BB8C);

// Phase 0: parts 1..12, the head's two images and the alternate face;
// phase 1: parts 13..19 mirrored, the hat and the two attachments (the
// right one mirrored).
extern "C" void func_8000BF70(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t n = entity(ctx);
    const uint32_t phase = arg(ctx, 1);
    const StackFrame stack(ctx, kCallFrame);
    const Body b = body_of(rdram, n, false);
    if (b.variant == 0) {
        return;
    }
    if (phase == 0) {
        // The range includes the head's two parts, but load_variant_image passes over them when
        // their byte is negative, and their images come from the head set below.
        for (uint32_t j = 1; j <= 12; j++) {
            load_variant_image(rdram, ctx, stack, n, b, j);
        }
        // Starts at 0 and is written even without a head set, so a flag from an earlier character
        // does not survive when the new one has no alternate face.
        uint8_t holds_face = 0;
        if (b.head_set != 0) {
            load_head_image(rdram, ctx, n, b, kHeadPart, 0);
            load_head_image(rdram, ctx, n, b, kFacePart, 1);
            // A palette of 0 marks a head set without an alternate face; nothing is loaded then,
            // and nothing has to be released later.
            const int16_t face_palette = xlate::read(rdram, b.head_set, HeadSet::face_palette);
            if (face_palette != 0) {
                call(func_80007AC0, rdram, ctx, kAlternateFaces.at(n),
                     widened(xlate::read(rdram, b.head_set, HeadSet::face_texels)), widened(face_palette));
                holds_face = kHoldsAlternateFace;
            }
        }
        xlate::write(rdram, kEntityCodes.address, EntityCodes::alternate_face, n, holds_face);
    } else if (phase == 1) {
        for (uint32_t j = 13; j <= kBodyParts; j++) {
            // Mirroring works on the image just loaded, so it is left out for a part that got
            // none.
            if (load_variant_image(rdram, ctx, stack, n, b, j)) {
                call(func_800065C8, rdram, ctx, part_record(n, j));
            }
        }
        // A nonzero hat model also proves that the head set exists, which load_head_image
        // requires.
        if (hat_model(rdram, b) != 0) {
            load_head_image(rdram, ctx, n, b, kHatPart, 2);
        }
        for (const uint32_t j : {kLeftAttachment, kRightAttachment}) {
            int16_t id = 0;
            // The same test as in the assembly, so an image is loaded only for an attachment that
            // was bound. Both sides share one pair of texels and palette.
            if (!part_model(rdram, b, j == kLeftAttachment ? kLeftAttachmentModel : kRightAttachmentModel, id)) {
                continue;
            }
            load_part_image(rdram, ctx, stack, n, j, xlate::read(rdram, b.variant, CharacterVariant::attachment_texels),
                            xlate::read(rdram, b.variant, CharacterVariant::attachment_palette));
            if (j == kRightAttachment) {
                call(func_800065C8, rdram, ctx, part_record(n, j));
            }
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000BF70, 0x2F0, func_8000BF70);

// Passes entity and phase through unchanged. One call loads only one half of the images, so a
// rebuilt body needs it with phase 0 and with phase 1.
extern "C" void func_8000CE84(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    call(func_8000BF70, rdram, ctx, arg(ctx, 0), arg(ctx, 1));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000CE84, 0x34, func_8000CE84);

// ---- Creation and rebuild ----------------------------------------------------------------

namespace {

// What the caller asks for, before store_choice brings the indices into range. The three bytes b1
// to b3 are only handed on to func_8000BB24.
struct Choice {
    int16_t code, variant, second;
    uint32_t b1, b2, b3;
};

// The caller's arguments, the three stack bytes read before the frame.
Choice choice_of(const uint8_t* rdram, const xlate_context* ctx) {
    return {static_cast<int16_t>(arg(ctx, 1)), static_cast<int16_t>(arg(ctx, 2)), static_cast<int16_t>(arg(ctx, 3)),
            stack_word(rdram, ctx, 0) & 0xFF,  stack_word(rdram, ctx, 1) & 0xFF,  stack_word(rdram, ctx, 2) & 0xFF};
}

// A variant the character does not have is its first; the second index has
// no values, so any of 0 or more is 0. A negative variant names none either.
void store_choice(uint8_t* rdram, xlate_context* ctx, uint32_t n, Choice c) {
    // With 3 variants, 2 is kept while 3 and -1 both become 0. A character without variants also
    // gets 0, and body_of then finds no record for it and reports that.
    const int32_t variants = static_cast<int32_t>(call(func_8000B950, rdram, ctx, widened(c.code)));
    if (c.variant >= variants || c.variant < 0) {
        c.variant = 0;
    }
    const int32_t seconds = static_cast<int32_t>(call(func_8000B9D0, rdram, ctx, widened(c.code)));
    // There is no lower bound here, so with a count of 0 an index of -1 is stored as it is.
    if (c.second >= seconds) {
        c.second = 0;
    }
    xlate::write(rdram, kEntityCodes.address, EntityCodes::code, n, c.code);
    xlate::write(rdram, kEntityCodes.address, EntityCodes::variant, n, c.variant);
    xlate::write(rdram, kEntityCodes.address, EntityCodes::second_index, n, c.second);
    call(func_8000BB24, rdram, ctx, n, c.b1, c.b2, c.b3);
}

// Puts the tables of the whole set of entities into the empty state. The block words are zeroed
// without freeing anything, as no entity has been created yet and what they hold need not be a
// block.
void reset_tables(uint8_t* rdram) {
    for (uint32_t k = 0; k < kEntities; k++) {
        xlate::write(rdram, kEntityCodes.address, EntityCodes::code, k, int16_t{-1});
        xlate::write(rdram, kEntityCodes.address, EntityCodes::variant, k, int16_t{-1});
        xlate::write(rdram, kEntityCodes.address, EntityCodes::second_index, k, int16_t{-1});
        xlate::write(rdram, kEntityCodes.address, EntityCodes::alternate_face, k, uint8_t{0});
        for (uint32_t i = 0; i < kEntityParts; i++) {
            xlate::write(rdram, kEntityBlocks.at(k), EntityBlocks::block, i, 0u);
        }
        for (uint32_t h = 0; h < 3; h++) {
            // Three halfwords belong to an entity: entity 2 has entries 6, 7 and 8.
            xlate::write(rdram, kEntityCodes.address, EntityCodes::cleared, 3 * k + h, int16_t{0});
        }
    }
}

} // namespace

extern "C" void func_8000C854(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t n = entity(ctx);
    // Taken before the frame is opened, since the frame moves the stack pointer from which
    // stack_word finds the caller's arguments.
    const Choice choice = choice_of(rdram, ctx);
    const StackFrame stack(ctx, kCreateFrame);
    // The word is nonzero until the first creation and is cleared at once, so that creating a
    // second entity does not wipe the first. The reset must come before store_choice, or it would
    // erase the choice just stored.
    if (xlate::rd_u32(rdram, rom::kEntityFirstCreation.address) != 0) {
        xlate::wr_u32(rdram, rom::kEntityFirstCreation.address, 0);
        reset_tables(rdram);
    }
    store_choice(rdram, ctx, n, choice);
    for (uint32_t i = 0; i < kEntityParts; i++) {
        // Set again on each pass, because a called function may overwrite its stack arguments
        // under the MIPS calling convention.
        stack.set_argument(rdram, 0, float_word(0.0f));
        stack.set_argument(rdram, 1, float_word(0.0f));
        call(func_80005F5C, rdram, ctx, body_node(n, i), part_record(n, i), kNodeKind, float_word(0.0f));
    }
    // The order matters: the nodes and records are set up above, the assembly reads the codes from
    // store_choice and binds the models, and the two image phases then fill the part records.
    call(func_8000BB8C, rdram, ctx, n);
    call(func_8000BF70, rdram, ctx, n, 0);
    call(func_8000BF70, rdram, ctx, n, 1);
    call(func_80009B78, rdram, ctx, n);
    call(func_80009CA4, rdram, ctx, n);
    call(func_8000DD24, rdram, ctx, n);
    call(func_8000D0B0, rdram, ctx, kShadowNodes.at(n), kShadowModels.at(n));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000C854, 0x2D0, func_8000C854);

// The body only: the callers load the images again through func_8000CE84.
extern "C" void func_8000CD08(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t n = entity(ctx);
    const Choice choice = choice_of(rdram, ctx);
    const StackFrame stack(ctx, kCreateFrame);
    // The new codes are stored before the old body goes. The release works from the block words,
    // the part records and the alternate-face flag, not from the codes, while func_8000BB8C needs
    // the new codes to find its tables.
    store_choice(rdram, ctx, n, choice);
    free_owned_blocks(rdram, ctx, n);
    // The old parts must be released before the assembly binds new models to the same nodes and
    // records. Unlike creation, this neither sets the nodes up again nor calls func_8000D0B0 for
    // the shadow.
    call(func_8000C770, rdram, ctx, n);
    call(func_8000BB8C, rdram, ctx, n);
    call(func_80009B78, rdram, ctx, n);
    call(func_80009CA4, rdram, ctx, n);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000CD08, 0x17C, func_8000CD08);
