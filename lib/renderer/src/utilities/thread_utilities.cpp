/*
 * Maps a priority index through a table and turns non-positive sleeps into yields.
 */
#include "utilities/thread_utilities.h"

#include <chrono>
#include <thread>

namespace Glint {

platform::ThreadPriority threadPriorityOf(uint32_t index) {
    using P = platform::ThreadPriority;
    constexpr P kScale[] = {P::Idle, P::Lowest, P::Low, P::Normal, P::AboveNormal, P::High};
    // A negative number converted to uint32_t lands far past the table and so gives Normal, as 6
    // does.
    return index < std::size(kScale) ? kScale[index] : P::Normal;
}

void setCurrentThreadPriority(uint32_t index) {
    platform::set_current_thread_priority(threadPriorityOf(index));
}

void sleepMilliseconds(int32_t milliseconds) {
    if (milliseconds <= 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace Glint
