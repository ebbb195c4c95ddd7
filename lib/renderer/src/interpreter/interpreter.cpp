#include "interpreter/interpreter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "xlate/rdram.h"

namespace Glint {

// The RDRAM a command pointer may lie in: the read-write window.
struct Interpreter::Window {
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;

    bool holdsCommand(const uint8_t* p) const { return begin != nullptr && p >= begin && p <= end - 8; }
    uint32_t offset(const uint8_t* p) const { return static_cast<uint32_t>(p - begin); }
};

Interpreter::Interpreter(const GBITableBuilders& builders)
    : gbiManager_(builders), extendedCallback_(GBIManager::getDefaultExtendedCallback()) {}

Interpreter::Window Interpreter::rdramWindow() const {
    Window window;
    if (state_ != nullptr) {
        window.begin = stateRDRAM(*state_);
        if (window.begin != nullptr) {
            window.end = window.begin + xlate::kRdramWindowSize;
        }
    }
    return window;
}

void Interpreter::loadUCodeGBI(uint32_t textAddress, uint32_t dataAddress, bool taskStart) {
    if (state_ == nullptr) {
        return;
    }
    if (!taskStart) {
        stateFlush(*state_);
    }
    textAddress &= 0xFFFFF8;
    dataAddress &= 0xFFFFF8;
    // The first pair is always identified, also when it is (0, 0).
    if (!havePair_ || textAddress != lastTextAddress_ || dataAddress != lastDataAddress_) {
        currentGBI_ = gbiManager_.getGBIForUCode(stateRDRAM(*state_), textAddress, dataAddress);
        if (currentGBI_ != nullptr) {
            stateSetRSPGBI(*state_, *currentGBI_);
        }
        lastTextAddress_ = textAddress;
        lastDataAddress_ = dataAddress;
        havePair_ = true;
    }
    if (currentGBI_ != nullptr) {
        const GBIHook hook = taskStart ? currentGBI_->taskStartHook : currentGBI_->microcodeLoadHook;
        if (hook != nullptr) {
            hook(*state_);
        }
    }
}

void Interpreter::walkDisplayList(const uint8_t* p, const Window& window) {
    for (uint64_t count = 0; p != nullptr; count++) {
        if (!window.holdsCommand(p)) {
            if (outsideReport_.first()) {
                std::fprintf(stderr, "[brx][dl] display list left RDRAM; the list ends there\n");
            }
            return;
        }
        if (count == kMaxCommandsPerList) {
            if (commandLimitReport_.first()) {
                std::fprintf(stderr, "[brx][dl] display list at 0x%X ran %llu commands without ending; ended\n",
                             window.offset(p), static_cast<unsigned long long>(kMaxCommandsPerList));
            }
            return;
        }
        const uint32_t op = GBI::w0(p) >> 24;
        if (extendedOpcode_ != 0 && extendedOpcode_ == op) {
            extendedCallback_(*state_, p);
        } else if (const GBIHandler handler = currentGBI_->handlers[op]) {
            handler(*state_, p);
        }
        // A microcode load that names no known microcode leaves no table to
        // walk the rest with.
        if (p == nullptr || currentGBI_ == nullptr) {
            return;
        }
        // A branch may leave p at the target minus 8, just before RDRAM's start.
        if (p < window.begin - 8 || p >= window.end) {
            p = window.end;
            continue;
        }
        p += 8;
    }
}

double Interpreter::processDisplayLists(uint32_t listAddress, const uint8_t* list) {
    if (state_ == nullptr) {
        if (noStateReport_.first()) {
            std::fprintf(stderr, "[brx][dl] display list at 0x%X before the renderer state exists; skipped\n",
                         listAddress);
        }
        return 0.0;
    }
    stateStartProfiling(*state_);
    stateBeginDisplayList(*state_, listAddress);
    stateCheckFramebufferRAM(*state_);
    // Every task starts with an empty stack: returns left by a list that
    // ended early belong to no later list.
    stateDisplayListStack(*state_).clear();
    // Without a recognised microcode there is no table to walk with.
    if (list != nullptr && currentGBI_ != nullptr) {
        walkDisplayList(list, rdramWindow());
    }
    return stateEndProfiling(*state_);
}

void Interpreter::walkRDPSpan(const uint8_t* first, const uint8_t* last, RDPListState& rdp) {
    if (first >= last) {
        return;
    }
    if (rdp.carryRemaining != 0) {
        const auto n = static_cast<uint32_t>(std::min<std::ptrdiff_t>(last - first, rdp.carryRemaining));
        std::memcpy(rdp.carryData.data() + rdp.carryLength, first, n);
        first += n;
        if (n < rdp.carryRemaining) {
            rdp.carryLength += n;
            rdp.carryRemaining -= n;
            return;
        }
        const uint8_t* carried = rdp.carryData.data();
        if (const GBIHandler handler = rdp.rdpOnlyGBI->handlers[(GBI::w0(carried) >> 24) & 0x3F]) {
            handler(*state_, carried);
        }
        rdp.carryLength = 0;
        rdp.carryRemaining = 0;
    }
    const Window window = rdramWindow();
    while (first != nullptr && first < last) {
        if (!window.holdsCommand(first)) {
            return;
        }
        const uint32_t op = (GBI::w0(first) >> 24) & 0x3F;
        uint32_t words = 1;
        if (extendedOpcode_ != 0 && extendedOpcode_ == op) {
            extendedCallback_(*state_, first);
        } else {
            words = rdp.commandLength[op];
            const std::ptrdiff_t available = last - first;
            if (available < static_cast<std::ptrdiff_t>(8 * words)) {
                std::memcpy(rdp.carryData.data(), first, static_cast<std::size_t>(available));
                rdp.carryLength = static_cast<uint32_t>(available);
                rdp.carryRemaining = 8 * words - rdp.carryLength;
                return;
            }
            if (const GBIHandler handler = rdp.rdpOnlyGBI->handlers[op]) {
                const uint8_t* copy = first; // RDP-list handlers cannot move the stream
                handler(*state_, copy);
            }
        }
        if (first == nullptr || first < window.begin || first >= last) {
            return;
        }
        first += 8 * words;
    }
}

double Interpreter::processRDPLists(uint32_t listAddress, const uint8_t* first, const uint8_t* last) {
    if (state_ == nullptr) {
        return 0.0;
    }
    stateStartProfiling(*state_);
    stateBeginDisplayList(*state_, listAddress);
    stateCheckFramebufferRAM(*state_);
    const Window window = rdramWindow();
    RDPListState& rdp = stateRDPListState(*state_);
    if (rdp.rdpOnlyGBI == nullptr) {
        rdp.rdpOnlyGBI = gbiManager_.getRDPOnlyGBI();
    }
    // A span reaching outside RDRAM is cut to the part inside.
    if (last != nullptr && window.begin != nullptr && first >= window.begin && first < window.end) {
        walkRDPSpan(first, std::min(last, window.end), rdp);
    } else if (last != nullptr && first < last && outsideReport_.first()) {
        std::fprintf(stderr, "[brx][dl] RDP span outside RDRAM; skipped\n");
    }
    return stateEndProfiling(*state_);
}

void Interpreter::defaultExtendedCallback(State& state, const uint8_t*& command) {
    const uint32_t index = GBI::bitsW0(command, 0, 24);
    if (index >= kExtendedCommandCount) {
        return;
    }
    if (const GBIHandler handler = extendedCommandTable[index]) {
        handler(state, command);
    }
}

} // namespace Glint
