// The HUD's objects and state words in the match overlay's BSS: the clock
// nodes, the quads (ModelRecords drawn as one quad each), the layer nodes
// that carry a quad's list, the image pairs, the panel records and the
// counters of the notices, countdown and banners. Owned by the HUD; its
// opening, closing and panel flags are the loop's `HudFlags`.
#pragma once

#include <cstdint>

#include "game/engine/model_records.h"
#include "game/engine/scene_records.h"
#include "game/match/match_loop_records.h"
#include "xlate/record.h"

namespace brx::match {

using HudQuad = engine::ModelRecord;
using HudLayer = engine::SceneNode;

// The counts from here down size arrays laid over fixed addresses, so they describe memory that is
// already laid out rather than free settings. Raising one makes an address check below fail: with
// kHudParticipants at 5, kPanels would take 60 bytes and end at 0x800EE38C, past kBackgroundLayers
// at 0x800EE380. That count is also tied to the two-bit PanelFlags::slot_mask, which can hold only
// 0..3.
inline constexpr uint32_t kHudParticipants = 4;
inline constexpr uint32_t kClockCharacters = 5;
inline constexpr uint32_t kClockImages = 11; // digits 0..9, the separator
inline constexpr uint32_t kCountNotices = 3;
inline constexpr uint32_t kCountdownGroups = 2;
inline constexpr uint32_t kDigits = 10;
inline constexpr uint32_t kPairNotices = 2;
inline constexpr uint32_t kEndBanners = 7;
inline constexpr uint32_t kTimedBanners = 7;
inline constexpr uint32_t kStartBannerPictures = 3;
inline constexpr uint32_t kStartBannerLayerCount = 4;
inline constexpr uint32_t kStatusIcons = 21;
inline constexpr uint32_t kBadges = 5;

// File ids of the HUD's pictures and palettes (runs of texels from the
// first, one per image of the kind).
inline constexpr uint32_t kClockTexels = 633;
// The palette sits just before its texel run. Image i of a run is file first + i, so the clock's
// digits are 633..642 and its separator is 633 + 10 = 643, directly before kOverlayPalette at 644.
inline constexpr uint32_t kClockPalette = 632;
inline constexpr uint32_t kNoticeTexels = 649;
// Overlay texels have their own run and palette, apart from the pictures they cover: the three
// notice overlays are 645..647 with palette 644, the three notice pictures 649..651 with palette
// 648. A count one too high would therefore load a palette as texels.
inline constexpr uint32_t kNoticeOverlayTexels = 645;
inline constexpr uint32_t kPicturePalette = 648;
inline constexpr uint32_t kOverlayPalette = 644;
inline constexpr uint32_t kDigitTexels = 662;
// The overlay digits come first here, 652..661, and the picture digits follow at 662..671. Both
// runs are in digit order, so digit 7 is overlay 659 and picture 669.
inline constexpr uint32_t kDigitOverlayTexels = 652;
inline constexpr uint32_t kPairNoticePalette = 629;
inline constexpr uint32_t kPairNoticeOverlayPalette = 628;
// One file per status icon, 672..692 for the 21 icons, which is why the shared palette comes at
// 693.
inline constexpr uint32_t kIconTexels = 672;
inline constexpr uint32_t kIconPalette = 693;
inline constexpr uint32_t kBackgroundTexels = 631;
inline constexpr uint32_t kBackgroundPalette = 630;
inline constexpr uint32_t kGlowTexels = 2872;
inline constexpr uint32_t kGlowPalette = 2871;

// Sizes of the blocks each quad takes from the heap.
inline constexpr uint32_t kQuadVertexBytes = 64;
inline constexpr uint32_t kQuadSubListBytes = 64;
// Together with the 64 vertex bytes and the 64 sub-list bytes, this makes 640 bytes of heap for a
// quad that takes all three blocks. These are fixed capacities, so a list that grows needs its
// constant raised as well.
inline constexpr uint32_t kQuadListBytes = 512;

// ---- The clock ------------------------------------------------------------------

inline constexpr xlate::Block<engine::SceneNode, 0x800EBEB0, kClockCharacters> kClockNodes{};
inline constexpr xlate::Block<engine::ImagePair, 0x800EC300, kClockImages> kClockPairs{};
// Digits index kClockPairs by their own value, and the separator takes the position after 9.
inline constexpr uint32_t kClockSeparator = 10;
// The equality checks further down fix a node at 220 bytes, so five nodes end at 0x800EC2FC, four
// bytes short of the pairs. Checks written with <= allow such a gap, while those written with ==
// require the two blocks to touch.
static_assert(kClockNodes.end <= kClockPairs.address);

// ---- Count notice ---------------------------------------------------------------

inline constexpr xlate::Block<HudLayer, 0x800EC358> kCountNoticeLayer{};
inline constexpr xlate::Block<HudLayer, 0x800EC438> kCountNoticeOverlayLayer{};
inline constexpr xlate::Block<HudQuad, 0x800EC518, kCountNotices> kCountNoticeQuads{};
inline constexpr xlate::Block<HudQuad, 0x800EC590, kCountNotices> kCountNoticeOverlays{};
static_assert(kClockPairs.end == kCountNoticeLayer.address);
static_assert(kCountNoticeOverlayLayer.end <= kCountNoticeQuads.address);
static_assert(kCountNoticeQuads.end == kCountNoticeOverlays.address);

// Zero means no notice here, so cleared memory reads as idle, unlike the banner states below,
// where idle is -1. The shown counts 1..3 run one above the quad array's positions 0..2.
struct CountNoticeState {
    static constexpr uint32_t size = 4;
    static constexpr xlate::Field<int16_t, 0> state{}; // 0 none, 1..3 the count shown
    static constexpr xlate::Field<int16_t, 2> counter{};
};
inline constexpr xlate::Block<CountNoticeState, 0x800EC608> kCountNotice{};
static_assert(kCountNoticeOverlays.end == kCountNotice.address);

// ---- Countdown ------------------------------------------------------------------

inline constexpr xlate::Block<HudLayer, 0x800EC610, kCountdownGroups> kCountdownLayers{};
inline constexpr xlate::Block<HudLayer, 0x800EC7C8, kCountdownGroups> kCountdownOverlayLayers{};
// Group g's digit d at 10 g + d.
inline constexpr xlate::Block<HudQuad, 0x800EC980, kCountdownGroups * kDigits> kCountdownQuads{};
inline constexpr xlate::Block<HudQuad, 0x800ECCA0, kCountdownGroups * kDigits> kCountdownOverlays{};
static_assert(kCountdownLayers.end == kCountdownOverlayLayers.address);
static_assert(kCountdownOverlayLayers.end == kCountdownQuads.address);
static_assert(kCountdownQuads.end == kCountdownOverlays.address);

struct CountdownState {
    static constexpr uint32_t size = 12;
    static constexpr xlate::Field<int16_t, 0> counter{};                         // shared by both groups
    static constexpr xlate::Field<int16_t, 2> count{};                           // the count last shown, 1..20
    // Position and digit are indexed by group, not by decimal place: the value stored here says
    // which place the group's digit takes. A count of 15 needs a tens digit 1 and a units digit 5,
    // while a count of 7 needs a single digit at position 2.
    static constexpr xlate::ArrayField<int16_t, 4, kCountdownGroups> position{}; // 0 tens, 1 units, 2 alone
    // Zero is a real digit, so an unused group must hold -1; clearing the field to 0 would name
    // the digit 0.
    static constexpr xlate::ArrayField<int16_t, 8, kCountdownGroups> digit{};    // -1 none
};
inline constexpr xlate::Block<CountdownState, 0x800ECFC0> kCountdown{};
static_assert(kCountdownOverlays.end == kCountdown.address);

// ---- Two-participant notice -----------------------------------------------------

inline constexpr xlate::Block<HudLayer, 0x800ECFD0> kPairNoticeLayer{};
inline constexpr xlate::Block<HudLayer, 0x800ED0B0> kPairNoticeOverlayLayer{};
inline constexpr xlate::Block<HudQuad, 0x800ED190, kPairNotices> kPairNoticeQuads{};
inline constexpr xlate::Block<HudQuad, 0x800ED1E0, kPairNotices> kPairNoticeOverlays{};
static_assert(kCountdown.end <= kPairNoticeLayer.address);
static_assert(kPairNoticeOverlayLayer.end <= kPairNoticeQuads.address);

struct PairNoticeState {
    static constexpr uint32_t size = 4;
    // Both values name a real notice, so this field alone cannot tell whether a notice is running.
    static constexpr xlate::Field<int16_t, 0> kind{}; // 0 or 1
    static constexpr xlate::Field<int16_t, 2> counter{};
};
inline constexpr xlate::Block<PairNoticeState, 0x800ED230> kPairNotice{};
static_assert(kPairNoticeOverlays.end == kPairNotice.address);

// ---- End banner -----------------------------------------------------------------

inline constexpr xlate::Block<HudLayer, 0x800ED238> kEndBannerLayer{};
inline constexpr xlate::Block<HudLayer, 0x800ED318> kEndBannerOverlayLayer{};
inline constexpr xlate::Block<HudQuad, 0x800ED3F8, kEndBanners> kEndBannerQuads{};
inline constexpr xlate::Block<HudQuad, 0x800ED510, kEndBanners> kEndBannerOverlays{};
static_assert(kPairNotice.end <= kEndBannerLayer.address);
static_assert(kEndBannerOverlayLayer.end <= kEndBannerQuads.address);

// The delay is kept apart from the counter, so the wait before drawing does not use up steps of
// the animation. Kind 0 is a real banner, which means idle has to be stored as -1 and cleared
// memory does not stand for it.
struct EndBannerState {
    static constexpr uint32_t size = 6;
    static constexpr xlate::Field<int16_t, 0> kind{};  // 0..6, -1 idle
    static constexpr xlate::Field<int16_t, 2> delay{}; // frames before it draws
    static constexpr xlate::Field<int16_t, 4> counter{};
};
inline constexpr xlate::Block<EndBannerState, 0x800ED628> kEndBanner{};
static_assert(kEndBannerOverlays.end == kEndBanner.address);

// ---- Timed banner ---------------------------------------------------------------

inline constexpr xlate::Block<HudLayer, 0x800ED630> kTimedBannerLayer{};
inline constexpr xlate::Block<HudLayer, 0x800ED710> kTimedBannerOverlayLayer{};
inline constexpr xlate::Block<HudQuad, 0x800ED7F0, kTimedBanners> kTimedBannerQuads{};
inline constexpr xlate::Block<HudQuad, 0x800ED908, kTimedBanners> kTimedBannerOverlays{};
static_assert(kEndBanner.end <= kTimedBannerLayer.address);
static_assert(kTimedBannerOverlayLayer.end <= kTimedBannerQuads.address);

struct TimedBannerState {
    static constexpr uint32_t size = 4;
    // As with the end banner, 0 is a valid entry and only -1 means idle. The script's position is
    // held separately in kTimedScriptStep, so returning this field to idle does not rewind the
    // script.
    static constexpr xlate::Field<int16_t, 0> entry{}; // 0..6, -1 idle
    static constexpr xlate::Field<int16_t, 2> counter{};
};
inline constexpr xlate::Block<TimedBannerState, 0x800EDA20> kTimedBanner{};
static_assert(kTimedBannerOverlays.end == kTimedBanner.address);

// The timed-banner script's next step: in the overlay's data, so it goes on
// from match to match until the overlay is loaded again.
inline constexpr xlate::Global<int16_t, 0x800E6668> kTimedScriptStep{};

// ---- Start banner ---------------------------------------------------------------

// Pictures on layers 0 and 1, red overlays on layers 2 and 3.
inline constexpr xlate::Block<HudLayer, 0x800EDA28, kStartBannerLayerCount> kStartBannerLayers{};
// Three pictures share two picture layers, so a picture's index is not its layer's index. The same
// holds for the three overlays on layers 2 and 3.
inline constexpr xlate::Block<HudQuad, 0x800EDD98, kStartBannerPictures> kStartBannerQuads{};
inline constexpr xlate::Block<HudQuad, 0x800EDE10, kStartBannerPictures> kStartBannerOverlays{};
// A single halfword is both the running flag and the step: 0 is already the first of 45 running
// steps, so idle must be written as -1.
inline constexpr xlate::Global<int16_t, 0x800EDE88> kStartBannerState{}; // -1 idle, 0..44 running
static_assert(kTimedBanner.end <= kStartBannerLayers.address);
static_assert(kStartBannerLayers.end == kStartBannerQuads.address);
static_assert(kStartBannerOverlays.end == kStartBannerState.address);

// ---- Participant panels ---------------------------------------------------------

inline constexpr xlate::Block<HudLayer, 0x800EDE90, kHudParticipants> kIconLayers{};
// The pairs are indexed by icon, 0..20, while the layers and quads around them are indexed by
// participant. Participants showing the same icon share one pair.
inline constexpr xlate::Block<engine::ImagePair, 0x800EE200, kStatusIcons> kIconPairs{};
inline constexpr xlate::Block<HudQuad, 0x800EE2A8, kHudParticipants> kIconQuads{};
// The icon each participant shows, 0xFF none.
struct IconsShown {
    static constexpr uint32_t size = kHudParticipants;
    // The element type is signed, so a stored 0xFF reads back as -1; compare with -1, because a
    // comparison with 255 would not match. ClockShown::image below is unsigned, and there the same
    // byte does read as 255.
    static constexpr xlate::ArrayField<int8_t, 0, kHudParticipants> icon{};
};
inline constexpr xlate::Block<IconsShown, 0x800EE348> kIconsShown{};
static_assert(kStartBannerState.end <= kIconLayers.address);
static_assert(kIconLayers.end == kIconPairs.address);
static_assert(kIconPairs.end == kIconQuads.address);
static_assert(kIconQuads.end == kIconsShown.address);

// Panel flag bits of HudPanel::flags.
enum class PanelFlags : uint8_t { slot_mask = 0x03, rising = 0x40, falling = 0x80 };

struct HudPanel {
    static constexpr uint32_t size = 12;
    // Holds a slot number and two state bits in one byte, so mask before using either: 0x82 is
    // slot 0x82 & 0x03 = 2 with the falling bit set. Writing a plain slot number would clear
    // rising and falling.
    static constexpr xlate::Field<uint8_t, 0> flags{}; // PanelFlags
    static constexpr xlate::Field<uint8_t, 1> blink{};
    static constexpr xlate::Field<uint8_t, 2> pulse{};
    static constexpr xlate::Field<uint8_t, 3> flash{};
    static constexpr xlate::Field<int16_t, 4> meter{}; // 0..100
    static constexpr xlate::Field<int16_t, 6> full_time{};
    static constexpr xlate::Field<int16_t, 8> x{};
    static constexpr xlate::Field<int16_t, 10> y{};
};
inline constexpr xlate::Block<HudPanel, 0x800EE350, kHudParticipants> kPanels{};
static_assert(kIconsShown.end <= kPanels.address);

inline constexpr xlate::Block<HudLayer, 0x800EE380, kHudParticipants> kBackgroundLayers{};
// One pair serves all four panels, as does kGlowPair, whereas each participant has its own layer
// and quad. Replacing the picture therefore concerns every panel at once.
inline constexpr xlate::Block<engine::ImagePair, 0x800EE6F0> kBackgroundPair{};
inline constexpr xlate::Block<HudQuad, 0x800EE6F8, kHudParticipants> kBackgroundQuads{};
inline constexpr xlate::Block<HudLayer, 0x800EE798, kHudParticipants> kGlowLayers{};
inline constexpr xlate::Block<engine::ImagePair, 0x800EEB08> kGlowPair{};
inline constexpr xlate::Block<HudQuad, 0x800EEB18, kHudParticipants> kGlowQuads{};
inline constexpr xlate::Block<HudLayer, 0x800EEC58, kHudParticipants> kBadgeLayers{};
// Indexed by badge, 0..4, not by participant; the five pairs outnumber the four panels, so the two
// indexes must not be mixed.
inline constexpr xlate::Block<engine::ImagePair, 0x800EEFC8, kBadges> kBadgePairs{};
inline constexpr xlate::Block<HudQuad, 0x800EEFF0, kHudParticipants> kBadgeQuads{};
inline constexpr xlate::Block<HudLayer, 0x800EF090, kHudParticipants> kBarLayers{};
// The bars have layers and quads but no image pair, unlike the panels' other parts.
inline constexpr xlate::Block<HudQuad, 0x800EF400, kHudParticipants> kBarQuads{};
static_assert(kPanels.end == kBackgroundLayers.address);
static_assert(kBackgroundLayers.end == kBackgroundPair.address);
static_assert(kBackgroundPair.end == kBackgroundQuads.address);
static_assert(kBackgroundQuads.end == kGlowLayers.address);
static_assert(kGlowLayers.end == kGlowPair.address);
static_assert(kGlowPair.end <= kGlowQuads.address);
// Four glow quads end at 0x800EEBB8, which leaves 160 bytes before the badge layers that no block
// here covers; hence <= and not ==.
static_assert(kGlowQuads.end <= kBadgeLayers.address);
static_assert(kBadgeLayers.end == kBadgePairs.address);
static_assert(kBadgePairs.end == kBadgeQuads.address);
static_assert(kBadgeQuads.end == kBarLayers.address);
static_assert(kBarLayers.end == kBarQuads.address);

// ---- HUD words ------------------------------------------------------------------

inline constexpr xlate::Global<uint8_t, 0x800EFE80> kHudParticipantCount{};
// A float among byte-sized words, so it lies on a four-byte boundary and ends exactly where the
// clock's five bytes begin.
inline constexpr xlate::Global<float, 0x800EFE8C> kStartBannerSlide{};
struct ClockShown {
    static constexpr uint32_t size = kClockCharacters;
    // Image numbers run 0..10, so 0xFF cannot be mistaken for a digit or the separator.
    static constexpr xlate::ArrayField<uint8_t, 0, kClockCharacters> image{}; // 0xFF none
};
inline constexpr xlate::Block<ClockShown, 0x800EFE90> kClockShown{};
// kHudFlags is the match loop's word but lies between the HUD's own: these checks keep it after
// the participant count at 0x800EFE80 and before the slide at 0x800EFE8C, so that a change to
// either side's layout cannot silently overlap the other.
static_assert(kHudParticipantCount.end <= kHudFlags.address);
static_assert(kHudFlags.end <= kStartBannerSlide.address && kStartBannerSlide.end == kClockShown.address);

} // namespace brx::match
