// The pictures, as the window's start-up and frame pass would make them, into the offscreen device.

#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <memory>
#include <numbers>
#include <utility>

#include "mesh_view/mesh_view.h"
#include "model/host.h"
#include "model/model_file.h"
#include "model/numeric.h"
#include "model/rotation.h"
#include "open_model/open_model.h"
#include "pipeline/pipeline.h"
#include "render/renderer.h"
#include "snapshot.h"
#include "view/view.h"

namespace {

// The window's start-up on a screen of the given width, then the settings through the same
// setters as the controls.
void Set_View(Scene& scene, const Picture_Settings& s) {
    View_Controls controls = Start_Up_View(scene, {s.Surface_Width, s.Surface_Height, s.Screen_Width});
    Set_Scale(scene, controls, s.Scale);
    Set_Img_Sep(scene, controls, s.Separation);
    Set_Depth(scene, controls, s.Depth);
    Set_FOV(scene, controls, s.FOV);
    Set_Cross(scene, controls, s.Cross);
    Set_Lighting(scene, controls, s.Lighting != Lighting_Mode::Off);
    Set_Gouraud(scene, controls, s.Lighting == Lighting_Mode::Gouraud);
    Set_Texture(scene, controls, s.Texture);
    if (s.Zoom == 1) return;
    // K times larger for print: the surface K times wider and higher, and the image scale K
    // times larger through a K times wider screen, which moves the image centres with it. The
    // projection distance stays the 1x surface's, since it is also the cameras' distance in model
    // units: made K times larger it would change the perspective, and with the larger scale it
    // would grow the picture K squared times.
    Measure_Surface(scene, s.Surface_Width * s.Zoom, s.Surface_Height * s.Zoom);
    scene.Screen_Factor = Screen_Factor_For(s.Screen_Width * s.Zoom);
    Scale_Changed(scene, controls.Scale, controls.Img_Sep, controls.Cross);
}

// A shipped entry is a bare name ("Sphere"); anything with a folder or an extension is a file.
bool Is_Path(const std::string& model) {
    return model.find('/') != std::string::npos || model.find('.') != std::string::npos;
}

// An entry name is read like the window reads it, from the program's directory; a .def or a mesh
// file where it lies; any other file through the import and its cache, as the window opens it,
// into a mesh of every triangle, stood on the `up` axis when one is given.
void Load(Scene& scene, Mesh_View& mesh, Renderer& renderer, const std::string& model, const std::string& up,
          bool publish) {
    const std::string& program_dir = The_Host().Program_Dir;
    const QString path = QString::fromStdString(model);
    Model_Location location{program_dir, model + ".def", program_dir, Model_Kind::Definition, {}};
    Import_Result imported;  // an unpublished import's folder lives until the model is read
    if (Is_Definition_File(path)) {
        location = Definition_Location(path, program_dir);
        if (location.File_Name.empty()) Fail(Load_Error_Message);
    } else if (Is_Mesh_File(path)) {
        location = Mesh_Location(path);
        if (location.Mesh_Path.empty()) Fail(Load_Error_Message);
    } else if (Is_Path(model)) {
        QStringList options;  // every triangle, as a mesh
        if (!up.empty()) options << "--up" << QString::fromStdString(up);
        // Without the simplified levels: a picture is always drawn in full detail, and a window
        // that opens the entry later has them made then.
        imported = Import_Model_Now(
            {path, Default_Importer(program_dir), Default_Cache_Dir(), options, publish, /*Levels=*/false});
        if (imported.Result != Import_Result::Outcome::Opened)
            Fail(Open_Failure_Message(path, imported.Reason).toStdString());
        location = imported.Location;
    }
    if (location.Kind == Model_Kind::Mesh) {
        const std::string error =
            Try_Load_Mesh_View(mesh, location.Mesh_Path, location.Texture_Root, renderer);
        if (!error.empty()) Fail(Open_Failure_Message(path, QString::fromStdString(error)).toStdString());
        return;
    }
    Load_Model(scene, location.Root, location.File_Name,
               [&](const std::string& name) { Load_Texture(renderer, location.Texture_Root, name); });
}

// The turn of view i, or none (the model as loaded) for a single view without --rotate.
bool View_Rotation(const Picture_Settings& s, int i, Rotation& r) {
    if (s.Turntable > 0) {
        r = {0.0f, F32(i * 2.0 * std::numbers::pi / s.Turntable)};
        return true;
    }
    if (s.Rotations.empty()) return false;
    r = s.Rotations[i];
    return true;
}

QImage Picture_Of(const Scene& scene, Renderer& renderer, const Eye_Drawing& drawing,
                  const Picture_Settings& s) {
    if (s.Format == Picture_Format::Pair) return Back_Buffer_Image(*renderer.Device);
    Stereo_Frames frames;
    Capture_Frames(scene, renderer, drawing, frames);  // the offscreen device is never lost
    return Compose_Picture(frames, s.Format, s.Anaglyph, Placement_Of(s));
}

}  // namespace

int View_Count(const Picture_Settings& s) {
    if (s.Turntable > 0) return s.Turntable;
    return std::max<int>(1, static_cast<int>(s.Rotations.size()));
}

std::string Picture_Output_Path(const std::string& out, int index, int count) {
    if (count == 1) return out;
    const QFileInfo info(QString::fromStdString(out));
    const QString suffix = info.suffix().isEmpty() ? "" : "." + info.suffix();
    const QString base = QString::fromStdString(out).chopped(suffix.size());
    const int digits = std::max<int>(3, static_cast<int>(std::to_string(count - 1).size()));
    return (base + QString("-%1").arg(index, digits, 10, QChar('0')) + suffix).toStdString();
}

bool Render_Pictures(const Snapshot_Options& options,
                     const std::function<bool(const Snapshot_Picture&)>& sink) {
    const Picture_Settings& s = options.Picture;
    auto scene = std::make_unique<Scene>();
    Renderer renderer{};
    Set_View(*scene, s);
    Init_Direct3D_Offscreen(renderer, s.Surface_Width * s.Zoom, s.Surface_Height * s.Zoom,
                            options.Reference_Device ? D3DDEVTYPE_REF : D3DDEVTYPE_HAL);
    Mesh_View mesh;  // the model when it is a full-detail mesh; else the Scene's faces are
    Load(*scene, mesh, renderer, s.Model, s.Up, options.Publish_Imports);
    for (const Drag_Motion& d : s.Drag) Turn_Shown_Model_By_Drag(*scene, mesh, d.Dx, d.Dy);
    // Each view turns the model from here, not from the previous view.
    const auto start = std::make_unique<decltype(Scene::Faces)>(scene->Faces);
    const Matrix3 start_turn = mesh.Turn;
    const Eye_Drawing drawing = Shown_Drawing(*scene, mesh, renderer);
    const Screen_Geometry screen = s.Screen;
    const int count = View_Count(s);
    for (int i = 0; i < count; ++i) {
        scene->Faces = *start;
        mesh.Turn = start_turn;
        Rotation r{};
        if (View_Rotation(s, i, r)) Rotate_Shown_Model(*scene, mesh, r.X, r.Y);
        Draw_Shown_Model(*scene, mesh, renderer);
        QImage image = Picture_Of(*scene, renderer, drawing, s);
        const QSize size = image.size();
        const Snapshot_Picture picture{
            i,
            Is_Video(s.Format) ? options.Output : Picture_Output_Path(options.Output, i, count),
            std::move(image),
            size,
            Shown_Statistics(*scene, mesh),
            Measure_Comfort(*scene, drawing, s.Cross, screen),
            Measure_Screen_Parallax(*scene, drawing.Corners(), screen)};
        if (!sink(picture)) return false;
    }
    return true;
}

QImage Render_Snapshot(const Snapshot_Options& options, Snapshot_Stats& stats) {
    Snapshot_Options first = options;
    first.Picture.Format = Picture_Format::Pair;
    QImage image;
    Render_Pictures(first, [&](const Snapshot_Picture& p) {
        image = p.Image;
        stats = p.Stats;
        return false;  // the first view only
    });
    return image;
}
