// The RSP model over RDRAM scenes: matrices written by the test in the
// console's 16.16 layout, loaded, multiplied, split, stacked and recorded.
#include <gtest/gtest.h>

#include <cmath>

#include "interpreter/gbi.h"
#include "rsp_rdp/rdp.h"
#include "rsp_rdp/rsp.h"
#include "state/state.h"
#include "testsupport/rdram_fixture.h"
#include "workload/workload.h"

namespace Glint::test {
namespace {

using xlate::test::Rdram;

// Bits of the matrix command's parameter. A call without kProjection goes to the modelview, and
// one without kLoad multiplies.
constexpr uint8_t kProjection = 0x01;
constexpr uint8_t kLoad = 0x02;
constexpr uint8_t kPush = 0x04;
// The test memory is written through addresses with this bit set, while the matrix calls mostly
// take the plain or segmented address of the same bytes.
constexpr uint32_t kKseg0 = 0x80000000;

// Builds a matrix row by row, with the translation in the last row as row vectors need it. Pass
// exactly four rows, since the loop has no bound of its own.
Matrix4 rows(std::initializer_list<std::array<float, 4>> values) {
    Matrix4 m;
    int r = 0;
    for (const auto& row : values) {
        m[r] = {row[0], row[1], row[2], row[3]};
        r++;
    }
    return m;
}

// Integer halves, then fraction halves, as console halfwords.
void writeFixedMatrix(Rdram& rdram, uint32_t address, const Matrix4& m) {
    // The 16 integer halves fill the first 32 bytes and the fractions the next 32. For example
    // -0.25 becomes -16384, or 0xFFFFC000, stored as 0xFFFF and 0xC000. An element must lie within
    // the signed 16.16 range for the conversion to hold.
    for (uint32_t i = 0; i < 16; i++) {
        const auto fixed =
            static_cast<int32_t>(std::lround(m[static_cast<int>(i / 4)][static_cast<int>(i % 4)] * 65536.0));
        rdram.set_u16(kKseg0 | (address + 2 * i), static_cast<uint16_t>(static_cast<uint32_t>(fixed) >> 16));
        rdram.set_u16(kKseg0 | (address + 32 + 2 * i), static_cast<uint16_t>(fixed & 0xFFFF));
    }
}

class RSPTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The RSP takes its parameter bits from this table, so entries 1, 3 and 5 have to agree
        // with the constants the tests pass to matrix(). It is filled before setGBI() and thus
        // before any matrix is loaded.
        gbi_.constants = {{1, kProjection}, {3, kLoad}, {5, kPush}, {8, 0x1000}, {10, 0x3000}, {7, 0x200}};
        state_.rsp->setGBI(gbi_);
        // The width of 320 is what the viewport origins are scaled by, and the recording test
        // needs an image to draw into.
        state_.rdp->setColorImage(0, 2, 320, 0x00100000);
    }

    RSP& rsp() { return *state_.rsp; }

    Rdram rdram_;
    uint32_t miInterrupt_ = 0;
    State state_{rdram_.base(), &miInterrupt_, nullptr};
    GBI gbi_;
};

// The four matrices differ in what the projection code tests: the last element is 0, 1 or 0.5, and
// the rotation is affine with a fourth column of 0, 0, 0, 1.
const Matrix4 kPerspective = rows({{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 1, -1}, {0, 0, 0.5f, 0}});
const Matrix4 kOrthographic = rows({{0.5f, 0, 0, 0}, {0, 0.25f, 0, 0}, {0, 0, 1, 0}, {-1, 1, 0, 1}});
const Matrix4 kCombined = rows({{2, 0, 0.5f, 0.25f}, {0, 3, 0, 0}, {0, 0, 1, -1}, {0, 0, 0.25f, 0.5f}});
const Matrix4 kRotation = rows({{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});

TEST_F(RSPTest, ProjectionLoadSplitsOnlyACombinedViewProjection) {
    const struct {
        const char* name;
        Matrix4 m;
        bool splits;
    } cases[] = {{"m33 0", kPerspective, false}, {"m33 1", kOrthographic, false}, {"m33 0.5", kCombined, true}};
    // The cases share one address, which also shows that matrix() reads memory at each call. A
    // last element of 0 or 1 keeps the matrix whole with an identity view; 0.5 takes it apart.
    for (const auto& c : cases) {
        writeFixedMatrix(rdram_, 0x2000, c.m);
        rsp().matrix(0x00002000, kProjection | kLoad);
        EXPECT_EQ(rsp().projection(), c.m) << c.name;
        const Matrix4& view = rsp().viewStack[0];
        const Matrix4& part = rsp().projectionPartStack[0];
        if (!c.splits) {
            EXPECT_EQ(view, identityMatrix()) << c.name;
            EXPECT_EQ(part, c.m) << c.name;
            continue;
        }
        // Row 0 of the loaded matrix comes back as view times projection part: -0.25 * -2 = 0.5
        // and -0.25 * -1 = 0.25. projection() itself still returns the matrix as loaded.
        EXPECT_EQ(part[0][0], 2.0f);
        EXPECT_EQ(part[1][1], 3.0f);
        EXPECT_EQ(part[2][2], -2.0f);
        EXPECT_EQ(part[2][3], -1.0f);
        EXPECT_EQ(part[3][2], -0.75f);
        EXPECT_EQ(part[3][3], 0.0f);
        EXPECT_EQ(view[0][2], -0.25f);
        EXPECT_EQ(view[2][2], 1.0f);
        EXPECT_EQ(view[3][2], -0.5f);
        EXPECT_EQ(view[0][0], 1.0f);
        EXPECT_EQ(view[1][1], 1.0f);
    }
}

TEST_F(RSPTest, ProjectionMultiplyMovesAffineMatricesIntoTheView) {
    const struct {
        const char* name;
        Matrix4 m;
        bool intoView;
    } cases[] = {{"affine rotation", kRotation, true},
                 {"identity", identityMatrix(), false},
                 {"perspective", kPerspective, false}};
    for (const auto& c : cases) {
        // Every case starts from the orthographic matrix. Its last element is 1, so the load
        // leaves the view at identity and anything found there later comes from the multiply.
        writeFixedMatrix(rdram_, 0x2000, kOrthographic);
        rsp().matrix(0x00002000, kProjection | kLoad);
        writeFixedMatrix(rdram_, 0x2040, c.m);
        rsp().matrix(0x00002040, kProjection);
        // The combined projection is the same product wherever the new matrix ends up; only the
        // division between view and projection part differs. The perspective matrix isn't affine,
        // so it stays in the projection part.
        EXPECT_EQ(rsp().projection(), multiplyMatrix(c.m, kOrthographic)) << c.name;
        EXPECT_EQ(rsp().viewStack[0], c.intoView ? c.m : identityMatrix()) << c.name;
        EXPECT_EQ(rsp().projectionPartStack[0], c.intoView ? kOrthographic : multiplyMatrix(c.m, kOrthographic))
            << c.name;
    }
}

// Row vectors: a multiplied matrix applies before the one in force, so a
// translation multiplied onto a rotation moves the point, then turns it.
TEST_F(RSPTest, ModelViewMultiplyAppliesTheNewMatrixFirst) {
    const Matrix4 translation = rows({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}});
    writeFixedMatrix(rdram_, 0x3000, kRotation);
    writeFixedMatrix(rdram_, 0x3040, translation);
    rsp().matrix(0x00003000, kLoad);
    rsp().matrix(0x00003040, 0);
    // The last row is the point (1, 2, 3) turned by the rotation: x = 2 * -1 = -2, y = 1 * 1 = 1,
    // z = 3. The opposite order would leave 1, 2, 3 there.
    EXPECT_EQ(rsp().modelView(), rows({{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {-2, 1, 3, 1}}));
    // Pushed, the same multiply leaves the level below as it was.
    rsp().matrix(0x00003000, kLoad);
    rsp().matrix(0x00003040, kPush);
    EXPECT_EQ(rsp().modelView(), rows({{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {-2, 1, 3, 1}}));
    EXPECT_EQ(rsp().modelViewStack[0], kRotation);
}

TEST_F(RSPTest, PushBitIsIgnoredForProjectionsAndModelViewStackSaturates) {
    writeFixedMatrix(rdram_, 0x2000, kPerspective);
    rsp().matrix(0x00002000, kProjection | kLoad | kPush);
    rsp().matrix(0x00002000, kProjection | kLoad | kPush);
    // Two loads with the push bit still leave one level.
    EXPECT_EQ(rsp().projectionIndex, 1);
    EXPECT_EQ(rsp().projectionAddress[0], 0x2000u);

    writeFixedMatrix(rdram_, 0x3000, kRotation);
    rsp().matrix(0x00003000, kLoad);
    rsp().matrix(0x00003000, kLoad | kPush);
    EXPECT_EQ(rsp().modelViewIndex, 2);
    // Asks for three levels when only one lies above the bottom; the pop stops at level 1, so a
    // current matrix remains.
    rsp().popMatrix(3);
    EXPECT_EQ(rsp().modelViewIndex, 1);
    EXPECT_EQ(rsp().modelView(), kRotation);

    // More pushes than the stack holds: the index stops at the depth instead of writing past the
    // array.
    for (int i = 0; i < 40; i++) {
        rsp().matrix(0x00003000, kPush);
    }
    EXPECT_EQ(rsp().modelViewIndex, RSP::kModelViewDepth);
    rsp().popProjection();
    EXPECT_EQ(rsp().projectionIndex, 1);
}

TEST_F(RSPTest, MovewordWritesIntegerThenFractionHalves) {
    // Offset 0x10 is 16 bytes, or eight halfwords, into the matrix, which is row 2, column 0. One
    // word carries two neighbouring elements, here 3 and 4.
    rsp().writeMatrixWord(0x10, 0x00030004);
    EXPECT_EQ(rsp().modelViewProjection[2][0], 3.0f);
    EXPECT_EQ(rsp().modelViewProjection[2][1], 4.0f);
    EXPECT_TRUE(rsp().modelViewProjectionForced);
    // The same two elements 32 bytes on, in the fraction half: 0x8000 / 65536 = 0.5 and 0x4000 /
    // 65536 = 0.25 join the integers already written, which must not be lost.
    rsp().writeMatrixWord(0x30, 0x80004000);
    EXPECT_EQ(rsp().modelViewProjection[2][0], 3.5f);
    EXPECT_EQ(rsp().modelViewProjection[2][1], 4.25f);
    EXPECT_EQ(rsp().modelViewProjection[2][2], 0.0f);

    // Offsets below -128 reach the modelview; above 63 nothing.
    rsp().writeMatrixWord(0xFF80, 0x00070000);
    // 0xFF80 is -128 as a signed 16-bit offset, and it lands on the modelview's first element.
    EXPECT_EQ(rsp().modelView()[0][0], 7.0f);
    const Matrix4 before = rsp().modelViewProjection;
    // 0x40 is the first offset past the 64 bytes of a matrix, so the write must be dropped.
    rsp().writeMatrixWord(0x40, 0x00090009);
    EXPECT_EQ(rsp().modelViewProjection, before);
}

TEST_F(RSPTest, ViewportOriginAddsAFractionOfTheColourImageWidth) {
    const struct {
        uint16_t origin;
        float translateX;
    } cases[] = {{1024, (640 + 1280) * 0.25f}, {2048, 640 * 0.25f}, {512, (640 + 640) * 0.25f}};
    // Scale 640, 480, 511; translate 640, 480, 511 (quarter pixels, z in 1/1024).
    rdram_.set_words(kKseg0 | 0x4000, {0x028001E0, 0x01FF0000, 0x028001E0, 0x01FF0000});
    // The image is 320 * 4 = 1280 quarter pixels wide, so origin 1024 adds 1280 to the translation
    // of 640 and 512 adds half of that. Origin 2048 adds nothing. The factor 0.25 turns quarter
    // pixels into pixels, and scale is not moved by the origin.
    for (const auto& c : cases) {
        rsp().setViewportAligned(0x00004000, c.origin, 0, 0);
        EXPECT_EQ(rsp().viewport().translateX, c.translateX) << c.origin;
        EXPECT_EQ(rsp().viewport().translateY, 120.0f);
        EXPECT_EQ(rsp().viewport().scaleX, 160.0f);
        EXPECT_EQ(rsp().viewport().scaleZ, 511.0f / 1024.0f);
        EXPECT_EQ(rsp().viewportOriginStack[0], c.origin);
    }
}

TEST_F(RSPTest, ResetValues) {
    // State is changed before the reset, so the values checked below are restored ones and not
    // merely those of construction.
    writeFixedMatrix(rdram_, 0x2000, kPerspective);
    rsp().matrix(0x00002000, kProjection | kLoad);
    rsp().setSegment(3, 0x1000);
    rsp().setClipRatioAll(2);
    rsp().setOtherMode(0x1234, 0x5678);
    rsp().reset();
    EXPECT_EQ(rsp().otherModeHigh(), 0x00080CFFu);
    EXPECT_EQ(rsp().otherModeLow(), 0u);
    EXPECT_EQ(rsp().geometryMode(), 0x00800000u);
    EXPECT_EQ(rsp().clipRatio, (std::array<int16_t, 4>{1, 1, -1, -1}));
    EXPECT_EQ(rsp().projectionRecordIndex, -1);
    EXPECT_EQ(rsp().segments[3], 0u);
    // The projection is all zeros after a reset, not identity, so a projection has to be loaded
    // before it is of use.
    EXPECT_EQ(rsp().projection(), Matrix4{});
    EXPECT_EQ(rsp().projectionAddress[0], 0x2000u); // addresses keep their values
    EXPECT_EQ(rsp().viewportOrigin, RSP::kOriginNone);
    EXPECT_TRUE(rsp().fogChanged);
    EXPECT_EQ(rsp().adjustment, identityMatrix());
}

TEST_F(RSPTest, SegmentedAddressesAndTheRDRAMWindow) {
    rsp().setSegment(6, 0x00200000);
    // The low half of the top byte picks the segment: 6 gives 0x00200000 + 0x104. The masked form
    // also drops the low three bits, so 0x104 becomes 0x100.
    EXPECT_EQ(rsp().fromSegmented(0x06000104), 0x00200104u);
    EXPECT_EQ(rsp().fromSegmentedMasked(0x06000104), 0x00200100u);
    EXPECT_EQ(rsp().fromSegmentedMasked(0x80000104), 0x00000100u); // not extended: segment 0
    state_.extendedRDRAM = true;
    // With extended memory an address with the top bit set bypasses the segments. The masked form
    // then removes only that bit and keeps the low ones, as the 4 at the end shows.
    EXPECT_EQ(rsp().fromSegmented(0x81000104), 0x81000104u);
    EXPECT_EQ(rsp().fromSegmentedMasked(0x81000104), 0x01000104u);

    // 31 bits reach past the window: the matrix there is not read.
    writeFixedMatrix(rdram_, 0x3000, kRotation);
    rsp().matrix(0x00003000, kLoad);
    // This starts 16 bytes before the end of the 512 MiB window, so a 64-byte matrix would run
    // over it. The whole extent has to fit, not just the start.
    rsp().matrix(0x9FFFFFF0, kLoad);
    rsp().matrix(0xC0000000, kLoad);
    EXPECT_EQ(rsp().modelView(), kRotation);
    // 0x1FFFFFC0 + 64 is exactly 0x20000000, the last place where a matrix fits, and it must be
    // accepted.
    writeFixedMatrix(rdram_, 0x1FFFFFC0, kPerspective);
    rsp().matrix(0x9FFFFFC0, kLoad);
    EXPECT_EQ(rsp().modelView(), kPerspective);
}

TEST_F(RSPTest, RecordedTransformsAndTheirAddressMapEntries) {
    Workload& workload = state_.recordingWorkload();
    rsp().setSegment(1, 0x00010000);
    writeFixedMatrix(rdram_, 0x10100, kRotation);
    rsp().matrix(0x01000100, kLoad);
    writeFixedMatrix(rdram_, 0x10200, kPerspective);
    rsp().matrix(0x01000200, kProjection | kLoad);

    // Index 0 of the transform list is occupied before the test records anything, so the first
    // recorded matrix gets index 1.
    rsp().recordWorldTransform(0);
    rsp().recordWorldTransform(5); // nothing changed: no second transform
    DrawData& data = workload.drawData;
    ASSERT_EQ(data.worldTransforms.size(), 2u);
    EXPECT_EQ(data.worldTransforms[1], kRotation);
    EXPECT_EQ(rsp().vertexWorldIndex, 1);
    EXPECT_EQ(rsp().modelViewProjection, multiplyMatrix(kRotation, kPerspective));
    // Both forms of the address are kept: segment 1 starts at 0x00010000, so 0x01000100 is
    // physical 0x00010100. The vertex index is 0, from the first call, because the second recorded
    // nothing.
    EXPECT_EQ(data.worldTransformSegmentedAddresses.back(), 0x01000100u);
    EXPECT_EQ(data.worldTransformPhysicalAddresses.back(), 0x00010100u);
    EXPECT_EQ(data.worldTransformVertexIndices.back(), 0u);

    rsp().addProjection(rsp().projectionType());
    ASSERT_EQ(data.viewProjTransforms.size(), 2u);
    EXPECT_EQ(data.viewProjTransforms[1], kPerspective);
    EXPECT_EQ(rsp().vertexProjectionIndex, 1);
    EXPECT_EQ(rsp().projectionRecordIndex, 0);
    EXPECT_EQ(data.rspViewports.size(), 2u);
    EXPECT_EQ(data.viewportClipRatios.size(), 2u);
    const FramebufferPair& pair = workload.currentFramebufferPair();
    ASSERT_EQ(pair.projectionCount, 1u);
    EXPECT_EQ(pair.projections[0].type, static_cast<uint32_t>(Projection::Perspective));
    EXPECT_EQ(pair.projections[0].transformIndex, 1u);

    // Each entry pairs a physical address with an index into its own list, so the world and the
    // projection matrix can both carry 1.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {{0x00010100, 1}, {0x00010200, 1}};
    EXPECT_EQ(workload.matrixAddressMap, expected);

    // An editable group recorded for the matrix takes new settings through
    // the address; the group id stays.
    TransformGroup group;
    group.groupId = 77;
    group.editable = 1;
    rsp().matrixGroup(group, true, false, false);
    EXPECT_EQ(rsp().modelViewGroupIndex, 2);
    // The matrix is loaded again so that the next record call has a change to store, this time
    // together with the pushed group.
    rsp().matrix(0x01000100, kLoad);
    rsp().recordWorldTransform(3);
    const uint32_t recorded = data.worldTransformGroups.back();
    EXPECT_EQ(data.transformGroups[recorded].groupId, 77u);
    TransformGroup edit;
    // Here the id field holds the matrix's segmented address, and the last argument of
    // matrixGroup() selects the lookup by address. That is why the recorded group keeps id 77
    // while its position and editable values are replaced.
    edit.groupId = 0x01000100;
    edit.position = 0;
    rsp().matrixGroup(edit, false, false, true);
    EXPECT_EQ(data.transformGroups[recorded].groupId, 77u);
    EXPECT_EQ(data.transformGroups[recorded].position, 0u);
    EXPECT_EQ(data.transformGroups[recorded].editable, 0u);
    EXPECT_EQ(data.transformGroups[0].position, 2u); // the default group is not editable
    rsp().popMatrixGroup(5, false);
    EXPECT_EQ(rsp().modelViewGroupIndex, 1);
}

TEST_F(RSPTest, ModesMarkTheirBitsAndForwardToTheRDP) {
    state_.drawStatus.clear();
    rsp().setGeometryMode(0x4);
    EXPECT_TRUE(state_.drawStatus.isBitSet(static_cast<uint32_t>(DrawAttribute::GeometryMode)));
    rsp().setOtherModeH(20, 2, 3u << 20);
    // Only the two bits from bit 20 are replaced; the rest of the word keeps its reset value,
    // 0x00080CFF.
    EXPECT_EQ(state_.rdp->otherModeH, 0x00080CFFu | (3u << 20));
    rsp().pushOtherMode();
    rsp().setOtherModeL(0, 32, 0x55);
    EXPECT_EQ(state_.rdp->otherModeL, 0x55u);
    // The pop must reach the RDP as well, or its low word would stay at 0x55 while the RSP went
    // back to 0.
    rsp().popOtherMode();
    EXPECT_EQ(state_.rdp->otherModeL, 0u);
    // Only a change closes the open call.
    state_.drawCall.triangleCount = 1;
    rsp().setNearClipping(false);
    // A nonzero count again makes the call look worth closing, so a close by the second, unchanged
    // setting would raise drawCallCount to 2.
    state_.drawCall.triangleCount = 1;
    rsp().setNearClipping(false);
    EXPECT_EQ(state_.recordingWorkload().drawCallCount, 1u);
    EXPECT_EQ(rsp().noNearClipping, 1);
}

} // namespace
} // namespace Glint::test
