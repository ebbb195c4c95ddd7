// Routines that translated code calls by name from another file, so the
// function lookup never sees them enter: the test program links every such
// call to a wrapper that feeds the routine trace (GNU ld's --wrap, set up
// from this list in tests/program/CMakeLists.txt). Calls inside a routine's
// own file still go straight to it.
#pragma once

// X(address), one routine a line (the build reads the lines), address order.
// clang-format off
#define BRX_TRACED_CALLS(X) \
    X(800952EC) \
    X(80095AF4) \
    X(800A7AD0) \
    X(800B4178) \
    X(800B5780) \
    X(800B7A60) \
    X(800B9DA0) \
    X(800C56DC) \
    X(800CC204) \
    X(800CC3A4) \
    X(800CC6D8) \
    X(800CCB44) \
    X(800CCE78) \
    X(800CD3D4) \
    X(800CD688) \
    X(800CDBB0) \
    X(800CE280) \
    X(800DD970) \
    X(800DDF9C) \
    X(800DE680) \
    X(800DE938) \
    X(800DEB40)
// clang-format on
