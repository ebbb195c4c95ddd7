// Compiles the header alone: it includes what it needs.
#include "game/engine/main_thread_records.h"
