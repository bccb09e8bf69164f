#include "app/shown_frame.h"

#include <QPoint>
#include <QWidget>
#include <QWindow>

#include "app/frame_loop.h"
#include "app/main_window.h"
#include "app/stereo_mode.h"

namespace {

// Appends a field's bytes; every field goes in one by one, so no padding is ever compared.
template <typename T>
void Put(std::string& key, const T& value) {
    key.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void Put_View_Values(std::string& key, const Scene& scene) {
    for (int k = 0; k < Eye_Count; ++k) {
        Put(key, scene.Eye[k]);
        Put(key, scene.Image_Center_X[k]);
    }
    Put(key, scene.Half_Width);
    Put(key, scene.Half_Height);
    Put(key, scene.Focal);
    Put(key, scene.Focal_Int);
    Put(key, scene.Scale);
    Put(key, scene.Image_Separation);
    Put(key, scene.Light_Dir);
    Put(key, scene.Lighting_On);
    Put(key, scene.Texture_On);
    Put(key, scene.Gouraud_Selected);
}

// The loaded mesh by its buffers: a new load makes them while the old ones still exist, so a
// reloaded mesh never has the addresses of the one on screen.
void Put_Mesh(std::string& key, const Mesh_View& view, const Renderer& renderer, std::size_t level) {
    Put(key, view.Positions.data());
    Put(key, view.Indices.get());
    Put(key, view.Triangles);
    Put(key, view.Turn);
    Put(key, renderer.Texture.get());
    key += view.Texture_Name;
    key += '\0';
    Put(key, renderer.Device.get());
    Put(key, level);
    Put(key, view.Drawn_Level);
    Put(key, view.Drawn);
    for (int k = 0; k < Eye_Count; ++k) Put(key, view.Eye_Drawn[k]);
}

void Put_Placement(std::string& key, const DuomiraForm& form) {
    Put(key, form.Mode.Format);
    Put(key, form.Mode.Anaglyph);
    const Picture_Placement placement = Window_Placement(form);
    Put(key, placement.Screen_X);
    Put(key, placement.Screen_Y);
    Put(key, placement.Swap);
    const QWidget* full_screen = form.Full_Screen_View.get();
    Put(key, full_screen);
    if (!full_screen) return;
    const QPoint origin = full_screen->mapToGlobal(QPoint(0, 0));
    Put(key, origin.x());
    Put(key, origin.y());
    Put(key, full_screen->width());
    Put(key, full_screen->height());
}

}  // namespace

std::string Shown_Frame_Key(const DuomiraForm& form, std::size_t level) {
    std::string key;
    key.reserve(256);
    Put_View_Values(key, *form.scene);
    Put_Mesh(key, form.Mesh, form.renderer, level);
    Put_Placement(key, form);
    return key;
}

// Only a mesh's picture is kept, only on a device that has it (a lost one shows nothing of ours),
// and never for a frame a save is about to capture.
bool Frame_Is_On_Screen(const DuomiraForm& form, std::size_t level) {
    const Frame_Loop_State& loop = *form.Frame;
    if (loop.Shown_Key.empty() || !Mesh_View_Loaded(form.Mesh) || form.Save_Picture_Asked) return false;
    if (!form.renderer.Device || TestCooperativeLevel(*form.renderer.Device) != D3D_OK) return false;
    return loop.Shown_Key == Shown_Frame_Key(form, level);
}

void Note_Frame_Shown(DuomiraForm& form, std::size_t level) {
    Frame_Loop_State& loop = *form.Frame;
    const bool kept = Mesh_View_Loaded(form.Mesh) && form.renderer.Device &&
                      TestCooperativeLevel(*form.renderer.Device) == D3D_OK;
    loop.Shown_Key = kept ? Shown_Frame_Key(form, level) : std::string();
}

void Forget_Shown_Frame(DuomiraForm& form) {
    form.Frame->Shown_Key.clear();
}
