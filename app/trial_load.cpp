#include "trial_load.h"

#include <memory>

#include "app/main_window.h"
#include "model/model_file.h"
#include "render/renderer.h"
#include "view/view.h"

// The trial runs on a copy of the scene, so that a file that fails leaves the model on screen
// exactly as it was (a short face keeps corners of the model before it, as in any load). The
// texture is read before anything changes; only when both succeed does the copy become the scene.
// A mesh file: read, made ready and its texture taken before it replaces what is on show.
Trial_Load Load_Opened_Mesh(DuomiraForm& form, const Model_Location& location, bool keep_turn) {
    if (location.Mesh_Path.empty()) return {Load_Error_Message, {}};
    std::string error =
        Try_Load_Mesh_View(form.Mesh, location.Mesh_Path, location.Texture_Root, form.renderer);
    if (!error.empty()) return {std::move(error), {}};
    if (keep_turn)
        for (const Drag_Motion& d : form.History.Drag_Log) Turn_Mesh_By_Drag(form.Mesh, d.Dx, d.Dy);
    if (form.Mesh.Texture_Name.empty()) return {{}, {}};
    return {{}, QString::fromStdString(location.Texture_Root + "/Textures/" + form.Mesh.Texture_Name)};
}

Trial_Load Load_Opened_Model(DuomiraForm& form, const Model_Location& location, bool keep_turn) {
    if (location.Kind == Model_Kind::Mesh) return Load_Opened_Mesh(form, location, keep_turn);
    if (location.File_Name.empty()) return {Load_Error_Message, {}};
    auto trial = std::make_unique<Scene>(*form.scene);
    std::string texture_name;
    std::string error = Try_Load_Model(*trial, location.Root, location.File_Name,
                                       [&texture_name](const std::string& name) { texture_name = name; });
    if (!error.empty()) return {std::move(error), {}};
    const QString texture_file = QString::fromStdString(location.Texture_Root + "/Textures/" + texture_name);
    if (keep_turn)
        for (const Drag_Motion& d : form.History.Drag_Log) Turn_By_Drag(*trial, d.Dx, d.Dy);
    const std::int32_t code = Try_Load_Texture(form.renderer, location.Texture_Root, texture_name);
    if (code != D3D_OK) return {Texture_Failure_Message(code), texture_file};
    *form.scene = *trial;
    Unload_Mesh_View(form.Mesh, form.renderer);  // the faces are the model again
    return {{}, texture_file};
}
