// The fault the link check catches: the front end calling a match routine.
#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" void func_800A3E8C_s3(uint8_t* rdram, xlate_context* ctx);

extern "C" void sample_front_end_routine(uint8_t* rdram, xlate_context* ctx) {
    func_800A3E8C_s3(rdram, ctx);
}
