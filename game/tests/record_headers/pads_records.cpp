// Compiles the header alone: it includes what it needs.
#include "game/engine/pads_records.h"
