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
};

namespace {

const uint8_t* skipCommand(State&, const uint8_t* command) {
    return command;
}

const uint8_t* endWalk(State&, const uint8_t*) {
    return nullptr;
}

} // namespace

Interpreter::Interpreter(const GBITableBuilders& builders)
    : gbiManager_(builders), extendedCallback_(GBIManager::getDefaultExtendedCallback()) {
    fillDispatch();
}

void Interpreter::fillDispatch() {
    if (currentGBI_ == nullptr) {
        dispatch_.fill(&endWalk);
        return;
    }
    for (std::size_t op = 0; op < dispatch_.size(); op++) {
        const GBIHandler handler = currentGBI_->handlers[op];
        dispatch_[op] = handler != nullptr ? handler : &skipCommand;
    }
    if (extendedOpcode_ != 0) {
        dispatch_[extendedOpcode_] = extendedCallback_;
    }
}

void Interpreter::setExtendedOpcode(uint8_t opcode) {
    extendedOpcode_ = opcode;
    fillDispatch();
}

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
        fillDispatch();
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
    // The pointer is compared as a number: a handler may return one outside
    // RDRAM (a branch target minus 8 before its start, or null).
    constexpr uintptr_t kLastCommand = xlate::kRdramWindowSize - 8;
    constexpr uintptr_t kNullStepped = 8;
    const auto begin = reinterpret_cast<uintptr_t>(window.begin);
    auto at = reinterpret_cast<uintptr_t>(p);
    State& state = *state_;
    if (begin != 0) {
        // Unrolled so the loop's own jump back is taken once in a few
        // commands, on top of each handler's call and return.
#pragma GCC unroll 8
        for (uint64_t left = kMaxCommandsPerList; at - begin <= kLastCommand; left--) {
            if (left == 0) {
                // A microcode load that dropped the table ends the list quietly.
                if (currentGBI_ != nullptr && commandLimitReport_.first()) {
                    std::fprintf(stderr, "[brx][dl] display list at 0x%X ran %llu commands without ending; ended\n",
                                 static_cast<uint32_t>(at - begin),
                                 static_cast<unsigned long long>(kMaxCommandsPerList));
                }
                return;
            }
            const auto* command = reinterpret_cast<const uint8_t*>(at);
            at = reinterpret_cast<uintptr_t>(dispatch_[GBI::w0(command) >> 24](state, command)) + 8;
        }
    }
    // A null return ends the list quietly, and so does a microcode load that
    // leaves no table, whatever the command pointer.
    if (at != kNullStepped && currentGBI_ != nullptr && outsideReport_.first()) {
        std::fprintf(stderr, "[brx][dl] display list left RDRAM; the list ends there\n");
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
            handler(*state_, carried); // a carried command cannot move the stream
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
            first = extendedCallback_(*state_, first);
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
                handler(*state_, first); // RDP-list handlers cannot move the stream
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

const uint8_t* Interpreter::defaultExtendedCallback(State& state, const uint8_t* command) {
    const uint32_t index = GBI::bitsW0(command, 0, 24);
    if (index >= kExtendedCommandCount) {
        return command;
    }
    if (const GBIHandler handler = extendedCommandTable[index]) {
        return handler(state, command);
    }
    return command;
}

} // namespace Glint
