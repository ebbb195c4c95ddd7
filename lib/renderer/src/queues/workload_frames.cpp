// One taken workload: settings, the displayed framebuffer, the number of
// output frames, the handshake with the present thread and the frames.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "framebuffers/framebuffer.h"
#include "framebuffers/framebuffer_manager.h"
#include "framebuffers/render_target.h"
#include "framebuffers/render_target_manager.h"
#include "queues/present_queue.h"
#include "queues/ring_cursor.h"
#include "queues/shared_resources.h"
#include "queues/workload_queue.h"
#include "textures/texture_cache.h"

namespace Glint {

namespace {

// The baseline for the horizontal scale and the lower bound of the Expand mode. A 16:9 target over
// this 4:3 gives an aspectRatioScale of about 1.333.
constexpr float kNativeAspect = 4.0f / 3.0f;

bool noInterpolationRequested() {
    // The environment is read once, on the first call, so a later change of the variable has no
    // effect. Being set is enough; its value is not looked at.
    static const bool set = std::getenv("BRX_NO_INTERP") != nullptr;
    return set;
}

struct Displayed {
    RenderTargetKey key;
    // Stays -1, with a null key, when no candidate pair was displayed. countOutputFrames then
    // refuses to interpolate, and no pair index in drawPair equals it.
    int32_t pairIndex = -1;
    // The images that may be interpolated, for the workload's present record.
    std::vector<uint32_t> frameAddresses;
};

// Newest pair first; only a framebuffer the present thread showed counts.
Displayed findDisplayed(const Workload& workload, SharedResources& shared) {
    Displayed found;
    // Held for the whole walk because addressSet is rebuilt here from nothing, and other threads
    // must not see it half filled.
    std::lock_guard lock(shared.targetsMutex);
    shared.addressSet.clear();
    // The count is capped by the vector's real size, so the indices below stay in range even if
    // fbPairCount is larger.
    const uint32_t count = std::min<uint32_t>(workload.fbPairCount, static_cast<uint32_t>(workload.fbPairs.size()));
    // The test happens before the decrement, so i runs from count - 1 down to 0 and a count of
    // zero skips the loop without wrapping the unsigned index.
    for (uint32_t i = count; i-- > 0;) {
        const FramebufferPair& pair = workload.fbPairs[i];
        // Pairs are met newest first, so an address already in the set belongs to a newer pair.
        // Older pairs on the same image are skipped, as are pairs that drew nothing.
        if (pair.drawColorRect.isEmpty() || shared.addressSet.count(pair.colorAddress) != 0) {
            continue;
        }
        const bool candidate = isInterpolationCandidate(pair);
        if (candidate) {
            // Collected for every candidate, even after the displayed one is found, because the
            // present thread needs the whole list to mark the image it shows.
            found.frameAddresses.push_back(pair.colorAddress);
        }
        shared.addressSet.insert(pair.colorAddress);
        // The null-key test makes the newest displayed candidate win; later matches in the walk
        // are older and leave key and pairIndex alone.
        if (candidate && found.key.isNull() && shared.framebufferManager != nullptr) {
            const Framebuffer* fb = shared.framebufferManager->find(pair.colorAddress);
            if (fb != nullptr && fb->displayed) {
                found.key = {pair.colorAddress, pair.colorWidth, pair.colorSiz, RenderTarget::kColor};
                found.pairIndex = static_cast<int32_t>(i);
            }
        }
    }
    return found;
}

} // namespace

// Turns the user configuration, the swap-chain size and the display rate into the settings of one
// workload, and writes the resulting scale and target rate back for the other threads. When the
// sizes changed it also empties the render targets, so it must run before anything of the workload
// is drawn.
void WorkloadQueue::refreshSettings(FrameSettings& settings, const uint32_t videoResolution[2]) {
    SharedResources& shared = *references.sharedResources;
    std::lock_guard lock(shared.mutex);
    // Read and cleared under the same lock, so a resize that arrives after this point sets the
    // flag again and is picked up by the next workload.
    const bool swapChainChanged = shared.swapChainChanged;
    shared.swapChainChanged = false;
    // A height of zero counts as 240 and smaller heights are raised to 60, which also keeps the
    // division for the integer scale away from zero.
    const uint32_t viHeight = videoResolution[1] == 0 ? 240 : std::max<uint32_t>(videoResolution[1], 60);
    const UserConfiguration& config = shared.userConfig;
    const uint32_t width = shared.swapChainWidth;
    const uint32_t height = shared.swapChainHeight;
    using Aspect = UserConfiguration::AspectRatio;

    settings.nativeAspectRatio = kNativeAspect;
    settings.targetAspectRatio = kNativeAspect;
    if (config.aspectRatio == Aspect::Manual) {
        settings.targetAspectRatio = static_cast<float>(config.aspectTarget);
    } else if (config.aspectRatio == Aspect::Expand && width != 0 && height != 0) {
        // The window's shape, but never narrower than 4:3: 1920x1080 gives 1.778, while 600x800
        // stays at 1.333.
        settings.targetAspectRatio = std::max(kNativeAspect, static_cast<float>(width) / static_cast<float>(height));
    }
    settings.extendedAspectFactor = 0.0f;
    if (config.extAspectRatio == Aspect::Expand) {
        settings.extendedAspectFactor = 1.0f;
    } else if (config.extAspectRatio == Aspect::Manual && width != 0 && height != 0) {
        // The factor is the share of the extra width that is wanted. With a 16:9 target and 14:9
        // wanted, 0.222 / 0.444 gives 0.5. It is capped at 1 and stays 0 when either side has no
        // extra width.
        const float wanted = static_cast<float>(config.extAspectTarget) - kNativeAspect;
        const float available = settings.targetAspectRatio - kNativeAspect;
        if (wanted > 0.0f && available > 0.0f) {
            settings.extendedAspectFactor = std::min(1.0f, wanted / available);
        }
    }
    float vertical = 1.0f;
    if (config.resolution == UserConfiguration::Resolution::Manual) {
        vertical = static_cast<float>(config.resolutionMultiplier);
    } else if (config.resolution == UserConfiguration::Resolution::WindowIntegerScale && height != 0) {
        // Division rounded up, so the image is at least as tall as the window: 1080 over 240 is
        // 4.5 and becomes 5.
        vertical = static_cast<float>(std::max<uint32_t>(1, (height + viHeight - 1) / viHeight));
    }
    settings.aspectRatioScale = settings.targetAspectRatio / settings.nativeAspectRatio;
    // Only the horizontal scale carries the aspect ratio. With a vertical scale of 5 and a 16:9
    // target the pair is about 6.67 by 5.
    settings.resolutionScale[0] = settings.aspectRatioScale * vertical;
    settings.resolutionScale[1] = vertical;
    settings.downsampleMultiplier = static_cast<uint32_t>(std::max(1, config.downsampleMultiplier));
    shared.resolutionScale.x = settings.resolutionScale[0];
    shared.resolutionScale.y = settings.resolutionScale[1];

    using Rate = UserConfiguration::RefreshRate;
    settings.targetRate = 0;
    // A rate of 0 means no interpolation. A manual rate below zero becomes 0, and one above the
    // display's is lowered to it, but only when the display's rate is known, that is, not 0.
    if (config.refreshRate == Rate::Manual) {
        settings.targetRate = static_cast<uint32_t>(std::max(0, config.refreshRateTarget));
        if (shared.refreshRate != 0 && shared.refreshRate < settings.targetRate) {
            settings.targetRate = shared.refreshRate;
        }
    } else if (config.refreshRate == Rate::Display) {
        settings.targetRate = shared.refreshRate;
    }
    shared.targetRate = settings.targetRate;
    settings.postBlendNoise = shared.emulatorConfig.postBlendNoise;
    settings.postBlendNoiseNegative = shared.emulatorConfig.postBlendNoiseNegative;

    if (swapChainChanged || shared.resolutionChanged) {
        {
            std::unique_lock frames(shared.presentFramesMutex);
            // The present thread may still be showing frames from the targets about to be
            // destroyed, so wait until it has presented all that are ready. Clearing running also
            // ends the wait, so shutdown does not hang here.
            shared.presentFramesCondition.wait(frames, [&] {
                const PresentFrames& current = shared.presentFrames[shared.presentFramesIndex];
                return current.presentedCount >= current.readyCount || !running.load();
            });
        }
        std::lock_guard targets(shared.targetsMutex);
        if (framebufferStorageCache != nullptr) {
            // The storages were made from pointers to the targets, so they go before the targets
            // themselves.
            framebufferStorageCache->clear();
        }
        if (shared.renderTargetManager != nullptr) {
            shared.renderTargetManager->destroyAll();
        }
        shared.resolutionChanged = false;
        // growInterpolationTargets finds the list empty and makes as many targets as the workload
        // needs.
        shared.interpolationTargets.clear();
    }
    if (shared.userConfigChanged) {
        // The flag is changed under idleMutex before the notify, so a thread waiting on
        // idleCondition cannot miss the change. userConfigChanged itself stays set until
        // finishTakenWorkload clears it.
        std::lock_guard idle(idleMutex);
        idleWorkEnabled = config.idleWorkActive;
        idleCondition.notify_all();
    }
}

// What the steps of processTakenWorkload share over one taken workload.
struct WorkloadQueue::TakenWorkload {
    Workload& workload;
    uint32_t index = 0;
    // Settings and accumulators belong to the caller and carry over from one workload to the next;
    // the rest of the struct lives for this workload only.
    FrameSettings& settings;
    Accumulators& acc;
    uint64_t start = 0;
    InterpolationFrame* current = nullptr;
    InterpolationFrame* previous = nullptr;
    Displayed displayed{};
    uint32_t targetRate = 0;
    uint32_t gameRate = 0;
    // At least 1, which drawOutputFrames relies on when it divides the remaining time by it and
    // growInterpolationTargets when it subtracts one.
    uint32_t frames = 1;
    bool interpolate = false;
    MatchResult match{};
    float frameDuration = 0.0f;
    PresentFrames* previousRecord = nullptr;
    bool samePresent = false;
    // A copy taken before the new record is cleared, so the ready count of the earlier frames can
    // be read later without the lock.
    PresentFrames previousSnapshot{};
    uint32_t sampleCount = 1;
};

void WorkloadQueue::processTakenWorkload(uint32_t index, FrameSettings& settings, Accumulators& acc) {
    Workload& workload = workloads[index];
    if (references.presentQueue != nullptr) {
        references.presentQueue->waitForPresented(workload.presentId);
    }
    // The wait above may have ended because of shutdown, so check before touching the frame state.
    if (!running.load()) {
        return;
    }
    TakenWorkload t{workload, index, settings, acc, now()};
    workloadTimer.start();
    refreshSettings(settings, workload.videoResolution);

    InterpolationFrame& currentBefore = interpolationFrames[currentFrameIndex];
    // A new workload swaps the two frames, and the old current one becomes the previous one to
    // match against. A replay of the slot already held skips the swap; swapping would make the
    // workload its own predecessor.
    if (!workload.replay || (!currentBefore.workloads.empty() && currentBefore.workloads[0] != index)) {
        previousFrameIndex = currentFrameIndex;
        currentFrameIndex ^= 1;
    }
    t.current = &interpolationFrames[currentFrameIndex];
    t.previous = &interpolationFrames[previousFrameIndex];
    t.current->setWorkloads(workloads, index);

    // The steps below depend on this order: the frame count needs the displayed key, the handshake
    // record needs the frame count, and the interpolation targets need both the count and the
    // key's address.
    t.displayed = findDisplayed(workload, *references.sharedResources);
    t.targetRate = settings.targetRate;
    t.gameRate = workload.gameFrameRate;
    countOutputFrames(t);
    startHandshake(t);
    growInterpolationTargets(t);
    drawOutputFrames(t);
    finishTakenWorkload(t);
}

// How many output frames the workload gets: with a target rate above the
// game's and a displayed framebuffer, as many as the two accumulators allow.
void WorkloadQueue::countOutputFrames(TakenWorkload& t) {
    Accumulators& acc = t.acc;
    const uint32_t targetRate = t.targetRate;
    const uint32_t gameRate = t.gameRate;
    // Both counters restart together, since only their difference and their position relative to
    // each other matter.
    auto resetAccumulators = [&] {
        acc.target = 0;
        acc.game = 0;
        acc.lastGameRate = gameRate;
        acc.lastTargetRate = targetRate;
    };
    if (targetRate != 0) {
        matchingTimer.reset();
        matchingTimer.start();
        // Runs whenever a target rate is set, even if the workload then gets a single frame, so
        // the match result is also there for replays.
        t.match = matchFrame(*t.current, *t.previous);
        matchingTimer.end();
        matchingTimer.log();
        if (t.workload.replay || gameRate == 0 || targetRate <= gameRate || t.displayed.key.isNull() ||
            noInterpolationRequested()) {
            resetAccumulators();
        } else {
            if (gameRate != acc.lastGameRate || targetRate != acc.lastTargetRate) {
                resetAccumulators();
            }
            // The counters carry the remainder between workloads. At a target of 60 and a game
            // rate of 25, the first workload gets 60 / 25 = 2 frames and moves game to 50, the
            // second (120 - 50) / 25 = 2, the third (180 - 100) / 25 = 3.
            acc.target += targetRate;
            // The target side is never behind the game side here.
            t.frames = static_cast<uint32_t>((acc.target - acc.game) / gameRate);
            t.interpolate = true;
            // After takeInterpolationTarget had to wait for the present thread, one frame is given
            // up to catch up. Its game time is still counted, so it does not come back with the
            // next workload, and at least one frame is left.
            if (t.frames >= 2 && acc.catchUpPending) {
                acc.game += gameRate;
                t.frames -= 1;
                acc.catchUpPending = false;
            }
        }
    }
    // In seconds: 1 / 60 for interpolated frames at a target of 60, the game's own interval
    // otherwise, and about a thirtieth when the game rate is unknown.
    t.frameDuration = t.interpolate   ? 1.0f / static_cast<float>(targetRate)
                      : gameRate != 0 ? 1.0f / static_cast<float>(gameRate)
                                      : 0.033333335f;
    SharedResources& shared = *references.sharedResources;
    std::lock_guard lock(shared.mutex);
    shared.gameFrameRate = gameRate;
}

// The handshake record of this workload. A new present id takes the other
// record, once the present thread no longer shows it: an entry may show the
// older workload's frames after the newer one was taken.
void WorkloadQueue::startHandshake(TakenWorkload& t) {
    SharedResources& shared = *references.sharedResources;
    t.samePresent = t.workload.presentId == lastPresentId;
    std::unique_lock lock(shared.presentFramesMutex);
    PresentFrames* previousRecord = &shared.presentFrames[shared.presentFramesIndex];
    t.previousRecord = previousRecord;
    if (t.samePresent) {
        // The same record is used again, so its published frames must have been shown before it is
        // cleared below. A workload without interpolation does not wait.
        if (t.interpolate) {
            shared.presentFramesCondition.wait(lock, [&] {
                return previousRecord->presentedCount == 0 ||
                       previousRecord->presentedCount >= previousRecord->readyCount || !running.load();
            });
        }
    } else {
        const PresentFrames& replaced = shared.presentFrames[shared.presentFramesIndex ^ 1];
        shared.presentFramesCondition.wait(lock, [&] { return !replaced.showing || !running.load(); });
        shared.presentFramesIndex ^= 1;
        lastPresentId = t.workload.presentId;
    }
    // Must come before the reset: with the same present id, previousRecord is the very record that
    // is cleared next.
    t.previousSnapshot = *t.previousRecord;
    PresentFrames& record = shared.presentFrames[shared.presentFramesIndex];
    record = PresentFrames{};
    record.frameCount = t.frames;
    record.workloadId = t.workload.id;
    // Moved, so the list in t.displayed must not be used afterwards; its key and pair index are
    // still valid.
    record.frameAddresses = std::move(t.displayed.frameAddresses);
}

void WorkloadQueue::growInterpolationTargets(TakenWorkload& t) {
    SharedResources& shared = *references.sharedResources;
    t.sampleCount = shared.renderTargetManager != nullptr ? shared.renderTargetManager->multisampling.sampleCount : 1;
    // Without multisampling the first frame is drawn into the regular target, so 3 frames need 2
    // extra. With 2 samples or more every interpolated frame is copied out, so 3 frames need 3.
    // One plain frame needs none.
    const uint32_t needed = (!t.interpolate || t.sampleCount < 2) ? t.frames - 1 : t.frames;
    if (needed > shared.interpolationTargets.size()) {
        std::lock_guard lock(shared.targetsMutex);
        const size_t old = shared.interpolationTargets.size();
        shared.interpolationTargets.resize(needed);
        Multisampling single;
        const bool hdr = shared.renderTargetManager != nullptr && shared.renderTargetManager->usesHDR;
        // The list only grows here, and only the new slots are filled; existing targets keep their
        // place and their contents.
        for (size_t i = old; i < needed; ++i) {
            shared.interpolationTargets[i] =
                std::make_unique<RenderTarget>(t.displayed.key.address, RenderTarget::kColor, single, hdr);
        }
    }
}

// The output frames inside the game frame's budget: a frame that would end
// past its share is dropped, and a newer workload stops the rest.
void WorkloadQueue::drawOutputFrames(TakenWorkload& t) {
    const uint32_t gameRate = t.gameRate;
    const uint32_t frames = t.frames;
    // In microseconds, the unit of now(): a game rate of 30 gives 33333. An unknown rate gives 0,
    // which turns the dropping of frames off.
    const int64_t budget = gameRate == 0 ? 0 : 1000000 / gameRate;
    const int64_t remaining = budget - static_cast<int64_t>(now() - t.start);
    // The time left after matching and the handshake, split evenly: 30000 left for 3 frames gives
    // 10000 each.
    const int64_t perFrame = remaining / static_cast<int64_t>(frames);
    const uint64_t budgetStart = now() - t.start;
    double processingSum = 0.0;
    uint32_t processedFrames = 0;
    bool dropped = false;
    bool stoppedForNewer = false;
    uint32_t targetNumber = 0;

    for (uint32_t k = 0; k < frames && !stoppedForNewer; ++k) {
        // The first frame is always drawn, however late the workload is.
        if (k > 0 && budget > 0) {
            const int64_t elapsed = static_cast<int64_t>(now() - t.start - budgetStart);
            const double average = processedFrames == 0 ? 0.0 : processingSum / processedFrames;
            // With 30000 left and 3 frames, the third is dropped once more than 20000 have passed,
            // or when the time passed plus the average frame cost exceeds 30000.
            if (elapsed > static_cast<int64_t>(k) * perFrame || elapsed + average > static_cast<double>(remaining)) {
                // A dropped frame still uses up its game time, so the frames after it keep their
                // proper weights and the accumulators stay in step.
                t.acc.game += gameRate;
                dropped = true;
                continue;
            }
        }
        ProcessArguments arguments = frameArguments(t);
        uint64_t nextGame = t.acc.game;
        if (t.interpolate) {
            interpolationWeights(t.acc.game, t.acc.target, gameRate, t.targetRate, arguments.weightStart,
                                 arguments.weightEnd);
            nextGame = t.acc.game + gameRate;
        }
        const bool takesTarget = t.interpolate && !(k == 0 && t.sampleCount < 2);
        if (takesTarget) {
            // Targets are numbered apart from k, so a dropped frame leaves no gap in the sequence
            // that the present thread counts.
            takeInterpolationTarget(t, arguments, targetNumber++);
        }
        const uint64_t frameStart = now();
        processWorkload(arguments);
        // The workload counts as processed after its first frame, so those waiting for its id do
        // not wait for the interpolated ones as well.
        if (k == 0) {
            std::lock_guard lock(processedMutex);
            processedWorkloadId = t.workload.id;
            processedCondition.notify_all();
        }
        // Without multisampling the first frame went to the regular target and is not counted in
        // readyCount, which counts interpolation targets only.
        if (t.interpolate && (k > 0 || t.sampleCount >= 2)) {
            stoppedForNewer = publishReadyFrame(t, k, nextGame);
        }
        processingSum += static_cast<double>(now() - frameStart);
        processedFrames += 1;
        t.acc.game = nextGame;
    }
    // Fewer frames than frameCount will come, so the record is marked stopped and the present
    // thread woken. When a newer workload stopped the loop, publishReadyFrame has already done
    // this.
    if (dropped && !stoppedForNewer) {
        SharedResources& shared = *references.sharedResources;
        std::lock_guard lock(shared.presentFramesMutex);
        shared.presentFrames[shared.presentFramesIndex].stopped = true;
        shared.presentFramesCondition.notify_all();
    }
}

WorkloadQueue::ProcessArguments WorkloadQueue::frameArguments(const TakenWorkload& t) {
    ProcessArguments arguments;
    arguments.current = t.current;
    arguments.previous = t.previous;
    arguments.settings = &t.settings;
    arguments.debuggerView = &t.workload.debuggerView;
    arguments.frameDuration = t.frameDuration;
    arguments.displayedKey = t.displayed.key;
    arguments.displayedPairIndex = t.displayed.pairIndex;
    arguments.match = t.match;
    // A replay without interpolation takes its blend from the debugger: a replayWeight of 0.25
    // gives 0.75 for the start and 0.25 for the end. Interpolated frames get their weights in
    // drawOutputFrames.
    if (!t.interpolate && t.workload.replay) {
        arguments.weightStart = 1.0f - t.workload.debuggerView.replayWeight;
        arguments.weightEnd = t.workload.debuggerView.replayWeight;
    }
    return arguments;
}

// Interpolation target n for this frame; while the present thread still
// shows the previous workload's frame n, the frame waits for it.
void WorkloadQueue::takeInterpolationTarget(TakenWorkload& t, ProcessArguments& arguments, uint32_t n) {
    SharedResources& shared = *references.sharedResources;
    arguments.interpolationTarget =
        n < shared.interpolationTargets.size() ? shared.interpolationTargets[n].get() : nullptr;
    // Counted from 1; preparePair uses it as the storage key's discriminator.
    arguments.interpolatedFrameNumber = n + 1;
    // With the same present id the handshake has already waited for the old frames. Otherwise only
    // as many targets as the previous workload published can still be on show.
    if (!t.samePresent && t.previousSnapshot.readyCount > 0 && n < t.previousSnapshot.readyCount) {
        PresentFrames* previousRecord = t.previousRecord;
        std::unique_lock lock(shared.presentFramesMutex);
        // The present thread is behind, so the next interpolated workload that has at least two
        // frames gives one up.
        if (previousRecord->presentedCount <= n) {
            t.acc.catchUpPending = true;
        }
        shared.presentFramesCondition.wait(lock, [&] { return previousRecord->presentedCount > n || !running.load(); });
    }
}

// Frame k is ready for the present thread; true when a newer workload waits,
// which stops the rest (their game time is skipped in nextGame).
bool WorkloadQueue::publishReadyFrame(TakenWorkload& t, uint32_t k, uint64_t& nextGame) {
    bool more = false;
    bool newer = false;
    {
        // The ring's state is read in its own scope, so ringMutex is released before
        // presentFramesMutex is taken.
        std::lock_guard lock(ringMutex);
        more = t.frames > k + 1;
        newer = writeCursor.load() != readCursor.load();
    }
    SharedResources& shared = *references.sharedResources;
    std::lock_guard lock(shared.presentFramesMutex);
    PresentFrames& record = shared.presentFrames[shared.presentFramesIndex];
    record.stopped = more && newer;
    record.readyCount += 1;
    bool stoppedForNewer = false;
    if (more && newer) {
        // nextGame already includes frame k, so only the frames after it are added: with 4 frames
        // and k at 1, two more game steps are skipped.
        nextGame += static_cast<uint64_t>(t.frames - k - 1) * t.gameRate;
        stoppedForNewer = true;
    }
    shared.presentFramesCondition.notify_all();
    return stoppedForNewer;
}

void WorkloadQueue::finishTakenWorkload(TakenWorkload& t) {
    SharedResources& shared = *references.sharedResources;
    {
        std::lock_guard lock(shared.mutex);
        // The flag is cleared once the workload has been drawn, and userConfigApplied tells the
        // others that this happened.
        if (shared.userConfigChanged) {
            shared.userConfigApplied = true;
            shared.userConfigChanged = false;
        }
    }
    // A replay takes an entry that was counted when it was first processed, so the cursor stays
    // where it is.
    if (!t.workload.replay) {
        std::lock_guard lock(ringMutex);
        lastProcessedCursor.store(ring::next(lastProcessedCursor.load()));
    }
    workloadTimer.end();
    workloadTimer.log();
    workloadTimer.reset();
}

} // namespace Glint
