// The one slot a sampled thread writes its return addresses into. Each
// request carries a sequence number that the thread is told with the signal;
// an answer to an earlier request (a thread that answers only after the
// sampler gave up on it) no longer matches and is dropped, so it can never
// fill the slot meant for the next thread. Lock-free: the answer side runs
// in a signal handler.
#pragma once

#include <atomic>
#include <cstdint>

namespace platform::sampler {

class SampleSlot {
public:
    static constexpr int kFrames = 16;

    // A new request; returns its sequence number, which the answer names.
    std::uint32_t arm() {
        const std::uint32_t sequence = ++last_sequence_;
        state_.store(pack(sequence, kArmed));
        return sequence;
    }
    // The answer side: true when `sequence` is the armed request, which is
    // now being written. Only one answer can begin.
    bool begin_answer(std::uint32_t sequence) {
        std::uint64_t armed = pack(sequence, kArmed);
        return state_.compare_exchange_strong(armed, pack(sequence, kWriting));
    }
    void finish_answer(std::uint32_t sequence, void* const* frames, int count) {
        count_ = count < kFrames ? count : kFrames;
        for (int i = 0; i < count_; ++i) {
            frames_[i] = frames[i];
        }
        state_.store(pack(sequence, kFilled));
    }
    // The sampler gives up on `sequence`: true when no answer had begun, so
    // none will be taken; false when one is being written (it ends without
    // waiting on anything).
    bool expire(std::uint32_t sequence) {
        std::uint64_t armed = pack(sequence, kArmed);
        return state_.compare_exchange_strong(armed, pack(sequence, kIdle));
    }
    bool filled(std::uint32_t sequence) const { return state_.load() == pack(sequence, kFilled); }
    // The frames of a filled request.
    void* const* frames() const { return frames_; }
    int count() const { return count_; }

private:
    enum Kind : std::uint64_t { kIdle, kArmed, kWriting, kFilled };
    static std::uint64_t pack(std::uint32_t sequence, Kind kind) { return (std::uint64_t{sequence} << 2) | kind; }

    std::atomic<std::uint64_t> state_{0};
    std::uint32_t last_sequence_ = 0; // the sampler's own, under its lock
    void* frames_[kFrames] = {};
    int count_ = 0;
};

} // namespace platform::sampler
