// The upload processors: tiles and lookAts moved by their established
// per-frame steps, world and view-projection matrices blended at the frame's
// two weights, each re-uploaded through its own uploader.
#include "interpolation/upload_processors.h"

#include <cmath>

#include "workers/render_worker.h"

namespace Glint {

namespace {

// Produces the in-between tiles, lookAts and matrices of a game frame and hands them to the
// uploaders. For each kind, setup creates the uploader, process writes the blended streams into
// the workload's draw data, and upload queues pointers to those streams, so process has to come
// first. The match slots say what continues from the previous game frame; whatever has no match
// keeps its current value. World and view-projection matrices are computed at two weights,
// prevWeight and curWeight, while tiles and lookAts use curWeight alone.
constexpr uint32_t kNoOrigin = 2048;

// The listed workloads that exist in the ring.
template <typename F>
void forEachListed(const ProcessorContext& c, F&& f) {
    if (c.current == nullptr) {
        return;
    }
    for (uint32_t w : c.current->workloads) {
        if (w < c.ring.size()) {
            f(w, c.ring[w], c.current->slots[w]);
        }
    }
}

// The request holds a raw pointer to the source and the address of the target, so the stream must
// not be resized between this call and the upload.
BufferUploader::Upload request(const void* source, uint64_t count, uint64_t stride, BufferPair& target) {
    return {source, 0, count, stride, strata::RenderBufferFlags::STORAGE, {}, &target};
}

// Vectors are rows here, so column 0 alone yields clip-space x; scaling it changes the width of
// the picture and leaves y, z and w as they were.
void scaleFirstColumn(Matrix4& m, float h) {
    for (int r = 0; r < 4; r++) {
        m[r][0] *= h;
    }
}

// The viewport's area in 10.2, spanned by its clip ratios.
FixedPointRect viewportRect(const RSPViewport& v, const ClipRatios& ratios) {
    const auto edge = [](float translate, int16_t ratio, float scale) {
        // The factor 4 turns pixels into quarter pixels. With translate 160 and scale 160, ratio 1
        // gives 0 and ratio -1 gives 320 * 4 = 1280.
        return int32_t(lroundf((translate - float(ratio) * scale) * 4.0f));
    };
    const int32_t x0 = edge(v.translate[0], ratios[0], v.scale[0]);
    const int32_t x1 = edge(v.translate[0], ratios[2], v.scale[0]);
    const int32_t y0 = edge(v.translate[1], ratios[1], v.scale[1]);
    const int32_t y1 = edge(v.translate[1], ratios[3], v.scale[1]);
    // The sign of a ratio or scale decides which edge comes out smaller, so the edges are sorted
    // to keep left <= right and top <= bottom.
    return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

// The streams the view-projection processor writes, sized to its sources.
bool viewProjStreamsHold(const DrawData& d, uint32_t t) {
    return t < d.viewTransforms.size() && t < d.projTransforms.size() && t < d.viewProjTransforms.size() &&
           t < d.interpViewTransforms.size() && t < d.interpProjTransforms.size() &&
           t < d.interpViewProjTransforms.size() && t < d.prevInterpViewTransforms.size() &&
           t < d.prevInterpProjTransforms.size() && t < d.prevInterpViewProjTransforms.size();
}

} // namespace

UploadProcessor::~UploadProcessor() {
    if (uploader != nullptr) {
        uploader->stop();
    }
}

void UploadProcessor::setup(RenderWorker* worker) {
    // The old uploader is held until its replacement exists and is then stopped before it is
    // destroyed on return.
    std::unique_ptr<BufferUploader> old = std::move(uploader);
    uploader = std::make_unique<BufferUploader>(worker->device);
    if (old != nullptr) {
        old->stop();
    }
}

// Returns true only if something was handed to the uploader. Without a prior setup it does
// nothing, and an empty list is passed on only when the caller asks for it.
bool UploadProcessor::submit(const ProcessorContext& context, bool evenWhenEmpty) {
    if (uploader == nullptr || (requests.empty() && !evenWhenEmpty)) {
        return false;
    }
    uploader->submit(context.worker, requests);
    return true;
}

// The first flag needs just one of three reasons: an aspect scale away from 1, a matched previous
// frame or a free camera. These are the inputs that make ViewProjectionProcessor change a matrix.
// The tolerance lets a scale that is 1 up to rounding count as unscaled.
ProcessorRuns processorRuns(float aspectScale, bool previousMatched, bool freeCamera, const MatchResult& match) {
    return {std::fabs(aspectScale - 1.0f) > 1e-6f || previousMatched || freeCamera, previousMatched,
            match.runFirstProcessor, match.runSecondProcessor};
}

// A projection the blend may start or end at: a singular one (a frame that
// collapses the view) would sweep the in-between frames through it.
bool blendableProjection(const Matrix4& m) {
    float determinant = 0.0f;
    // Called for the determinant only; the inverse is dropped.
    invertMatrix(m, determinant);
    return isFiniteMatrix(m) && std::isfinite(determinant) && determinant != 0.0f;
}

// Normals need this matrix: under a non-uniform scale, the plain matrix would tilt them away from
// the perpendicular of their surface.
Matrix4 inverseTranspose(const Matrix4& m) {
    float determinant = 0.0f;
    const Matrix4 inverse = invertMatrix(m, determinant);
    Matrix4 t;
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            t[r][c] = inverse[c][r];
        }
    }
    return t;
}

void TileProcessor::process(const ProcessorContext& c) {
    forEachListed(c, [&](uint32_t, Workload& w, const WorkloadMatch& slot) {
        if (!slot.hasMatch) {
            return;
        }
        DrawData& d = w.drawData;
        // The copy gives the stream its size and leaves tiles without a valid delta at their
        // current place.
        d.interpRdpTiles = d.rdpTiles;
        for (size_t i = 0; i < d.rdpTiles.size() && i < slot.tileDeltas.size(); i++) {
            const TileDelta& delta = slot.tileDeltas[i];
            if (!delta.valid) {
                continue;
            }
            const RDPTile& from = d.rdpTiles[i];
            RDPTile& to = d.interpRdpTiles[i];
            const float current[4] = {from.uls, from.ult, from.lrs, from.lrt};
            float* out[4] = {&to.uls, &to.ult, &to.lrs, &to.lrt};
            // Each edge runs from its base at weight 0 to the current value at weight 1. With
            // current 12, base 10 and weight 0.25 it becomes 2 * 0.25 + 10 = 10.5.
            for (int k = 0; k < 4; k++) {
                *out[k] = (current[k] - delta.base[k]) * c.curWeight + delta.base[k];
            }
        }
    });
}

bool TileProcessor::upload(const ProcessorContext& c) {
    requests.clear();
    forEachListed(c, [&](uint32_t, Workload& w, const WorkloadMatch& slot) {
        // process leaves the stream of an unmatched workload untouched, so it may be stale or
        // empty and is not sent.
        if (slot.hasMatch) {
            requests.push_back(request(w.drawData.interpRdpTiles.data(), w.drawData.interpRdpTiles.size(),
                                       sizeof(RDPTile), w.drawBuffers.holder(Holder::RdpTiles)));
        }
    });
    return submit(c, false);
}

void LookAtProcessor::process(const ProcessorContext& c) {
    forEachListed(c, [&](uint32_t, Workload& w, const WorkloadMatch& slot) {
        if (!slot.hasMatch) {
            return;
        }
        DrawData& d = w.drawData;
        d.interpRspLookAts = d.rspLookAts;
        // The share of the last movement still to come. The step is taken back from the current
        // value: 0.8 with a delta of 0.2 at weight 0.25 gives 0.8 - 0.75 * 0.2 = 0.65, and weight
        // 1 gives 0.8 itself.
        const float behind = 1.0f - c.curWeight;
        for (size_t i = 0; i < d.rspLookAts.size() && i < slot.lookAtDeltas.size(); i++) {
            const LookAtDelta& delta = slot.lookAtDeltas[i];
            if (!delta.valid) {
                continue;
            }
            for (int k = 0; k < 3; k++) {
                d.interpRspLookAts[i].x[k] = d.rspLookAts[i].x[k] - behind * delta.deltaX[k];
                d.interpRspLookAts[i].y[k] = d.rspLookAts[i].y[k] - behind * delta.deltaY[k];
            }
        }
    });
}

bool LookAtProcessor::upload(const ProcessorContext& c) {
    requests.clear();
    forEachListed(c, [&](uint32_t, Workload& w, const WorkloadMatch& slot) {
        // Same condition as in process, so only streams refilled for this frame are queued.
        if (slot.hasMatch) {
            requests.push_back(request(w.drawData.interpRspLookAts.data(), w.drawData.interpRspLookAts.size(),
                                       sizeof(RSPLookAt), w.drawBuffers.holder(Holder::RspLookAts)));
        }
    });
    return submit(c, false);
}

void WorldTransformProcessor::process(const ProcessorContext& c) {
    forEachListed(c, [&](uint32_t, Workload& w, const WorkloadMatch& slot) {
        DrawData& d = w.drawData;
        d.interpWorldTransforms.clear();
        d.prevInterpWorldTransforms.clear();
        d.interpWorldTransformsInvT.clear();
        // Without a previous frame only the inverse transposes are filled. The two blended streams
        // stay empty, and upload sends the game's own matrices in their place.
        if (c.previous == nullptr || !slot.hasMatch || slot.previousWorkload >= c.ring.size()) {
            for (const Matrix4& m : d.worldTransforms) {
                d.interpWorldTransformsInvT.push_back(inverseTranspose(m));
            }
            return;
        }
        const std::vector<Matrix4>& previous = c.ring[slot.previousWorkload].drawData.worldTransforms;
        for (size_t i = 0; i < d.worldTransforms.size(); i++) {
            const Matrix4& current = d.worldTransforms[i];
            const TransformInterpolationState* s = i < slot.worldStates.size() ? &slot.worldStates[i] : nullptr;
            // previousIndex points into the matched workload's transforms and is checked against
            // their present count before use.
            if (s != nullptr && s->matched && s->previousIndex < previous.size()) {
                const Matrix4& before = previous[s->previousIndex];
                // Both weights blend the same pair, so the difference between the two results is
                // the movement between two displayed frames and not that of a whole game frame.
                const Matrix4 atPrevious = s->interpolate(c.prevWeight, before, current);
                const Matrix4 atCurrent = s->interpolate(c.curWeight, before, current);
                d.interpWorldTransforms.push_back(atCurrent);
                d.interpWorldTransformsInvT.push_back(inverseTranspose(atCurrent));
                d.prevInterpWorldTransforms.push_back(atPrevious);
            } else {
                // A transform without a match still adds one entry to each stream, which keeps the
                // indices aligned with worldTransforms. Equal entries mean it has no movement.
                d.interpWorldTransforms.push_back(current);
                d.interpWorldTransformsInvT.push_back(inverseTranspose(current));
                d.prevInterpWorldTransforms.push_back(current);
            }
        }
    });
}

bool WorldTransformProcessor::upload(const ProcessorContext& c) {
    requests.clear();
    forEachListed(c, [&](uint32_t, Workload& w, const WorkloadMatch& slot) {
        DrawData& d = w.drawData;
        // The size comparison guards the count n below, which is taken from worldTransforms and
        // used for the blended streams as well.
        const bool interpolated =
            c.previous != nullptr && slot.hasMatch && d.interpWorldTransforms.size() == d.worldTransforms.size();
        const Matrix4* world = interpolated ? d.interpWorldTransforms.data() : d.worldTransforms.data();
        // In the fallback both buffers get the same matrices, so the transforms show no movement
        // of their own.
        const Matrix4* before = interpolated ? d.prevInterpWorldTransforms.data() : d.worldTransforms.data();
        const uint64_t n = d.worldTransforms.size();
        DrawBuffers& b = w.drawBuffers;
        requests.push_back(request(world, n, sizeof(Matrix4), b.holder(Holder::WorldTransforms)));
        requests.push_back(request(before, n, sizeof(Matrix4), b.holder(Holder::PrevWorldTransforms)));
        requests.push_back(request(d.interpWorldTransformsInvT.data(), d.interpWorldTransformsInvT.size(),
                                   sizeof(Matrix4), b.holder(Holder::InvTWorldTransforms)));
    });
    // Submitted even when no workload is listed, unlike tiles and lookAts.
    return submit(c, true);
}

// The factor for clip-space x of one projection: 1 leaves it alone, 1 / aspectScale narrows it,
// for example 0.75 at a scale of 4/3. aspectScale must not be zero, and the pair and projection
// indices of ref must be valid, as neither is checked.
float aspectFactor(const Workload& w, const ProjectionRef& ref, float aspectScale) {
    const FramebufferPair& pair = w.fbPairs[ref.pair];
    const Projection& p = pair.projections[ref.projection];
    const DrawData& d = w.drawData;
    const uint32_t t = p.transformIndex;
    const uint32_t group = t < d.viewProjTransformGroups.size() ? d.viewProjTransformGroups[t] : UINT32_MAX;
    // A transform without a group gets aspect 0, the case that is decided from the rectangle
    // below. Aspect 2 narrows whatever the rectangle is, and other non-zero values leave the width
    // alone.
    const uint8_t aspect = group < d.transformGroups.size() ? d.transformGroups[group].aspect : 0;
    const float narrowed = 1.0f / aspectScale;
    if (aspect == 2) {
        return narrowed;
    }
    if (aspect != 0) {
        return 1.0f;
    }
    FixedPointRect r = p.rect;
    if (p.usesViewProjection() && t < d.rspViewports.size() && t < d.viewportClipRatios.size()) {
        // A projection through a viewport can draw no further than that viewport, so only the
        // common area counts as covered.
        r = r.intersection(viewportRect(d.rspViewports[t], d.viewportClipRatios[t]));
    }
    // The area must span the pair's scissor from side to side and be wider than tall. Partial
    // areas keep their width.
    const bool fullWidth = !r.isNull() && !r.isEmpty() && r.left <= pair.scissorRect.left &&
                           r.right >= pair.scissorRect.right && r.width(true, true) > r.height(true, true);
    // A missing origin entry counts as having an origin, so the projection is then not narrowed.
    const bool noOrigin = t < d.viewportOrigins.size() && d.viewportOrigins[t] == kNoOrigin;
    return fullWidth && noOrigin ? narrowed : 1.0f;
}

void ViewProjectionProcessor::processGroup(const ProcessorContext& c, const ProjectionGroup& group,
                                           uint32_t groupIndex) {
    for (const ProjectionRef& ref : group) {
        if (ref.workload >= c.ring.size() || c.current == nullptr) {
            continue;
        }
        Workload& w = c.ring[ref.workload];
        const Projection& p = w.fbPairs[ref.pair].projections[ref.projection];
        DrawData& d = w.drawData;
        const uint32_t t = p.transformIndex;
        // Skipped transforms keep the copies that process made beforehand.
        if (p.rect.isNull() || !viewProjStreamsHold(d, t)) {
            continue;
        }
        const WorkloadMatch& slot = c.current->slots[ref.workload];
        const TransformInterpolationState* s = nullptr;
        const DrawData* before = nullptr;
        // An enabled free camera turns blending off for the whole workload, including the
        // projections it does not replace.
        if (c.previous != nullptr && slot.hasMatch && !w.freeCamera.enabled && t < slot.viewProjStates.size() &&
            slot.viewProjStates[t].matched && slot.previousWorkload < c.ring.size()) {
            const DrawData& pd = c.ring[slot.previousWorkload].drawData;
            // The index is used on both the view and the projection stream, so the shorter one
            // sets the limit.
            if (slot.viewProjStates[t].previousIndex < std::min(pd.viewTransforms.size(), pd.projTransforms.size())) {
                s = &slot.viewProjStates[t];
                before = &pd;
            }
        }
        const float h = aspectFactor(w, ref, c.aspectScale);
        // Starting again from the game's matrices keeps a transform that several refs share from
        // being scaled more than once.
        d.interpViewTransforms[t] = d.viewTransforms[t];
        d.interpProjTransforms[t] = d.projTransforms[t];
        d.interpViewProjTransforms[t] = d.viewProjTransforms[t];
        // Perspective and orthographic groups are both numbered from 0, so the type has to be
        // checked along with the index.
        if (w.freeCamera.enabled && p.type == Projection::Perspective && groupIndex == w.freeCamera.group) {
            d.interpViewTransforms[t] = w.freeCamera.view;
            d.interpProjTransforms[t] = w.freeCamera.projection;
        }
        // Comes after the free camera's matrices are put in, so that they get the aspect factor
        // too.
        scaleFirstColumn(d.interpProjTransforms[t], h);
        if (s != nullptr) {
            const Matrix4& prevView = before->viewTransforms[s->previousIndex];
            d.interpViewTransforms[t] = s->interpolate(c.curWeight, prevView, d.viewTransforms[t]);
            d.prevInterpViewTransforms[t] = s->interpolate(c.prevWeight, prevView, d.viewTransforms[t]);
            const Matrix4& earlierProj = before->projTransforms[s->previousIndex];
            const bool blendable = blendableProjection(earlierProj) && blendableProjection(d.interpProjTransforms[t]);
            // The projection is blended only if the camera itself moves by translation or
            // rotation. Otherwise, or if either end is singular, both weights use the current
            // projection.
            if ((s->interpolateTranslation || s->interpolateRotation) && blendable) {
                Matrix4 prevProj = earlierProj;
                // The earlier projection is the game's unscaled one. Without the same factor the
                // blend would start at another width and the picture would stretch between frames.
                scaleFirstColumn(prevProj, h);
                // Kept aside because the next line overwrites the stream entry that the blend at
                // prevWeight still needs.
                const Matrix4 current = d.interpProjTransforms[t];
                d.interpProjTransforms[t] = lerpMatrix(prevProj, current, c.curWeight);
                d.prevInterpProjTransforms[t] = lerpMatrix(prevProj, current, c.prevWeight);
            } else {
                d.prevInterpProjTransforms[t] = d.interpProjTransforms[t];
            }
        } else {
            d.prevInterpViewTransforms[t] = d.interpViewTransforms[t];
            d.prevInterpProjTransforms[t] = d.interpProjTransforms[t];
        }
        // The product is formed from the blended parts, since blending finished view-projection
        // matrices would not keep the view rotation rigid.
        d.interpViewProjTransforms[t] = multiplyMatrix(d.interpViewTransforms[t], d.interpProjTransforms[t]);
        d.prevInterpViewProjTransforms[t] =
            multiplyMatrix(d.prevInterpViewTransforms[t], d.prevInterpProjTransforms[t]);
    }
}

void ViewProjectionProcessor::process(const ProcessorContext& c) {
    // All six streams are filled before any group is handled: processGroup skips transforms beyond
    // their size, and those in no group are uploaded with these values.
    forEachListed(c, [&](uint32_t, Workload& w, const WorkloadMatch&) {
        DrawData& d = w.drawData;
        d.interpViewTransforms = d.viewTransforms;
        d.interpProjTransforms = d.projTransforms;
        d.interpViewProjTransforms = d.viewProjTransforms;
        d.prevInterpViewTransforms = d.viewTransforms;
        d.prevInterpProjTransforms = d.projTransforms;
        d.prevInterpViewProjTransforms = d.viewProjTransforms;
    });
    if (c.current == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < c.current->perspectiveGroups.size(); i++) {
        processGroup(c, c.current->perspectiveGroups[i], i);
    }
    for (uint32_t i = 0; i < c.current->orthographicGroups.size(); i++) {
        // The index restarts at 0 for this list; processGroup relies on the projection type to
        // tell the two lists apart.
        processGroup(c, c.current->orthographicGroups[i], i);
    }
}

bool ViewProjectionProcessor::upload(const ProcessorContext& c) {
    requests.clear();
    forEachListed(c, [&](uint32_t, Workload& w, const WorkloadMatch&) {
        // Only the product at curWeight is queued here; the separate view and projection streams
        // and those at prevWeight stay in the draw data.
        requests.push_back(request(w.drawData.interpViewProjTransforms.data(),
                                   w.drawData.interpViewProjTransforms.size(), sizeof(Matrix4),
                                   w.drawBuffers.holder(Holder::ViewProjTransforms)));
    });
    return submit(c, true);
}

} // namespace Glint
