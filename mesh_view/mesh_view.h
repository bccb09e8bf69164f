#pragma once
// A full-detail mesh drawn per eye with a depth test, from the same view values as the design's
// faces (the Scene's eyes, image centres, focal length, scale and light), turned by a rotation it
// keeps rather than by rewriting its positions.
//   Mesh_View view;
//   Load_Mesh_View(view, mesh, renderer)      at load: every array and device buffer it needs;
//                                              the device gains a depth surface (at once, or at
//                                              the first frame after a loss)
//   Load_Mesh_View(view, std::move(mesh), renderer)   the same from a mesh given up: the view
//                                              takes its arrays where it can, and the mesh is
//                                              left empty whatever the outcome
//   Turn_Mesh_By_Drag(view, dx, dy)            a drag step, as Turn_By_Drag turns a model
//   Draw_Mesh_Scene(scene, view, renderer)     every frame: clear, both eyes, present; at
//                                              view.Pair_Level, a simplified level for a frame
//                                              that must be quick (0, the full mesh, unless set);
//                                              the full view's corners are then not rewritten
//   Draw_Mesh_Scene_Unless(scene, view, renderer, stop)   the same, asking `stop` between the
//                                              frame's steps (each eye's corners, each eye's
//                                              list); once it says yes the frame ends there,
//                                              never presented, and the view's counts, level and
//                                              figures stay the last presented frame's; false
//                                              then (true for a frame a lost device refused)
//   Draw_Mesh_Eye(scene, view, renderer, k)    eye k alone, not presented (picture capture)
//   Unload_Mesh_View(view, renderer)           back to the design's models: no depth surface
//   Mesh_Drawing(scene, view, renderer)        the eye-drawing routine stereo/'s capture and
//                                              comfort take, as Design_Drawing for the faces;
//                                              its corners are worked out once a frame
//                                              (Last_Frame_Corners)
//   Mesh_Statistics(view)                      the Information panel's counts, 64-bit
//   Mesh_Level_For_Budget(view, triangles)     the level to draw within a triangle budget, as
//                                              Level_For_Budget picks for the mesh it came from
//   Make_Mesh_Level(view, level, renderer)     a level's own view and buffers, made at the first
//                                              frame that draws it (or before, by a caller that
//                                              wants it ready); false, and no levels kept, when
//                                              they do not fit
//   Add_Mesh_View_Levels(view, mesh, renderer) the levels of the mesh on show, made after it was
//                                              loaded (the window has them made in the background)
// For the model on show, whichever path draws it (the window's frame pass, the snapshot tool):
//   Draw_Shown_Model(scene, view, renderer)    cull, project and draw the faces; or the mesh frame
//   Shown_Drawing, Shown_Statistics, Turn_Shown_Model_By_Drag, Rotate_Shown_Model: the same choice
//   Write_Mesh_Corners(scene, view, renderer)  a pair frame's corner passes alone, nothing drawn
//                                              (for the benchmarks: a frame runs them itself)
// A frame allocates nothing: it writes each eye's corners in turn into the buffer made at load.
// Numbers: the mesh is checked when it is made or read (Check_Mesh: finite positions and normals,
// indices in range); a frame's arithmetic is plain float and double on those, and a corner that
// comes out non-finite or behind a camera is refused by the device with its triangle.
// Errors: Load_Mesh_View returns the device's code (D3D_OK, or Err_Out_Of_Memory and the like)
// and leaves the view empty; the frame calls ignore the device's errors as Draw_Scene does.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mesh/mesh.h"
#include "model/rotation.h"
#include "model/scene.h"
#include "render/renderer.h"
#include "stereo/stereo.h"
#include "view/view.h"

// The view values and the turn a frame's corners were projected with, so that the figures of
// the last frame drawn (Mesh_Corners) can project the same corners again rather than keep them.
struct Mesh_Projection {
    float Eye_Z = 0, Focal = 0, Half_Height = 0;
    double Focal_Int = 0, Scale = 0;
    float Center_X[Eye_Count] = {}, Eye_X[Eye_Count] = {}, Eye_Y[Eye_Count] = {};
    Matrix3 Turn{};
};

// x, y, z triples seen as Vector3 records over a flat array of floats, so that a mesh given up to
// the view lends its own positions and normals rather than have them copied.
struct Vector3_Array {
    std::vector<float> Floats;  // three a vector

    std::size_t size() const { return Floats.size() / 3; }
    bool empty() const { return Floats.size() < 3; }
    Vector3* data() { return reinterpret_cast<Vector3*>(Floats.data()); }
    const Vector3* data() const { return reinterpret_cast<const Vector3*>(Floats.data()); }
    Vector3& operator[](std::size_t i) { return data()[i]; }
    const Vector3& operator[](std::size_t i) const { return data()[i]; }
};
static_assert(sizeof(Vector3) == 3 * sizeof(float) && alignof(Vector3) == alignof(float));

struct Mesh_View {
    // The mesh's own vertices, each turned, lit and projected once per eye and frame.
    Vector3_Array Positions, Normals;         // model units; unit normals
    std::vector<std::uint32_t> Colors;        // 0x00RRGGBB; none held when every vertex is white
    std::vector<float> Tex_Coords;            // u, v per vertex; none held when every one is 0, 0
    // The vertices as drawn: the mesh's own, then copies of some of them, so that each triangle's
    // first corner is a vertex of its own and flat shading can give it the triangle's colour.
    // Vertex Positions.size() + j is a copy of vertex Copy_Of[j] and is drawn from its attributes;
    // the copies of vertex i are numbered First_Copy[i] to First_Copy[i + 1] - 1 (both empty when
    // no vertex is copied).
    std::vector<std::uint32_t> Copy_Of, First_Copy;
    std::uint32_t Vertices = 0;               // as drawn, of one side
    std::uint64_t Triangles = 0;              // of the mesh
    bool Two_Sided = false;                   // back faces drawn too, from a second set of corners
    Matrix3 Turn{};                           // the accumulated rotation
    // One eye's corners at a time, both sides: a frame writes the first eye's, draws them, and
    // rewrites only the screen positions for the other eye.
    Vertex_Buffer_Ptr Corners;
    Index_Buffer_Ptr Indices;                 // front triangles, then the back ones reversed
    // The simplified levels (mesh/mesh.h), 1.. in the mesh's order, each loaded as a mesh of its
    // own over only the vertices it uses, so that a level's frame turns and lights those alone;
    // made at the first frame that draws it (Make_Mesh_Level), until then its Level_Source alone.
    std::vector<Mesh_View> Levels;
    std::vector<std::uint32_t> Level_Source;  // a level not yet made: its triangles, full numbering
    std::size_t Pair_Level = 0;               // what Draw_Mesh_Scene draws; eyes alone are full
    std::size_t Drawn_Level = 0;              // what the last frame drew (Drawn counts it)
    bool Depth_Ready = false;                 // the device has its depth surface
    std::string Texture_Name;  // the mesh's, in the Textures folder; "" for none
    std::uint64_t Drawn = 0;                  // triangles the last frame drew, both eyes
    std::uint64_t Eye_Drawn[Eye_Count] = {};  // of them, each eye's (0 for an eye not drawn)
    bool Projected = false;                   // a frame has placed the corners: Drawn_With holds
    Mesh_Projection Drawn_With;
    // The figures of the corners Drawn_With places, once worked out for them (Last_Frame_Corners).
    bool Figures_Held = false;
    Frame_Corners Figures{};
};

std::int32_t Load_Mesh_View(Mesh_View& view, const Mesh& mesh, Renderer& renderer);
std::int32_t Load_Mesh_View(Mesh_View& view, Mesh&& mesh, Renderer& renderer);
void Unload_Mesh_View(Mesh_View& view, Renderer& renderer);
bool Mesh_View_Loaded(const Mesh_View& view);
// Gives the device its depth surface if it has none (the load could not, its device lost then, or
// a failed load of another mesh took it); false while it still cannot.
bool Mesh_Depth_Ready(Renderer& renderer);

// A mesh file for the window and the snapshot tool: read and checked (mesh/mesh_file.h), loaded
// for drawing, its texture from <texture_root>/Textures; only when all of it succeeds does it
// replace `view`. "" on success, else the reason in words (for "Could not open PATH (reason)"),
// and what was on show stays.
std::string Try_Load_Mesh_View(Mesh_View& view, const std::string& mesh_path, const std::string& texture_root,
                               Renderer& renderer);

// Rotations accumulate: the newest turn is applied after the earlier ones, as Rotate_Model does.
void Turn_Mesh(Mesh_View& view, float ax, float ay, float az);
void Turn_Mesh_By_Drag(Mesh_View& view, std::int16_t dx, std::int16_t dy);

// The design's switches hold: Lighting_On (else each vertex's own colour), Gouraud_Selected (else
// one colour per triangle from its face normal), Texture_On. Depth per pixel decides what is seen.
void Draw_Mesh_Scene(const Scene& scene, Mesh_View& view, Renderer& renderer);
bool Draw_Mesh_Scene_Unless(const Scene& scene, Mesh_View& view, Renderer& renderer,
                            const std::function<bool()>& stop);
bool Draw_Mesh_Eye(const Scene& scene, Mesh_View& view, Renderer& renderer, int eye);

// Draws a loaded mesh's frame, and gives the figures of the last one drawn: the parallax of the
// corners of the triangles either eye sees from the front, and each eye's triangles drawn.
Eye_Drawing Mesh_Drawing(const Scene& scene, Mesh_View& view, Renderer& renderer);
// The corners are projected again from the positions, with the last frame's view values and turn.
Frame_Corners Mesh_Corners(const Mesh_View& view);
// The same, worked out once for each frame's corners and kept in the view: the snapshot tool asks
// for its comfort and for its screen parallax, and a big mesh's projection costs tens of
// milliseconds each time.
Frame_Corners Last_Frame_Corners(Mesh_View& view);
// The corners of every vertex, both sides, written into view.Corners as a pair frame writes them:
// the first eye's whole, then the second's screen positions over them; false when the buffer
// cannot be locked.
bool Write_Mesh_Corners(const Scene& scene, Mesh_View& view, Renderer& renderer);

// `mesh`'s levels into a view that has none, when `mesh` is the mesh the view shows (the same
// positions, triangles, sides and texture); true when the view now has levels. Nothing else of
// the view changes: a frame at full detail draws as before. A level that does not fit in
// memory or in the device's buffers leaves the view as it was, as at load.
bool Add_Mesh_View_Levels(Mesh_View& view, const Mesh& mesh, Renderer& renderer);

// The most detailed level with at most `triangles` triangles (0, the full mesh, when it fits or
// there are no levels), else the coarsest; and a level's triangles (past the last, the coarsest's).
std::size_t Mesh_Level_Count(const Mesh_View& view);
bool Make_Mesh_Level(Mesh_View& view, std::size_t level, Renderer& renderer);
std::size_t Mesh_Level_For_Budget(const Mesh_View& view, std::uint64_t triangles);
std::uint64_t Mesh_Level_Triangles(const Mesh_View& view, std::size_t level);

// Faces and triangles: the mesh's; visible ones: those the last frame drew in both eyes together
// (a triangle the device culled, refused or found off the surface is not counted).
Panel_Statistics Mesh_Statistics(const Mesh_View& view);

// The mesh when one is loaded in `view`, else the design's faces of the Scene.
void Draw_Shown_Model(Scene& scene, Mesh_View& view, Renderer& renderer);
// Decides at each call, so that one routine serves whatever is on show from then on.
Eye_Drawing Shown_Drawing(const Scene& scene, Mesh_View& view, Renderer& renderer);
// Cull_Faces and Project_Faces for the faces; nothing for a mesh, whose frame places its corners.
void Place_Shown_Model(Scene& scene, const Mesh_View& view);
Panel_Statistics Shown_Statistics(const Scene& scene, const Mesh_View& view);
void Turn_Shown_Model_By_Drag(Scene& scene, Mesh_View& view, std::int16_t dx, std::int16_t dy);
void Rotate_Shown_Model(Scene& scene, Mesh_View& view, float ax, float ay);  // about x, then y

// A design model as a mesh: each four-cornered face two triangles (0, 1, 2) and (0, 2, 3), as the
// device draws its fan, with the corners' normals, colour and texture coordinates. For tests and
// for comparing the two paths.
Mesh Mesh_Of_Scene(const Scene& scene);
