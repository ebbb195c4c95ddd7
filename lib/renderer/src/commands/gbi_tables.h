// The command tables of the microcode families, as the manager fills them.
#pragma once

#include "interpreter/gbi_manager.h"

namespace Glint {

// The RDP commands and the family tables built so far; families without a
// builder keep an empty table.
GBITableBuilders gbiTableBuilders();

// Geometry-mode and matrix-parameter numbering of a family's constant map,
// by key (0 to 10).
void setF3DConstants(GBI& gbi);
void setF3DEX2Constants(GBI& gbi);

void setupRDP(GBI& gbi, bool rdpListNumbering);
void setupF3D(GBI& gbi);
void setupF3DTri4(GBI& gbi);
void setupF3DColorTable(GBI& gbi);
void setupF3DIndex5(GBI& gbi);
void setupF3DEX(GBI& gbi);
void setupF3DEX2(GBI& gbi);
void setupF3DZEX2(GBI& gbi);
void setupL3DEX2(GBI& gbi);
void setupS2DEX(GBI& gbi);
void setupS2DEX2(GBI& gbi);
// The 52 extended commands.
void setupExtended(ExtendedCommandTable& table);

} // namespace Glint
