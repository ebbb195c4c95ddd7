// The Windows declarations of the Direct3D 12 back end, with our own
// declarations of what the cross compiler's headers lack.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
// Methods that return structures take the hidden result pointer the runtime
// expects; the build defines this for every file of the back end.
#ifndef WIDL_EXPLICIT_AGGREGATE_RETURNS
#error "WIDL_EXPLICIT_AGGREGATE_RETURNS must be defined for the Direct3D 12 back end"
#endif

#include <windows.h>

#include <d3d12.h>
#include <dxgi1_6.h>

#include "d3d12/d3d12_declarations.h"
