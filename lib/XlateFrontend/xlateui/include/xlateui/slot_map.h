// The paged slot map behind UI contexts and their resources: 32-bit keys of
// slot index (bits 0-19, page in 12-19) and version (bits 20-29). Slots never
// move, so pointers to values stay valid while the slot lives.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace xlateui {

namespace slot_key {
constexpr uint32_t kPageSlots = 4096;
constexpr uint32_t kIndexMask = 0x000FFFFF;
constexpr uint32_t kVersionShift = 20;
constexpr uint32_t kVersionMask = 0x3FF;
// Freed keys wait until more than this many are free, so a stale handle is
// not reissued at once.
constexpr std::size_t kReuseThreshold = 64;

constexpr uint32_t index_of(uint32_t key) {
    return key & kIndexMask;
}
constexpr uint32_t version_of(uint32_t key) {
    return (key >> kVersionShift) & kVersionMask;
}
constexpr uint32_t make(uint32_t index, uint32_t version) {
    return (index & kIndexMask) | ((version & kVersionMask) << kVersionShift);
}
} // namespace slot_key

template <typename T>
class SlotMap {
public:
    SlotMap() = default;
    SlotMap(const SlotMap&) = delete;
    SlotMap& operator=(const SlotMap&) = delete;
    ~SlotMap() { clear(); }

    template <typename... Args>
    uint32_t insert(Args&&... args) {
        if (free_.size() > slot_key::kReuseThreshold) {
            const uint32_t key = free_.front();
            free_.pop_front();
            const uint32_t index = slot_key::index_of(key);
            Meta& meta = meta_at(index);
            new (value_slot(index)) T(std::forward<Args>(args)...);
            meta.tombstone = 0;
            live_++;
            return key;
        }
        if (pages_.empty() || pages_.back().used == slot_key::kPageSlots) {
            pages_.push_back(Page::make());
        }
        Page& page = pages_.back();
        const uint32_t index = static_cast<uint32_t>(pages_.size() - 1) * slot_key::kPageSlots + page.used;
        new (value_slot(index)) T(std::forward<Args>(args)...);
        page.used++;
        page.meta()[index % slot_key::kPageSlots] = {1, 0};
        highest_ = std::max(highest_, index);
        any_ = true;
        live_++;
        return slot_key::make(index, 1);
    }

    // A few shifts and compares. Erase has already moved the version on; the
    // tombstone check only keeps a forged key of the next version out.
    bool valid(uint32_t key) const {
        const uint32_t index = slot_key::index_of(key);
        const uint32_t page = index / slot_key::kPageSlots;
        if (!any_ || index > highest_ || page >= pages_.size()) {
            return false;
        }
        const Page& p = pages_[page];
        const uint32_t slot = index % slot_key::kPageSlots;
        if (slot >= p.used) {
            return false;
        }
        const Meta& meta = p.meta()[slot];
        return meta.version == slot_key::version_of(key) && !meta.tombstone;
    }

    T* get(uint32_t key) { return valid(key) ? value_slot(slot_key::index_of(key)) : nullptr; }
    const T* get(uint32_t key) const {
        return valid(key) ? const_cast<SlotMap*>(this)->value_slot(slot_key::index_of(key)) : nullptr;
    }

    // The value taken out of the slot; nullopt when the key is not valid.
    std::optional<T> erase(uint32_t key) {
        if (!valid(key)) {
            return std::nullopt;
        }
        const uint32_t index = slot_key::index_of(key);
        T* slot = value_slot(index);
        std::optional<T> taken(std::move(*slot));
        slot->~T();
        Meta& meta = meta_at(index);
        if (!meta.tombstone && meta.version == slot_key::version_of(key) && meta.version != 0) {
            meta.version++;
            meta.tombstone = 1;
            live_--;
            // A version past what a handle carries retires the slot for good.
            if (meta.version <= slot_key::kVersionMask) {
                free_.push_back(slot_key::make(index, meta.version));
            }
        }
        return taken;
    }

    uint32_t live_count() const { return live_; }
    std::size_t free_count() const { return free_.size(); }

    // Calls f(key, value) for every live slot, in slot order.
    template <typename F>
    void for_each(F&& f) {
        for (std::size_t p = 0; p < pages_.size(); p++) {
            for (uint32_t s = 0; s < pages_[p].used; s++) {
                const Meta& meta = pages_[p].meta()[s];
                if (!meta.tombstone) {
                    const uint32_t index = static_cast<uint32_t>(p) * slot_key::kPageSlots + s;
                    f(slot_key::make(index, meta.version), *value_slot(index));
                }
            }
        }
    }

    // Destroys every live value and frees the pages.
    void clear() {
        for (std::size_t p = 0; p < pages_.size(); p++) {
            for (uint32_t s = 0; s < pages_[p].used; s++) {
                if (!pages_[p].meta()[s].tombstone) {
                    pages_[p].values()[s].~T();
                }
            }
        }
        pages_.clear();
        free_.clear();
        live_ = 0;
        highest_ = 0;
        any_ = false;
    }

private:
    struct Meta {
        uint16_t version;
        uint8_t tombstone;
    };
    struct FreeBlock {
        void operator()(std::byte* block) const { ::operator delete[](block, std::align_val_t(16)); }
    };
    struct Page {
        std::unique_ptr<std::byte[], FreeBlock> block;
        uint32_t used = 0;

        static constexpr std::size_t kValuesBytes =
            ((sizeof(T) * slot_key::kPageSlots + alignof(Meta) - 1) / alignof(Meta)) * alignof(Meta);

        static Page make() {
            static_assert(alignof(T) <= 16);
            Page page;
            page.block.reset(static_cast<std::byte*>(
                ::operator new[](kValuesBytes + sizeof(Meta) * slot_key::kPageSlots, std::align_val_t(16))));
            return page;
        }
        T* values() const { return reinterpret_cast<T*>(block.get()); }
        Meta* meta() const { return reinterpret_cast<Meta*>(block.get() + kValuesBytes); }
    };

    T* value_slot(uint32_t index) {
        return pages_[index / slot_key::kPageSlots].values() + index % slot_key::kPageSlots;
    }
    Meta& meta_at(uint32_t index) { return pages_[index / slot_key::kPageSlots].meta()[index % slot_key::kPageSlots]; }

    std::vector<Page> pages_;
    std::deque<uint32_t> free_;
    uint32_t live_ = 0;
    uint32_t highest_ = 0;
    bool any_ = false;
};

} // namespace xlateui
