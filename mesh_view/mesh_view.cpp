// Loading a mesh for drawing: the mesh's own vertices and the copies that give each triangle a
// first corner of its own, the index list of both sides, and the device buffers, all made here once.

#include "mesh_view/mesh_view.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <numeric>
#include <type_traits>

#include "mesh/huge_pages.h"
#include "mesh/mesh_file.h"
#include "view/view.h"

namespace {

// A mesh without colours, or whose colours are all white, needs none held: the frame draws white.
bool Has_Own_Colors(const std::vector<std::uint32_t>& colors) {
    return std::any_of(colors.begin(), colors.end(), [](std::uint32_t c) { return c != 0xFFFFFFu; });
}

// Likewise texture coordinates that are all zero (bit for bit, so that a -0 is kept).
bool Has_Own_Tex_Coords(const std::vector<float>& tex_coords) {
    return std::any_of(tex_coords.begin(), tex_coords.end(),
                       [](float t) { return std::bit_cast<std::uint32_t>(t) != 0; });
}

// One attribute as the view holds it, `count` values: the mesh's own array taken whole when the
// mesh may give it up and it has them all, else a copy in which what a shorter array lacks is
// `fill` (whole vertices only: `unit` values to one).
template <typename T>
void Hold_Array(std::vector<T>& out, const std::vector<T>& in, std::vector<T>* movable, std::size_t count,
                std::size_t unit, T fill) {
    if (movable != nullptr && in.size() == count) {
        out = std::move(*movable);
        return;
    }
    Reserve_Huge(out, count);
    out.assign(count, fill);
    std::copy_n(in.begin(), std::min(count, in.size() / unit * unit), out.begin());
}

// The mesh's own vertices; a vertex past the end of a shorter colour or texture array is white
// and at 0, 0. A mesh that may be given up (`movable`) lends every array the view holds whole.
void Hold_Vertices(Mesh_View& view, const Mesh& mesh, Mesh* movable) {
    const std::size_t vertices = std::size_t(Vertex_Count(mesh));
    Hold_Array(view.Positions.Floats, mesh.Positions, movable ? &movable->Positions : nullptr, 3 * vertices, 3,
               0.0f);
    Hold_Array(view.Normals.Floats, mesh.Normals, movable ? &movable->Normals : nullptr, 3 * vertices, 3, 0.0f);
    if (Has_Own_Colors(mesh.Colors))
        Hold_Array(view.Colors, mesh.Colors, movable ? &movable->Colors : nullptr, vertices, 1, 0xFFFFFFu);
    if (Has_Own_Tex_Coords(mesh.Tex_Coords))
        Hold_Array(view.Tex_Coords, mesh.Tex_Coords, movable ? &movable->Tex_Coords : nullptr, 2 * vertices,
                   2, 0.0f);
}

// Each triangle starts at a vertex no other triangle starts at: one of its own corners when one is
// still free (turning the corners round keeps the winding), else a copy of its first corner. So
// a closed mesh of V vertices and about 2V triangles gains about V copies. The copies are
// numbered in their originals' order, so that the corner pass writes an original's corner and
// its copies' together (First_Copy) and the copies' corners lie in the order the vertices do.
// The order goes straight into `order` (the index buffer), `count` indices.
void Provoking_Order(Mesh_View& view, const std::uint32_t* indices, std::size_t count, std::uint32_t* order) {
    const std::size_t vertices = view.Positions.size();
    // A byte a flag rather than a bit: the loop's reads and writes of them are its cost.
    std::vector<std::uint8_t> taken(vertices, 0), copied(count / 3, 0);
    std::size_t copies = 0;
    for (std::size_t t = 0; t + 2 < count; t += 3) {
        const std::uint32_t* c = &indices[t];
        int first = 0;
        while (first < 3 && taken[c[first]]) ++first;
        if (first == 3) copied[t / 3] = 1, ++copies, first = 0;
        taken[c[first]] = 1;
        order[t] = c[first % 3], order[t + 1] = c[(first + 1) % 3], order[t + 2] = c[(first + 2) % 3];
    }
    if (copies == 0) return;  // a mesh with a vertex of its own for every triangle needs no table
    // A copied triangle keeps its corners' order, so its first index is the original.
    std::vector<std::uint32_t> first_copy(vertices + 1, 0);
    for (std::size_t t = 0; t < copied.size(); ++t)
        if (copied[t]) ++first_copy[order[3 * t] + 1];
    std::partial_sum(first_copy.begin(), first_copy.end(), first_copy.begin());
    view.Copy_Of.resize(first_copy.back());
    std::vector<std::uint32_t> next(first_copy.begin(), first_copy.end() - 1);
    for (std::size_t t = 0; t < copied.size(); ++t) {
        if (!copied[t]) continue;
        const std::uint32_t original = order[3 * t], copy = next[original]++;
        view.Copy_Of[copy] = original;
        order[3 * t] = std::uint32_t(vertices + copy);
    }
    view.First_Copy = std::move(first_copy);
}

// For a mesh drawn on both sides, the front triangles again after them, wound the other way over
// the second set of corners, so that the device's culling keeps whichever side faces an eye.
void Write_Back_Side(const Mesh_View& view, std::uint32_t* order, std::size_t count) {
    for (std::size_t t = 0; t < count; t += 3) {
        std::uint32_t* back = order + count + t;
        back[0] = order[t] + view.Vertices, back[1] = order[t + 2] + view.Vertices;
        back[2] = order[t + 1] + view.Vertices;
    }
}

// The index buffer, filled in place with the provoking order (and the back side); it also fixes
// view.Vertices, the count of vertices as drawn.
std::int32_t Make_Indices(Mesh_View& view, Renderer& renderer, const std::uint32_t* indices,
                          std::size_t count) {
    const std::uint64_t total = std::uint64_t(count) * (view.Two_Sided ? 2 : 1);
    if (total == 0 || total * 4 > Max_Buffer_Bytes) return Err_Out_Of_Memory;
    const std::int32_t r = CreateIndexBuffer(*renderer.Device, std::uint32_t(total * 4), D3DUSAGE_WRITEONLY,
                                             D3DFMT_INDEX32, D3DPOOL_MANAGED, view.Indices);
    if (r != D3D_OK) return r;
    void* data = nullptr;
    if (const std::int32_t locked = Lock(*view.Indices, 0, 0, &data, 0); locked != D3D_OK) return locked;
    auto* order = static_cast<std::uint32_t*>(data);
    Provoking_Order(view, indices, count, order);
    const std::uint64_t drawn = std::uint64_t(view.Positions.size()) + view.Copy_Of.size();
    if (drawn > std::numeric_limits<std::uint32_t>::max() / 2) {
        Unlock(*view.Indices);
        return Err_Out_Of_Memory;
    }
    view.Vertices = std::uint32_t(drawn);
    if (view.Two_Sided) Write_Back_Side(view, order, count);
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

// What every view, full or a level, holds besides its vertices.
void Start_View(Mesh_View& view, const Mesh& mesh, std::uint64_t triangles) {
    view.Triangles = triangles;
    view.Two_Sided = mesh.Two_Sided;
    view.Texture_Name = mesh.Texture_Name;
    Matrix_Identity(view.Turn);
}

// `out` as the values of `in` at the vertices `originals`, `unit` values to a vertex; nothing
// when `in` is empty (white, or at 0, 0, throughout).
template <typename T>
void Gather(std::vector<T>& out, const std::vector<T>& in, const std::vector<std::uint32_t>& originals,
            std::size_t unit) {
    if (in.empty()) return;
    Reserve_Huge(out, originals.size() * unit);
    out.resize(originals.size() * unit);
    for (std::size_t k = 0; k < originals.size(); ++k)
        std::copy_n(&in[originals[k] * unit], unit, &out[k * unit]);
}

// A level as a view of its own: only the vertices its triangles use, numbered in the order they
// first appear, with the full view's attributes. Provoking_Order then gives its triangles their
// own first corners, so flat shading lights each with its own normal. `number` has an entry per
// vertex of the full mesh, all `Unused` before.
constexpr std::uint32_t Unused = std::numeric_limits<std::uint32_t>::max();

std::int32_t Load_Level(Mesh_View& level, const Mesh_View& full, std::uint32_t* number, Renderer& renderer) {
    const std::vector<std::uint32_t>& source = level.Level_Source;
    const std::size_t count = source.size();
    std::vector<std::uint32_t> indices(count), originals(std::min(count, full.Positions.size()));
    std::uint32_t used = 0;
    for (std::size_t t = 0; t < count; ++t) {
        const std::uint32_t i = source[t];
        if (number[i] == Unused) number[i] = used, originals[used++] = i;
        indices[t] = number[i];
    }
    originals.resize(used);
    Gather(level.Positions.Floats, full.Positions.Floats, originals, 3);
    Gather(level.Normals.Floats, full.Normals.Floats, originals, 3);
    Gather(level.Colors, full.Colors, originals, 1);
    Gather(level.Tex_Coords, full.Tex_Coords, originals, 2);
    if (const std::int32_t r = Make_Indices(level, renderer, indices.data(), count); r != D3D_OK) return r;
    return Make_Corner_Buffer(level, renderer);
}

// The levels' triangles are kept as the file gives them (a third of the full list's indices at
// most) and each level's view is made at the first frame that draws it: a picture never draws
// one, and a drag draws one or two of them.
void Hold_Levels(Mesh_View& view, const Mesh& mesh, Mesh* movable) {
    view.Levels.resize(mesh.Levels.size());
    for (std::size_t l = 0; l < mesh.Levels.size(); ++l) {
        Mesh_View& level = view.Levels[l];
        Start_View(level, mesh, mesh.Levels[l].Indices.size() / 3);
        if (movable != nullptr)
            level.Level_Source = std::move(movable->Levels[l].Indices);
        else
            level.Level_Source = mesh.Levels[l].Indices;
    }
}

// `movable`: the mesh may be given up as it is loaded (its arrays taken or let go early).
std::int32_t Load(Mesh_View& view, const Mesh& mesh, Mesh* movable, Renderer& renderer) {
    if (!renderer.Device) return D3DERR_INVALIDCALL;
    Start_View(view, mesh, Triangle_Count(mesh));
    Hold_Vertices(view, mesh, movable);
    if (const std::int32_t r = Make_Indices(view, renderer, mesh.Indices.data(), mesh.Indices.size());
        r != D3D_OK)
        return r;
    if (movable != nullptr) std::vector<std::uint32_t>().swap(movable->Indices);
    if (const std::int32_t r = Make_Corner_Buffer(view, renderer); r != D3D_OK) return r;
    Hold_Levels(view, mesh, movable);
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

namespace {

std::int32_t Load_Or_Empty(Mesh_View& view, const Mesh& mesh, Mesh* movable, Renderer& renderer) {
    view = Mesh_View{};
    std::int32_t r = Err_Out_Of_Memory;
    try {
        r = Load(view, mesh, movable, renderer);
    } catch (const std::bad_alloc&) {
    }
    if (r != D3D_OK) view = Mesh_View{};
    return r;
}

}  // namespace

std::int32_t Load_Mesh_View(Mesh_View& view, const Mesh& mesh, Renderer& renderer) {
    return Load_Or_Empty(view, mesh, nullptr, renderer);
}

std::int32_t Load_Mesh_View(Mesh_View& view, Mesh&& mesh, Renderer& renderer) {
    const std::int32_t r = Load_Or_Empty(view, mesh, &mesh, renderer);
    mesh = Mesh{};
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
    const std::int32_t r = Load_Mesh_View(trial, std::move(mesh), renderer);
    if (r != D3D_OK)
        return Mesh_File_Message(mesh_path,
                                 "too large to draw: the device refused it with error " + std::to_string(r));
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

// The levels only make frames quicker: a mesh whose level does not fit in memory or in the
// device's buffers is still shown, at full detail alone.
bool Make_Mesh_Level(Mesh_View& view, std::size_t level, Renderer& renderer) {
    if (level == 0 || level > view.Levels.size() || !renderer.Device) return false;
    Mesh_View& made = view.Levels[level - 1];
    if (Mesh_View_Loaded(made)) return true;
    // The numbering's room is the full view's corner buffer, already in memory: 32 bytes a drawn
    // vertex against the 4 the numbering needs, and every frame writes it whole before it draws
    // (the figures place their corners there too).
    void* room = nullptr;
    std::int32_t r = Lock(*view.Corners, 0, 0, &room, 0);
    if (r != D3D_OK) return false;
    auto* number = static_cast<std::uint32_t*>(room);
    std::fill_n(number, view.Positions.size(), Unused);
    try {
        r = Load_Level(made, view, number, renderer);
    } catch (const std::bad_alloc&) {
        r = Err_Out_Of_Memory;
    }
    Unlock(*view.Corners);
    if (r != D3D_OK) {
        view.Levels.clear();
        return false;
    }
    std::vector<std::uint32_t>().swap(made.Level_Source);
    return true;
}

// The positions are the mesh's floats in the mesh's order (Hold_Vertices), so a byte compare says
// whether `mesh` is the one on show.
bool Shows_Mesh(const Mesh_View& view, const Mesh& mesh) {
    return Mesh_View_Loaded(view) && view.Triangles == Triangle_Count(mesh) &&
           view.Positions.size() == Vertex_Count(mesh) && view.Two_Sided == mesh.Two_Sided &&
           view.Texture_Name == mesh.Texture_Name &&
           std::memcmp(view.Positions.data(), mesh.Positions.data(), mesh.Positions.size() * sizeof(float)) == 0;
}

bool Add_Mesh_View_Levels(Mesh_View& view, const Mesh& mesh, Renderer& renderer) {
    if (!view.Levels.empty() || mesh.Levels.empty() || !Shows_Mesh(view, mesh)) return false;
    if (!renderer.Device) return false;
    Hold_Levels(view, mesh, nullptr);  // each made at the first frame that draws it
    return !view.Levels.empty();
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
