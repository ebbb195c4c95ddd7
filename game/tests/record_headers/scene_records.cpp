// Compiles the header alone: it includes what it needs.
#include "game/engine/scene_records.h"
