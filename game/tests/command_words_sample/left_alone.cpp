// G_SETTIMG 0xFD500000 in a comment is text, not a word.
list.put(dl::texture_image(dl::kImageFormatCi, dl::kImageSize16, 1, texels));
const uint32_t white = 0xFFFFFFFF;
const uint32_t result_word = 0x800D7E20;
const uint32_t vertical = 0x01000001;
const uint32_t key = 0xC0000000 | (number & 0xFFFFF);
const uint32_t mask = 0x00FFFFFF;
