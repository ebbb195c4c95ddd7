// Compiles the header alone: it includes what it needs.
#include "game/engine/audio_records.h"
