// Compiles the header alone: it includes what it needs.
#include "game/audio_library/midi_sequence_records.h"
