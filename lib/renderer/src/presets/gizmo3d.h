// An immediate-mode context for 3D debug drawing: triangles, lines and
// points collected per layer during a frame, turned into draw lists at its
// end, the sortable ones depth-sorted back to front. The inspector begins
// the current context's frame after ImGui's new frame and ends it after
// ImGui's render step. Nothing in this program adds primitives yet, so its
// frames end with empty lists.
//
// A context has no lock; it is used by the thread that builds inspector
// frames, inside the inspector's frame lock. The sort's scratch arrays are
// shared by every context, so two contexts must not end frames at once.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace Glint {

// A growable array of plain elements: full, it grows to max(8, capacity *
// 1.5). Emptying keeps the allocation, so a frame whose lists do not grow
// allocates nothing.
template <typename T>
class GizmoArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    GizmoArray() = default;
    GizmoArray(const GizmoArray&) = delete;
    GizmoArray& operator=(const GizmoArray&) = delete;
    GizmoArray(GizmoArray&& other) noexcept { swap(other); }
    GizmoArray& operator=(GizmoArray&& other) noexcept {
        swap(other);
        return *this;
    }
    ~GizmoArray() { release(); }

    T* data() { return data_; }
    const T* data() const { return data_; }
    uint32_t size() const { return size_; }
    uint32_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }
    T& operator[](uint32_t i) { return data_[i]; }
    const T& operator[](uint32_t i) const { return data_[i]; }
    T& back() { return data_[size_ - 1]; }

    void clear() { size_ = 0; }
    void push(const T& value) {
        if (size_ == capacity_) {
            reserve(capacity_ + capacity_ / 2 < 8 ? 8 : capacity_ + capacity_ / 2);
        }
        data_[size_++] = value;
    }
    void pop() {
        if (size_ > 0) {
            size_--;
        }
    }
    void reserve(uint32_t capacity) {
        if (capacity <= capacity_) {
            return;
        }
        T* grown = static_cast<T*>(::operator new(sizeof(T) * capacity, std::align_val_t(alignof(T))));
        if (size_ > 0) {
            std::memcpy(grown, data_, sizeof(T) * size_);
        }
        release();
        data_ = grown;
        capacity_ = capacity;
    }
    // Takes over `other`'s storage and releases its own.
    void adopt(GizmoArray& other) {
        release();
        size_ = 0;
        capacity_ = 0;
        swap(other);
    }

private:
    void release() {
        if (data_ != nullptr) {
            ::operator delete(data_, std::align_val_t(alignof(T)));
            data_ = nullptr;
        }
    }
    void swap(GizmoArray& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

    T* data_ = nullptr;
    uint32_t size_ = 0;
    uint32_t capacity_ = 0;
};

enum class GizmoPrimitive : uint32_t { Triangles = 0, Lines = 1, Points = 2, None = 3 };
inline constexpr uint32_t kGizmoPrimitiveKinds = 3;

// A position and two values the context carries unchanged.
struct GizmoVertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    uint32_t values[2] = {};
};

// What an extra list forwards: a range of the shared byte buffer.
struct GizmoExtra {
    uint32_t offset = 0;
    uint32_t size = 0;
};

struct GizmoDrawList {
    uint32_t layerId = 0;
    GizmoPrimitive kind = GizmoPrimitive::Triangles;
    const GizmoVertex* vertices = nullptr;
    uint32_t vertexCount = 0;
};

struct GizmoExtraDrawList {
    uint32_t layerId = 0;
    const GizmoExtra* elements = nullptr;
    uint32_t elementCount = 0;
    const GizmoArray<uint8_t>* buffer = nullptr;
};

struct GizmoSortRecord {
    float key = 0.0f; // mean squared distance of the primitive's vertices to the eye
    const GizmoVertex* first = nullptr;
};

struct GizmoMatrix {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

struct GizmoInteraction {
    uint32_t values[4] = {};
    float distance = 3.4028235e38f; // the largest finite float: nothing hit
};

class Gizmo3D {
public:
    static constexpr uint32_t kKeyCount = 5;
    static constexpr uint32_t kPlaneCount = 6;
    static constexpr uint32_t kIdBasis = 0x811C9DC5; // FNV-1a offset basis

    Gizmo3D();
    Gizmo3D(const Gizmo3D&) = delete;
    Gizmo3D& operator=(const Gizmo3D&) = delete;

    // Finds or creates the layer of `id` and makes it current.
    void pushLayerId(uint32_t id);
    void beginFrame();
    void endFrame();
    void sortPrimitives();
    // For qsort over GizmoSortRecord: decreasing key, farthest first.
    static int compareSortKeys(const void* a, const void* b);

    // The list of layer `layer` and `kind` in either set.
    GizmoArray<GizmoVertex>& submissionList(uint32_t layer, GizmoPrimitive kind) {
        return submissionLists[layer * kGizmoPrimitiveKinds + static_cast<uint32_t>(kind)];
    }
    GizmoArray<GizmoVertex>& sortableList(uint32_t layer, GizmoPrimitive kind) {
        return sortableLists[layer * kGizmoPrimitiveKinds + static_cast<uint32_t>(kind)];
    }

    // Stacks, each starting with one entry.
    GizmoArray<GizmoMatrix> matrixStack;
    GizmoArray<uint32_t> colorStack;
    GizmoArray<float> sizeStack;
    GizmoArray<float> pixelSizeStack;
    GizmoArray<uint8_t> flagStack;
    GizmoArray<uint32_t> layerIndexStack;
    GizmoArray<uint32_t> idStack;

    // Layers in creation order; list 3 x layer + kind of each set.
    GizmoArray<uint32_t> layerIds;
    uint32_t currentLayer = 0;
    std::vector<GizmoArray<GizmoVertex>> submissionLists;
    std::vector<GizmoArray<GizmoVertex>> sortableLists;
    std::vector<GizmoArray<GizmoExtra>> extraLists;

    uint32_t primitiveVertexCount = 0;
    GizmoPrimitive primitiveKind = GizmoPrimitive::None;

    GizmoArray<GizmoDrawList> drawLists;
    GizmoArray<GizmoExtraDrawList> extraDrawLists;
    GizmoArray<uint8_t> sharedBuffer;
    bool sorted = false;
    bool ended = false;

    // Application inputs.
    float eyePosition[3] = {};
    float viewDirection[3] = {};
    uint8_t keyStates[kKeyCount] = {};
    float planes[kPlaneCount][4];
    bool excludeFirstPlane = false;

    // Derived per frame.
    uint8_t currentKeys[kKeyCount] = {};
    uint8_t previousKeys[kKeyCount] = {};
    float cullingPlanes[kPlaneCount][4] = {};
    uint32_t cullingPlaneCount = 0;
    uint32_t mode = 0;
    bool toggle = false;
    GizmoInteraction interaction;

private:
    bool pressed(uint32_t key) const { return currentKeys[key] == 1 && previousKeys[key] == 0; }
};

// The three kinds' sort records, shared by every context; made on the first
// sort and kept with their capacities until exit.
GizmoArray<GizmoSortRecord>* gizmoSortScratch();

extern Gizmo3D defaultGizmo3D;
// The context the inspector's frames run; the default one unless replaced.
extern Gizmo3D* currentGizmo3D;

} // namespace Glint
