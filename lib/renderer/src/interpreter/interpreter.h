// The display-list interpreter: runs a graphics task's display list, or a
// span of raw RDP commands, through the command table of the microcode that
// was recognised for the task. Runs on the graphics thread only.
#pragma once

#include <array>
#include <cstdint>

#include "interpreter/gbi.h"
#include "interpreter/gbi_manager.h"
#include "interpreter/interpreter_state.h"
#include "xlate/trace_counter.h"

namespace Glint {

class Interpreter {
public:
    // Commands run for one list before it is ended: the console's whole
    // 8 MiB of RDRAM holds this many, so only a loop reaches it.
    static constexpr uint64_t kMaxCommandsPerList = uint64_t{1} << 20;

    explicit Interpreter(const GBITableBuilders& builders = {});

    void setState(State* state) { state_ = state; }
    State* state() const { return state_; }

    // Selects (and caches per masked address pair) the command table of a
    // microcode, then runs its task-start or microcode-load hook.
    void loadUCodeGBI(uint32_t textAddress, uint32_t dataAddress, bool taskStart);
    // Runs the display list at RDRAM offset listAddress, whose first byte is
    // at list. Returns the display-list timer's total in milliseconds.
    double processDisplayLists(uint32_t listAddress, const uint8_t* list);
    // Runs the raw RDP commands in [first, last); a command cut off at last
    // is completed from the start of the next span.
    double processRDPLists(uint32_t listAddress, const uint8_t* first, const uint8_t* last);

    static const uint8_t* defaultExtendedCallback(State& state, const uint8_t* command);

    void setExtendedOpcode(uint8_t opcode);
    void clearExtendedOpcode() { setExtendedOpcode(0); }
    uint8_t extendedOpcode() const { return extendedOpcode_; }

    GBIManager& gbiManager() { return gbiManager_; }
    const GBI* currentGBI() const { return currentGBI_; }

private:
    struct Window;
    Window rdramWindow() const;
    void fillDispatch();
    void walkDisplayList(const uint8_t* p, const Window& window);
    void walkRDPSpan(const uint8_t* first, const uint8_t* last, RDPListState& rdp);

    State* state_ = nullptr;
    GBIManager gbiManager_;
    GBI* currentGBI_ = nullptr;
    uint8_t extendedOpcode_ = 0;
    GBIHandler extendedCallback_ = nullptr;
    // What the walk calls for each opcode: the current table's handler, one
    // that skips the command for an empty entry, the extended callback at the
    // extended opcode. Without a table every entry ends the walk, so a
    // microcode load that names no known microcode ends the list it is in.
    std::array<GBIHandler, 256> dispatch_{};
    uint32_t lastTextAddress_ = 0;
    uint32_t lastDataAddress_ = 0;
    bool havePair_ = false;
    xlate::TraceOnce commandLimitReport_;
    xlate::TraceOnce outsideReport_;
    xlate::TraceOnce noStateReport_;
};

} // namespace Glint
