#include "generated_meshes.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

constexpr double Pi = 3.14159265358979323846;

struct Point {
    double x, y, z;
};

// Latitude i from the north pole (+y) to the south, longitude j running counter-clockwise seen
// from above, so that (north, south, east) corners face outward in this order.
Point On_Sphere(int i, int j, int stacks, int slices, Radii r = {}) {
    const double theta = Pi * i / stacks, phi = 2 * Pi * j / slices;
    return {r.x * std::sin(theta) * std::cos(phi), r.y * std::cos(theta),
            -r.z * std::sin(theta) * std::sin(phi)};
}

// The triangles of the grid, as corner (i, j) triples; the pole rows give one triangle per cell.
template <class Emit>
void For_Each_Triangle(int stacks, int slices, Emit emit) {
    for (int i = 0; i < stacks; ++i)
        for (int j = 0; j < slices; ++j) {
            if (i != 0) emit(i, j, i + 1, j, i, j + 1);
            if (i != stacks - 1) emit(i, j + 1, i + 1, j, i + 1, j + 1);
        }
}

class File {
public:
    explicit File(const std::string& path) : F_(std::fopen(path.c_str(), "wb")) {
        if (F_ == nullptr) throw std::runtime_error("cannot write " + path);
    }
    ~File() { std::fclose(F_); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    std::FILE* operator*() const { return F_; }

private:
    std::FILE* F_;
};

}  // namespace

void Write_Sphere_Obj(const std::string& path, int stacks, int slices, Radii radii) {
    File f(path);
    for (int i = 0; i <= stacks; ++i)
        for (int j = 0; j <= slices; ++j) {
            const Point p = On_Sphere(i, j, stacks, slices, radii), n = On_Sphere(i, j, stacks, slices);
            std::fprintf(*f, "v %.6f %.6f %.6f\nvn %.6f %.6f %.6f\nvt %.6f %.6f\n", p.x, p.y, p.z, n.x, n.y,
                         n.z, double(j) / slices, 1 - double(i) / stacks);
        }
    const auto index = [&](int i, int j) { return i * (slices + 1) + j + 1; };
    For_Each_Triangle(stacks, slices, [&](int i0, int j0, int i1, int j1, int i2, int j2) {
        const int a = index(i0, j0), b = index(i1, j1), c = index(i2, j2);
        std::fprintf(*f, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, b, b, b, c, c, c);
    });
}

void Write_Ellipsoid_Stl(const std::string& path, int stacks, int slices, Radii radii) {
    std::vector<float> record;
    std::uint32_t count = 0;
    std::vector<unsigned char> body;
    For_Each_Triangle(stacks, slices, [&](int i0, int j0, int i1, int j1, int i2, int j2) {
        const Point a = On_Sphere(i0, j0, stacks, slices, radii),
                    b = On_Sphere(i1, j1, stacks, slices, radii),
                    c = On_Sphere(i2, j2, stacks, slices, radii);
        const Point u{b.x - a.x, b.y - a.y, b.z - a.z}, v{c.x - a.x, c.y - a.y, c.z - a.z};
        Point n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
        const double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        n = {n.x / len, n.y / len, n.z / len};
        // STL is z up: the sphere's y (its poles) becomes z, its z becomes -y.
        const float values[12] = {float(n.x), float(-n.z), float(n.y), float(a.x), float(-a.z), float(a.y),
                                  float(b.x), float(-b.z), float(b.y), float(c.x), float(-c.z), float(c.y)};
        const auto* bytes = reinterpret_cast<const unsigned char*>(values);
        body.insert(body.end(), bytes, bytes + sizeof values);
        body.push_back(0), body.push_back(0);  // attribute byte count
        ++count;
    });
    File f(path);
    char header[80] = "binary STL written by the importer tests";
    std::fwrite(header, 1, sizeof header, *f);
    std::fwrite(&count, sizeof count, 1, *f);
    std::fwrite(body.data(), 1, body.size(), *f);
}

void Write_Sphere_Ply(const std::string& path, int stacks, int slices, bool binary, Radii radii) {
    const long vertices = long(stacks + 1) * (slices + 1);
    File f(path);
    std::fprintf(*f,
                 "ply\nformat %s 1.0\ncomment written by the importer tests\nelement vertex %ld\n"
                 "property float x\nproperty float y\nproperty float z\nproperty float nx\nproperty float ny\n"
                 "property float nz\nproperty float s\nproperty float t\nelement face %ld\n"
                 "property list uchar int vertex_indices\nend_header\n",
                 binary ? "binary_little_endian" : "ascii", vertices, Sphere_Triangles(stacks, slices));
    for (int i = 0; i <= stacks; ++i)
        for (int j = 0; j <= slices; ++j) {
            const Point p = On_Sphere(i, j, stacks, slices, radii), n = On_Sphere(i, j, stacks, slices);
            const float values[8] = {float(p.x), float(p.y), float(p.z), float(n.x), float(n.y), float(n.z),
                                     float(double(j) / slices), float(1 - double(i) / stacks)};
            if (binary)
                std::fwrite(values, sizeof values, 1, *f);
            else
                std::fprintf(*f, "%.6f %.6f %.6f %.6f %.6f %.6f %.6f %.6f\n", values[0], values[1], values[2],
                             values[3], values[4], values[5], values[6], values[7]);
        }
    const auto index = [&](int i, int j) { return std::int32_t(i * (slices + 1) + j); };
    For_Each_Triangle(stacks, slices, [&](int i0, int j0, int i1, int j1, int i2, int j2) {
        const std::int32_t v[3] = {index(i0, j0), index(i1, j1), index(i2, j2)};
        if (binary) {
            const unsigned char three = 3;
            std::fwrite(&three, 1, 1, *f);
            std::fwrite(v, sizeof v, 1, *f);
        } else {
            std::fprintf(*f, "3 %d %d %d\n", v[0], v[1], v[2]);
        }
    });
}
