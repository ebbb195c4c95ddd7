#version 460
// Has no resources and does nothing: a pass that only orders other work.
layout(local_size_x = 1, local_size_y = 1, local_size_z = 1) in;

void main() {
}
