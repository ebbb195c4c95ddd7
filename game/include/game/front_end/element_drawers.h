// The drawers the element interpreter calls by kind, each appending to the
// list cell it is given (a0) over the vertex slots the element's header
// loaded, and the routines they share: the text label, the message on the
// first quad, the scaled text quads and the pairing grid's fill.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
// ---- Two-slot pictures, gauges, name strips and player panels ----
void func_80099790(uint8_t* rdram, xlate_context* ctx); // (cell, element, key) two slots of the picture of key
void func_8009B9D8(uint8_t* rdram, xlate_context* ctx); // (cell, element) eight segments, the first n lit
void func_8009C6A0(uint8_t* rdram, xlate_context* ctx); // (cell, text key) the text as a strip of bands
void func_8009BDF8(uint8_t* rdram, xlate_context* ctx); // (cell, element) the panel in the player's colour

// ---- Message, number and label drawers ----
void func_8009B94C(uint8_t* rdram, xlate_context* ctx); // (cell, element) the side's name as a label
void func_8009B438(uint8_t* rdram, xlate_context* ctx); // (cell, element, text, flags) a centred text label
void func_8009D3C4(uint8_t* rdram, xlate_context* ctx); // (cell, element) a message on its backing
void func_8009D2C0(uint8_t* rdram, xlate_context* ctx); // (cell, n) message n fitted to quad 0
void func_8009CB70(uint8_t* rdram, xlate_context* ctx); // (cell, element) a value with its rating
void func_8009E374(uint8_t* rdram, xlate_context* ctx); // (cell, element) the statistics card

// ---- Scaled text-image quads ----
void func_80099A1C(uint8_t* rdram, xlate_context* ctx); // (cell, text box, k, anchor) its quad in slots 0..3
void func_80099C80(uint8_t* rdram, xlate_context* ctx); // (cell, n, k, flags; anchor) message n's quad

// ---- Labels, gauges, markers and the pairing grid ----
void func_800A1318(uint8_t* rdram, xlate_context* ctx); // (cell, element) the marker box
void func_800A1624(uint8_t* rdram, xlate_context* ctx); // (cell, element, m1, m2) the two-message gauge
void func_800A1800(uint8_t* rdram, xlate_context* ctx); // (cell, element, direction) a message label
void func_800A1B0C(uint8_t* rdram, xlate_context* ctx); // (cell, element) a text element's backing
void func_800A1BF4(uint8_t* rdram, xlate_context* ctx); // (cell, element) label 618 + p on quad p
void func_800A1F0C(uint8_t* rdram, xlate_context* ctx); // (cell, element) the pairing grid or one cell
void func_800A1E60(uint8_t* rdram, xlate_context* ctx); // (v) the selected cells of the grid become v

// ---- Numbers, the sixteen-cell gauge and badges ----
void func_800A2940(uint8_t* rdram, xlate_context* ctx); // (cell, element, value, text flags) a number
void func_800A2B00(uint8_t* rdram, xlate_context* ctx); // (cell, element, placement) sixteen cells
void func_800A2F0C(uint8_t* rdram, xlate_context* ctx); // (cell, element) a picture with its badge
void func_800A2AF0(uint8_t* rdram, xlate_context* ctx); // (cell, any) v0 = the cell's pointer

// ---- Knockout brackets ----
void func_80099E70(uint8_t* rdram, xlate_context* ctx); // (n) v0 = node n's match word, 0 entrant, 16 none
void func_80099F80(uint8_t* rdram, xlate_context* ctx); // (n) v0 = x of node n
void func_80099ED8(uint8_t* rdram, xlate_context* ctx); // (n) v0 = y of node n
void func_80099FC8(uint8_t* rdram, xlate_context* ctx); // (entrant, colours, -, from; to) a line's colours
void func_8009A148(uint8_t* rdram, xlate_context* ctx); // (cell, i) match i's lines
void func_80099CD4(uint8_t* rdram, xlate_context* ctx); // (cell, i) pair entry i's band

// ---- Player cards ----
void func_8009DE4C(uint8_t* rdram, xlate_context* ctx); // (cell, element) a tinted player card
void func_8009DB8C(uint8_t* rdram, xlate_context* ctx); // (cell, slot) the slot card, long names whole
void func_8009DD18(uint8_t* rdram, xlate_context* ctx); // (cell, slot) the slot card, long names cut

// ---- Table rows and the scroll bar ----
void func_8009E5C8(uint8_t* rdram, xlate_context* ctx); // (cell, element) a row of a two-pair table
void func_8009ED7C(uint8_t* rdram, xlate_context* ctx); // (cell, element, k) statistics row f + k
void func_8009EF78(uint8_t* rdram, xlate_context* ctx); // (cell, element) the working record's summary
void func_8009D544(uint8_t* rdram, xlate_context* ctx); // (cell, element) the scroll bar
void func_8009E4AC(uint8_t* rdram, xlate_context* ctx); // (cell, k, minimum, value; flags) a number at slot k
void func_8009EB94(uint8_t* rdram, xlate_context* ctx); // (cell, record) five numbers of a statistics row
void func_8009EC88(uint8_t* rdram, xlate_context* ctx); // (cell, record) five numbers of the summary

// ---- The share chart ----
void func_8009CE50(uint8_t* rdram, xlate_context* ctx); // (cell, element) the chart, its list ended
void func_8009CD90(uint8_t* rdram, xlate_context* ctx); // (c) v0 = c at the pulse level

// ---- The command list ----
void func_800A0B60(uint8_t* rdram, xlate_context* ctx); // (cell, element) a page of eight rows

// ---- Save records and text entry ----
void func_8009F16C(uint8_t* rdram, xlate_context* ctx); // (cell, element) a saved record's name
void func_800A08AC(uint8_t* rdram, xlate_context* ctx); // (cell, element) a record's card
void func_8009F360(uint8_t* rdram, xlate_context* ctx); // (cell, element) a grid page and its cursor
void func_800A0034(uint8_t* rdram, xlate_context* ctx); // (cell, element) an entry field
void func_800A05E4(uint8_t* rdram, xlate_context* ctx); // (cell, element) the working record's texts
}
