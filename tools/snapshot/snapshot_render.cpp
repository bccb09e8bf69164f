// One frame, as the window's start-up and frame pass would make it, into the offscreen device.

#include <QDir>
#include <QFileInfo>
#include <memory>

#include "model/host.h"
#include "model/model_file.h"
#include "model/rotation.h"
#include "open_model/open_model.h"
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

// A shipped entry is a bare name ("Sphere"); anything with a folder or an extension is a file.
bool Is_Path(const std::string& model) {
    return model.find('/') != std::string::npos || model.find('.') != std::string::npos;
}

// An entry name is read like the window reads it, from the program's directory; a .def file
// where it lies; any other file through the import and its cache, as the window opens it.
void Load(Scene& scene, Renderer& renderer, const std::string& model) {
    const std::string& program_dir = The_Host().Program_Dir;
    const QString path = QString::fromStdString(model);
    Model_Location location{program_dir, model + ".def", program_dir};
    if (Is_Definition_File(path)) {
        location = Definition_Location(path, program_dir);
        if (location.File_Name.empty()) Fail(Load_Error_Message);
    } else if (Is_Path(model)) {
        const Import_Result imported =
            Import_Model_Now({path, Default_Importer(program_dir), Default_Cache_Dir(), {}});
        if (imported.Result != Import_Result::Outcome::Opened)
            Fail(Open_Failure_Message(path, imported.Reason).toStdString());
        location = imported.Location;
    }
    Load_Model(scene, location.Root, location.File_Name,
               [&](const std::string& name) { Load_Texture(renderer, location.Texture_Root, name); });
}

}  // namespace

QImage Render_Snapshot(const Snapshot_Options& options, Snapshot_Stats& stats) {
    auto scene = std::make_unique<Scene>();
    Renderer renderer{};
    Set_View(*scene, options);
    Init_Direct3D_Offscreen(renderer, Snapshot_Width, Snapshot_Height,
                            options.Reference_Device ? D3DDEVTYPE_REF : D3DDEVTYPE_HAL);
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
