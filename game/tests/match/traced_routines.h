// The routines that the match's tests answer in their place or note: the
// scene's set-up, frame and release, which the loop's tests answer, the
// arena unit's bodies and effect slots, which the scene's tests answer, and
// the main-segment routines of the scene that the front end's list does not
// hold (their own tests reach them through the
// function lookup). game_match_tests links every call of one to a recorder
// (GNU ld's --wrap, set up from this list in CMakeLists.txt) that notes the
// call and runs the routine, or only notes it where a test says so.
#pragma once

// X(address), one routine a line (the build reads the lines).
#define BRX_MATCH_TRACED_ROUTINES(X)                                                                                   \
    X(80001730)                                                                                                        \
    X(800017AC)                                                                                                        \
    X(80006934)                                                                                                        \
    X(800082D0)                                                                                                        \
    X(80008A30)                                                                                                        \
    X(80008D34)                                                                                                        \
    X(80008D54)                                                                                                        \
    X(80009728)                                                                                                        \
    X(8000E180)                                                                                                        \
    X(8000E3BC)                                                                                                        \
    X(8000E430)                                                                                                        \
    X(8000E498)                                                                                                        \
    X(80010B18)                                                                                                        \
    X(80010C6C)                                                                                                        \
    X(80010F2C)                                                                                                        \
    X(80010F74)                                                                                                        \
    X(800110A0)                                                                                                        \
    X(80091100)                                                                                                        \
    X(80091B80)                                                                                                        \
    X(80091D14)                                                                                                        \
    X(800916B4)                                                                                                        \
    X(800916D4)                                                                                                        \
    X(800921D0)                                                                                                        \
    X(8009B310)                                                                                                        \
    X(8009B6A8)                                                                                                        \
    X(8009B988)
