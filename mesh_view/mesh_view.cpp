// Loading a mesh for drawing: the mesh's own vertices and the copies that give each triangle a
// first corner of its own, the index list of both sides, and the device buffers, all made here once.

#include "mesh_view/mesh_view.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <new>
#include <numeric>

#include "mesh/mesh_file.h"
#include "view/view.h"

namespace {

Vector3 At(const std::vector<float>& v, std::size_t i) {
    return {v[3 * i], v[3 * i + 1], v[3 * i + 2]};
}

// A mesh without colours, or whose colours are all white, needs none held: the frame draws white.
bool Has_Own_Colors(const Mesh& mesh) {
    return std::any_of(mesh.Colors.begin(), mesh.Colors.end(), [](std::uint32_t c) { return c != 0xFFFFFFu; });
}

// Likewise texture coordinates that are all zero (bit for bit, so that a -0 is kept).
bool Has_Own_Tex_Coords(const Mesh& mesh) {
    return std::any_of(mesh.Tex_Coords.begin(), mesh.Tex_Coords.end(),
                       [](float t) { return std::bit_cast<std::uint32_t>(t) != 0; });
}

// The mesh's own vertices; a vertex past the end of a shorter colour or texture array is white
// and at 0, 0.
void Copy_Vertices(Mesh_View& view, const Mesh& mesh) {
    const std::size_t vertices = std::size_t(Vertex_Count(mesh));
    view.Positions.resize(vertices);
    view.Normals.resize(vertices);
    for (std::size_t i = 0; i < vertices; ++i) {
        view.Positions[i] = At(mesh.Positions, i);
        view.Normals[i] = At(mesh.Normals, i);
    }
    if (Has_Own_Colors(mesh)) {
        view.Colors.assign(vertices, 0xFFFFFFu);
        std::copy_n(mesh.Colors.begin(), std::min(vertices, mesh.Colors.size()), view.Colors.begin());
    }
    if (Has_Own_Tex_Coords(mesh)) {
        view.Tex_Coords.assign(2 * vertices, 0.0f);
        std::copy_n(mesh.Tex_Coords.begin(), std::min(2 * vertices, mesh.Tex_Coords.size() / 2 * 2),
                    view.Tex_Coords.begin());
    }
}

// Each triangle starts at a vertex no other triangle starts at: one of its own corners when one is
// still free (turning the corners round keeps the winding), else a copy of its first corner. So
// a closed mesh of V vertices and about 2V triangles gains about V copies. The copies are
// numbered in their originals' order, so that the corner pass writes an original's corner and
// its copies' together (First_Copy) and the copies' corners lie in the order the vertices do.
std::vector<std::uint32_t> Provoking_Order(Mesh_View& view, const Mesh& mesh) {
    const std::size_t vertices = view.Positions.size();
    std::vector<bool> taken(vertices, false), copied(mesh.Indices.size() / 3, false);
    std::vector<std::uint32_t> order(mesh.Indices.size()), first_copy(vertices + 1, 0);
    for (std::size_t t = 0; t + 2 < mesh.Indices.size(); t += 3) {
        const std::uint32_t* c = &mesh.Indices[t];
        int first = 0;
        while (first < 3 && taken[c[first]]) ++first;
        if (first == 3) copied[t / 3] = true, ++first_copy[c[0] + 1], first = 0;
        taken[c[first]] = true;
        order[t] = c[first % 3], order[t + 1] = c[(first + 1) % 3], order[t + 2] = c[(first + 2) % 3];
    }
    std::partial_sum(first_copy.begin(), first_copy.end(), first_copy.begin());
    if (first_copy.back() == 0) return order;
    view.Copy_Of.resize(first_copy.back());
    std::vector<std::uint32_t> next(first_copy.begin(), first_copy.end() - 1);
    for (std::size_t t = 0; t < copied.size(); ++t) {
        if (!copied[t]) continue;
        const std::uint32_t original = order[3 * t], copy = next[original]++;
        view.Copy_Of[copy] = original;
        order[3 * t] = std::uint32_t(vertices + copy);
    }
    view.First_Copy = std::move(first_copy);
    return order;
}

// Front triangles, then, for a mesh drawn on both sides, the same triangles wound the other way
// over the second set of corners, so that the device's culling keeps whichever side faces an eye.
std::int32_t Make_Indices(Mesh_View& view, Renderer& renderer, const std::vector<std::uint32_t>& order) {
    const std::uint64_t count = std::uint64_t(order.size()) * (view.Two_Sided ? 2 : 1);
    if (count == 0 || count * 4 > Max_Buffer_Bytes) return Err_Out_Of_Memory;
    const std::int32_t r = CreateIndexBuffer(*renderer.Device, std::uint32_t(count * 4), D3DUSAGE_WRITEONLY,
                                             D3DFMT_INDEX32, D3DPOOL_MANAGED, view.Indices);
    if (r != D3D_OK) return r;
    void* data = nullptr;
    Lock(*view.Indices, 0, 0, &data, 0);
    auto* out = static_cast<std::uint32_t*>(data);
    std::copy(order.begin(), order.end(), out);
    if (view.Two_Sided)
        for (std::size_t t = 0; t < order.size(); t += 3) {
            std::uint32_t* back = out + order.size() + t;
            back[0] = order[t] + view.Vertices, back[1] = order[t + 2] + view.Vertices;
            back[2] = order[t + 1] + view.Vertices;
        }
    return Unlock(*view.Indices);
}

std::int32_t Make_Corner_Buffer(Mesh_View& view, Renderer& renderer) {
    const std::uint64_t bytes = std::uint64_t(view.Vertices) * (view.Two_Sided ? 2 : 1) * sizeof(Lit_Vertex);
    if (bytes > Max_Buffer_Bytes) return Err_Out_Of_Memory;
    return CreateVertexBuffer(*renderer.Device, std::uint32_t(bytes), D3DUSAGE_DYNAMIC, Lit_Vertex_Format,
                              D3DPOOL_DEFAULT, view.Corners);
}

// The device with or without its depth surface, the render states set again after the Reset.
std::int32_t Use_Depth_Surface(Renderer& renderer, bool depth) {
    D3DPRESENT_PARAMETERS params = renderer.Present_Params;
    if ((params.EnableAutoDepthStencil != 0) == depth) return D3D_OK;
    params.EnableAutoDepthStencil = depth ? 1 : 0;
    params.AutoDepthStencilFormat = depth ? D3DFMT_D24X8 : D3DFMT_UNKNOWN;
    const std::int32_t r = Reset(*renderer.Device, params);
    if (r != D3D_OK) return r;
    renderer.Present_Params = params;
    Init_Device(renderer, true);
    return D3D_OK;
}

// A level as a mesh of its own: only the vertices its triangles use, numbered in the order they
// first appear, with their attributes. Provoking_Order then gives its triangles their own first
// corners, so flat shading lights each with its own normal.
Mesh Level_Mesh(const Mesh& mesh, const Mesh_Level& level) {
    constexpr std::uint32_t unused = std::numeric_limits<std::uint32_t>::max();
    Mesh out;
    out.Texture_Name = mesh.Texture_Name;
    out.Two_Sided = mesh.Two_Sided;
    std::vector<std::uint32_t> number(std::size_t(Vertex_Count(mesh)), unused);
    out.Indices.reserve(level.Indices.size());
    for (const std::uint32_t i : level.Indices) {
        if (number[i] == unused) {
            number[i] = std::uint32_t(out.Colors.size());
            out.Positions.insert(out.Positions.end(), &mesh.Positions[3 * std::size_t(i)],
                                 &mesh.Positions[3 * std::size_t(i) + 3]);
            out.Normals.insert(out.Normals.end(), &mesh.Normals[3 * std::size_t(i)],
                               &mesh.Normals[3 * std::size_t(i) + 3]);
            const bool textured = mesh.Tex_Coords.size() >= 2 * (std::size_t(i) + 1);
            out.Tex_Coords.push_back(textured ? mesh.Tex_Coords[2 * std::size_t(i)] : 0.0f);
            out.Tex_Coords.push_back(textured ? mesh.Tex_Coords[2 * std::size_t(i) + 1] : 0.0f);
            out.Colors.push_back(i < mesh.Colors.size() ? mesh.Colors[i] : 0xFFFFFFu);
        }
        out.Indices.push_back(number[i]);
    }
    return out;
}

std::int32_t Load(Mesh_View& view, const Mesh& mesh, Renderer& renderer);

// The levels only make frames quicker: a mesh whose levels do not fit in memory or in the
// device's buffers is still shown, at full detail alone.
void Load_Levels(Mesh_View& view, const Mesh& mesh, Renderer& renderer) {
    try {
        for (const Mesh_Level& level : mesh.Levels) {
            view.Levels.emplace_back();
            if (Load(view.Levels.back(), Level_Mesh(mesh, level), renderer) != D3D_OK) {
                view.Levels.clear();
                return;
            }
        }
    } catch (const std::bad_alloc&) {
        view.Levels.clear();
    }
}

std::int32_t Load(Mesh_View& view, const Mesh& mesh, Renderer& renderer) {
    if (!renderer.Device) return D3DERR_INVALIDCALL;
    view.Triangles = Triangle_Count(mesh);
    view.Two_Sided = mesh.Two_Sided;
    view.Texture_Name = mesh.Texture_Name;
    Matrix_Identity(view.Turn);
    Copy_Vertices(view, mesh);
    const std::vector<std::uint32_t> order = Provoking_Order(view, mesh);
    const std::uint64_t drawn = std::uint64_t(view.Positions.size()) + view.Copy_Of.size();
    if (drawn > std::numeric_limits<std::uint32_t>::max() / 2) return Err_Out_Of_Memory;
    view.Vertices = std::uint32_t(drawn);
    if (const std::int32_t r = Make_Indices(view, renderer, order); r != D3D_OK) return r;
    if (const std::int32_t r = Make_Corner_Buffer(view, renderer); r != D3D_OK) return r;
    Load_Levels(view, mesh, renderer);
    // A device that cannot be reset now (its window hidden) gets its depth surface at the first
    // frame that can draw.
    const std::int32_t r = Use_Depth_Surface(renderer, true);
    return r == D3DERR_DEVICELOST ? D3D_OK : r;
}

// The mesh's texture in place of the current one, or none for a mesh without one.
std::int32_t Use_Texture(Renderer& renderer, const std::string& root, const std::string& name) {
    if (!name.empty()) return Try_Load_Texture(renderer, root, name);
    Release_Texture(renderer);
    return D3D_OK;
}

}  // namespace

std::int32_t Load_Mesh_View(Mesh_View& view, const Mesh& mesh, Renderer& renderer) {
    view = Mesh_View{};
    std::int32_t r = Err_Out_Of_Memory;
    try {
        r = Load(view, mesh, renderer);
    } catch (const std::bad_alloc&) {
    }
    if (r != D3D_OK) view = Mesh_View{};
    return r;
}

void Unload_Mesh_View(Mesh_View& view, Renderer& renderer) {
    if (renderer.Device) {
        SetStreamSource(*renderer.Device, 0, nullptr, 0);
        SetIndices(*renderer.Device, nullptr, 0);
        Use_Depth_Surface(renderer, false);
    }
    view = Mesh_View{};
}

bool Mesh_Depth_Ready(Renderer& renderer) {
    return Use_Depth_Surface(renderer, true) == D3D_OK;
}

std::string Try_Load_Mesh_View(Mesh_View& view, const std::string& mesh_path, const std::string& texture_root,
                               Renderer& renderer) {
    Mesh mesh;
    std::string error;
    if (!Load_Mesh_File(mesh_path, mesh, error)) return error;
    Mesh_View trial;
    const std::int32_t r = Load_Mesh_View(trial, mesh, renderer);
    if (r != D3D_OK)
        return Mesh_File_Message(mesh_path,
                                 "too large to draw: the device refused it with error " + std::to_string(r));
    mesh = Mesh{};  // drawn from the view's own arrays from now on
    if (const std::int32_t code = Use_Texture(renderer, texture_root, trial.Texture_Name); code != D3D_OK) {
        Unload_Mesh_View(trial, renderer);  // a mesh still on show takes its depth surface back
        return Texture_Failure_Message(code);
    }
    if (renderer.Device) {  // the buffers of a mesh on show go with it
        SetStreamSource(*renderer.Device, 0, nullptr, 0);
        SetIndices(*renderer.Device, nullptr, 0);
    }
    view = std::move(trial);
    return {};
}

std::size_t Mesh_Level_Count(const Mesh_View& view) {
    return view.Levels.size();
}

std::uint64_t Mesh_Level_Triangles(const Mesh_View& view, std::size_t level) {
    if (level == 0 || view.Levels.empty()) return view.Triangles;
    return view.Levels[std::min(level, view.Levels.size()) - 1].Triangles;
}

// The levels shrink one after another, so the first that fits is the most detailed that does.
std::size_t Mesh_Level_For_Budget(const Mesh_View& view, std::uint64_t triangles) {
    for (std::size_t l = 0; l < Mesh_Level_Count(view); ++l)
        if (Mesh_Level_Triangles(view, l) <= triangles) return l;
    return Mesh_Level_Count(view);
}

bool Mesh_View_Loaded(const Mesh_View& view) {
    return view.Indices != nullptr;
}

void Turn_Mesh(Mesh_View& view, float ax, float ay, float az) {
    Matrix_Multiply(view.Turn, Rotation_Matrix(ax, ay, az), view.Turn);
}

void Turn_Mesh_By_Drag(Mesh_View& view, std::int16_t dx, std::int16_t dy) {
    const Drag_Angles a = Angles_Of_Drag(dx, dy);
    Turn_Mesh(view, a.X, a.Y, 0.0f);
}

Mesh Mesh_Of_Scene(const Scene& scene) {
    Mesh mesh;
    for (int f = 1; f <= scene.Face_Count; ++f) {
        const Face_Record& face = scene.Faces[f];
        const auto first = std::uint32_t(mesh.Colors.size());
        for (int j = 0; j < Corner_Count; ++j) {
            const Vector3 p = face.Vertex[j], n = face.Vertex_Normal[j];
            mesh.Positions.insert(mesh.Positions.end(), {p.x, p.y, p.z});
            mesh.Normals.insert(mesh.Normals.end(), {n.x, n.y, n.z});
            mesh.Tex_Coords.insert(mesh.Tex_Coords.end(),
                                   {scene.Lit_Vertices[0][f][j].tu, scene.Lit_Vertices[0][f][j].tv});
            mesh.Colors.push_back(std::uint32_t(face.Color));
        }
        mesh.Indices.insert(mesh.Indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
    }
    return mesh;
}
