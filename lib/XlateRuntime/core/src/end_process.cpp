#include "xlate/end_process.h"

#include <cstdio>
#include <cstdlib>

namespace xlate {

void end_process(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::quick_exit(status);
}

} // namespace xlate
