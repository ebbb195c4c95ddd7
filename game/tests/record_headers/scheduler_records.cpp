// Compiles the header alone: it includes what it needs.
#include "game/engine/scheduler_records.h"
