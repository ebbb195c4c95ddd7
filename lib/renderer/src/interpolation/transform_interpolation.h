// The interpolation of one transform between the previous and the current
// game frame: which components move (decided once per game frame from the
// transform group's modes and the last two movements), the last two
// decompositions, and the blend at a weight t (0 previous, 1 current).
// Only the "Glint Workload" thread touches these; nothing allocates.
#pragma once

#include <array>
#include <cstdint>

#include "math/matrix.h"

namespace Glint {

struct TransformInterpolationState {
    std::array<DecomposedTransform, 2> slots{};
    Vector4 translationDelta{};
    uint8_t slotIndex = 0;
    bool interpolateTranslation = false;
    bool interpolateRotation = false;
    bool interpolateScale = false;
    bool interpolateSkew = false;
    bool interpolatePerspective = false;
    bool decomposed = true;
    uint32_t previousIndex = 0;
    bool matched = false;

    // Component modes: 0 never, 1 always, 2 automatic.
    void decideTranslation(const Matrix4& previous, const Matrix4& current, uint8_t mode);
    void decideRotationScaleSkew(const Matrix4& previous, const Matrix4& current, uint8_t rotationMode,
                                 uint8_t scaleMode, uint8_t skewMode);
    void decidePerspective(uint8_t mode);
    // The older slot takes the matrix's decomposition (or is emptied) and
    // becomes the current one.
    void storeDecomposition(const Matrix4& matrix, bool decompose);
    Matrix4 interpolate(float t, const Matrix4& previous, const Matrix4& current) const;
    // The history a matched state inherits: slots, delta and decisions.
    void copyHistory(const TransformInterpolationState& other);
};

struct ComponentFlags {
    bool translation = false;
    bool rotation = false;
    bool scale = false;
    bool skew = false;
    bool perspective = false;
};

// No NaN or infinite element.
bool isFiniteMatrix(const Matrix4& m);

// Each component takes the current value unless its flag is set.
DecomposedTransform interpolateDecomposed(const DecomposedTransform& previous, const DecomposedTransform& current,
                                          float t, const ComponentFlags& flags);
// Element-wise: the 3x3 part, row 3's x, y, z and column 3 by their flags.
Matrix4 blendMatrixComponents(const Matrix4& previous, const Matrix4& current, bool translation, bool rotation,
                              bool perspective, float t);

} // namespace Glint
