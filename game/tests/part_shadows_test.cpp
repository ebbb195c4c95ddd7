// Entity shadows: the blob tree built from the blob model and image and
// released again, the pose of each blob by its reference mode (hidden blobs
// never posed, the minimum length, inside and outside floors) with its float
// steps against a C version run on the console's CPU, and the kinds that
// hide and show body and shadow.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "engine_fixture.h"
#include "file_rom_fixture.h"
#include "game/engine/addresses.h"
#include "game/engine/animation_records.h"
#include "game/engine/entities.h"
#include "game/engine/entity_records.h"
#include "game/engine/heap_records.h"
#include "game/engine/scene.h"
#include "game/engine/scene_math.h"
#include "game/rom_data.h"
#include "game/system_library/matrix_kit.h"
#include "game/system_library/trigonometry.h"
#include "testsupport/call.h"
#include "testsupport/mips_reference.h"
#include "testsupport/rdram_fixture.h"
#include "trig_fixture.h"
#include "xlate/record.h"

namespace brx::test {

namespace {

using namespace brx::engine;
using xlate::test::call;
using xlate::test::float_word;
using xlate::test::regs;
using xlate::test::sx;
using B = BoneRecord;

// Checks the shadow blobs under an entity by running the routines on emulated memory filled in by
// SetUp. For the poses, the test works out each part's reference point itself, has the C reference
// compute the float steps, and builds the expected matrix with the matrix routines to compare it
// byte for byte. Further tests cover the edge of the raised square, hiding and showing, and
// building and releasing the tree. Hidden parts run through most of them: layer 128 marks a hidden
// node, and a blob of mode 0 is neither posed nor shown.
constexpr uint32_t kEntity = 1;
constexpr double kDivisor = 0.017453292519943295;
constexpr double kHalfSize = 150.0;
// The two floors differ in value and sign, so a blob set on the wrong one cannot match the
// expected matrix.
constexpr float kInside = 12.5f, kOutside = -3.0f;
constexpr uint32_t kScratch = 0x80190000;
// Modes of parts 1..19: 0 hidden, 1..4 reference points, 7 undefined.
constexpr std::array<uint8_t, 19> kModes = {0, 1, 3, 2, 4, 7, 2, 2, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};

uint32_t bone(uint32_t j) {
    return CharacterBones::bones.at(kCharacterBones.at(kEntity), j);
}
uint32_t body(uint32_t j) {
    return EntityNodes::nodes.at(kBodyNodes.at(kEntity), j);
}
uint32_t blob(uint32_t j) {
    return EntityNodes::nodes.at(kShadowNodes.at(kEntity), j);
}
void set3(xlate::test::Rdram& ram, uint32_t record, auto field, float x, float y, float z) {
    xlate::write(ram, record, field, 0, x);
    xlate::write(ram, record, field, 1, y);
    xlate::write(ram, record, field, 2, z);
}

class Shadows : public testing::Test {
protected:
    void SetUp() override {
        // The tables are indexed differently: part 1's mode is at the first byte, while minimum
        // lengths and factors are read at index j and leave slot 0 unused. Part 10, for example,
        // gets mode kModes[9], a minimum of 20 and a factor of 3.0.
        for (uint32_t j = 1; j <= 19; j++) {
            ram.set_u8(rom::kShadowModes.address + j - 1, kModes[j - 1]);
            ram.set_u8(rom::kShadowMinimumLengths.address + j, static_cast<uint8_t>(10 + j));
            ram.set_f32(rom::kShadowLengthFactors.address + 4 * j, 0.5f + 0.25f * j);
        }
        ram.set_f64(rom::kShadowDegreeDivisor.address, kDivisor);
        // Turns that are not all zero, so the blobs' scales show in their matrices.
        place_trig_data(ram);
        ram.set_f32(rom::kSceneDegreeFactor.address, static_cast<float>(kPi / 180.0));
        ram.set_f64(rom::kRaisedFloorHalfSize.address, kHalfSize);
        // This must run before the set3 calls below, which replace some of the centres and pivots
        // it writes.
        write_character_bones(ram, kEntity);
        for (uint32_t j = 0; j < kEntityParts; j++) {
            ram.fill(body(j), SceneNode::size, 0);
            // The 0x33 pattern makes any write to a blob visible. The test of hidden blobs relies
            // on it, and so does the layer check, since 0x33 matches no part number.
            ram.fill(blob(j), SceneNode::size, 0x33);
            // An identity matrix with only a translation, different for each part, so a reference
            // point taken from another part's matrix comes out wrong.
            std::array<float, 16> m{};
            m[0] = m[5] = m[10] = m[15] = 1.0f;
            m[12] = 1.5f * j;
            m[14] = -2.25f * j;
            ram.set_floats(xlate::address_of(body(j), SceneNode::global_matrix[0]), m);
            xlate::write(ram, body(j), SceneNode::layer, static_cast<uint8_t>(j));
        }
        set3(ram, bone(2), B::global_centre, 10.0f, 5.0f, 20.0f);   // inside
        // In x and z this lies well within the square, so only its height puts part 3 on the
        // outside floor.
        set3(ram, bone(3), B::global_centre, 10.0f, -30.0f, 20.0f); // more than 20 below
        set3(ram, bone(4), B::global_centre, 400.0f, 0.0f, 0.0f);   // outside the square
        set3(ram, bone(5), B::global_centre, -20.0f, 0.0f, 140.0f); // inside
        set3(ram, bone(7), B::global_pivot, 1.0f, 2.0f, 3.0f);
        set3(ram, bone(7), B::global_centre, 1.0f, 9.0f, 3.0f); // the pivot over the centre, inside
        // 95.4 from its pivot at a factor of 3: a length of 286, past one byte.
        set3(ram, bone(10), B::global_pivot, 395.4f, 0.0f, 0.0f);
        set3(ram, bone(10), B::global_centre, 300.0f, 0.0f, 0.0f); // outside
    }

    // Reference point of part j as the mode takes it.
    std::array<float, 2> reference_point(uint32_t j, std::array<float, 2> previous) const {
        const uint8_t mode = kModes[j - 1];
        const float tx = 1.5f * j, tz = -2.25f * j;
        // Modes 1 and 3 start from the part's local box, move it by the body node's translation
        // and negate x. They differ in which axis takes the box minimum and which the centre.
        // Modes 2 and 4 use a pivot that is already global and is taken as it is.
        if (mode == 1) {
            return {-(xlate::read(ram, bone(j), B::box_min, 0) + tx), xlate::read(ram, bone(j), B::box_centre, 2) + tz};
        }
        if (mode == 3) {
            return {-(xlate::read(ram, bone(j), B::box_centre, 0) + tx), xlate::read(ram, bone(j), B::box_min, 2) + tz};
        }
        if (mode == 2 || mode == 4) {
            // Mode 4 takes the pivot of bone 3 whatever part it is used for.
            const uint32_t from = mode == 2 ? bone(j) : bone(3);
            return {xlate::read(ram, from, B::global_pivot, 0), xlate::read(ram, from, B::global_pivot, 2)};
        }
        // An undefined mode keeps the point of the part posed before it. Part 6 has mode 7 and so
        // takes the point of part 5, which is the pivot of bone 3.
        return previous;
    }

    xlate::test::Rdram ram;
};

TEST_F(Shadows, BlobsArePosedByTheirModesAsTheReferenceComputesThem) {
    const std::vector<uint8_t> hidden_before = ram.bytes(blob(1), SceneNode::size);
    call(func_8000D23C, ram, regs(kShadowNodes.at(kEntity), kEntity, float_word(kInside), float_word(kOutside)));

    std::vector<uint32_t> input;
    // The double fills the first two words of the input, ahead of seven words for each posed part.
    xlate::test::append_double(input, kDivisor);
    std::vector<uint32_t> posed;
    std::array<float, 2> previous{0.0f, 0.0f};
    for (uint32_t j = 1; j <= 19; j++) {
        if (kModes[j - 1] == 0) {
            continue;
        }
        // The point is carried from part to part, so the loop has to run in the same ascending
        // order as the routine under test.
        previous = reference_point(j, previous);
        const float cx = xlate::read(ram, bone(j), B::global_centre, 0);
        const float cz = xlate::read(ram, bone(j), B::global_centre, 2);
        xlate_context ctx = xlate::test::make_context();
        // The z difference goes in the first argument and the x difference in the second. The
        // result in f0 is handed to the reference as an input, so only the steps after it are
        // computed there.
        ctx.f12.fl = previous[1] - cz;
        ctx.f14.fl = previous[0] - cx;
        func_80005208(ram, &ctx);
        for (const float f : {previous[0], previous[1], cx, cz, ctx.f0.fl, 0.5f + 0.25f * j}) {
            input.push_back(float_word(f));
        }
        input.push_back(10 + j);
        posed.push_back(j);
    }
    // The number of posed parts is known only after the loop, so it is inserted here between the
    // double and the part records. Parts 1 and 9 are hidden, which leaves 17 parts and 2 + 1 + 17
    // * 7 = 122 words.
    std::vector<uint32_t> with_count = {input[0], input[1], static_cast<uint32_t>(posed.size())};
    with_count.insert(with_count.end(), input.begin() + 2, input.end());
    const std::vector<uint32_t> want = xlate::test::run_mips_reference("part_shadow", with_count);
    ASSERT_EQ(want.size(), 4 * posed.size());

    for (uint32_t k = 0; k < posed.size(); k++) {
        const uint32_t j = posed[k];
        const float cx = xlate::read(ram, bone(j), B::global_centre, 0);
        const float cy = xlate::read(ram, bone(j), B::global_centre, 1);
        const float cz = xlate::read(ram, bone(j), B::global_centre, 2);
        // Of all the posed parts only these three have a centre that is within the square and not
        // too far below.
        const bool inside = j == 2 || j == 5 || j == 7;
        const float y = inside ? kInside : kOutside;
        const uint32_t s = kScratch, r = kScratch + 64, m = kScratch + 128;
        // The reference gives four words for each part: the turn, the length as a byte, and the
        // scales in x and z, with y kept at 1. The matrix is scale, then turn, then a move to the
        // centre with x negated and the floor as its height. The calls must keep this order to
        // match bit for bit.
        call(func_8001C710, ram, regs(s, want[4 * k + 2], float_word(1.0f), want[4 * k + 3]));
        call(func_80008D54, ram, regs(r, want[4 * k]));
        call(func_80002004, ram, regs(s, r, m));
        call(func_80008D34, ram, regs(m, float_word(-cx), float_word(y), float_word(cz)));
        EXPECT_EQ(ram.bytes(xlate::address_of(blob(j), SceneNode::local_matrix[0]), 64), ram.bytes(m, 64))
            << "part " << j << " centre y " << cy;
        // SetUp gave body node j the layer j, so finding j here shows that posing copies the layer
        // from the body part to its blob.
        EXPECT_EQ(xlate::read(ram, blob(j), SceneNode::layer), j) << j;
        if (j == 7) {
            EXPECT_EQ(want[4 * k + 1], 10u + j) << "the pivot over the centre gives the minimum length";
        }
        if (j == 10) {
            EXPECT_EQ(want[4 * k + 1], 286u - 256u) << "a length past 255 keeps its low byte";
        }
    }
    EXPECT_EQ(ram.bytes(blob(1), SceneNode::size), hidden_before);
}

TEST_F(Shadows, TheRaisedSquareIsOpenAtItsEdge) {
    struct Case {
        float x, z;
        uint32_t inside;
    };
    // With a half size of 150, a coordinate of 149.9 is inside and exactly 150 is outside. The
    // rows try both axes and both signs, as a test on one side only would pass some of them.
    const Case cases[] = {
        {0.0f, 0.0f, 1}, {-149.9f, 149.9f, 1}, {150.0f, 0.0f, 0}, {0.0f, -150.0f, 0}, {-400.0f, 0.0f, 0}};
    for (const Case& c : cases) {
        xlate_context ctx = xlate::test::make_context();
        ctx.f12.fl = c.x;
        ctx.f14.fl = c.z;
        func_8000CCBC(ram, &ctx);
        EXPECT_EQ(static_cast<uint32_t>(ctx.r2), c.inside) << c.x << ", " << c.z;
    }
}

TEST_F(Shadows, HidingTheEntityHidesItsShadowAndShowingItBringsBackOnlyModedBlobs) {
    // Body node 20 is shown again only while it has a parent. SetUp leaves the other body nodes
    // without a parent too, and they are still shown, so the rule concerns this node alone.
    xlate::write(ram, body(20), SceneNode::parent, 0u);
    // Hiding makes no exceptions: node 20 without a parent and the blobs of mode 0 get 128 like
    // the rest.
    call(func_8000CEB8, ram, regs(kEntity, 128));
    for (uint32_t j = 1; j <= 22; j++) {
        EXPECT_EQ(xlate::read(ram, body(j), SceneNode::layer), 128) << j;
    }
    for (uint32_t j = 1; j <= 19; j++) {
        EXPECT_EQ(xlate::read(ram, blob(j), SceneNode::layer), 128) << j;
    }
    call(func_8000CEB8, ram, regs(kEntity, 0x103)); // the low byte is the kind
    for (uint32_t j = 1; j <= 22; j++) {
        EXPECT_EQ(xlate::read(ram, body(j), SceneNode::layer), j == 20 ? 128 : 3) << j;
    }
    for (uint32_t j = 1; j <= 19; j++) {
        EXPECT_EQ(xlate::read(ram, blob(j), SceneNode::layer), kModes[j - 1] == 0 ? 128 : 3) << j;
    }
    // With a parent set, the same node follows the kind again, so its staying hidden above came
    // from the missing parent.
    xlate::write(ram, body(20), SceneNode::parent, body(5));
    call(func_8000CEB8, ram, regs(kEntity, 2));
    EXPECT_EQ(xlate::read(ram, body(20), SceneNode::layer), 2);
}

TEST_F(Shadows, TheTreeIsBuiltFromTheBlobFilesAndReleasedWhole) {
    ModelFileFields model;
    for (int8_t i = 0; i < 4; i++) {
        model.vertices.push_back({i, 0, static_cast<int8_t>(-i), 0, 0, 10, 20, 30});
    }
    model.faces = {{0, 1, 2}, {0, 2, 3}};
    // 16 by 16 texels at four bits each are 128 bytes, and the palette below has the matching 16
    // colours.
    Bytes texels(128, 0x12);
    load_file_rom(ram, FileTableWriter()
                           .compressed(1008, model_file(model))
                           .plain(1009, texel_file({.column_end = 15,
                                                    .rows_minus_one = 15,
                                                    .format = 0,
                                                    .log2_width = 4,
                                                    .log2_height = 4,
                                                    .texels = texels}))
                           .plain(1010, palette_file(std::vector<uint16_t>(16, 0x1235))));
    ram.set_u32(kDrawRecordPoolWord, 0x80500000);
    // The count is taken after the files are loaded and before the tree is built, so the
    // difference comes from the build alone.
    const int32_t blocks = ram.s32(kHeapBlocksInUse);
    const uint32_t nodes = kShadowNodes.at(kEntity), models = kShadowModels.at(kEntity);
    call(func_8000D0B0, ram, regs(nodes, models));

    EXPECT_EQ(xlate::read(ram, nodes, SceneNode::first_child), blob(1));
    for (uint32_t j = 1; j <= 19; j++) {
        EXPECT_EQ(xlate::read(ram, blob(j), SceneNode::parent), nodes) << j;
        EXPECT_EQ(xlate::read(ram, blob(j), SceneNode::next_sibling), j < 19 ? blob(j + 1) : 0u) << j;
        // Blobs of mode 0 are linked into the tree and get a draw record and display list like the
        // others. Only their layer sets them apart.
        EXPECT_EQ(xlate::read(ram, blob(j), SceneNode::layer), kModes[j - 1] == 0 ? 128 : 4) << j;
        const uint32_t record = xlate::read(ram, blob(j), SceneNode::first_record);
        ASSERT_NE(record, 0u) << j;
        EXPECT_EQ(xlate::read(ram, record, DrawRecord::depth_bias), 100.0f) << j;
        EXPECT_NE(xlate::read(ram, models + ModelRecord::size * j, ModelRecord::display_list), 0u) << j;
    }
    // Without this check the comparison after the release would also pass if building had taken no
    // heap blocks at all.
    EXPECT_GT(ram.s32(kHeapBlocksInUse), blocks);
    call(func_8000D1DC, ram, regs(nodes, models));
    EXPECT_EQ(ram.s32(kHeapBlocksInUse), blocks);
}

} // namespace

} // namespace brx::test
