// The front end's text items: arrays of items in the overlay's data, each
// list of them reached through a descriptor; the cache of keyed items, each
// slot a one-item descriptor followed by its item; and the draw requests,
// which fade an item in while it is asked for and out after.
#pragma once

#include <cstdint>

#include "xlate/record.h"

namespace brx::front_end {

using xlate::Block;
using xlate::Field;

// The key's top four bits are its kind; kind 0 belongs to the static items.
inline constexpr uint32_t kKindMask = 0xF0000000;
inline constexpr uint32_t kKeyedKind = 0x10000000;

struct TextItem {
    static constexpr uint32_t size = 12;
    static constexpr Field<uint32_t, 0x0> key{};
    static constexpr Field<uint16_t, 0x4> x{};
    static constexpr Field<uint16_t, 0x6> y{};
    static constexpr Field<uint32_t, 0x8> options{}; // the drawer's; for a keyed item also the lookup's
};

struct TextItemDescriptor {
    static constexpr uint32_t size = 8;
    static constexpr Field<uint32_t, 0x0> items{}; // address of a TextItem array
    static constexpr Field<uint32_t, 0x4> count{};
};

struct TextItemSlot {
    static constexpr uint32_t size = 20;
    static constexpr Field<uint32_t, 0x00> items{}; // its own +0x08
    static constexpr Field<uint32_t, 0x04> count{}; // 1
    static constexpr uint32_t item = 0x08;          // the TextItem
    static constexpr Field<uint32_t, 0x08> key{};   // 0: free
    static constexpr Field<uint16_t, 0x0C> x{};
    static constexpr Field<uint16_t, 0x0E> y{};
    static constexpr Field<uint32_t, 0x10> options{};
};
static_assert(TextItemSlot::item + TextItem::size == TextItemSlot::size);
inline constexpr uint32_t kTextItemSlots = 64;
inline constexpr Block<TextItemSlot, 0x800DC630, kTextItemSlots> kTextItemCache{};
static_assert(kTextItemCache.end == 0x800DCB30);

// Alpha 1..255 is drawn; 0 and below counts the frames after the fade-out.
struct TextDrawRequest {
    static constexpr uint32_t size = 12;
    static constexpr Field<uint32_t, 0x0> descriptor{}; // 0: free
    static constexpr Field<int16_t, 0x4> alpha{};
    static constexpr Field<uint16_t, 0x6> flags{}; // TextFadeFlags, of the request that created it
    static constexpr Field<uint32_t, 0x8> requested{};
};
inline constexpr uint32_t kTextDrawRequests = 96;

enum class TextFadeFlags : uint16_t {
    at_once = 0x1, // in at 255, out to 0
    slow = 0x2,    // +16 / -8
    medium = 0x4,  // +32 / -16; none of the three: +32 / -16 times the frame step
    vanish = 0x8,  // alpha 0 in the first frame without a request
};

// The word that holds the heap block of the 96 requests.
struct TextRequestBlock {
    static constexpr uint32_t size = 4;
    static constexpr Field<uint32_t, 0> requests{};
};
inline constexpr Block<TextRequestBlock, 0x800DC628> kTextRequestBlock{};

} // namespace brx::front_end
