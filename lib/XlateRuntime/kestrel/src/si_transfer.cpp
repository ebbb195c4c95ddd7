// The process's controller port: the raw SI transfer between RDRAM and the
// PIF RAM image, over the save buffer, the input glue and the SI event.
#include <atomic>
#include <cstdlib>

#include "kestrel/callbacks.h"
#include "kestrel/clock.h"
#include "kestrel/controller_port.h"
#include "kestrel/events.h"
#include "xlate/rdram.h"

namespace kestrel {

namespace {

constexpr int kAccessoryPort = 0;

// The pak is the start of the save buffer, one bank, so a bank select
// changes nothing; writes go through the runtime's save write so they reach
// the save file.
class SaveDataPortHost final : public ControllerPortHost {
public:
    bool read_pak(uint8_t* destination, std::size_t offset, std::size_t count) override {
        const save_callbacks& save = get_save_callbacks();
        return offset + count <= kPakSize && save.read != nullptr && save.read(destination, offset, count);
    }
    bool write_pak(const uint8_t* source, std::size_t offset, std::size_t count) override {
        const save_callbacks& save = get_save_callbacks();
        return offset + count <= kPakSize && save.write != nullptr && save.write(source, offset, count);
    }
    void set_motor(bool on) override { set_rumble(kAccessoryPort, on); }
    std::chrono::steady_clock::time_point now() override { return steady_now(); }
};

bool input_log_enabled() {
    static const bool enabled = [] {
        const char* value = std::getenv("BRX_INPUT_LOG");
        return value != nullptr && value[0] == '1';
    }();
    return enabled;
}

// Driven only by the game thread that holds the CPU (or by a test between
// runs), so no lock.
struct ProcessPort {
    SaveDataPortHost host;
    ControllerPortHost* active = &host;
    ControllerPort port{host, input_log_enabled()};
    std::array<uint8_t, kPifRamSize> pif_ram{};
};

// The port's read count, mirrored for the main thread's test pads.
std::atomic<uint64_t> g_controller_reads{0};

ProcessPort& process_port() {
    static auto* state = new ProcessPort;
    return *state;
}

} // namespace

int32_t osSiRawStartDma(uint8_t* rdram, int32_t direction, uint32_t address) {
    ProcessPort& state = process_port();
    if (direction != kSiWriteToPort) {
        for (std::size_t i = 0; i < kPifRamSize; i++) {
            xlate::wr_u8(rdram, address + static_cast<uint32_t>(i), state.pif_ram[i]);
        }
        si_complete();
        return 0;
    }
    for (std::size_t i = 0; i < kPifRamSize; i++) {
        state.pif_ram[i] = xlate::rd_u8(rdram, address + static_cast<uint32_t>(i));
    }
    std::array<PadState, kControllerPorts> pads{};
    poll_input();
    get_controller_inputs(pads);
    state.port.run_commands(state.pif_ram, pads);
    g_controller_reads.store(state.port.button_reads(), std::memory_order_relaxed);
    si_complete();
    return 0;
}

void format_controller_pak_if_blank() {
    process_port().port.format_if_blank();
}

void trace_pak_access(char kind, uint16_t address, uint8_t data) {
    process_port().port.trace_access(kind, address, data);
}

uint64_t controller_reads() {
    return g_controller_reads.load(std::memory_order_relaxed);
}

PakIdentity controller_pak_identity() {
    return process_port().port.identity();
}

void use_controller_port_host(ControllerPortHost* host) {
    process_port().active = host != nullptr ? host : &process_port().host;
    reset_controller_port();
}

void reset_controller_port() {
    ProcessPort& state = process_port();
    state.port = ControllerPort(*state.active, input_log_enabled());
    state.pif_ram.fill(0);
    g_controller_reads.store(0, std::memory_order_relaxed);
}

} // namespace kestrel
