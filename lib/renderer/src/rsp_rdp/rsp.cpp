/*
 * Holds the matrix, viewport and mode state that display list commands set, and copies it into the
 * workload's draw data when drawing needs it. Matrix commands resolve a segmented address, read 64
 * bytes from RDRAM and change the top of a stack, raising flags rather than recording at once.
 * addProjection and recordWorldTransform later test those flags, append to the parallel arrays of
 * the draw data and clear them, so that unchanged state keeps its earlier index. Mode changes go
 * straight to the RDP or to the draw status. setGBI has to supply the parameter masks before
 * applyMatrix can tell projection, load and push apart.
 */
#include "rsp_rdp/rsp.h"

#include <cmath>
#include <cstdio>

#include "interpreter/gbi.h"
#include "rsp_rdp/model_state.h"
#include "rsp_rdp/rdp.h"
#include "workload/workload.h"
#include "xlate/rdram.h"

namespace Glint {

namespace {

constexpr uint32_t kOtherModeHighReset = 0x00080CFF;
constexpr uint32_t kGeometryModeReset = 0x00800000;

// The comparison is exact: negative zero counts as zero, while a single NaN makes the matrix count
// as not zero.
bool isAllZero(const Matrix4& m) {
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            if (m[r][c] != 0.0f) {
                return false;
            }
        }
    }
    return true;
}

bool hasNaN(const Matrix4& m) {
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            if (std::isnan(m[r][c])) {
                return true;
            }
        }
    }
    return false;
}

// A singular matrix has no inverse; the identity keeps recorded transforms
// finite instead of filling them with infinities.
Matrix4 inverseOrIdentity(const Matrix4& m) {
    float determinant = 0.0f;
    const Matrix4 inverse = invertMatrix(m, determinant);
    return determinant != 0.0f && std::isfinite(determinant) ? inverse : identityMatrix();
}

// A key that the GBI lacks gives 0. Used as a mask, 0 matches no bit, so the feature it selects is
// simply off.
uint32_t constantOf(const GBI& gbi, uint32_t key) {
    const auto found = gbi.constants.find(key);
    return found == gbi.constants.end() ? 0 : found->second;
}

} // namespace

RSP::RSP(State* owner) : state(owner) {
    // All group levels are filled here because reset() rewrites only level 0 of the two group
    // stacks.
    modelViewGroups.fill(TransformGroup{});
    projectionGroups.fill(TransformGroup{});
    reset();
}

void RSP::reset() {
    // Each index is the number of levels in use, so the top lies at index - 1 and 1 means that
    // only the bottom level exists. Most stacks below get only level 0 cleared, since a push
    // overwrites a higher level before it is read.
    modelViewIndex = projectionIndex = viewportIndex = otherModeIndex = geometryModeIndex = 1;
    modelViewStack.fill(Matrix4{});
    modelViewSegmentedAddress.fill(0);
    modelViewAddress.fill(0);
    viewStack[0] = projectionPartStack[0] = projectionStack[0] = projectionInverseStack[0] = Matrix4{};
    modelViewProjection = Matrix4{};
    vertexProjectionIndex = vertexWorldIndex = vertexFogIndex = vertexLightIndex = vertexLookAtIndex = 0;
    vertexLightCount = 0;
    for (auto& slot : vertices) {
        slot.fill(0);
    }
    vertexGlobalIndex.fill(0);
    vertexUsed.fill(false);
    for (auto& light : lights) {
        light.fill(0);
    }
    lightCount = 0;
    fogRecorded = lightsRecorded = lightsRecordedCount = lookAtRecorded = 0;
    colorTableAddress = 0;
    for (int i = 0; i < 3; i++) {
        lookAtX[i] = lookAtY[i] = 0.0f;
    }
    segments.fill(0);
    modelViewProjectionChanged = modelViewProjectionForced = false;
    projectionChanged = projectionInverseValid = viewportChanged = false;
    lightsChanged = false;
    viewportStack[0] = RSPViewportLevel{};
    clipRatio = {1, 1, -1, -1};
    textureTile = textureLevels = textureOn = 0;
    textureScaleS = textureScaleT = 0;
    fogMultiplier = fogOffset = 0.0f;
    // Fog and look-at start out as changed although their values were just cleared, whereas the
    // matrix and viewport flags start out clear.
    fogChanged = true;
    lookAtChanged = true;
    projectionRecordIndex = -1;
    otherModeStack[0] = {0, kOtherModeHighReset};
    geometryModeStack[0] = kGeometryModeReset;
    resetTransforms();
}

void RSP::resetTransforms() {
    vertexTestZMode = 0;
    viewportOrigin = kOriginNone;
    viewportOffsetX = viewportOffsetY = 0;
    viewportOriginStack[0] = kOriginNone;
    modelViewGroupIndex = projectionGroupIndex = 1;
    modelViewGroups[0] = TransformGroup{};
    projectionGroups[0] = TransformGroup{};
    modelViewGroupChanged = projectionGroupChanged = false;
    viewAdjustment = projectionAdjustment = adjustment = identityMatrix();
    adjustmentRotation = matrixToRotationRows(identityMatrix());
    viewAdjustmentInverse = projectionAdjustmentInverse = adjustmentInverse = identityMatrix();
    vertexOverrides = {};
    forceBranch = false;
}

// ---- Addresses ----------------------------------------------------------------

uint32_t RSP::fromSegmented(uint32_t segmentedAddress) {
    // With extended RDRAM an address whose top bit is set is already resolved and bypasses the
    // segment table.
    if ((segmentedAddress & 0x80000000u) != 0 && stateExtendedRDRAM(*state)) {
        return segmentedAddress;
    }
    // Bits 24 to 27 pick one of 16 segments, and the low 24 bits are added to its base. With
    // segments[6] at 0x200000, 0x06001004 becomes 0x201004. The sum is not masked here.
    return (segmentedAddress & 0xFFFFFF) + segments[(segmentedAddress >> 24) & 0xF];
}

// Turns a segmented address into an offset into RDRAM. An extended address loses only its top bit;
// any other is cut to 24 bits and rounded down to 8 bytes, so 0x201004 becomes 0x201000. Callers
// still have to pass the result through readableRange before reading.
uint32_t RSP::fromSegmentedMasked(uint32_t segmentedAddress) {
    const uint32_t address = fromSegmented(segmentedAddress);
    if (stateExtendedRDRAM(*state) && (address & 0x80000000u) != 0) {
        return address & 0x7FFFFFFF;
    }
    return address & 0xFFFFF8;
}

// The end of the range is summed in 64 bits, since a 32-bit sum could wrap to a small number and
// pass the test. A range that ends exactly at the window size is accepted.
bool RSP::readableRange(uint32_t address, uint32_t bytes) {
    // Extended addresses reach 2 GiB; only the RDRAM window is mapped.
    if (static_cast<uint64_t>(address) + bytes <= xlate::kRdramWindowSize) {
        return true;
    }
    if (rangeReport_.first()) {
        std::fprintf(stderr, "[brx][rsp] %u bytes at 0x%08X lie outside RDRAM; commands that read there are skipped\n",
                     bytes, address);
    }
    return false;
}

// Returns false and leaves m untouched when the 64 bytes do not fit in RDRAM. Callers test the
// result before they change any state.
bool RSP::readFixedMatrix(uint32_t segmentedAddress, Matrix4& m) {
    const uint32_t address = fromSegmentedMasked(segmentedAddress);
    if (!readableRange(address, 64)) {
        return false;
    }
    m = RspFixedMatrix::toFloatMatrix(stateRDRAM(*state), address);
    return true;
}

bool RSP::readFloatMatrix(uint32_t segmentedAddress, Matrix4& m) {
    const uint32_t address = fromSegmentedMasked(segmentedAddress);
    if (!readableRange(address, 64)) {
        return false;
    }
    const uint8_t* rdram = stateRDRAM(*state);
    // The floats lie row by row: element 6 is read at address + 24 and goes to row 1, column 2.
    for (uint32_t i = 0; i < 16; i++) {
        m[static_cast<int>(i / 4)][static_cast<int>(i % 4)] =
            xlate::rd_f32(rdram, xlate::kRdramWindowStart | (address + 4 * i));
    }
    return true;
}

// ---- Matrices -----------------------------------------------------------------

void RSP::matrix(uint32_t segmentedAddress, uint8_t parameters) {
    Matrix4 m;
    if (readFixedMatrix(segmentedAddress, m)) {
        applyMatrix(m, segmentedAddress, parameters);
    }
}

void RSP::matrixFloat(uint32_t segmentedAddress, uint8_t parameters) {
    Matrix4 m;
    if (readFloatMatrix(segmentedAddress, m)) {
        applyMatrix(m, segmentedAddress, parameters);
    }
}

// Shared end of the fixed and float matrix commands. Besides the combined projection, it keeps a
// view part and a projection part for each level, because addProjection records all three.
void RSP::applyMatrix(const Matrix4& m, uint32_t segmentedAddress, uint8_t parameters) {
    if ((parameters & matrixProjectionMask) != 0) {
        // Projection levels move only through pushProjection.
        const int p = projectionIndex - 1;
        if ((parameters & matrixLoadMask) != 0) {
            projectionStack[p] = m;
            if (hasPerspectiveW(m)) {
                splitViewProjection(m, viewStack[p], projectionPartStack[p]);
            } else {
                // Without a perspective w there is nothing to split: the whole matrix becomes the
                // projection part and the view is the identity, so their product is still m.
                projectionPartStack[p] = m;
                viewStack[p] = identityMatrix();
            }
        } else {
            // The new matrix goes on the left, which means that it acts on a vertex before the
            // matrices already there.
            projectionStack[p] = multiplyMatrix(m, projectionStack[p]);
            // An affine matrix multiplied in is taken as camera movement and goes to the view
            // part: m * (view * projection) equals (m * view) * projection. An identity takes the
            // other branch, where it changes nothing.
            if (isAffineMatrix(m) && !isIdentityMatrix(m)) {
                viewStack[p] = multiplyMatrix(m, viewStack[p]);
            } else {
                projectionPartStack[p] = multiplyMatrix(m, projectionPartStack[p]);
            }
        }
        projectionSegmentedAddress[p] = segmentedAddress;
        // The resolved address is kept because segments may change later. addProjection enters it
        // in the address map, through which matrixGroup finds the recorded transform again.
        projectionAddress[p] = fromSegmentedMasked(segmentedAddress);
        projectionChanged = true;
        projectionInverseValid = false;
    } else {
        // On a full stack the push is dropped, but the matrix is still applied, to the current
        // top. The copy matters when multiplying, as the new level then builds on its parent.
        if ((parameters & matrixPushMask) != 0 && modelViewIndex <= kModelViewDepth - 1) {
            modelViewStack[modelViewIndex] = modelViewStack[modelViewIndex - 1];
            modelViewIndex++;
        }
        const int top = modelViewIndex - 1;
        modelViewStack[top] = (parameters & matrixLoadMask) != 0 ? m : multiplyMatrix(m, modelViewStack[top]);
        modelViewSegmentedAddress[top] = segmentedAddress;
        modelViewAddress[top] = fromSegmentedMasked(segmentedAddress);
    }
    // Both branches change a factor of the product, which recordWorldTransform recomputes only
    // when it is next needed.
    modelViewProjectionChanged = true;
}

// Splits a perspective matrix p into view * projection, assuming that the projection has only a
// diagonal, a z offset at [3][2] and -1 at [2][3], and that the view's x and y axes have unit
// length.
void RSP::splitViewProjection(const Matrix4& p, Matrix4& view, Matrix4& projection) {
    Matrix4 v = identityMatrix();
    Matrix4 q = identityMatrix();
    q[2][3] = -1.0f;
    q[3][3] = 0.0f;
    for (int i = 0; i < 4; i++) {
        // As [2][3] is -1 and [3][3] is 0, the w column of p is the negated z column of the view,
        // translation row included.
        v[i][2] = -p[i][3];
    }
    // Row 0 of the view has no w term, so p[0][2] = v[0][2] * q[2][2], which gives the z scale.
    // Row 3 then leaves q[3][2] as the remainder.
    q[2][2] = p[0][2] / -p[0][3];
    q[3][2] = p[3][2] - q[2][2] * v[3][2];
    // The view's axes count as unit length, so the length of each column of p is the projection's
    // scale. A column (0, 3, 4) gives a scale of 5 and the axis (0, 0.6, 0.8).
    const float sx = std::sqrt(p[0][0] * p[0][0] + p[1][0] * p[1][0] + p[2][0] * p[2][0]);
    const float sy = std::sqrt(p[0][1] * p[0][1] + p[1][1] * p[1][1] + p[2][1] * p[2][1]);
    q[0][0] = sx;
    q[1][1] = sy;
    for (int i = 0; i < 4; i++) {
        v[i][0] = p[i][0] / sx;
        v[i][1] = p[i][1] / sy;
    }
    // Divisions of 0 by 0 show up here as NaN. An unrotated camera is one case, since p[0][2] and
    // p[0][3] are then both 0. The fallback keeps the product exact: identity * p.
    if (hasNaN(v) || hasNaN(q)) {
        view = identityMatrix();
        projection = p;
        return;
    }
    view = v;
    projection = q;
}

void RSP::popMatrix(uint32_t count) {
    // The bottom level is never popped, so a count larger than the stack just stops there, and the
    // flag is raised only if a level really went.
    for (uint32_t i = 0; i < count && modelViewIndex > 1; i++) {
        modelViewIndex--;
        modelViewProjectionChanged = true;
    }
}

void RSP::pushProjection() {
    // All parallel arrays are copied together, the cached inverse too, so projectionInverseValid
    // still holds for the new top. No change flag is needed because the new top equals the old
    // one. A push on a full stack is ignored.
    if (projectionIndex <= kProjectionDepth - 1) {
        const int from = projectionIndex - 1;
        viewStack[from + 1] = viewStack[from];
        projectionPartStack[from + 1] = projectionPartStack[from];
        projectionStack[from + 1] = projectionStack[from];
        projectionInverseStack[from + 1] = projectionInverseStack[from];
        projectionSegmentedAddress[from + 1] = projectionSegmentedAddress[from];
        projectionAddress[from + 1] = projectionAddress[from];
        projectionIndex++;
    }
}

void RSP::popProjection() {
    if (projectionIndex >= 2) {
        projectionIndex--;
        modelViewProjectionChanged = true;
        projectionChanged = true;
        // One flag covers only the top level, and nothing tells whether the inverse stored for the
        // uncovered level is current, so it has to be computed again.
        projectionInverseValid = false;
    }
}

// Overwrites one 32-bit word, two neighbouring elements, of a matrix in place. The three matrices
// follow each other at 64 bytes apiece, and the added 128 wraps at 16 bits: offset 0xFF80 is the
// start of the model-view, 0xFFC0 of the projection and 0 of the combined matrix. Other positions
// are ignored.
void RSP::writeMatrixWord(uint16_t offset, uint32_t value) {
    const uint32_t position = (static_cast<uint32_t>(offset) + 128) & 0xFFFF;
    if (position > 191) {
        return;
    }
    Matrix4* target = nullptr;
    uint32_t inner = 0;
    if (position >= 128) {
        target = &modelViewProjection;
        inner = position - 128;
        // Marks the combined matrix as set by hand, so that recordWorldTransform derives a world
        // transform from it.
        modelViewProjectionForced = true;
    } else if (position >= 64) {
        target = &projectionStack[projectionIndex - 1];
        inner = position - 64;
        projectionChanged = true;
        projectionInverseValid = false;
    } else {
        target = &modelViewStack[modelViewIndex - 1];
        inner = position;
    }
    // The first 32 bytes hold the integer halves and the next 32 the fractions, in the same
    // element order. Offset 0x24 gives position 164, inner 36 and half 4: the fractions of row 0,
    // columns 2 and 3.
    const uint32_t half = inner < 32 ? inner : inner - 32;
    const int row = static_cast<int>(half >> 3);
    const int column = static_cast<int>((half >> 1) & 3);
    const int32_t upper = static_cast<int32_t>(value >> 16);
    const int32_t lower = static_cast<int32_t>(value & 0xFFFF);
    // Columns 0 and 2 pair with the next element of the same row.
    if (inner < 32) {
        setMatrixIntegerPart(*target, row, column, upper);
        setMatrixIntegerPart(*target, row, column + 1, lower);
    } else {
        setMatrixFractionPart(*target, row, column, upper);
        setMatrixFractionPart(*target, row, column + 1, lower);
    }
}

void RSP::forceMatrix(uint32_t segmentedAddress) {
    Matrix4 m;
    if (readFixedMatrix(segmentedAddress, m)) {
        modelViewProjection = m;
        // The pending recomputation is cancelled, as it would overwrite the matrix just loaded. A
        // later matrix command raises the flag again and so replaces the forced matrix.
        modelViewProjectionChanged = false;
        modelViewProjectionForced = true;
    }
}

void RSP::computeModelViewProjection() {
    modelViewProjection = multiplyMatrix(modelView(), projection());
    modelViewProjectionChanged = false;
    // The product of the stacks replaces a forced matrix, so the mark for it must go as well.
    modelViewProjectionForced = false;
}

// Runs after either adjustment changes. Everything that was recorded under the old adjustment is
// flagged, so that the next recording appends fresh entries.
void RSP::updateAdjustment() {
    adjustment = multiplyMatrix(viewAdjustment, projectionAdjustment);
    adjustmentRotation = matrixToRotationRows(adjustment);
    adjustmentInverse = inverseOrIdentity(adjustment);
    projectionChanged = true;
    modelViewProjectionChanged = true;
    lightsChanged = true;
    lookAtChanged = true;
}

void RSP::setViewAdjustment(uint32_t segmentedAddress) {
    Matrix4 m;
    if (readFloatMatrix(segmentedAddress, m)) {
        // The matrix and its inverse are replaced together, before updateAdjustment combines the
        // parts. If the read fails, the old pair stays in force.
        viewAdjustment = m;
        viewAdjustmentInverse = inverseOrIdentity(m);
        updateAdjustment();
    }
}

void RSP::setProjectionAdjustment(uint32_t segmentedAddress) {
    Matrix4 m;
    if (readFloatMatrix(segmentedAddress, m)) {
        projectionAdjustment = m;
        projectionAdjustmentInverse = inverseOrIdentity(m);
        updateAdjustment();
    }
}

// ---- Viewport -----------------------------------------------------------------

void RSP::setViewport(uint32_t segmentedAddress) {
    // Uses the alignment last stored by setViewportAlign.
    setViewportAligned(segmentedAddress, viewportOrigin, viewportOffsetX, viewportOffsetY);
}

void RSP::setViewportAligned(uint32_t segmentedAddress, uint16_t origin, int16_t offsetX, int16_t offsetY) {
    const uint32_t address = fromSegmentedMasked(segmentedAddress);
    if (!readableRange(address, 16)) {
        return;
    }
    const uint8_t* rdram = stateRDRAM(*state);
    const uint32_t base = xlate::kRdramWindowStart | address;
    int32_t scale[4];
    int32_t translate[4];
    // The 16 bytes are four signed 16-bit scales followed by four translations. The fourth of each
    // is read but not used.
    for (uint32_t i = 0; i < 4; i++) {
        scale[i] = xlate::rd_s16(rdram, base + 2 * i);
        translate[i] = xlate::rd_s16(rdram, base + 8 + 2 * i);
    }
    int32_t tx = translate[0];
    // The origin moves the viewport by a share of the colour image's width, in quarter units: with
    // a width of 320, an origin of 512 adds 640, which the factor 0.25 below turns into 160. The
    // width is read now, so a colour image set later does not move this viewport.
    if (origin < kOriginNone) {
        tx += static_cast<int32_t>(static_cast<uint32_t>(stateRDP(*state).colorImage.width) * origin / 256);
    }
    RSPViewportLevel& level = viewportStack[viewportIndex - 1];
    // x and y are stored in quarters, so a scale of 640 means 160; z is divided by 1024 instead.
    level.scaleX = static_cast<float>(scale[0]) * 0.25f;
    level.scaleY = static_cast<float>(scale[1]) * 0.25f;
    level.scaleZ = static_cast<float>(scale[2]) / 1024.0f;
    level.translateX = static_cast<float>(tx + offsetX) * 0.25f;
    level.translateY = static_cast<float>(translate[1] + offsetY) * 0.25f;
    level.translateZ = static_cast<float>(translate[2]) / 1024.0f;
    // The origin is kept per level, so that a pop brings back the one that belongs to the
    // uncovered viewport.
    viewportOriginStack[viewportIndex - 1] = origin;
    viewportChanged = true;
}

void RSP::setViewportAlign(uint16_t origin, int16_t offsetX, int16_t offsetY) {
    // Only stores the values for later setViewport calls; the current viewport keeps its position.
    viewportOrigin = origin;
    viewportOffsetX = offsetX;
    viewportOffsetY = offsetY;
}

void RSP::pushViewport() {
    if (viewportIndex <= kStackDepth - 1) {
        viewportStack[viewportIndex] = viewportStack[viewportIndex - 1];
        viewportOriginStack[viewportIndex] = viewportOriginStack[viewportIndex - 1];
        viewportIndex++;
    }
}

void RSP::popViewport() {
    if (viewportIndex >= 2) {
        viewportIndex--;
        // The uncovered viewport may differ from the recorded one, so addProjection has to append
        // a new entry.
        viewportChanged = true;
    }
}

void RSP::setClipRatio(uint32_t which, int16_t value) {
    clipRatio[which & 3] = value;
    viewportChanged = true;
}

void RSP::setClipRatioAll(int16_t ratio) {
    // The first two entries are positive and the last two negative: a ratio of 2 gives 2, 2, -2,
    // -2.
    clipRatio = {ratio, ratio, static_cast<int16_t>(-ratio), static_cast<int16_t>(-ratio)};
    viewportChanged = true;
}

// ---- Modes and images ---------------------------------------------------------

void RSP::setGeometryMode(uint32_t mask) {
    geometryModeStack[geometryModeIndex - 1] |= mask;
    stateUpdateDrawStatus(*state, DrawAttribute::GeometryMode);
}

void RSP::clearGeometryMode(uint32_t mask) {
    geometryModeStack[geometryModeIndex - 1] &= ~mask;
    stateUpdateDrawStatus(*state, DrawAttribute::GeometryMode);
}

void RSP::modifyGeometryMode(uint32_t keepMask, uint32_t setMask) {
    uint32_t& top = geometryModeStack[geometryModeIndex - 1];
    // Clearing comes first, so a bit in setMask ends up set whatever keepMask says: 0x0F with keep
    // 0x0C and set 0x01 gives 0x0D.
    top = (top & keepMask) | setMask;
    stateUpdateDrawStatus(*state, DrawAttribute::GeometryMode);
}

void RSP::pushGeometryMode() {
    // A push leaves the visible mode as it was, so unlike a pop it does not touch the draw status.
    if (geometryModeIndex <= kStackDepth - 1) {
        geometryModeStack[geometryModeIndex] = geometryModeStack[geometryModeIndex - 1];
        geometryModeIndex++;
    }
}

void RSP::popGeometryMode() {
    if (geometryModeIndex >= 2) {
        geometryModeIndex--;
        stateUpdateDrawStatus(*state, DrawAttribute::GeometryMode);
    }
}

void RSP::forwardOtherMode() {
    // The RDP takes both words together, so a change to one half also sends the other half of the
    // current top.
    stateRDP(*state).setOtherMode(otherModeHigh(), otherModeLow());
}

void RSP::setOtherMode(uint32_t high, uint32_t low) {
    otherModeStack[otherModeIndex - 1] = {low, high};
    forwardOtherMode();
}

namespace {

// Clears `length` bits from `shift` upwards and ORs in data, which must already be shifted into
// place. Word 0xFF with shift 4, length 2 and data 0x10 gives 0xDF. The 64-bit arithmetic lets a
// length of 32 produce a full mask, where a 32-bit shift by 32 would be undefined.
uint32_t replaceBits(uint32_t word, uint32_t shift, uint32_t length, uint32_t data) {
    const uint64_t field = ((uint64_t{1} << (length & 63)) - 1) << (shift & 63);
    return data | (word & ~static_cast<uint32_t>(field));
}

} // namespace

void RSP::setOtherModeL(uint32_t shift, uint32_t length, uint32_t data) {
    uint32_t& low = otherModeStack[otherModeIndex - 1].low;
    low = replaceBits(low, shift, length, data);
    forwardOtherMode();
}

void RSP::setOtherModeH(uint32_t shift, uint32_t length, uint32_t data) {
    uint32_t& high = otherModeStack[otherModeIndex - 1].high;
    high = replaceBits(high, shift, length, data);
    forwardOtherMode();
}

void RSP::pushOtherMode() {
    if (otherModeIndex <= kStackDepth - 1) {
        otherModeStack[otherModeIndex] = otherModeStack[otherModeIndex - 1];
        otherModeIndex++;
    }
}

void RSP::popOtherMode() {
    if (otherModeIndex >= 2) {
        otherModeIndex--;
        forwardOtherMode();
    }
}

void RSP::setObjRenderMode(uint32_t mode) {
    objRenderMode = mode;
    stateUpdateDrawStatus(*state, DrawAttribute::ObjRenderMode);
}

void RSP::setColorImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t segmentedAddress) {
    // The segment is resolved at once, so later segment changes do not affect the image. Unlike
    // matrix addresses, this one is passed on without masking or rounding.
    stateRDP(*state).setColorImage(fmt, siz, width, fromSegmented(segmentedAddress));
}

void RSP::setDepthImage(uint32_t segmentedAddress) {
    stateRDP(*state).setDepthImage(fromSegmented(segmentedAddress));
}

void RSP::setTextureImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t segmentedAddress) {
    stateRDP(*state).setTextureImage(fmt, siz, width, fromSegmented(segmentedAddress));
}

void RSP::setNearClipping(bool enabled) {
    const uint8_t noClipping = enabled ? 0 : 1;
    if (noClipping != noNearClipping) {
        // The flush has to come before the assignment, so that it still runs under the old
        // setting. Setting the same value again costs no flush.
        stateFlush(*state);
        noNearClipping = noClipping;
    }
}

// Loads the bit masks that differ between GBIs. A mask missing from the table becomes 0; without a
// projection mask, for example, applyMatrix would treat every matrix as a model-view.
void RSP::setGBI(const GBI& gbi) {
    noNearClipping = static_cast<uint8_t>((gbi.flags >> 8) & 0xFF);
    cullBothMask = constantOf(gbi, 10);
    cullFrontMask = constantOf(gbi, 8);
    matrixProjectionMask = constantOf(gbi, 1);
    matrixLoadMask = constantOf(gbi, 3);
    matrixPushMask = constantOf(gbi, 5);
    shadeSmoothMask = constantOf(gbi, 7);
}

// ---- Transform groups and recording -------------------------------------------

void RSP::matrixGroup(const TransformGroup& group, bool push, bool projection, bool editExisting) {
    if (!editExisting) {
        std::array<TransformGroup, kGroupDepth>& stack = projection ? projectionGroups : modelViewGroups;
        int& index = projection ? projectionGroupIndex : modelViewGroupIndex;
        // On a full stack the push is dropped and the group replaces the current top. Nothing is
        // copied upwards, because the whole entry is written next.
        if (push && index < kGroupDepth) {
            index++;
        }
        stack[index - 1] = group;
        (projection ? projectionGroupChanged : modelViewGroupChanged) = true;
        return;
    }
    Workload& workload = stateWorkload(*state);
    DrawData& data = workload.drawData;
    // When editing, groupId carries the segmented address of a matrix rather than an id. It is
    // resolved just as applyMatrix resolved the address it stored.
    const uint32_t address = fromSegmentedMasked(group.groupId);
    // One address may have been recorded several times, so the loop goes on after a match and
    // edits each editable group it finds.
    for (const auto& [entryAddress, index] : workload.matrixAddressMap) {
        if (entryAddress != address) {
            continue;
        }
        uint32_t groupIndex = 0;
        if (projection && index < data.viewProjTransformGroups.size()) {
            groupIndex = data.viewProjTransformGroups[index];
        } else if (index < data.worldTransformGroups.size()) {
            groupIndex = data.worldTransformGroups[index];
        } else {
            continue;
        }
        if (groupIndex >= data.transformGroups.size() || data.transformGroups[groupIndex].editable != 1) {
            continue;
        }
        TransformGroup& found = data.transformGroups[groupIndex];
        // The incoming groupId is an address here, so the recorded id must survive the overwrite.
        const uint32_t keptId = found.groupId;
        found = group;
        found.groupId = keptId;
    }
}

void RSP::popMatrixGroup(uint8_t count, bool projection) {
    int& index = projection ? projectionGroupIndex : modelViewGroupIndex;
    for (uint32_t i = 0; i < count && index > 1; i++) {
        index--;
        (projection ? projectionGroupChanged : modelViewGroupChanged) = true;
    }
}

// A perspective projection has 0 at [3][3], but so has an all-zero matrix; the test of the y scale
// sends that one to orthographic.
uint32_t RSP::projectionType() const {
    const Matrix4& part = projectionPartStack[projectionIndex - 1];
    return part[3][3] == 0.0f && std::fabs(part[1][1]) > 1e-6f ? Projection::Perspective : Projection::Orthographic;
}

void RSP::addProjection(uint32_t type) {
    Workload& workload = stateWorkload(*state);
    DrawData& data = workload.drawData;
    // A group is appended only when a projection is added after a change. Its index is then reused
    // by later entries until the group changes again.
    if (projectionGroupChanged) {
        projectionGroupRecorded = static_cast<uint32_t>(data.transformGroups.size());
        data.transformGroups.push_back(projectionGroups[projectionGroupIndex - 1]);
        projectionGroupChanged = false;
    }
    if (projectionChanged || viewportChanged) {
        const int top = projectionIndex - 1;
        // Indices are taken from the array sizes before anything is appended. The arrays filled in
        // this block grow together, so one index fits them all.
        vertexProjectionIndex = static_cast<uint16_t>(data.viewTransforms.size());
        workload.matrixAddressMap.emplace_back(projectionAddress[top],
                                               static_cast<uint32_t>(data.viewProjTransformGroups.size()));
        // An all-zero projection is recorded as the identity, so no zero matrix reaches the draw
        // data.
        if (!isAllZero(projectionStack[top])) {
            // The inverse adjustments on the left undo the adjustment that recordWorldTransform
            // multiplies onto the right of the world matrix.
            data.viewTransforms.push_back(multiplyMatrix(viewAdjustmentInverse, viewStack[top]));
            data.projTransforms.push_back(multiplyMatrix(projectionAdjustmentInverse, projectionPartStack[top]));
            data.viewProjTransforms.push_back(multiplyMatrix(adjustmentInverse, projectionStack[top]));
        } else {
            data.viewTransforms.push_back(identityMatrix());
            data.projTransforms.push_back(identityMatrix());
            data.viewProjTransforms.push_back(identityMatrix());
        }
        data.viewProjTransformGroups.push_back(projectionGroupRecorded);
        const RSPViewportLevel& v = viewport();
        data.rspViewports.push_back({{v.scaleX, v.scaleY, v.scaleZ}, {v.translateX, v.translateY, v.translateZ}});
        data.viewportOrigins.push_back(viewportOriginStack[viewportIndex - 1]);
        data.viewportClipRatios.push_back(clipRatio);
        projectionChanged = false;
        viewportChanged = false;
    }
    // Runs even when nothing changed, because the current framebuffer pair must be given the
    // projection; it then gets the index recorded earlier.
    projectionRecordIndex =
        static_cast<int>(workload.currentFramebufferPair().addProjection(vertexProjectionIndex, type));
}

void RSP::recordWorldTransform(uint32_t vertexCount) {
    Workload& workload = stateWorkload(*state);
    DrawData& data = workload.drawData;
    if (modelViewGroupChanged) {
        modelViewGroupRecorded = static_cast<uint32_t>(data.transformGroups.size());
        data.transformGroups.push_back(modelViewGroups[modelViewGroupIndex - 1]);
        modelViewGroupChanged = false;
    }
    bool appended = false;
    // A changed stack wins over a forced matrix, since computeModelViewProjection clears the
    // forced mark. If neither flag is set, vertexWorldIndex keeps pointing at the last transform.
    if (modelViewProjectionChanged) {
        computeModelViewProjection();
        vertexWorldIndex = static_cast<uint16_t>(data.worldTransforms.size());
        // World times recorded view-projection is modelView * adjustment * adjustmentInverse *
        // projection, so an invertible adjustment cancels out.
        data.worldTransforms.push_back(multiplyMatrix(modelView(), adjustment));
        appended = true;
    } else if (modelViewProjectionForced) {
        // Clearing the mark records a forced matrix once instead of again on each call.
        modelViewProjectionForced = false;
        const int top = projectionIndex - 1;
        if (!projectionInverseValid) {
            // A forced matrix already contains the projection, so its inverse is multiplied on to
            // recover a world matrix. The inverse is cached per level until the projection
            // changes.
            projectionInverseStack[top] =
                isAllZero(projectionStack[top]) ? identityMatrix() : inverseOrIdentity(projectionStack[top]);
            projectionInverseValid = true;
        }
        vertexWorldIndex = static_cast<uint16_t>(data.worldTransforms.size());
        data.worldTransforms.push_back(
            multiplyMatrix(multiplyMatrix(modelViewProjection, projectionInverseStack[top]), adjustment));
        appended = true;
    }
    if (appended) {
        const int top = modelViewIndex - 1;
        // The address map needs the index of the entry about to be appended, so this must precede
        // the push_back calls. A forced matrix is entered under the address of the current
        // model-view level.
        workload.matrixAddressMap.emplace_back(modelViewAddress[top],
                                               static_cast<uint32_t>(data.worldTransformGroups.size()));
        data.worldTransformGroups.push_back(modelViewGroupRecorded);
        data.worldTransformSegmentedAddresses.push_back(modelViewSegmentedAddress[top]);
        data.worldTransformPhysicalAddresses.push_back(modelViewAddress[top]);
        // Stores the caller's vertex count next to the transform that was appended at that point.
        data.worldTransformVertexIndices.push_back(vertexCount);
    }
}

} // namespace Glint
