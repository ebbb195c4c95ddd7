// One game frame as the interpolation sees it: its projections grouped by
// image and camera, and per workload of the ring what of it continues what
// of the previous game frame (world matrices, cameras, tiles, lookAts).
// Two of these alternate in the workload queue; only the "Glint Workload"
// thread touches them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "interpolation/transform_interpolation.h"
#include "presets/presets.h"
#include "workload/workload.h"

namespace Glint {

class BufferUploader;
struct RenderWorker;

struct TileDelta {
    float delta[4] = {};
    float base[4] = {};
    bool valid = false;
};

struct LookAtDelta {
    Vector4 deltaX{};
    Vector4 deltaY{};
    bool valid = false;
};

struct WorkloadMatch {
    std::vector<TransformInterpolationState> viewProjStates;
    std::vector<TransformInterpolationState> worldStates;
    std::vector<TileDelta> tileDeltas;
    std::vector<LookAtDelta> lookAtDeltas;
    std::vector<bool> usedWorld;
    std::vector<bool> usedTiles;
    std::vector<bool> usedLookAts;
    uint32_t previousWorkload = 0;
    bool hasMatch = false;

    void clear();
};

struct ProjectionRef {
    uint32_t workload = 0;
    uint32_t pair = 0;
    uint32_t projection = 0;
};

using ProjectionGroup = std::vector<ProjectionRef>;

// What matching yields for processWorkload.
struct MatchResult {
    bool matchingUploaded = false;   // velocities queued on the matching uploader
    bool runFirstProcessor = false;  // tiles changed
    bool runSecondProcessor = false; // lookAts changed
};

// Which streams of the workload a world pair found changed.
struct VelocityChanges {
    bool positions = false;
    bool texcoords = false;
};

class FrameMatchState {
public:
    // Back to its defaults with every new game frame.
    PresetScene scenePreset;
    std::array<WorkloadMatch, 4> slots;
    std::vector<ProjectionGroup> perspectiveGroups;
    std::vector<ProjectionGroup> orthographicGroups;
    std::vector<uint32_t> workloads;
    bool matched = false;

    // Takes the workloads of the frame (ring indices), groups their
    // perspective and orthographic projections and resets the scene preset.
    void beginFrame(std::span<Workload> ring, std::span<const uint32_t> indices);
    void setWorkloads(std::span<Workload> ring, uint32_t slot) { beginFrame(ring, {&slot, 1}); }
    // Matches this frame against `previous`; velocities that changed are
    // queued on `uploader` (when given).
    MatchResult matchPrevious(const RenderWorker* worker, std::span<Workload> ring, const FrameMatchState& previous,
                              BufferUploader* uploader);
    bool usesFreeCamera(std::span<const Workload> ring) const;
    // Some workload of the frame has its first extended setting on (the
    // free camera).
    bool anyWorkloadFlagged(std::span<const Workload> ring) const { return usesFreeCamera(ring); }

private:
    void matchGroupLists(std::span<Workload> ring, const FrameMatchState& previous,
                         const std::vector<ProjectionGroup>& current, const std::vector<ProjectionGroup>& earlier,
                         MatchResult& result);
    void matchGroupPair(std::span<Workload> ring, const FrameMatchState& previous, const ProjectionGroup& current,
                        const ProjectionGroup& earlier, MatchResult& result);
    // The steps of matchGroupPair, in their order.
    void matchCameras(std::span<Workload> ring, const FrameMatchState& previous, const ProjectionGroup& current,
                      const ProjectionGroup& earlier);
    void matchWorldPairs(std::span<Workload> ring, const FrameMatchState& previous, const ProjectionGroup& current,
                         const ProjectionGroup& earlier);
    void matchTilesAndLookAts(std::span<Workload> ring, const FrameMatchState& previous, const ProjectionGroup& current,
                              const ProjectionGroup& earlier, MatchResult& result);
};

// The name the workload queue's frame loop knows the record by.
using InterpolationFrame = FrameMatchState;

bool projectionFitsGroup(std::span<const Workload> ring, const ProjectionGroup& group, const ProjectionRef& ref);
void buildWorldIdIndex(Workload& workload);
// One world pair: history, decisions, the previous index, and the vertex
// and texcoord velocities of the pair's ranges.
void matchWorldTransform(Workload& cur, const Workload& prev, WorkloadMatch& slot, const WorkloadMatch* prevSlot,
                         uint32_t a, uint32_t b, VelocityChanges& changes);

struct WorldMatchCost {
    float cost[3];
    bool valid = false;
};
WorldMatchCost worldMatchCost(const Matrix4& curMatrix, const Matrix4& curViewProj, const Matrix4& prevMatrix,
                              const Matrix4& prevViewProj, const TransformInterpolationState* prevState);

} // namespace Glint
