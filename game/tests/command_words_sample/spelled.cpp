list.put(0xFD100000, palette);
list.put(0xE4000000 | lrx << 12 | lry, ulx << 12 | uly);
list.put(0xfa000000u, colour);
list.put(0xF5680000 | line << 9, 0x07080200);
list.put(0xB2180002, position);
list.put(0x06000000, 0x000CE9C0);
const uint32_t w0 = 0xFBu << 24;
const uint32_t w1 = (0xE7 << 24);
const uint32_t rows[2 = {0, 0};  // an unbalanced bracket and a line ending in a backslash \
list.put(0xFD100000, palette);
