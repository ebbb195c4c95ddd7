// The routines that the match's tests answer in their place or note: the
// scene's set-up, frame and release, which the loop's tests answer, the
// arena unit's bodies, effect slots and camera, which the scene's tests
// answer, the action library's routines that the set-up's, dispatcher's,
// phases' and decisions' tests answer or note, the dispatcher's per-step
// counters and the set-up's per-participant resets, which the dispatcher's
// and the set-up's tests see in their order, and the main-segment routines
// of the scene and the end rules that the front end's list does not hold
// (their own tests reach them through the function lookup), the pause menu,
// which the loop's tests answer, the music level, leave request and text
// boxes it calls, the names the end-of-match line reads, and the stereo
// sounds of the no-participant sequence, and the carried objects' frame
// passes and pick-up, which the loop's and the dispatcher's tests see in
// their order, and the situation chances and the eight-way code, which the
// knock-out's, the carried objects', the placement's and a start check's
// tests answer, and the effect start, which the start checks' tests see, and
// the camera code, which the camera's tests answer, and the standing movement
// steps, which the movement state's, the short walk's and an edge attack's
// tests answer, and
// the move routines behind the action-table stubs, which the dispatcher's
// stub test only notes, the pair's body-box correction, which the
// eight-direction hold's tests count, the downed push, whose calls the edge
// handlers' tests count, the contact test and the body-box correction, which
// the strikes' tests answer or note, the chain struggle's HUD value, which
// the panels' tests answer, the two-participant notice, which the held
// struggle's tests count, the hold entry's set-ups and timer, which the
// two-CPU match counts from inside the hold routines,
// and the entity's alternate face, which the drag hold's tests count.
// game_match_tests links every call of one to a recorder (GNU ld's --wrap,
// set up from this list in CMakeLists.txt) that notes the call and runs the
// routine, or only notes it where a test says so.
#pragma once

// X(address), one routine a line (the build reads the lines).
#define BRX_MATCH_TRACED_ROUTINES(X)                                                                                   \
    X(80001730)                                                                                                        \
    X(800017AC)                                                                                                        \
    X(80002004)                                                                                                        \
    X(80003E60)                                                                                                        \
    X(80006934)                                                                                                        \
    X(800082D0)                                                                                                        \
    X(80008A30)                                                                                                        \
    X(80008BD0)                                                                                                        \
    X(80008D34)                                                                                                        \
    X(80008D54)                                                                                                        \
    X(80009728)                                                                                                        \
    X(8000BA20)                                                                                                        \
    X(8000C6A0)                                                                                                        \
    X(8000DB2C)                                                                                                        \
    X(8000DE1C)                                                                                                        \
    X(8000E180)                                                                                                        \
    X(8000E3BC)                                                                                                        \
    X(8000E430)                                                                                                        \
    X(8000E498)                                                                                                        \
    X(80010B18)                                                                                                        \
    X(80010C6C)                                                                                                        \
    X(80010F2C)                                                                                                        \
    X(80010F74)                                                                                                        \
    X(800110A0)                                                                                                        \
    X(80011BF0)                                                                                                        \
    X(80028E90)                                                                                                        \
    X(80028FCC)                                                                                                        \
    X(80029568)                                                                                                        \
    X(80091100)                                                                                                        \
    X(800916B4)                                                                                                        \
    X(800916D4)                                                                                                        \
    X(80091B80)                                                                                                        \
    X(80091D14)                                                                                                        \
    X(800921D0)                                                                                                        \
    X(800952EC)                                                                                                        \
    X(80095AF4)                                                                                                        \
    X(80095B80)                                                                                                        \
    X(80098354)                                                                                                        \
    X(80098AD4)                                                                                                        \
    X(8009AE40)                                                                                                        \
    X(8009B310)                                                                                                        \
    X(8009B6A8)                                                                                                        \
    X(8009B988)                                                                                                        \
    X(8009BDD4)                                                                                                        \
    X(8009DF20)                                                                                                        \
    X(8009EBF0)                                                                                                        \
    X(8009FB94)                                                                                                        \
    X(800A02D4)                                                                                                        \
    X(800A0410)                                                                                                        \
    X(800A0594)                                                                                                        \
    X(800A06F8)                                                                                                        \
    X(800A08D4)                                                                                                        \
    X(800A1998)                                                                                                        \
    X(800A2490)                                                                                                        \
    X(800A4010)                                                                                                        \
    X(800A46F0)                                                                                                        \
    X(800A4760)                                                                                                        \
    X(800A5658)                                                                                                        \
    X(800A56E0)                                                                                                        \
    X(800A5D70)                                                                                                        \
    X(800A649C)                                                                                                        \
    X(800A7AD0)                                                                                                        \
    X(800B2158)                                                                                                        \
    X(800B7430)                                                                                                        \
    X(800B7A60)                                                                                                        \
    X(800B87DC)                                                                                                        \
    X(800B926C)                                                                                                        \
    X(800B9664)                                                                                                        \
    X(800BB410)                                                                                                        \
    X(800BB7D8)                                                                                                        \
    X(800BC2C4)                                                                                                        \
    X(800BC460)                                                                                                        \
    X(800BC888)                                                                                                        \
    X(800BD244)                                                                                                        \
    X(800BD484)                                                                                                        \
    X(800BD508)                                                                                                        \
    X(800BD684)                                                                                                        \
    X(800BD810)                                                                                                        \
    X(800BDC60)                                                                                                        \
    X(800BEB8C)                                                                                                        \
    X(800BEFE0)                                                                                                        \
    X(800BF268)                                                                                                        \
    X(800BF43C)                                                                                                        \
    X(800BF618)                                                                                                        \
    X(800BF81C)                                                                                                        \
    X(800BFD00)                                                                                                        \
    X(800C1030)                                                                                                        \
    X(800C14FC)                                                                                                        \
    X(800C1A68)                                                                                                        \
    X(800C20E8)                                                                                                        \
    X(800C227C)                                                                                                        \
    X(800C23D0)                                                                                                        \
    X(800C2A00)                                                                                                        \
    X(800C3C6C)                                                                                                        \
    X(800C421C)                                                                                                        \
    X(800C46EC)                                                                                                        \
    X(800C56DC)                                                                                                        \
    X(800C5F84)                                                                                                        \
    X(800C6668)                                                                                                        \
    X(800C7A18)                                                                                                        \
    X(800C7F8C)                                                                                                        \
    X(800C83F4)                                                                                                        \
    X(800C8BC4)                                                                                                        \
    X(800C95E0)                                                                                                        \
    X(800C98B8)                                                                                                        \
    X(800CA83C)                                                                                                        \
    X(800CA9B0)                                                                                                        \
    X(800CC14C)                                                                                                        \
    X(800CC3A4)                                                                                                        \
    X(800CC6D8)                                                                                                        \
    X(800CCB44)                                                                                                        \
    X(800CCE78)                                                                                                        \
    X(800CD3D4)                                                                                                        \
    X(800CD688)                                                                                                        \
    X(800CDBB0)                                                                                                        \
    X(800CDD70)                                                                                                        \
    X(800CE280)                                                                                                        \
    X(800CE4FC)                                                                                                        \
    X(800CEEB8)                                                                                                        \
    X(800CF584)                                                                                                        \
    X(800CF860)                                                                                                        \
    X(800CFE44)                                                                                                        \
    X(800D09BC)                                                                                                        \
    X(800D1588)                                                                                                        \
    X(800D1DF0)                                                                                                        \
    X(800D2338)                                                                                                        \
    X(800D3560)                                                                                                        \
    X(800D4514)                                                                                                        \
    X(800D5AF0)                                                                                                        \
    X(800D60BC)                                                                                                        \
    X(800D7EEC)                                                                                                        \
    X(800D8028)                                                                                                        \
    X(800D8094)                                                                                                        \
    X(800D85A8)                                                                                                        \
    X(800D8AB0)                                                                                                        \
    X(800D941C)                                                                                                        \
    X(800DA380)                                                                                                        \
    X(800DA440)                                                                                                        \
    X(800DAAF0)                                                                                                        \
    X(800DAF50)                                                                                                        \
    X(800DB46C)                                                                                                        \
    X(800DB5B0)                                                                                                        \
    X(800DBA6C)                                                                                                        \
    X(800DC4E0)                                                                                                        \
    X(800DCB80)                                                                                                        \
    X(800DD5E8)                                                                                                        \
    X(800DD6C4)                                                                                                        \
    X(800DD74C)                                                                                                        \
    X(800DE680)                                                                                                        \
    X(800DE938)                                                                                                        \
    X(800DEB40)                                                                                                        \
    X(800DF1D4)                                                                                                        \
    X(800E57A0)                                                                                                        \
    X(800E5AB0)

// Landed routines that the match's tests note without running them, as
// their stand-ins did before: the HUD's hooks, the end-of-match line, the
// banners' image attach and
// the flat layers' set-up, frame and release, whose objects only their own tests set up, and the CPU
// context's set-up and entry, whose routine table only their own tests fill (they reach the routines
// through the function lookup).
// X(address), one routine a line (the build reads the lines).
#define BRX_MATCH_NOTED_ROUTINES(X)                                                                                    \
    X(800970FC)                                                                                                        \
    X(800974C8)                                                                                                        \
    X(80097530)                                                                                                        \
    X(800976E8)                                                                                                        \
    X(80097BF4)                                                                                                        \
    X(80097CB0)                                                                                                        \
    X(80098194)                                                                                                        \
    X(80098ACC)                                                                                                        \
    X(80098B04)                                                                                                        \
    X(80099018)                                                                                                        \
    X(80099D40)                                                                                                        \
    X(8009A108)                                                                                                        \
    X(8009A290)                                                                                                        \
    X(8009A2F0)                                                                                                        \
    X(8009A900)                                                                                                        \
    X(8009AD78)                                                                                                        \
    X(800B5590)                                                                                                        \
    X(800B5780)
