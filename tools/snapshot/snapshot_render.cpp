// One frame, as the window's start-up and frame pass would make it, into the offscreen device.

#include <QDir>
#include <QFileInfo>
#include <memory>

#include "app/view_adjust.h"
#include "model/host.h"
#include "model/model_file.h"
#include "model/numeric.h"
#include "model/rotation.h"
#include "pipeline/pipeline.h"
#include "render/renderer.h"
#include "snapshot.h"

namespace {

// What start-up does before the first frame: the surface's half size, the screen factor, the
// slider ranges and the defaults, then the options through the same setters as the controls.
void Set_View(Scene& scene, const Snapshot_Options& o) {
    scene.Pi = F32(std::atan(1.0) * 4.0);
    scene.Half_Width = Round_I16(Snapshot_Width / 2.0);
    scene.Half_Height = Round_I16(Snapshot_Height / 2.0);
    scene.Screen_Factor = F32(o.Screen_Width / 1152.0);
    View_Controls controls{};
    controls.Picture_Width = Snapshot_Width;
    Start_Up_Ranges(scene, controls);
    Set_Default_View(scene, controls);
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

// An entry name is read like the window reads it. A .def file elsewhere is read through the
// program's Models folder by a relative path, and its texture from the Textures folder beside
// the file's own folder.
void Load(Scene& scene, Renderer& renderer, const std::string& model) {
    Host& host = The_Host();
    if (!Is_Path(model)) {
        Load_Model(scene, model + ".def", [&](const std::string& name) { Load_Texture(renderer, name); });
        return;
    }
    const QFileInfo file(QString::fromStdString(model));
    const QString models = QDir(QString::fromStdString(host.Program_Dir) + "/Models").canonicalPath();
    if (!file.isFile() || models.isEmpty()) Fail(Load_Error_Message);
    const std::string relative = QDir(models).relativeFilePath(file.canonicalFilePath()).toStdString();
    const std::string texture_dir = QFileInfo(file.canonicalPath()).path().toStdString();
    Load_Model(scene, relative, [&](const std::string& name) {
        const std::string program_dir = host.Program_Dir;
        host.Program_Dir = texture_dir;
        Load_Texture(renderer, name);
        host.Program_Dir = program_dir;
    });
}

}  // namespace

QImage Render_Snapshot(const Snapshot_Options& options, Snapshot_Stats& stats) {
    auto scene = std::make_unique<Scene>();
    Renderer renderer{};
    Set_View(*scene, options);
    Init_Direct3D_Offscreen(renderer, Snapshot_Width, Snapshot_Height);
    Init_Light(*scene);
    Load(*scene, renderer, options.Model);
    if (options.Rotate) Rotate_Model(*scene, options.Rotate_X, options.Rotate_Y, 0.0f);
    Cull_Faces(*scene);
    Project_Faces(*scene);
    Draw_Scene(*scene, renderer);
    // The panel's counts: both images, each face two triangles.
    stats = Snapshot_Stats{scene->Face_Count, Mul<std::int16_t>(scene->Face_Count, 2),
                           Mul<std::int16_t>(scene->Visible_Count, 2),
                           Mul<std::int16_t>(scene->Visible_Count, 4)};
    return Back_Buffer_Image(*renderer.Device);
}

std::string Stats_Line(const Snapshot_Stats& s) {
    return "faces=" + std::to_string(s.Faces) + " triangles=" + std::to_string(s.Triangles) +
           " visible_faces=" + std::to_string(s.Visible_Faces) +
           " visible_triangles=" + std::to_string(s.Visible_Triangles);
}
