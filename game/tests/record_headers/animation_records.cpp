// Compiles the header alone: it includes what it needs.
#include "game/engine/animation_records.h"
