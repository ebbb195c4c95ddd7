#version 450
// Writes value[i] = i * step + base: the step comes from a push constant and
// the base from a specialisation constant, so a test sees both arrive.
layout(local_size_x = 64) in;

layout(constant_id = 3) const uint kBase = 0;

layout(push_constant) uniform Constants {
    uint step;
} constants;

layout(set = 0, binding = 0, std430) buffer Values {
    uint value[];
} values;

void main() {
    const uint i = gl_GlobalInvocationID.x;
    values.value[i] = i * constants.step + kBase;
}
