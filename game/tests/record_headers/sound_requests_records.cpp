// Compiles the header alone: it includes what it needs.
#include "game/engine/sound_requests_records.h"
