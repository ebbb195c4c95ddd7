// The match's two flat layers over the scene, the text layer (the name
// callout and the end-of-match line) and the pause layer (the pause panel):
// their nodes, list buffers and rotation indexes, the text records they draw
// and the pause panel's state. Owned by the layers' set-up and release.
#pragma once

#include <cstdint>

#include "game/engine/model_records.h"
#include "game/engine/scene_records.h"
#include "xlate/record.h"

namespace brx::match {

inline constexpr uint32_t kLayerListBytes = 4096;
inline constexpr uint32_t kLayerListCount = 3;

// One text drawn by a layer: a TextBox at a place, in a style.
struct TextRecord {
    static constexpr uint32_t size = 12;
    static constexpr xlate::Field<int16_t, 0> style{};  // palette index, -1 hidden
    static constexpr xlate::Field<int16_t, 2> anchor{}; // 0 left, 1 centred, 2 right
    static constexpr xlate::Field<int16_t, 4> x{};
    static constexpr xlate::Field<int16_t, 6> y{};
    static constexpr xlate::Field<uint32_t, 8> box{}; // TextBox
};
inline constexpr int16_t kHiddenStyle = -1;

struct LayerLists {
    static constexpr uint32_t size = 4 * kLayerListCount;
    static constexpr xlate::ArrayField<uint32_t, 0, kLayerListCount> buffer{};
};

// ---- Text layer -------------------------------------------------------------------

inline constexpr xlate::Block<engine::SceneNode, 0x800EFEA0> kTextLayerNode{};
inline constexpr xlate::Block<LayerLists, 0x800EFF80> kTextLayerLists{};
inline constexpr xlate::Global<int16_t, 0x800EFF8C> kTextLayerWord{};
// In the overlay's data: the rotation goes on from match to match.
inline constexpr xlate::Global<uint8_t, 0x800E66AC> kTextLayerIndex{};
static_assert(kTextLayerNode.end <= kTextLayerLists.address && kTextLayerLists.end == kTextLayerWord.address);

// The name callout: three records a participant, record 2 its name.
inline constexpr uint32_t kCalloutParticipants = 4;
inline constexpr uint32_t kCalloutRecordsEach = 3;
inline constexpr uint32_t kCalloutNameRecord = 2;
inline constexpr xlate::Block<TextRecord, 0x800F00A0, kCalloutParticipants * kCalloutRecordsEach> kCalloutRecords{};
struct CalloutState {
    static constexpr uint32_t size = 4;
    static constexpr xlate::Field<int16_t, 0> shown{};  // participant, -1 none
    static constexpr xlate::Field<int16_t, 2> frames{}; // since asked for, up to 64
};
inline constexpr xlate::Block<CalloutState, 0x800F0130> kCallout{};
// In the overlay's data: the band's half-width, 0..239.
inline constexpr xlate::Global<int16_t, 0x800E66A8> kCalloutHalfWidth{};
static_assert(kCalloutRecords.end == kCallout.address);

// The end-of-match line and its second line, each a text record with its
// 64-byte buffer; six further records that only an uncalled drawer shows.
inline constexpr uint32_t kLineBytes = 64;
inline constexpr uint32_t kFurtherRecords = 6;
struct LineText {
    static constexpr uint32_t size = 16;
    static constexpr xlate::Field<uint32_t, 12> buffer{};
};
inline constexpr xlate::Block<LineText, 0x800F0138, 2> kLines{};
inline constexpr xlate::Block<TextRecord, 0x800F0158, kFurtherRecords> kFurtherTexts{};
struct FurtherBuffers {
    static constexpr uint32_t size = 4 * kFurtherRecords;
    static constexpr xlate::ArrayField<uint32_t, 0, kFurtherRecords> buffer{};
};
inline constexpr xlate::Block<FurtherBuffers, 0x800F01A0> kFurtherBuffers{};
struct LineState {
    static constexpr uint32_t size = 4;
    static constexpr xlate::Field<int16_t, 0> set_up{}; // 1 after the set-up
    static constexpr xlate::Field<int16_t, 2> marker{}; // -1 not built, else the value it was built with
};
inline constexpr xlate::Block<LineState, 0x800F01B8> kLineState{};
static_assert(kCallout.end <= kLines.address && kLines.end == kFurtherTexts.address);
static_assert(kFurtherTexts.end == kFurtherBuffers.address && kFurtherBuffers.end == kLineState.address);

// The result banners, one a participant, and two objects only the uncalled
// drawer uses; the winner and loser images.
inline constexpr uint32_t kBannerObjects = 6;
inline constexpr xlate::Block<engine::ModelRecord, 0x800EFFB0, kBannerObjects> kBannerObjectRecords{};
inline constexpr xlate::Block<engine::ImagePair, 0x800EFF90, 2> kBannerImages{};
static_assert(kTextLayerWord.end <= kBannerImages.address && kBannerImages.end <= kBannerObjectRecords.address);
static_assert(kBannerObjectRecords.end == kCalloutRecords.address);

// ---- Pause layer ------------------------------------------------------------------

inline constexpr uint32_t kPauseLabels = 13;
inline constexpr uint32_t kPausePrompts = 2;
inline constexpr uint32_t kPausingPlayers = 4;
inline constexpr uint32_t kPauseEntries = 5;

inline constexpr xlate::Block<engine::SceneNode, 0x800F01C0> kPauseLayerNode{};
inline constexpr xlate::Block<LayerLists, 0x800F02A0> kPauseLayerLists{};
inline constexpr xlate::Block<TextRecord, 0x800F02B0, kPauseLabels> kPauseLabelRecords{};
inline constexpr xlate::Block<TextRecord, 0x800F0350, kPausePrompts> kPausePromptRecords{};
inline constexpr xlate::Block<TextRecord, 0x800F0368, kPausingPlayers> kPausingPlayerRecords{};
static_assert(kPauseLayerNode.end <= kPauseLayerLists.address);
static_assert(kPauseLayerLists.end <= kPauseLabelRecords.address);
static_assert(kPauseLabelRecords.end <= kPausePromptRecords.address);
static_assert(kPausePromptRecords.end == kPausingPlayerRecords.address);

// Bit of PauseState::flags: the cursor skips the entry.
inline constexpr uint8_t kEntrySkipped = 0x80;

struct PauseState {
    static constexpr uint32_t size = 0x2E;
    static constexpr xlate::Field<int16_t, 0x00> unused{};
    static constexpr xlate::Field<int16_t, 0x02> confirmation{}; // 0 none, 1 yes, 2 no selected
    static constexpr xlate::Field<int16_t, 0x04> cursor{};       // entry 0..4
    static constexpr xlate::ArrayField<uint8_t, 0x08, kPauseEntries> flags{};
    static constexpr xlate::ArrayField<int16_t, 0x10, kPauseEntries> label{};      // label record
    static constexpr xlate::ArrayField<int16_t, 0x20, kPauseEntries> mask_index{}; // button mask
    static constexpr xlate::Field<int16_t, 0x2A> controlled_slots{};
    static constexpr xlate::Field<int16_t, 0x2C> filled_slots{};
};
inline constexpr xlate::Block<PauseState, 0x800F0398> kPauseState{};
static_assert(kPausingPlayerRecords.end == kPauseState.address);

// In the overlay's data.
inline constexpr xlate::Global<uint8_t, 0x800E672C> kPausePanelStep{}; // 0 closed .. 6 open
inline constexpr xlate::Global<uint8_t, 0x800E6730> kPauseLayerIndex{};
inline constexpr xlate::Global<uint8_t, 0x800E6734> kPauseStarted{};
inline constexpr xlate::Global<uint8_t, 0x800E6738> kPauseMusicLevel{};

} // namespace brx::match
