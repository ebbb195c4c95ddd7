// Input of the check's own test: the bare offsets on typed addresses below
// are named, the stream cursor's and the next function's are not.
void texture_modes(uint8_t* rdram, uint32_t record) {
    const uint32_t image = xlate::read(rdram, record, ModelRecord::texels);
    const uint32_t log_width = xlate::rd_u8(rdram, image + 6);
    const int32_t ranges = xlate::rd_s8(rdram, record + 4);
    const uint32_t cursor = xlate::read(rdram, song, Song::position, track);
    const uint8_t count = xlate::rd_u8(rdram, cursor + 1);
}
void next_vector(uint8_t* rdram, uint32_t image) {
    xlate::wr_f32(rdram, image + 4, 0.0f);
}
