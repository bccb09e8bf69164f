// The model on show, whichever path draws it: the design's faces in the Scene, or a loaded mesh.
// The window's frame pass and the snapshot tool both go through these.

#include "mesh_view/mesh_view.h"
#include "pipeline/pipeline.h"

void Draw_Shown_Model(Scene& scene, Mesh_View& mesh, Renderer& renderer) {
    if (Mesh_View_Loaded(mesh)) return Draw_Mesh_Scene(scene, mesh, renderer);
    Cull_Faces(scene);
    Project_Faces(scene);
    Draw_Scene(scene, renderer);
}

// Decided at each call, so that one routine made at start-up serves whatever model is on show.
Eye_Drawing Shown_Drawing(const Scene& scene, Mesh_View& mesh, Renderer& renderer) {
    return {[&scene, &mesh, &renderer](int eye) {
                return Mesh_View_Loaded(mesh) ? Draw_Mesh_Eye(scene, mesh, renderer, eye)
                                              : Draw_Eye(scene, renderer, eye);
            },
            [&scene, &mesh, &renderer] {
                if (Mesh_View_Loaded(mesh))
                    Draw_Mesh_Scene(scene, mesh, renderer);
                else
                    Draw_Scene(scene, renderer);
            },
            [&scene, &mesh] { return Mesh_View_Loaded(mesh) ? Last_Frame_Corners(mesh) : Design_Corners(scene); }};
}

void Place_Shown_Model(Scene& scene, const Mesh_View& mesh) {
    if (Mesh_View_Loaded(mesh)) return;  // a mesh's frame places its own corners
    Cull_Faces(scene);
    Project_Faces(scene);
}

Panel_Statistics Shown_Statistics(const Scene& scene, const Mesh_View& mesh) {
    return Mesh_View_Loaded(mesh) ? Mesh_Statistics(mesh) : Count_Statistics(scene);
}

void Turn_Shown_Model_By_Drag(Scene& scene, Mesh_View& mesh, std::int16_t dx, std::int16_t dy) {
    if (Mesh_View_Loaded(mesh))
        Turn_Mesh_By_Drag(mesh, dx, dy);
    else
        Turn_By_Drag(scene, dx, dy);
}

void Rotate_Shown_Model(Scene& scene, Mesh_View& mesh, float ax, float ay) {
    if (Mesh_View_Loaded(mesh))
        Turn_Mesh(mesh, ax, ay, 0.0f);
    else
        Rotate_Model(scene, ax, ay, 0.0f);
}
