#version 450
// values[i] = i * factor: a compute write whose result the test reads back.
layout(local_size_x = 64) in;

layout(push_constant) uniform Constants {
    uint factor;
} constants;

layout(set = 0, binding = 0, std430) buffer Values {
    uint value[];
} values;

void main() {
    const uint i = gl_GlobalInvocationID.x;
    values.value[i] = i * constants.factor;
}
