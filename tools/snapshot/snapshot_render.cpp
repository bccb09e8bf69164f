// One frame, as the window's start-up and frame pass would make it, into the offscreen device.

#include <QDir>
#include <QFileInfo>
#include <memory>

#include "model/host.h"
#include "model/model_file.h"
#include "model/rotation.h"
#include "pipeline/pipeline.h"
#include "render/renderer.h"
#include "snapshot.h"
#include "view/view.h"

namespace {

// The window's start-up on a screen of the given width, then the options through the same
// setters as the controls.
void Set_View(Scene& scene, const Snapshot_Options& o) {
    View_Controls controls = Start_Up_View(scene, {Snapshot_Width, Snapshot_Height, o.Screen_Width});
    Set_Scale(scene, controls, o.Scale);
    Set_Img_Sep(scene, controls, o.Separation);
    Set_Depth(scene, controls, o.Depth);
    Set_FOV(scene, controls, o.FOV);
    Set_Cross(scene, controls, o.Cross);
    Set_Lighting(scene, controls, o.Shading != Snapshot_Options::Lighting::Off);
    Set_Gouraud(scene, controls, o.Shading == Snapshot_Options::Lighting::Gouraud);
    Set_Texture(scene, controls, o.Texture);
}

bool Is_Path(const std::string& model) {
    return model.find('/') != std::string::npos ||
           QString::fromStdString(model).endsWith(".def", Qt::CaseInsensitive);
}

// An entry name is read like the window reads it, from the program's directory. A .def file
// elsewhere is read through the program's Models folder by a relative path (the loader reads
// only below a Models folder), and its texture from the Textures folder beside the file's own
// folder.
void Load(Scene& scene, Renderer& renderer, const std::string& model) {
    const std::string& program_dir = The_Host().Program_Dir;
    if (!Is_Path(model)) {
        Load_Model(scene, program_dir, model + ".def",
                   [&](const std::string& name) { Load_Texture(renderer, program_dir, name); });
        return;
    }
    const QFileInfo file(QString::fromStdString(model));
    const QString models = QDir(QString::fromStdString(program_dir) + "/Models").canonicalPath();
    if (!file.isFile() || models.isEmpty()) Fail(Load_Error_Message);
    const std::string relative = QDir(models).relativeFilePath(file.canonicalFilePath()).toStdString();
    const std::string texture_root = QFileInfo(file.canonicalPath()).path().toStdString();
    Load_Model(scene, program_dir, relative,
               [&](const std::string& name) { Load_Texture(renderer, texture_root, name); });
}

}  // namespace

QImage Render_Snapshot(const Snapshot_Options& options, Snapshot_Stats& stats) {
    auto scene = std::make_unique<Scene>();
    Renderer renderer{};
    Set_View(*scene, options);
    Init_Direct3D_Offscreen(renderer, Snapshot_Width, Snapshot_Height);
    Load(*scene, renderer, options.Model);
    if (options.Rotate) Rotate_Model(*scene, options.Rotate_X, options.Rotate_Y, 0.0f);
    Cull_Faces(*scene);
    Project_Faces(*scene);
    Draw_Scene(*scene, renderer);
    stats = Count_Statistics(*scene);
    return Back_Buffer_Image(*renderer.Device);
}

std::string Stats_Line(const Snapshot_Stats& s) {
    return "faces=" + std::to_string(s.Faces) + " triangles=" + std::to_string(s.Triangles) +
           " visible_faces=" + std::to_string(s.Visible_Faces) +
           " visible_triangles=" + std::to_string(s.Visible_Triangles);
}
