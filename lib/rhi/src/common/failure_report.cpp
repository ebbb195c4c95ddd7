/*
 * Formats a failed call as one line on standard error and adds a second sentence only when a
 * consequence is given.
 */
#include "common/failure_report.h"

#include <cstdio>

namespace strata {

void reportFailure(const char* call, uint32_t code, const char* consequence) {
    if (consequence != nullptr) {
        std::fprintf(stderr, "%s failed with error code 0x%X. %s\n", call, unsigned(code), consequence);
    } else {
        std::fprintf(stderr, "%s failed with error code 0x%X.\n", call, unsigned(code));
    }
}

} // namespace strata
