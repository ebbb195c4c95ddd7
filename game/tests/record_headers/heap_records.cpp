// Compiles the header alone: it includes what it needs.
#include "game/engine/heap_records.h"
