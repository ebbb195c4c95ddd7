// The commands that only move bytes or set parameters: clear, load and save
// buffer, load code book, set segment, set buffers, set volume, DMEM move and
// set loop address.

#include "audio_ucode_internal.h"

namespace brx::audio_ucode {

void op_clear(Ucode& u, uint32_t w0, uint32_t w1) {
    const uint32_t count = lo16(w1);
    if (count == 0) {
        return;
    }
    dmem_zero(u.dmem, kSampleBase + lo16(w0), (count + 15) & ~15u);
}

void op_load_buffer(Ucode& u, uint32_t, uint32_t w1) {
    const uint32_t count = ldu16(u.dmem, kParamCount);
    if (count == 0) {
        return;
    }
    dma_to_dmem(u, ldu16(u.dmem, kParamInput), segmented(u.dmem, w1), count);
    u.r[31] = kReturnLoadBuffer;
}

void op_save_buffer(Ucode& u, uint32_t, uint32_t w1) {
    const uint32_t count = ldu16(u.dmem, kParamCount);
    if (count == 0) {
        return;
    }
    dma_to_rdram(u, segmented(u.dmem, w1), ldu16(u.dmem, kParamOutput), count);
    u.r[31] = kReturnSaveBuffer;
}

// A book longer than 256 bytes runs on into the sample area.
void op_load_code_book(Ucode& u, uint32_t w0, uint32_t w1) {
    const uint32_t count = lo16(w0);
    if (count == 0) {
        return;
    }
    dma_to_dmem(u, kCodeBook, segmented(u.dmem, w1), count);
    u.r[31] = kReturnLoadCodeBook;
}

// The segment number is not masked: past 15 it writes beyond the table.
void op_set_segment(Ucode& u, uint32_t, uint32_t w1) {
    st32(u.dmem, kSegmentTable + 4 * (w1 >> 24), w1 & 0xFFFFFF);
}

void op_set_buffers(Ucode& u, uint32_t w0, uint32_t w1) {
    uint8_t* d = u.dmem;
    if (flags_of(w0) & 0x08) {
        st16(d, kParamDryRight, static_cast<uint16_t>(lo16(w0) + kSampleBase));
        st16(d, kParamWetLeft, static_cast<uint16_t>(hi16(w1) + kSampleBase));
        st16(d, kParamWetRight, static_cast<uint16_t>(lo16(w1) + kSampleBase));
        return;
    }
    st16(d, kParamInput, static_cast<uint16_t>(lo16(w0) + kSampleBase));
    st16(d, kParamOutput, static_cast<uint16_t>(hi16(w1) + kSampleBase));
    st16(d, kParamCount, static_cast<uint16_t>(lo16(w1)));
}

void op_set_volume(Ucode& u, uint32_t w0, uint32_t w1) {
    uint8_t* d = u.dmem;
    const uint32_t flags = flags_of(w0);
    const auto value = static_cast<uint16_t>(lo16(w0));
    if (flags & 0x08) {
        st16(d, kParamDryGain, value);
        st16(d, kParamWetGain, static_cast<uint16_t>(lo16(w1)));
    } else if (flags & 0x04) {
        st16(d, (flags & 0x02) ? kParamVolumeLeft : kParamVolumeRight, value);
    } else if (flags & 0x02) {
        st16(d, kParamTargetLeft, value);
        st16(d, kParamRateLeft, static_cast<uint16_t>(hi16(w1)));
        st16(d, kParamRateLeft + 2, static_cast<uint16_t>(lo16(w1)));
    } else {
        st16(d, kParamTargetRight, value);
        st32(d, kParamRateRight, w1);
    }
}

// Each 16-byte block is read whole before it is written, so a destination
// just above the source sees the blocks already copied.
void op_dmem_move(Ucode& u, uint32_t w0, uint32_t w1) {
    const uint32_t count = lo16(w1);
    if (count == 0) {
        return;
    }
    uint8_t* d = u.dmem;
    const uint32_t blocks = (count + 15) / 16;
    uint32_t source = kSampleBase + lo16(w0);
    uint32_t dest = kSampleBase + hi16(w1);
    for (uint32_t b = 0; b < blocks; b++, source += 16, dest += 16) {
        const uint32_t s = source & kDmemMask;
        const uint32_t t = dest & kDmemMask;
        if (((s | t) & 3) == 0 && s <= kDmemMask - 15 && t <= kDmemMask - 15) {
            uint8_t block[16];
            std::memcpy(block, d + s, 16);
            std::memcpy(d + t, block, 16);
            continue;
        }
        uint8_t block[16];
        for (uint32_t i = 0; i < 16; i++) {
            block[i] = ld8(d, s + i);
        }
        for (uint32_t i = 0; i < 16; i++) {
            st8(d, t + i, block[i]);
        }
    }
}

void op_set_loop_address(Ucode& u, uint32_t, uint32_t w1) {
    st32(u.dmem, kParamLoopState, segmented(u.dmem, w1));
}

} // namespace brx::audio_ucode
