// Compiles the header alone: it includes what it needs.
#include "game/engine/model_records.h"
