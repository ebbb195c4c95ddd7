// The table of the game's fixed blocks; record headers give the addresses
// and sizes, the landed engine blocks come from the engine's address list.
#include "game/memory_map.h"

#include <algorithm>
#include <cstdio>

#include "game/arena_unit/arena_records.h"
#include "game/audio_library/addresses.h"
#include "game/engine/addresses.h"
#include "game/engine/animation_records.h"
#include "game/engine/audio_records.h"
#include "game/engine/entity_records.h"
#include "game/engine/file_table_records.h"
#include "game/engine/frame_records.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/pads_records.h"
#include "game/engine/roster_records.h"
#include "game/engine/scene_records.h"
#include "game/engine/scheduler_records.h"
#include "game/engine/text_records.h"
#include "game/front_end/backdrop_records.h"
#include "game/front_end/curve_records.h"
#include "game/front_end/dialog_records.h"
#include "game/front_end/frame_loop_records.h"
#include "game/front_end/grid_page_records.h"
#include "game/front_end/image_cache_records.h"
#include "game/front_end/layer_records.h"
#include "game/front_end/menu_flow_records.h"
#include "game/front_end/menu_records.h"
#include "game/front_end/pairing_grid_records.h"
#include "game/front_end/pak_save_image_records.h"
#include "game/front_end/screen_records.h"
#include "game/front_end/series_records.h"
#include "game/front_end/text_item_records.h"
#include "game/front_end/title_records.h"
#include "game/front_end/transition_records.h"
#include "game/match/action_records.h"
#include "game/match/camera_records.h"
#include "game/match/carried_object_records.h"
#include "game/match/chain_struggle_records.h"
#include "game/match/cpu_records.h"
#include "game/match/effect_slot_records.h"
#include "game/match/hud_records.h"
#include "game/match/layer_records.h"
#include "game/match/match_loop_records.h"
#include "game/match/move_records.h"
#include "game/match/participant_records.h"
#include "game/match/placement_records.h"
#include "game/match/random_records.h"
#include "game/match/scene_records.h"

namespace brx::memory_map {

namespace {

namespace e = brx::engine;
namespace a = brx::arena;
namespace f = brx::front_end;
namespace m = brx::match;
// A row placed in kMain is checked against blocks of every area, because may_meet() pairs main
// with both overlays. It is also the default of array(), so a row that leaves the area out gets
// the widest check.
constexpr Area kMain = Area::main;
// Rows with this area are never held against kMatch rows. A block filed under the wrong overlay
// would therefore hide a real clash with its true neighbours, or report one with blocks it never
// shares memory with.
constexpr Area kFront = Area::front_end;
constexpr Area kMatch = Area::match;

// Builds a row for count entries of size bytes. The same size is passed on both sides of the
// count, so the entries lie end to end with no gap; four entries of 6 bytes, for example, cover 24
// bytes. The row gets no union name, so an overlap with another block passes only if kDeclared
// lists it.
constexpr MapBlock array(const char* name, uint32_t address, uint32_t size, uint32_t count, Area area = kMain) {
    return {name, address, size, count, size, area, nullptr};
}
// Builds a row for one record of type R laid over memory that other records use too. The size
// comes from R itself, so the row follows the record when its layout changes. The union name is a
// required argument here, since views at a shared address would otherwise be reported against each
// other.
template <typename R>
constexpr MapBlock view(const char* name, uint32_t address, Area area, const char* union_name) {
    return {name, address, R::size, 1, R::size, area, union_name};
}

// A union name is a tag: is_declared() accepts every overlap between two rows whose tags have the
// same text, whatever its extent. A tag should therefore go only on blocks that are meant to share
// storage, as a mistaken address inside the group goes unreported.
constexpr const char* kScratchUnion = "front-end scratch words";
// This tag spans two start addresses, kRowWords and kStatisticsWords. Views at the first may run
// into views at the second without a report, which separate tags for the two groups would not
// allow.
constexpr const char* kRowUnion = "front-end row words";
// Held stance A and the hold-prone counters are two rows for one address, and the tag is what
// keeps that pair out of the report. Held stance B has no tag, so it has to stay clear of both.
constexpr const char* kStanceUnion = "held-stance counters";

// Row order is free as far as the check goes, but it decides which block of a clash is named first
// and how describe() orders rows with equal area and address. Names are more than labels:
// kDeclared refers to rows by exact text, so renaming a row there means renaming it here as well.
// The two arena objects rows take their size from the arena state address minus a handle address,
// so the handle has to lie below the state or the unsigned difference wraps to a huge size.
constexpr MapBlock kBlocks[] = {
    // Engine blocks that landed with the boot, scheduler, scene, audio and pad code.
    block("scheduler", e::kSchedulerBlock, kMain),
    raw("DMA reply queue", e::kDmaReplyQueue, 24),
    raw("DMA I/O message", e::kDmaIoMessage, 24),
    array("list buffers", e::kListBuffers, 4, e::kListBufferCount),
    raw("graphics thread client", e::kGfxClient, 8),
    array("graphics client slots", e::kGfxClientSlots, 4, e::kGfxClientCapacity),
    raw("graphics video mode", e::kGfxVideoMode, e::kViModeSize),
    array("draw list", e::kDrawList, 4, e::kDrawRecordCapacity),
    global("draw record pool count", e::kDrawRecordPoolCount),
    global("draw list count", e::kDrawListCount),
    array("collected layers", e::kCollectedLayers, 1, e::kDrawRecordCapacity),
    array("collected flags", e::kCollectedFlags, 1, e::kDrawRecordCapacity),
    array("collected tables", e::kCollectedTables, e::kCollectedTableBytes, 2),
    raw("view-projection matrix", e::kViewProjectionMatrix, 64),
    block("audio heap", e::kAudioHeapBlock, kMain),
    block("audio synthesizer", e::kSynthesizerBlock, kMain),
    block("synthesizer config", e::kSynthConfigBlock, kMain),
    raw("audio library synthesizer word", audiolib::kSynthesizerWord, 4),
    block("sample read messages", e::kSampleReadMessageBlock, kMain),
    block("sample cache lines", e::kSampleCacheLineBlock, kMain),
    array("audio frames", e::kAudioFrames, 4, e::kAudioFrameCount),
    raw("SI queue", e::kSiQueue, 24),
    array("controller statuses", e::kControllerStatuses, 4, e::kPadPorts),
    array("current pads", e::kCurrentPads, 6, e::kPadPorts),
    array("previous pads", e::kPreviousPads, 6, e::kPadPorts),
    array("Rumble Pak handles", e::kRumblePakHandles, 104, e::kPadPorts),
    block("pad records", e::kPadRecordBlock, kMain),
    raw("perspective matrix", e::kPerspectiveMatrix, 64),
    raw("view matrix", e::kViewMatrix, 64),

    // Engine blocks of the animation, entity, text and roster code.
    block("file table words", e::kFileTableWords, kMain),
    block("stream buffers", e::kStreamBuffers, kMain),
    block("character slots", e::kCharacterSlots, kMain),
    block("animation table words", e::kAnimationTableWords, kMain),
    block("character bones", e::kCharacterBones, kMain),
    block("next key-frame positions", e::kNextPositions, kMain),
    block("next key-frame rotations", e::kNextRotations, kMain),
    block("animation globals", e::kAnimationGlobals, kMain),
    block("rope contact rows", e::kContactRopes, kMain),
    block("rope contact side rows", e::kContactSides, kMain),
    block("bone scratch matrices", e::kBoneScratchMatrices, kMain),
    block("bone pre-translations", e::kBonePreTranslations, kMain),
    block("rope side nodes", e::kRopeSideNodes, kMain),
    block("rope sides", e::kRopeSides, kMain),
    block("rope states", e::kRopeStates, kMain),
    block("rope contacts", e::kRopeContacts, kMain),
    block("rope visibility", e::kRopeVisibility, kMain),
    block("music fade", e::kMusicFade, kMain),
    block("body nodes", e::kBodyNodes, kMain),
    block("entity records", e::kEntityRecords, kMain),
    block("alternate faces", e::kAlternateFaces, kMain),
    block("shadow models", e::kShadowModels, kMain),
    block("shadow nodes", e::kShadowNodes, kMain),
    block("voice rings", e::kVoiceRings, kMain),
    block("entity codes", e::kEntityCodes, kMain),
    block("entity blocks", e::kEntityBlocks, kMain),
    block("rumble patterns", e::kRumblePatterns, kMain),
    block("player controlled", m::kPlayerControlled, kMain),
    block("roster pages", e::kRosterPages, kMain),
    block("text words", e::kTextWords, kMain),

    // Hand-over blocks of the front end and the match.
    block("menu globals", f::kMenuGlobals, kMain),
    block("game setup", e::kGameSetup, kMain),
    block("win-loss records", e::kWinLoss, kMain),
    block("record work area", f::kRecordWorkArea, kMain),
    block("title counter", e::kTitleCounter, kMain),
    block("player setup", e::kPlayerSetup, kMain),
    block("match statistics", e::kMatchStats, kMain),
    block("match counters", e::kMatchCounters, kMain),
    block("option bytes", e::kOptions, kMain),
    block("port assignments", e::kPortAssignments, kMain),
    block("match rules", e::kMatchRules, kMain),

    // The front-end overlay.
    block("screens", f::kScreens, kFront),
    block("screen driver", f::kScreenDriver, kFront),
    block("pairing grid", f::kPairingGrid, kFront),
    block("menu pad", f::kMenuPad, kFront),
    block("overlay layers", f::kOverlayLayers, kFront),
    block("selection highlight", f::kHighlight, kFront),
    block("text item cache", f::kTextItemCache, kFront),
    block("grid page row", f::kGridPageRow, kFront),
    block("grid page", f::kGridPage, kFront),
    block("title list", f::kTitleList, kFront),
    block("title nodes", f::kTitleNodes, kFront),
    block("title words", f::kTitleWords, kFront),
    block("text request block word", f::kTextRequestBlock, kFront),
    block("screen history", f::kScreenHistory, kFront),
    block("dialog control", f::kDialogControl, kFront),
    block("dialog words", f::kDialogWords, kFront),
    block("menu input words", f::kMenuInputWords, kFront),
    block("league outlook", f::kLeagueOutlook, kFront),
    block("menu frame words", f::kMenuFrameWords, kFront),
    block("pak handle", f::kPakHandle, kFront),
    block("pak save words", f::kPakSaveWords, kFront),
    global("note list buffer", f::kNoteListBuffer, kFront),
    block("chart boundaries", f::kChartBoundaries, kFront),
    global("chart draws", f::kChartDraws, kFront),
    global("summed tally", f::kSummedTally, kFront),
    block("category sums", f::kCategorySums, kFront),
    global("grid cursor phase", f::kGridCursorPhase, kFront),
    block("scene camera depth", f::kCameraDepth, kFront),
    block("model start depth", f::kModelStartDepth, kFront),
    block("model switch", f::kModelSwitch, kFront),
    block("render counters", f::kRenderCounters, kFront),
    block("frame result", f::kFrameResult, kFront),
    block("scene words", f::kSceneWords, kFront),
    block("frame ticks", f::kFrameTicks, kFront),
    block("input words", f::kInputWords, kFront),
    block("front-end frame records", f::kFrameRecords, kFront),
    block("front-end scene root", f::kSceneRoot, kFront),
    block("backdrop root", f::kBackdropRoot, kFront),
    block("scene entities", f::kSceneEntities, kFront),
    block("image cache", f::kImageCache, kFront),
    block("model controls", f::kModelControls, kFront),
    block("model light constants", f::kModelLightConstants, kFront),
    block("model light", f::kModelLight, kFront),
    block("curve coefficients", f::kCurveCoefficients, kFront),
    block("transition table", f::kTransitions, kFront),
    block("transition state", f::kTransitionState, kFront),
    block("depth ease", f::kDepthEase, kFront),
    block("sparkles", f::kSparkleRecords, kFront),
    block("sparkle placements", f::kSparklePlacements, kFront),
    block("backdrop fixed node", f::kFixedNode, kFront),
    block("sparkle fan buffers", f::kFanBuffers, kFront),
    block("decoration group nodes", f::kDecorationGroupNodes, kFront),
    block("sparkle fan state", f::kFanState, kFront),
    block("backdrop constants", f::kBackdropConstants, kFront),
    raw("front-end arena state", a::kFrontEndArena.state, a::ArenaState::size, kFront),
    array("front-end arena ring", a::kFrontEndArena.ring_root, e::SceneNode::size, a::kRingNodes + 1, kFront),
    array("front-end arena nodes", a::kFrontEndArena.nodes, e::SceneNode::size, a::kArenaSlots, kFront),
    array("front-end arena models", a::kFrontEndArena.models, e::ModelRecord::size, a::kArenaSlots, kFront),
    raw("front-end arena objects", a::kFrontEndArena.a.handle, a::kFrontEndArena.state - a::kFrontEndArena.a.handle,
        kFront),
    raw("match arena state", a::kMatchArena.state, a::ArenaState::size, kMatch),
    array("match arena ring", a::kMatchArena.ring_root, e::SceneNode::size, a::kRingNodes + 1, kMatch),
    array("match arena nodes", a::kMatchArena.nodes, e::SceneNode::size, a::kArenaSlots, kMatch),
    array("match arena models", a::kMatchArena.models, e::ModelRecord::size, a::kArenaSlots, kMatch),
    raw("match arena objects", a::kMatchArena.a.handle, a::kMatchArena.state - a::kMatchArena.a.handle, kMatch),
    view<f::NameEntryState>("name entry state", f::kScratchWords, kFront, kScratchUnion),
    view<f::NoticeWords>("notice words", f::kScratchWords, kFront, kScratchUnion),
    view<f::PortListState>("port list state", f::kScratchWords, kFront, kScratchUnion),
    view<f::PanelMarkers>("panel markers", f::kScratchWords, kFront, kScratchUnion),
    view<f::PlaceSwapWords>("place swap words", f::kScratchWords, kFront, kScratchUnion),
    view<f::OverviewView>("overview view", f::kScratchWords, kFront, kScratchUnion),
    view<f::TableRows>("table rows", f::kRowWords, kFront, kRowUnion),
    view<f::PortDisplayWords>("port display words", f::kRowWords, kFront, kRowUnion),
    view<f::CategoryItems>("category items", f::kRowWords, kFront, kRowUnion),
    view<f::ChartShares>("chart shares", f::kRowWords, kFront, kRowUnion),
    view<f::OverviewWords>("overview words", f::kStatisticsWords, kFront, kRowUnion),
    view<f::RankingList>("ranking list", f::kStatisticsWords, kFront, kRowUnion),
    view<f::CategoryPairs>("category pairs", f::kStatisticsWords, kFront, kRowUnion),

    // The match overlay.
    block("action table", m::kActionTable, kMatch),
    block("CPU routine table", m::kCpuRoutineTable, kMatch),
    block("weakest attributes", m::kWeakestAttribute, kMatch),
    block("contest counters 0", m::kContestCounters0, kMatch),
    block("contest counters 1", m::kContestCounters1, kMatch),
    block("contest counters 2", m::kContestCounters2, kMatch),
    block("match generator", m::kMatchGenerator, kMatch),
    block("last hit amounts", m::kLastHitAmount, kMatch),
    block("recovery counters", m::kRecoveryCounter, kMatch),
    block("meter drift timers", m::kMeterDriftTimer, kMatch),
    block("meter-empty timers", m::kMeterEmptyTimer, kMatch),
    block("meter-full timers", m::kMeterFullTimer, kMatch),
    block("last play modes", m::kLastPlayMode, kMatch),
    block("held animations", m::kHeldAnimation, kMatch),
    block("tracking angles", m::kTrackingAngles, kMatch),
    block("path parameters", m::kPathParameter, kMatch),
    block("path steps", m::kPathStep, kMatch),
    block("press counters", m::kPressCounters, kMatch),
    block("second press counters", m::kSecondPressCounters, kMatch),
    block("held stance A", m::kHeldStanceA, kMatch, kStanceUnion),
    block("hold-prone counters", m::kHeldStanceA, kMatch, kStanceUnion),
    block("held stance B", m::kHeldStanceB, kMatch),
    block("held directions", m::kHeldDirections, kMatch),
    block("edge crossings", m::kEdgeCrossings, kMatch),
    block("placement slots", m::kPlacementSlots, kMatch),
    global("opponent distance", m::kOpponentDistance, kMatch),
    global("opponent heading", m::kOpponentHeading, kMatch),
    block("placement paths", m::kPlacementPaths, kMatch),
    block("participant records", m::kParticipantRecords, kMatch),
    block("current-participant words", m::kCurrentWords, kMatch),
    block("current index", m::kCurrentIndex, kMatch),
    block("match globals", m::kMatchGlobals, kMatch),
    block("match request", m::kMatchRequest, kMatch),
    block("HUD flags", m::kHudFlags, kMatch),
    block("HUD clock nodes", m::kClockNodes, kMatch),
    block("HUD clock pairs", m::kClockPairs, kMatch),
    block("count notice layer", m::kCountNoticeLayer, kMatch),
    block("count notice overlay layer", m::kCountNoticeOverlayLayer, kMatch),
    block("count notice quads", m::kCountNoticeQuads, kMatch),
    block("count notice overlays", m::kCountNoticeOverlays, kMatch),
    block("count notice state", m::kCountNotice, kMatch),
    block("countdown layers", m::kCountdownLayers, kMatch),
    block("countdown overlay layers", m::kCountdownOverlayLayers, kMatch),
    block("countdown quads", m::kCountdownQuads, kMatch),
    block("countdown overlays", m::kCountdownOverlays, kMatch),
    block("countdown state", m::kCountdown, kMatch),
    block("two-participant notice layer", m::kPairNoticeLayer, kMatch),
    block("two-participant notice overlay layer", m::kPairNoticeOverlayLayer, kMatch),
    block("two-participant notice quads", m::kPairNoticeQuads, kMatch),
    block("two-participant notice overlays", m::kPairNoticeOverlays, kMatch),
    block("two-participant notice state", m::kPairNotice, kMatch),
    block("end banner layer", m::kEndBannerLayer, kMatch),
    block("end banner overlay layer", m::kEndBannerOverlayLayer, kMatch),
    block("end banner quads", m::kEndBannerQuads, kMatch),
    block("end banner overlays", m::kEndBannerOverlays, kMatch),
    block("end banner state", m::kEndBanner, kMatch),
    block("timed banner layer", m::kTimedBannerLayer, kMatch),
    block("timed banner overlay layer", m::kTimedBannerOverlayLayer, kMatch),
    block("timed banner quads", m::kTimedBannerQuads, kMatch),
    block("timed banner overlays", m::kTimedBannerOverlays, kMatch),
    block("timed banner state", m::kTimedBanner, kMatch),
    global("timed script step", m::kTimedScriptStep, kMatch),
    block("start banner layers", m::kStartBannerLayers, kMatch),
    block("start banner quads", m::kStartBannerQuads, kMatch),
    block("start banner overlays", m::kStartBannerOverlays, kMatch),
    global("start banner state", m::kStartBannerState, kMatch),
    block("status icon layers", m::kIconLayers, kMatch),
    block("status icon pairs", m::kIconPairs, kMatch),
    block("status icon quads", m::kIconQuads, kMatch),
    block("status icons shown", m::kIconsShown, kMatch),
    block("HUD panels", m::kPanels, kMatch),
    block("panel background layers", m::kBackgroundLayers, kMatch),
    block("panel background pair", m::kBackgroundPair, kMatch),
    block("panel background quads", m::kBackgroundQuads, kMatch),
    block("full-meter glow layers", m::kGlowLayers, kMatch),
    block("full-meter glow pair", m::kGlowPair, kMatch),
    block("full-meter glow quads", m::kGlowQuads, kMatch),
    block("controller badge layers", m::kBadgeLayers, kMatch),
    block("controller badge pairs", m::kBadgePairs, kMatch),
    block("controller badge quads", m::kBadgeQuads, kMatch),
    block("meter bar layers", m::kBarLayers, kMatch),
    block("meter bar quads", m::kBarQuads, kMatch),
    global("HUD participant count", m::kHudParticipantCount, kMatch),
    global("start banner slide", m::kStartBannerSlide, kMatch),
    block("clock characters shown", m::kClockShown, kMatch),
    block("text layer node", m::kTextLayerNode, kMatch),
    block("text layer lists", m::kTextLayerLists, kMatch),
    global("text layer word", m::kTextLayerWord, kMatch),
    global("text layer list index", m::kTextLayerIndex, kMatch),
    block("callout records", m::kCalloutRecords, kMatch),
    block("callout state", m::kCallout, kMatch),
    global("callout half-width", m::kCalloutHalfWidth, kMatch),
    block("end-of-match lines", m::kLines, kMatch),
    block("further texts", m::kFurtherTexts, kMatch),
    block("further text buffers", m::kFurtherBuffers, kMatch),
    block("end-of-match line state", m::kLineState, kMatch),
    block("result banner objects", m::kBannerObjectRecords, kMatch),
    block("result banner images", m::kBannerImages, kMatch),
    block("pause layer node", m::kPauseLayerNode, kMatch),
    block("pause layer lists", m::kPauseLayerLists, kMatch),
    block("pause label records", m::kPauseLabelRecords, kMatch),
    block("pause prompt records", m::kPausePromptRecords, kMatch),
    block("pausing player records", m::kPausingPlayerRecords, kMatch),
    block("pause state", m::kPauseState, kMatch),
    global("pause panel step", m::kPausePanelStep, kMatch),
    global("pause layer list index", m::kPauseLayerIndex, kMatch),
    global("pause started", m::kPauseStarted, kMatch),
    global("pause music level", m::kPauseMusicLevel, kMatch),
    block("match scene", m::kMatchScene, kMatch),
    block("scene counters", m::kSceneCounters, kMatch),
    block("match camera", m::kCameraRecord, kMatch),
    block("camera choice", m::kCameraChoice, kMatch),
    block("free camera", m::kFreeCamera, kMatch),
    block("cue camera", m::kCueCamera, kMatch),
    block("effect nodes", m::kEffectNodes, kMatch),
    block("effect models", m::kEffectModelBlock, kMatch),
    block("effect slots", m::kEffectSlotRecords, kMatch),
    block("standing target headings", m::kStandingTargetHeading, kMatch),
    block("CPU contexts", m::kCpuContexts, kMatch),
    block("CPU work words", m::kCpuWorkWords, kMatch),
    block("statistics", m::kStatistics, kMatch),
    block("touched in flight", m::kFlightTouched, kMatch),
    block("launch headings", m::kLaunchHeading, kMatch),
    block("holder headings", m::kHolderHeading, kMatch),
    block("held headings", m::kHeldHeading, kMatch),
    block("holder glide lengths", m::kHolderGlide, kMatch),
    block("held glide lengths", m::kHeldGlide, kMatch),
    block("body point radii", m::kBodyPointRadii, kMatch),
    block("placement headings", m::kPlacementHeadings, kMatch),
    block("hold relations", m::kHoldRelations, kMatch),
    block("stance openings", m::kStanceOpening, kMatch),
    block("edge push counters", m::kEdgePushCounter, kMatch),
    block("flight frames left", m::kFlightFramesLeft, kMatch),
    block("landing points", m::kLandingPoints, kMatch),
    block("climb variants", m::kClimbVariant, kMatch),
    block("climb attack codes", m::kClimbAttackCode, kMatch),
    block("hit streak timers", m::kHitStreakTimer, kMatch),
    block("struggle run-outs", m::kStruggleRunOuts, kMatch),
    block("wear-down frames", m::kWearDownFrames, kMatch),
    block("wear-down counters", m::kWearDownCounter, kMatch),
    block("grip distances", m::kGripDistance, kMatch),
    block("carried objects", m::kCarriedObjectRecords, kMatch),
    block("carried object of each participant", m::kCarriedObjectOf, kMatch),
    block("standing", m::kStanding, kMatch),
    block("chain exchanges left", m::kExchangesLeft, kMatch),
    block("chain animations", m::kChainAnimations, kMatch),
    block("side turn headings", m::kSideTurnHeadings, kMatch),
    block("four-side headings", m::kFourSideHeadings, kMatch),
    block("walking hold distances", m::kWalkingHoldDistance, kMatch),
    block("paired hold partners", m::kPairedHoldPartner, kMatch),
    block("start health", m::kStartHealth, kMatch),
    block("active frames", m::kActiveFrames, kMatch),
    block("step counts", m::kStepCount, kMatch),
    block("kept poses", m::kKeptPose, kMatch),
    block("profiles", m::kProfiles, kMatch),
    block("move variants", m::kMoveVariants, kMatch),
    block("step animations", m::kStepAnimations, kMatch),
    block("move sets", m::kMoveSets, kMatch),
    block("common move set", m::kCommonMoveSet, kMatch),
};

// Move set 0's eight unused header bytes lie over the tail of the last
// step-animation table.
constexpr DeclaredOverlap kDeclared[] = {
    {"step animations", "move sets", m::kMoveSets.address, m::kMoveSets.address + m::MoveSet::header_size},
};
// The overlap check computes the end of this overlap as the lower of the two block ends, and
// is_declared() accepts only an exact match. This ties the declared end, which is derived from the
// move sets, to the real end of the step animations. If either table moves or changes size alone,
// the build stops here, before a stale entry can reach the check.
static_assert(m::kStepAnimations.end == kDeclared[0].end);

// Tells whether blocks of two areas can be in memory together. Main against match gives true and
// match against match gives true, while front end against match gives false, so the two overlays
// may use the same addresses without a report.
bool may_meet(Area a, Area b) {
    return a == b || a == Area::main || b == Area::main;
}

// Decides whether an overlap already found between a and b is intended. Either a shared union name
// or an exact entry in declared is enough. The start and end must be the bounds of the
// intersection, as undeclared_overlaps() computes them, because entries are matched on those two
// numbers.
bool is_declared(const MapBlock& a, const MapBlock& b, uint32_t start, uint32_t end,
                 std::span<const DeclaredOverlap> declared) {
    // Both null checks come first because building a std::string from a null pointer is undefined,
    // and most rows have no union name. Turning one side into a std::string makes == compare the
    // characters; two plain char pointers would compare addresses, which need not be equal for
    // equal text.
    if (a.union_name != nullptr && b.union_name != nullptr && std::string(a.union_name) == b.union_name) {
        return true;
    }
    // An empty list gives false, so without declarations only the union names can excuse an
    // overlap.
    return std::any_of(declared.begin(), declared.end(), [&](const DeclaredOverlap& d) {
        // The two names are tried in both orders, so an entry keeps working when the rows of the
        // map are moved around and the pair arrives the other way round.
        const bool names = (std::string(d.first) == a.name && std::string(d.second) == b.name) ||
                           (std::string(d.first) == b.name && std::string(d.second) == a.name);
        // The bounds must match exactly, so an entry excuses one known range and not the pair of
        // blocks in general. With 8 bytes declared, an overlap of the same two blocks that grows
        // to 12 bytes has a different end and is reported again.
        return names && d.start == start && d.end == end;
    });
}

// Formats an address with a fixed width, so that columns line up and addresses compare easily by
// eye: 0x80 becomes 0x00000080.
std::string hex(uint32_t value) {
    // The text needs 11 bytes: two for the prefix, eight digits and the terminator.
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", value);
    // The return type turns the local buffer into a std::string that owns its characters, so
    // nothing points into this stack frame afterwards.
    return text;
}

} // namespace

// Gives the area name that describe() prints in its first column. The results are string literals,
// so callers may keep the pointer and must not free it. The longest, "front-end overlay", has 17
// characters and fits the 18-character column there; a longer name would push the rest of its row
// to the right.
const char* area_text(Area area) {
    switch (area) {
        case Area::main:
            return "main segment";
        case Area::front_end:
            return "front-end overlay";
        case Area::match:
            return "match overlay";
    }
    // Reached only by a value that matches none of the cases, such as an integer cast to Area. The
    // switch has no default label, which lets compilers that check enum switches warn about an
    // enumerator without a case.
    return "unknown area";
}

// Returns a view of the constant table, without copying it. The table has static storage, so the
// span stays valid for the whole run. Its rows can go straight to undeclared_overlaps() or
// describe().
std::span<const MapBlock> blocks() {
    return kBlocks;
}

// The companion of blocks(): passed along with it to undeclared_overlaps(), it excuses the listed
// ranges. Both are parameters there, so the check can also run on a small map with its own
// declarations.
std::span<const DeclaredOverlap> declared_overlaps() {
    return kDeclared;
}

// Blocks are compared by their whole span; the strided arrays of the map
// have no gaps that another block uses.
std::vector<Overlap> undeclared_overlaps(std::span<const MapBlock> map, std::span<const DeclaredOverlap> declared) {
    // Entries are added in map order, sorted by the row of the first block and then by the row of
    // the second. An empty result means that every overlap in the map is accounted for.
    std::vector<Overlap> found;
    for (std::size_t i = 0; i < map.size(); i++) {
        // Starting at i + 1 visits each pair once and never holds a block against itself; four
        // blocks give six pairs. The work grows with the square of the map size. An empty map or a
        // single block yields no pair at all.
        for (std::size_t j = i + 1; j < map.size(); j++) {
            const MapBlock& a = map[i];
            const MapBlock& b = map[j];
            // The intersection of two address ranges runs from the higher start to the lower end,
            // with the end exclusive. Blocks at 0x100-0x120 and 0x118-0x140 give start 0x118 and
            // end 0x120, which is 8 shared bytes.
            const uint32_t start = std::max(a.address, b.address);
            const uint32_t end = std::min(a.end(), b.end());
            // Blocks that only touch have start equal to end and do not count: 0x100-0x120
            // followed by 0x120-0x140 gives 0x120 for both. The range test has to come before
            // is_declared(), which expects a real intersection, and it also spares the string
            // comparisons for the many pairs that lie apart.
            if (start >= end || !may_meet(a.area, b.area) || is_declared(a, b, start, end, declared)) {
                continue;
            }
            // The entry holds one pair, so three untagged blocks at the same address produce three
            // entries. The first block is the one that stands earlier in the map, whichever has
            // the lower address.
            found.push_back({a, b, start, end});
        }
    }
    return found;
}

// Puts one overlap into a sentence with both block names, their start addresses and the shared
// range.
std::string overlap_text(const Overlap& overlap) {
    // The stored end is exclusive while the text shows the last shared byte, hence the
    // subtraction: a range from 0x118 to 0x120 prints as 0x00000118-0x0000011F. Entries from
    // undeclared_overlaps() have an end above their start, so the subtraction cannot wrap for
    // them. The leading std::string is needed because two char pointers cannot be joined with +.
    return std::string(overlap.first.name) + " (" + hex(overlap.first.address) + ") overlaps " + overlap.second.name +
           " (" + hex(overlap.second.address) + ") at " + hex(overlap.start) + "-" + hex(overlap.end - 1);
}

// Lists the map as text, one line per block, grouped by area and rising by address within each. It
// only prints; overlaps are neither checked nor marked, though union members show their tag. An
// empty map gives an empty string.
std::string describe(std::span<const MapBlock> map) {
    // The span gives read-only access to the caller's rows, so sorting needs a copy; the order of
    // the original table stays as it was.
    std::vector<MapBlock> sorted(map.begin(), map.end());
    // The sort has to be stable because union views share one area and one address and so compare
    // equal. They keep their table order, and the listing comes out the same on each run.
    std::stable_sort(sorted.begin(), sorted.end(), [](const MapBlock& a, const MapBlock& b) {
        // Areas are ordered by their enum value, and the address counts only within one area.
        // Without that split, overlay blocks with the same addresses would be mixed together in
        // the listing.
        return a.area != b.area ? a.area < b.area : a.address < b.address;
    });
    std::string out;
    for (const MapBlock& b : sorted) {
        // snprintf cuts a row at 191 characters, and the closing bracket below relies on the
        // newline having fit. The fixed columns take 55 characters and the union prefix 10, which
        // leaves ample room for the names in this table; much longer names would need a larger
        // buffer.
        char line[192];
        // The range shows the last byte of the block, not the exclusive end. The strings made by
        // hex() are temporaries, but they live until the whole call is finished, so their c_str()
        // pointers hold while snprintf reads them. A missing union name is replaced by an empty
        // string, since passing null for %s is undefined.
        std::snprintf(line, sizeof(line), "%-18s %s-%s %5u x %-5u %s%s%s\n", area_text(b.area), hex(b.address).c_str(),
                      hex(b.end() - 1).c_str(), b.count, b.record_size, b.name, b.union_name ? "  [union: " : "",
                      b.union_name ? b.union_name : "");
        out += line;
        // The format ends every row with a newline, so for a union row the last character of out
        // is that newline. It is overwritten with the bracket and a new one is added: "[union:
        // held-stance counters" plus newline becomes "[union: held-stance counters]" plus newline.
        // Rows without a tag are already complete.
        if (b.union_name != nullptr) {
            out.back() = ']';
            out += '\n';
        }
    }
    return out;
}

} // namespace brx::memory_map
