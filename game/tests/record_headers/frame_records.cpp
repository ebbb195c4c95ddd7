// Compiles the header alone: it includes what it needs.
#include "game/engine/frame_records.h"
