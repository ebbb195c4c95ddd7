// Entity bodies built from the character tables: creation with its first
// reset and the clamped variant, the 23 parts as a tree with the joint
// bindings in their order and the two lowered centroids, the part images
// with mirroring, the head set's part 20 and alternate face, the rebuild for
// another variant, everything creation takes from the heap given back by
// destruction, and the part lists (a joint mesh's among them) walked with
// the vertices their node loads.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "character_fixture.h"
#include "display_list/commands.h"
#include "file_rom_fixture.h"
#include "game/engine/entities.h"
#include "game/engine/entity_records.h"
#include "game/engine/heap_records.h"
#include "game/engine/model_binding.h"
#include "game/engine/model_records.h"
#include "game/engine/scene_records.h"
#include "game/rom_data.h"
#include "testsupport/call.h"
#include "testsupport/display_list_checker.h"
#include "testsupport/rdram_fixture.h"
#include "xlate/record.h"

namespace brx::test {

namespace {

using namespace brx::engine;
using xlate::test::call;
using xlate::test::CallArgs;
using xlate::test::regs;
using xlate::test::sx;

constexpr uint32_t kEntity = 2;
// Group 2 and member number 3, so the per-character tables are read at entry 2 of group 2.
constexpr uint16_t kCode = 0x0203;
constexpr uint32_t kPool = 0x80500000;
// Scratch space away from the entities' own nodes and records, used to bind a model on its own for
// comparison.
constexpr uint32_t kScratchNode = 0x80700000, kScratchRecord = 0x80700100;

// The tests keep the character tables both as C++ values and as bytes in the emulated memory.
// Expected ids are worked out from the values, independently of what the engine read from memory.
class EntityBodies : public testing::Test {
protected:
    EntityBodies() : tables(test_characters()) {
        // The tables name models and images by id and the files supply them, so both must be built
        // from the same tables value before any creation runs.
        place_character_tables(ram, tables);
        FileTableWriter files;
        add_character_files(files, tables);
        load_file_rom(ram, files);
        ram.set_u32(kDrawRecordPoolWord, kPool);
        for (uint32_t c = 0; c < 8; c++) {
            // Eight different scales from 1.0 to 2.75 in steps of 0.25, so that a wrong size class
            // gives a different scale.
            ram.set_f32(rom::kSizeClassScales.address + 4 * c, 1.0f + 0.25f * static_cast<float>(c));
        }
    }

    // Creation and rebuild take the same arguments: four in registers and three more on the stack.
    // The signed values go through sx so that a variant of -1 arrives as a negative number.
    void run(xlate_func_t* fn, uint32_t n, int32_t code, int32_t variant, int32_t second) {
        CallArgs args = regs(n, sx(static_cast<uint32_t>(code)), sx(static_cast<uint32_t>(variant)),
                             sx(static_cast<uint32_t>(second)));
        args.stack = {0x11, 0x22, 0x33};
        call(fn, ram, args);
    }
    void create(int32_t variant, int32_t second = 0, uint32_t n = kEntity) {
        run(func_8000C854, n, kCode, variant, second);
    }

    // Gives the node's address in emulated memory, which is what the links hold, so links can be
    // compared with it directly. Node 0 is the root of the body and parts 1 to 22 hang below it.
    uint32_t node(uint32_t j, uint32_t n = kEntity) const { return EntityNodes::nodes.at(kBodyNodes.at(n), j); }
    uint32_t model(uint32_t j, uint32_t n = kEntity) const { return EntityRecord::parts.at(kEntityRecords.at(n), j); }
    uint32_t link(uint32_t j, auto field) const { return xlate::read(ram, node(j), field); }
    // The signed 16-bit result holds the -1 of an unused entity as well as a byte such as 0x83,
    // which reads as 131.
    int16_t code_field(auto field, uint32_t n = kEntity) const {
        return xlate::read(ram, kEntityCodes.address, field, n);
    }

    // Model id part j takes for a variant of the test tables.
    int16_t model_id(uint32_t j, const VariantFields& v) const {
        // Parts 4, 5 and 20 come from the head set as its models 0, 1 and 2. Parts 21 and 22 take
        // entries 17 and 18 of the body type's list. The rest go through the part bytes, where a
        // negative byte means no model. Call it with j from 1 up, since the bytes are indexed by j
        // - 1.
        const HeadSetFields& h = tables.characters.at(kCode).head_sets[v.head_set];
        const std::vector<int16_t>& ids = tables.part_models.at(v.body_type);
        if (j == 4 || j == 5 || j == 20) {
            return h.models[j == 20 ? 2 : j - 4];
        }
        if (j == 21 || j == 22) {
            return ids[j - 4];
        }
        return tables.part_bytes[j - 1] >= 0 ? ids[static_cast<uint32_t>(tables.part_bytes[j - 1])] : int16_t{0};
    }
    // Texel id of part j's image, 0 for none.
    int16_t texel_id(uint32_t j, const VariantFields& v) const {
        const HeadSetFields& h = tables.characters.at(kCode).head_sets[v.head_set];
        if (j == 4 || j == 5 || j == 20) {
            // A head set part without a model gets no image either, even if the set names one.
            return h.models[j == 20 ? 2 : j - 4] != 0 ? h.images[j == 20 ? 2 : j - 4].texels : int16_t{0};
        }
        if (j == 21 || j == 22) {
            // Parts 21 and 22 share the variant's single attachment image; they differ only in
            // mirroring.
            return v.attachment.texels;
        }
        // The same part byte picks the model from the body type and the image from the variant, so
        // both lists must keep the same order.
        const int8_t p = tables.part_bytes[j - 1];
        return p >= 0 ? v.images[static_cast<uint32_t>(p)].texels : int16_t{0};
    }
    // An empty vector stands for a part with no image block, so it can be compared with expected
    // texels like any other result. The 128 bytes are 16 x 16 texels at 4 bits, taken from behind
    // the file header.
    std::vector<uint8_t> texels_of(uint32_t j) const {
        const uint32_t block = xlate::read(ram, model(j), ModelRecord::texels);
        return block == 0 ? std::vector<uint8_t>{} : ram.bytes(block + ImageFileHeader::size, 128);
    }

    const VariantFields& variant(uint32_t v) const { return tables.characters.at(kCode).variants[v]; }

    CharacterTables tables;
    xlate::test::Rdram ram;
};

// A 16 x 16 4-bit image mirrored left to right: each row's bytes reversed,
// each byte's two texels swapped.
std::vector<uint8_t> mirrored(const std::vector<uint8_t>& texels) {
    std::vector<uint8_t> out(texels.size());
    for (uint32_t row = 0; row < 16; row++) {
        for (uint32_t x = 0; x < 8; x++) {
            // Output byte 0 of a row comes from input byte 7. Swapping its halves completes the
            // reversal: 0x12 at the end of a row becomes 0x21 at its start.
            const uint8_t v = texels[8 * row + 7 - x];
            out[8 * row + x] = static_cast<uint8_t>((v << 4) | (v >> 4));
        }
    }
    return out;
}

TEST_F(EntityBodies, TheBodyIsATreeOfTheTablesModels) {
    create(0);
    EXPECT_EQ(link(0, SceneNode::first_child), node(1));
    // Parts 1 to 19 are all direct children of the root, chained in index order, and part 19 ends
    // the chain. The joints are not expressed as parent links here.
    for (uint32_t j = 1; j <= 19; j++) {
        EXPECT_EQ(link(j, SceneNode::parent), node(0)) << j;
        EXPECT_EQ(link(j, SceneNode::next_sibling), j < 19 ? node(j + 1) : 0u) << j;
    }
    // These three hang below another part instead of the root, each as its parent's only child,
    // which is why the sibling link must be zero.
    const struct { uint32_t part, parent; } attached[] = {{20, 5}, {21, 8}, {22, 15}};
    for (const auto& a : attached) {
        EXPECT_EQ(link(a.part, SceneNode::parent), node(a.parent)) << a.part;
        EXPECT_EQ(link(a.parent, SceneNode::first_child), node(a.part)) << a.part;
        EXPECT_EQ(link(a.part, SceneNode::next_sibling), 0u) << a.part;
    }
    // Part 20 is drawn in the layer of the part it hangs from; without a model it gets layer 128
    // instead.
    EXPECT_EQ(link(20, SceneNode::layer), link(5, SceneNode::layer));
    for (uint32_t j = 1; j < kEntityParts; j++) {
        const int16_t id = model_id(j, variant(0));
        EXPECT_EQ(xlate::read(ram, model(j), ModelRecord::loaded), id != 0 ? 1 : 0) << j;
        if (id != 0) {
            EXPECT_EQ(xlate::read(ram, model(j), ModelRecord::vertex_count), test_model_vertices(id)) << j;
            EXPECT_NE(link(j, SceneNode::first_record), 0u) << j;
        }
    }
    // Makes sure that the test tables really contain a part without a model, as otherwise the loop
    // above would never check that case. Such a part keeps its node in the tree but has no record
    // and no texels.
    EXPECT_EQ(model_id(9, variant(0)), 0) << "part 9's byte has bit 7";
    EXPECT_EQ(xlate::read(ram, model(9), ModelRecord::texels), 0u);
    EXPECT_EQ(link(9, SceneNode::first_record), 0u);
    EXPECT_EQ(code_field(EntityCodes::body_byte), 3);
}

TEST_F(EntityBodies, JointBindingsTakeTheirRecordsInOrder) {
    create(0);
    // Each binding takes the middle record, then the first, from the pool.
    const struct {
        uint32_t part, node_a, node_b;
    } order[] = {{2, 1, 3}, {4, 3, 5}, {7, 6, 1}, {14, 13, 1}, {11, 9, 12}, {16, 17, 19}, {1, 7, 14}};
    // The start is read from part 2, the first one bound, because creation may have taken records
    // before it. From there on the positions are fixed.
    uint32_t expected = xlate::read(ram, model(2), ModelRecord::second_range_record);
    for (const auto& b : order) {
        const uint32_t middle = xlate::read(ram, model(b.part), ModelRecord::second_range_record);
        const uint32_t first = xlate::read(ram, model(b.part), ModelRecord::first_range_record);
        EXPECT_EQ(middle, expected) << b.part;
        EXPECT_EQ(first, expected + DrawRecord::size) << b.part;
        // Two records per binding: part 4's pair starts two records after part 2's, and part 1's,
        // the seventh, twelve after. A changed binding order would break this sequence.
        expected += 2 * DrawRecord::size;
        // The middle record belongs to the first node listed and the first record to the second
        // one, so each of a part's shared ranges follows a neighbouring node.
        EXPECT_EQ(xlate::read(ram, middle, DrawRecord::node), node(b.node_a)) << b.part;
        EXPECT_EQ(xlate::read(ram, first, DrawRecord::node), node(b.node_b)) << b.part;
        EXPECT_EQ(xlate::read(ram, first, DrawRecord::range_count), 1) << b.part;
        EXPECT_EQ(xlate::read(ram, middle, DrawRecord::range_count), 2) << b.part;
    }
    EXPECT_EQ(xlate::read(ram, model(3), ModelRecord::second_range_record), 0u) << "a part bound to no joint";

    // The centroids of nodes 12 and 19 lie 5.0 below those of the same model
    // bound anywhere else.
    for (const uint32_t j : {11u, 12u, 19u}) {
        CallArgs init = regs(kScratchNode, kScratchRecord, 4, 0);
        init.stack = {0, 0};
        // The scratch node and record are set up before the model is bound to them, and
        // func_80006788 is run on both before the next round uses them again.
        call(func_80005F5C, ram, init);
        CallArgs bind = regs(kScratchNode, kScratchRecord, sx(static_cast<uint32_t>(model_id(j, variant(0)))), 0);
        bind.stack = {0, 0};
        call(func_80005FA0, ram, bind);
        const float alone =
            xlate::read(ram, xlate::read(ram, kScratchNode, SceneNode::first_record), DrawRecord::centroid, 1);
        const float lowered = j == 11 ? 0.0f : 5.0f;
        EXPECT_EQ(xlate::read(ram, link(j, SceneNode::first_record), DrawRecord::centroid, 1), alone - lowered) << j;
        call(func_80006788, ram, regs(kScratchNode, kScratchRecord));
    }
}

TEST_F(EntityBodies, PartImagesComeFromTheVariantAndHeadSetWithMirroring) {
    create(0);
    for (uint32_t j = 1; j < kEntityParts; j++) {
        const int16_t id = texel_id(j, variant(0));
        // No image id means that the part must hold no texel block at all, not one with blank
        // texels.
        if (id == 0) {
            EXPECT_TRUE(texels_of(j).empty()) << j;
            continue;
        }
        // Parts 13 to 19 and part 22 are stored mirrored. Parts 21 and 22 show it best: both start
        // from the same attachment image, and only 22 is reversed.
        const bool mirror = (j >= 13 && j <= 19) || j == 22;
        EXPECT_EQ(texels_of(j), mirror ? mirrored(test_image_texels(id)) : test_image_texels(id)) << j;
        EXPECT_NE(xlate::read(ram, model(j), ModelRecord::display_list), 0u) << j;
    }
    EXPECT_EQ(code_field(EntityCodes::alternate_face), 1);
    const uint32_t face = xlate::read(ram, kAlternateFaces.at(kEntity), AlternateFace::texels);
    ASSERT_NE(face, 0u);
    // The alternate face is held in its own block outside the parts, with the same header in front
    // of the texels.
    EXPECT_EQ(ram.bytes(face + ImageFileHeader::size, 128), test_image_texels(1590));
    EXPECT_NE(xlate::read(ram, kAlternateFaces.at(kEntity), AlternateFace::palette), 0u);
}

TEST_F(EntityBodies, AHeadSetWithoutPartTwentyLeavesItHiddenAndUnparented) {
    create(1); // head set 1: no part 20, no alternate face
    // Layer 128 marks the part as hidden. It is also missing from the tree: neither its own parent
    // link nor part 5's child link leads to the other.
    EXPECT_EQ(link(20, SceneNode::layer), 128);
    EXPECT_EQ(link(20, SceneNode::parent), 0u);
    EXPECT_EQ(link(5, SceneNode::first_child), 0u);
    EXPECT_EQ(xlate::read(ram, model(20), ModelRecord::loaded), 0);
    EXPECT_EQ(xlate::read(ram, model(20), ModelRecord::texels), 0u);
    EXPECT_EQ(code_field(EntityCodes::alternate_face), 0);
    EXPECT_EQ(xlate::read(ram, kAlternateFaces.at(kEntity), AlternateFace::texels), 0u);
    EXPECT_EQ(code_field(EntityCodes::body_byte), 0x83) << "body type 3 with the mark flag";
    // Only part 20 is missing from this head set; part 4 still gets its image from it.
    EXPECT_EQ(texels_of(4), test_image_texels(1583));
}

TEST_F(EntityBodies, TheVariantAndSecondIndexAreClamped) {
    struct Case {
        const char* what;
        int32_t variant, second;
        int16_t want_variant, want_second;
        uint8_t body_byte;
    };
    // The test character has variants 0 to 2, so 3 is the first one out of range and falls back to
    // 0, as do 0x7FFF and -1. The second indices 4 and 1 come back as 0, while -1 is kept.
    const Case cases[] = {
        {"the last variant", 2, 0, 2, 0, 5},
        {"the variant count", 3, 4, 0, 0, 3},
        {"far above", 0x7FFF, 1, 0, 0, 3},
        {"a negative variant", -1, -1, 0, -1, 3},
    };
    // The rebuild runs without a destruction between the cases, so each one must also overwrite
    // the fields left by the one before.
    for (const Case& c : cases) {
        // A fresh rebuild for each case: the same choice as creation makes.
        run(func_8000CD08, kEntity, kCode, c.variant, c.second);
        EXPECT_EQ(code_field(EntityCodes::code), static_cast<int16_t>(kCode)) << c.what;
        EXPECT_EQ(code_field(EntityCodes::variant), c.want_variant) << c.what;
        EXPECT_EQ(code_field(EntityCodes::second_index), c.want_second) << c.what;
        EXPECT_EQ(code_field(EntityCodes::body_byte), c.body_byte) << c.what;
    }
    // Creation must make the same choice: variant 5 is beyond the last, and both fields end at 0.
    create(5, 3);
    EXPECT_EQ(code_field(EntityCodes::variant), 0);
    EXPECT_EQ(code_field(EntityCodes::second_index), 0);
}

TEST_F(EntityBodies, TheFirstCreationResetsTheTablesOnce) {
    // Every entity is given values that a reset would have to remove, including a block address
    // that no allocation returned. It must simply be cleared.
    for (uint32_t k = 0; k < kEntities; k++) {
        xlate::write(ram, kEntityCodes.address, EntityCodes::code, k, int16_t{0x123});
        xlate::write(ram, kEntityCodes.address, EntityCodes::variant, k, int16_t{7});
        xlate::write(ram, kEntityCodes.address, EntityCodes::second_index, k, int16_t{8});
        xlate::write(ram, kEntityCodes.address, EntityCodes::alternate_face, k, uint8_t{1});
        xlate::write(ram, kEntityBlocks.at(k), EntityBlocks::block, 22, 0x80123450u);
        for (uint32_t h = 0; h < 3; h++) {
            xlate::write(ram, kEntityCodes.address, EntityCodes::cleared, 3 * k + h, int16_t{-9});
        }
    }
    create(0);
    EXPECT_EQ(ram.u32(rom::kEntityFirstCreation.address), 0u);
    for (uint32_t k = 0; k < kEntities; k++) {
        // The created entity is left out because creation has already filled in its own code and
        // variant after the reset. The block and the three cleared halves are checked for it too.
        if (k != kEntity) {
            EXPECT_EQ(code_field(EntityCodes::code, k), -1) << k;
            EXPECT_EQ(code_field(EntityCodes::variant, k), -1) << k;
            EXPECT_EQ(code_field(EntityCodes::second_index, k), -1) << k;
            EXPECT_EQ(code_field(EntityCodes::alternate_face, k), 0) << k;
        }
        EXPECT_EQ(xlate::read(ram, kEntityBlocks.at(k), EntityBlocks::block, 22), 0u) << k;
        for (uint32_t h = 0; h < 3; h++) {
            EXPECT_EQ(xlate::read(ram, kEntityCodes.address, EntityCodes::cleared, 3 * k + h), 0) << k;
        }
    }
    // A value in entity 0 serves as the marker: a second reset would turn it back to -1. The index
    // 7 selects entity 3, so entity 0 has no other reason to change.
    xlate::write(ram, kEntityCodes.address, EntityCodes::code, 0, int16_t{0x123});
    create(1, 0, 7); // entity 3: the entity is taken mod 4
    EXPECT_EQ(code_field(EntityCodes::code, 0), 0x123) << "no second reset";
    EXPECT_EQ(code_field(EntityCodes::code, 3), static_cast<int16_t>(kCode));
}

TEST_F(EntityBodies, DestructionGivesBackEverythingCreationAndRebuildTook) {
    const int32_t before = ram.s32(kHeapBlocksInUse);
    create(0);
    const int32_t created = ram.s32(kHeapBlocksInUse);
    // At least two blocks for each of the 23 parts are expected, so the later comparison with the
    // starting count has something to measure.
    EXPECT_GT(created, before + 2 * 23);

    // Another variant with another body type and head set: new models, no
    // images until the callers load them.
    run(func_8000CD08, kEntity, kCode, 1, 0);
    // The rebuild replaces the models only and drops the old images, the alternate face among
    // them. Variant 1 has no part 20, so that part must leave the tree as well.
    for (uint32_t j = 1; j < kEntityParts; j++) {
        EXPECT_EQ(xlate::read(ram, model(j), ModelRecord::loaded), model_id(j, variant(1)) != 0 ? 1 : 0) << j;
        EXPECT_TRUE(texels_of(j).empty()) << j;
    }
    EXPECT_EQ(xlate::read(ram, kAlternateFaces.at(kEntity), AlternateFace::texels), 0u);
    EXPECT_EQ(link(20, SceneNode::layer), 128);
    EXPECT_EQ(link(5, SceneNode::first_child), 0u);
    run(func_8000CD08, kEntity, kCode, 2, 0);
    // The images come back only after both calls, one with 0 and one with 1 as second argument,
    // and the checks below wait for the two together.
    call(func_8000CE84, ram, regs(kEntity, 0));
    call(func_8000CE84, ram, regs(kEntity, 1));
    for (uint32_t j = 1; j < kEntityParts; j++) {
        const int16_t id = model_id(j, variant(2));
        if (id != 0) {
            EXPECT_EQ(xlate::read(ram, model(j), ModelRecord::vertex_count), test_model_vertices(id)) << j;
        }
        const int16_t texels = texel_id(j, variant(2));
        const bool mirror = (j >= 13 && j <= 19) || j == 22;
        EXPECT_EQ(texels_of(j), texels == 0 ? std::vector<uint8_t>{}
                                : mirror    ? mirrored(test_image_texels(texels))
                                            : test_image_texels(texels))
            << j;
    }
    // Part 20 returns below part 5 with variant 2, after the rebuild for variant 1 had taken it
    // out.
    EXPECT_EQ(link(5, SceneNode::first_child), node(20));
    EXPECT_EQ(code_field(EntityCodes::alternate_face), 1);
    // Three variants have passed through the same entity. A block kept from variant 0 or 1 would
    // raise the count above the one noted after creation.
    EXPECT_EQ(ram.s32(kHeapBlocksInUse), created) << "the rebuild and reload hold what creation held";

    call(func_8000CB8C, ram, regs(kEntity));
    EXPECT_EQ(ram.s32(kHeapBlocksInUse), before);
    // The second destruction must leave the count alone, this time for a body built by the engine
    // itself.
    call(func_8000CB8C, ram, regs(kEntity));
    EXPECT_EQ(ram.s32(kHeapBlocksInUse), before);
}

TEST_F(EntityBodies, PartListsPassTheChecker) {
    create(0);
    namespace dl = display_list;
    constexpr uint32_t kFrame = 0x80710000;
    for (uint32_t j = 1; j < kEntityParts; j++) {
        // Parts without a display list are skipped, as there is nothing to run for them.
        const uint32_t list = xlate::read(ram, model(j), ModelRecord::display_list);
        if (list == 0) {
            continue;
        }
        // The node's range loads the part's vertices before its list runs.
        const uint32_t vertices = xlate::read(ram, model(j), ModelRecord::vertices);
        const int32_t count = xlate::read(ram, model(j), ModelRecord::vertex_count);
        // As the frame forces the node's matrix in four pieces first.
        const uint32_t matrix = kFrame + 0x100;
        ram.set_words(kFrame, {dl::move_mem(dl::kMatrixPieceIndex[0], dl::kMatrixPieceBytes), matrix,
                               dl::move_mem(dl::kMatrixPieceIndex[1], dl::kMatrixPieceBytes), matrix + 16,
                               dl::move_mem(dl::kMatrixPieceIndex[2], dl::kMatrixPieceBytes), matrix + 32,
                               dl::move_mem(dl::kMatrixPieceIndex[3], dl::kMatrixPieceBytes), matrix + 48,
                               dl::vertex_load(0, count), vertices, dl::display_list_call(), list,
                               dl::command(dl::kEndList), 0});
        xlate::test::DisplayListRules rules;
        // The only vertex block given to the walk is the part's own, count times kVertexBytes
        // long, so the load above has to match it.
        rules.vertex_blocks = {{vertices, static_cast<uint32_t>(count) * dl::kVertexBytes}};
        const xlate::test::DisplayListWalk walk = xlate::test::walk_display_list(ram, kFrame, rules);
        EXPECT_TRUE(walk.ok()) << j << ": " << walk.error;
    }
}

TEST_F(EntityBodies, AJointMeshOnAPartDrawsFromTheVerticesItsNodeLoads) {
    create(0);
    namespace dl = display_list;
    constexpr uint32_t kPart = 3, kFrame = 0x80710000;
    const int16_t id = model_id(kPart, variant(0));
    // The record is looked up before the mesh is built. The mesh puts its list into this same
    // record, so the address stays good while its display list changes.
    const uint32_t record = link(kPart, SceneNode::first_record);
    const uint32_t part_list = xlate::read(ram, record, DrawRecord::display_list);
    // func_8000F2A8 goes first with the part and its model id, then func_8000EE00 with the part
    // alone; after both, the record must point to another list.
    call(func_8000F2A8, ram, regs(kEntity, kPart, static_cast<uint32_t>(id)));
    call(func_8000EE00, ram, regs(kEntity, kPart));
    const uint32_t list = xlate::read(ram, record, DrawRecord::display_list);
    ASSERT_NE(list, part_list) << "the mesh takes over the part's record";

    // The frame forces the node's matrix, loads the record's range, then calls its list.
    const uint32_t matrix = kFrame + 0x100;
    // The range is read from the record after the change, not from the model, because these are
    // the vertices and the slot that the new list has to work with.
    const uint32_t vertices = xlate::read(ram, record, DrawRecord::range_vertices);
    const int16_t count = xlate::read(ram, record, DrawRecord::range_count);
    const int16_t slot = xlate::read(ram, record, DrawRecord::range_slot);
    // The mesh must still load as many vertices as the part's model has, and the block size passed
    // to the walk rests on this count.
    ASSERT_EQ(count, test_model_vertices(id));
    ram.set_words(kFrame, {dl::move_mem(dl::kMatrixPieceIndex[0], dl::kMatrixPieceBytes), matrix,
                           dl::move_mem(dl::kMatrixPieceIndex[1], dl::kMatrixPieceBytes), matrix + 16,
                           dl::move_mem(dl::kMatrixPieceIndex[2], dl::kMatrixPieceBytes), matrix + 32,
                           dl::move_mem(dl::kMatrixPieceIndex[3], dl::kMatrixPieceBytes), matrix + 48,
                           dl::vertex_load(slot, count), vertices, dl::display_list_call(), list,
                           dl::command(dl::kEndList), 0});
    xlate::test::DisplayListRules rules;
    rules.vertex_blocks = {{vertices, static_cast<uint32_t>(count) * dl::kVertexBytes}};
    const xlate::test::DisplayListWalk walk = xlate::test::walk_display_list(ram, kFrame, rules);
    EXPECT_TRUE(walk.ok()) << walk.error;
    uint32_t triangles = 0;
    for (const xlate::test::DisplayCommand& c : walk.commands) {
        const dl::Op op = dl::op_of(c.w0);
        // A command with two triangles counts once. The sum is only compared with 0, to rule out a
        // list that passes the walk without drawing anything.
        triangles += op == dl::kTri1 || op == dl::kTri2 ? 1 : 0;
    }
    EXPECT_GT(triangles, 0u);
    call(func_8000F630, ram, {});
}

TEST_F(EntityBodies, WithoutRecordsOrTablesNothingIsWrittenOutsideTheBody) {
    // The record pool used up before creation: no node gets a record, and
    // the lowered centroids are not written through address 0 (outside the
    // memory the runtime maps, so a write there would end the test).
    xlate::write(ram, kDrawRecordPoolCount, kDrawRecordCapacity);
    create(0);
    for (uint32_t j = 0; j < kEntityParts; j++) {
        EXPECT_EQ(link(j, SceneNode::first_record), 0u) << j;
    }
    // Running out of records costs the body its drawing but not its shape: the nodes are still
    // linked, and destruction must cope with them.
    EXPECT_EQ(link(0, SceneNode::first_child), node(1));
    call(func_8000CB8C, ram, regs(kEntity));
    // The pool is opened again so that the second half depends only on the absent variant list and
    // not on an exhausted pool.
    xlate::write(ram, kDrawRecordPoolCount, 0);

    // A character the tables have no variant list for builds no body.
    const int32_t before = ram.s32(kHeapBlocksInUse);
    // Code 0x0404 is in group 4. The call still sets the variant to 0, but the root gets no
    // children and no model is loaded.
    run(func_8000C854, 1, 0x0404, 0, 0);
    EXPECT_EQ(xlate::read(ram, kEntityCodes.address, EntityCodes::variant, 1), 0);
    EXPECT_EQ(xlate::read(ram, EntityNodes::nodes.at(kBodyNodes.at(1), 0), SceneNode::first_child), 0u);
    EXPECT_EQ(xlate::read(ram, EntityRecord::parts.at(kEntityRecords.at(1), 3), ModelRecord::loaded), 0);
    call(func_8000CB8C, ram, regs(1));
    // Whatever this creation did allocate must come back, so an entity without a body is destroyed
    // like any other.
    EXPECT_EQ(ram.s32(kHeapBlocksInUse), before);
}

TEST_F(EntityBodies, WhatTheTablesDoNotGiveIsLeftOut) {
    // Part 10 names entry 17: the model table has it, the variant's 17 images not.
    ram.set_u8(rom::kPartBytes.address + 9, 17);
    create(0, 0, 0);
    EXPECT_EQ(xlate::read(ram, model(10, 0), ModelRecord::vertex_count), test_model_vertices(1117));
    EXPECT_EQ(xlate::read(ram, model(10, 0), ModelRecord::texels), 0u);
    // The next part still has its image, so one part without an image does not end the loading for
    // those after it.
    EXPECT_NE(xlate::read(ram, model(11, 0), ModelRecord::texels), 0u);

    // No head sets for the character: no head, face, part 20 or alternate face,
    // and the rest of the body as before.
    ram.set_u32(ram.u32(rom::kHeadSets.address + 4 * 2) + 4 * 2, 0);
    create(0, 0, 1);
    const auto body = [&](uint32_t j) { return EntityNodes::nodes.at(kBodyNodes.at(1), j); };
    for (const uint32_t j : {4u, 5u, 20u}) {
        EXPECT_EQ(xlate::read(ram, model(j, 1), ModelRecord::loaded), 0) << j;
        EXPECT_EQ(xlate::read(ram, model(j, 1), ModelRecord::texels), 0u) << j;
    }
    // Parts 4 and 5 stay in the sibling chain even with nothing loaded, so the parts after them
    // can still be reached from the root.
    EXPECT_EQ(xlate::read(ram, body(3), SceneNode::next_sibling), body(4));
    EXPECT_EQ(xlate::read(ram, body(4), SceneNode::next_sibling), body(5));
    EXPECT_EQ(xlate::read(ram, body(5), SceneNode::next_sibling), body(6));
    // The result for part 20 is the same as with a head set that lacks it: hidden in layer 128.
    EXPECT_EQ(xlate::read(ram, body(20), SceneNode::layer), 128);
    EXPECT_EQ(xlate::read(ram, kEntityCodes.address, EntityCodes::alternate_face, 1), 0);
    EXPECT_EQ(xlate::read(ram, model(6, 1), ModelRecord::loaded), 1);
}

} // namespace

} // namespace brx::test
