#include "xlate/rdram.h"

#include "platform/platform.h"

namespace xlate {

void copy_to_rdram(uint8_t* rdram, uint32_t addr, const uint8_t* src, std::size_t size) {
    for (std::size_t i = 0; i < size; i++) {
        wr_u8(rdram, static_cast<uint32_t>(addr + i), src[i]);
    }
}

void copy_from_rdram(const uint8_t* rdram, uint32_t addr, uint8_t* dst, std::size_t size) {
    for (std::size_t i = 0; i < size; i++) {
        dst[i] = rd_u8(rdram, static_cast<uint32_t>(addr + i));
    }
}

bool RdramReservation::reserve() {
    if (base_ != nullptr) {
        return true;
    }
    const std::size_t total = kRdramReservationSize + 2 * kRdramGuardSize;
    void* mapping = platform::reserve_address_space(total);
    if (mapping == nullptr) {
        return false;
    }
    uint8_t* base = static_cast<uint8_t*>(mapping) + kRdramGuardSize;
    if (!platform::protect_read_write(base, kRdramWindowSize)) {
        platform::release_address_space(mapping, total);
        return false;
    }
    mapping_ = static_cast<uint8_t*>(mapping);
    base_ = base;
    return true;
}

bool RdramReservation::release() {
    if (mapping_ == nullptr) {
        return true;
    }
    const bool ok = platform::release_address_space(mapping_, kRdramReservationSize + 2 * kRdramGuardSize);
    mapping_ = nullptr;
    base_ = nullptr;
    return ok;
}

} // namespace xlate
