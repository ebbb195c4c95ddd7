// The RSP's per-frame records as the vertex programs read them, packed with
// the scalar layout (glint/shader_records.h holds the same records).
struct RSPViewport {
    vec3 scale;
    vec3 translate;
};

struct RSPFog {
    float mul;
    float offset;
};

struct RSPLight {
    vec3 posDir;
    vec3 col;
    vec3 colc;
    uint kc;
    uint kl;
    uint kq;
};

struct RSPLookAt {
    vec3 x;
    vec3 y;
};

// Matrices are stored row after row and multiply row vectors; read
// column-major they are transposed, so r times M is M * r here and M times a
// column d is d * M.
