// Compiles the header alone: it includes what it needs.
#include "game/system_library/serial_records.h"
