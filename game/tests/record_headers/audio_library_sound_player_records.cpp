// Compiles the header alone: it includes what it needs.
#include "game/audio_library/sound_player_records.h"
