// The main-segment routines that the front end's frame loop calls, and the
// screens' frame and the render step, which the frame loop's tests answer in
// its place (tests of
// those reach them through the function lookup). The front
// end's test binary links every call of one to a recorder (GNU ld's --wrap,
// set up from this list in CMakeLists.txt) that notes the call in the trace
// and runs the routine, or only notes it where a test says so.
#pragma once

// X(address), one routine a line (the build reads the lines).
#define BRX_FRONT_END_TRACED_ROUTINES(X)                                                                               \
    X(800007F4)                                                                                                        \
    X(800008FC)                                                                                                        \
    X(800014B0)                                                                                                        \
    X(80001CD4)                                                                                                        \
    X(80002274)                                                                                                        \
    X(800022EC)                                                                                                        \
    X(80003388)                                                                                                        \
    X(800033A0)                                                                                                        \
    X(800033E8)                                                                                                        \
    X(80003430)                                                                                                        \
    X(80003E2C)                                                                                                        \
    X(8000441C)                                                                                                        \
    X(80004DDC)                                                                                                        \
    X(8000544C)                                                                                                        \
    X(80005874)                                                                                                        \
    X(80005A58)                                                                                                        \
    X(80005F5C)                                                                                                        \
    X(80005FA0)                                                                                                        \
    X(80006540)                                                                                                        \
    X(80006780)                                                                                                        \
    X(80006788)                                                                                                        \
    X(80006860)                                                                                                        \
    X(800080EC)                                                                                                        \
    X(80008774)                                                                                                        \
    X(8000896C)                                                                                                        \
    X(800089D4)                                                                                                        \
    X(80009678)                                                                                                        \
    X(8000992C)                                                                                                        \
    X(80009B14)                                                                                                        \
    X(80009D00)                                                                                                        \
    X(8000A2E0)                                                                                                        \
    X(8000B9DC)                                                                                                        \
    X(8000C854)                                                                                                        \
    X(8000CB24)                                                                                                        \
    X(8000CB8C)                                                                                                        \
    X(8000CD08)                                                                                                        \
    X(8000CE84)                                                                                                        \
    X(8000CEB8)                                                                                                        \
    X(8000D978)                                                                                                        \
    X(8000DCBC)                                                                                                        \
    X(8000E218)                                                                                                        \
    X(80012CA0)                                                                                                        \
    X(8002910C)                                                                                                        \
    X(8002924C)                                                                                                        \
    X(800294E0)                                                                                                        \
    X(800298F0)

// The overlay's own routines among them (the match's tests, which share the
// recorders, leave these out).
#define BRX_FRONT_END_TRACED_OVERLAY_ROUTINES(X)                                                                       \
    X(80090090)                                                                                                        \
    X(8009051C)                                                                                                        \
    X(80090AE4)                                                                                                        \
    X(80090DE4)                                                                                                        \
    X(80090F30)                                                                                                        \
    X(8009104C)                                                                                                        \
    X(80091208)                                                                                                        \
    X(8009184C)                                                                                                        \
    X(80091DA0)                                                                                                        \
    X(8009257C)                                                                                                        \
    X(8009262C)                                                                                                        \
    X(800927A4)                                                                                                        \
    X(80092AE0)                                                                                                        \
    X(80092C6C)                                                                                                        \
    X(80092F90)                                                                                                        \
    X(80093B38)                                                                                                        \
    X(80093E8C)                                                                                                        \
    X(80093F8C)                                                                                                        \
    X(80094254)                                                                                                        \
    X(8009611C)                                                                                                        \
    X(800965C4)                                                                                                        \
    X(80096614)                                                                                                        \
    X(80096654)                                                                                                        \
    X(80097F94)                                                                                                        \
    X(80099238)                                                                                                        \
    X(800B6420)                                                                                                        \
    X(800B65E4)                                                                                                        \
    X(800B6710)                                                                                                        \
    X(800B6778)                                                                                                        \
    X(800B6810)                                                                                                        \
    X(800B7244)                                                                                                        \
    X(800B72E8)                                                                                                        \
    X(800B7344)                                                                                                        \
    X(800B745C)                                                                                                        \
    X(800B74F0)                                                                                                        \
    X(800B75CC)                                                                                                        \
    X(800B769C)                                                                                                        \
    X(800B7848)                                                                                                        \
    X(800B825C)                                                                                                        \
    X(800B8368)                                                                                                        \
    X(800B85EC)                                                                                                        \
    X(800B88A4)                                                                                                        \
    X(800B8A04)                                                                                                        \
    X(800C34E8)
