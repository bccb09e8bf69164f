// The model definition file: the texture's name, the face count, then four corner records per
// face, every number written so that the loader reads back exactly the float32 it stands for.

#include "mesh.h"
#include "model/decimal_number.h"
#include "model/numeric.h"

namespace {

// Vertex colours, when the face's corners have them, say more than one colour per material.
std::uint32_t Face_Color(const Import_Mesh& mesh, const Face& f) {
    unsigned sum[3] = {0, 0, 0}, n = 0;
    for (std::uint32_t v : f.V) {
        const Vertex& vx = mesh.Vertices[v];
        if (!(vx.Flags & Has_Color)) continue;
        sum[0] += vx.Color >> 16 & 0xFF, sum[1] += vx.Color >> 8 & 0xFF, sum[2] += vx.Color & 0xFF, ++n;
    }
    if (n == 4) return (sum[0] + 2) / 4 << 16 | (sum[1] + 2) / 4 << 8 | (sum[2] + 2) / 4;
    const Material& m = mesh.Materials[f.Material];
    return m.Has_Color ? m.Color : No_Color;
}

void Append(std::string& out, double value) {
    out += Format_F32(F32(value));  // F32 raises on anything not finite
    out += ',';
}

}  // namespace

bool All_Faces_Black(const Import_Mesh& mesh, const Reduction& reduction) {
    for (const Face& f : reduction.Faces)
        if ((Face_Color(mesh, f) & 0xFFFFFF) != 0) return false;
    return true;
}

std::string Def_File_Text(const Import_Mesh& mesh, const Reduction& reduction,
                          const std::string& texture_name) {
    std::string out = "\"" + texture_name + "\"\n" + std::to_string(reduction.Faces.size()) + "\n";
    for (const Face& f : reduction.Faces) {
        const std::uint32_t color = Face_Color(mesh, f) & 0xFFFFFF;
        out += "4\n";
        for (int j = 0; j < 4; ++j) {
            const Vec3& p = mesh.Vertices[f.V[j]].Position;
            for (double x :
                 {p.x, p.y, p.z, double{f.Normal[j].x}, double{f.Normal[j].y}, double{f.Normal[j].z}})
                Append(out, x);
            Append(out, f.Uv[j].u);
            Append(out, f.Uv[j].v);
            out += std::to_string(color);
            out += '\n';
        }
    }
    return out;
}
