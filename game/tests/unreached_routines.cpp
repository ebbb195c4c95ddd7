#include "unreached_routines.h"

#include <atomic>
#include <cstdio>
#include <iterator>

#include "xlate/overlays.h"

namespace brx::test {

namespace {

enum RoutineIndex : std::size_t {
#define BRX_INDEX(address, size) kIndex_##address,
    BRX_UNREACHED_ROUTINES(BRX_INDEX)
#undef BRX_INDEX
        kRoutineCount
};

// Game threads and the host threads of a scenario may both call.
std::atomic<uint32_t> g_calls[kRoutineCount];

} // namespace

// The names the linker gives: __real_ is the routine, __wrap_ what every
// other object file's reference now reaches. C linkage keeps them out of the
// namespace's names.
extern "C" {
#define BRX_STAND_IN(address, size)                                                                                    \
    void __real_func_##address(uint8_t* rdram, xlate_context* ctx);                                                    \
    void __wrap_func_##address(uint8_t* rdram, xlate_context* ctx) {                                                   \
        g_calls[kIndex_##address].fetch_add(1, std::memory_order_relaxed);                                             \
        __real_func_##address(rdram, ctx);                                                                             \
    }
BRX_UNREACHED_ROUTINES(BRX_STAND_IN)
#undef BRX_STAND_IN
}

namespace {
constexpr UnreachedRoutine kRoutines[] = {
#define BRX_ROW(address, size) {0x##address, size, __real_func_##address, __wrap_func_##address},
    BRX_UNREACHED_ROUTINES(BRX_ROW)
#undef BRX_ROW
};
static_assert(std::size(kRoutines) == kRoutineCount);
} // namespace

std::span<const UnreachedRoutine> unreached_routines() {
    return kRoutines;
}

void reset_unreached_calls() {
    for (std::atomic<uint32_t>& count : g_calls) {
        count.store(0, std::memory_order_relaxed);
    }
}

void count_unreached_lookups() {
    for (const UnreachedRoutine& r : kRoutines) {
        xlate::overlays::add_loaded_function(r.address, r.counted);
    }
}

std::vector<std::string> reached_unreached_routines() {
    std::vector<std::string> reached;
    for (std::size_t i = 0; i < kRoutineCount; i++) {
        const uint32_t n = g_calls[i].load(std::memory_order_relaxed);
        if (n != 0) {
            char line[64];
            std::snprintf(line, sizeof line, "func_%08X (%u calls)", kRoutines[i].address, n);
            reached.emplace_back(line);
        }
    }
    return reached;
}

} // namespace brx::test
