// Compiles the header alone: it includes what it needs.
#include "game/audio_library/sequence_records.h"
