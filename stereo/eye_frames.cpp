// The pair as drawn, and each eye's image on its own, from the corners of the last frame.

#include <QPainter>

#include "model/numeric.h"
#include "render/renderer.h"
#include "stereo.h"

namespace {

// A window of the frame's size whose middle is column centre_x of the frame; outside the frame
// it is black, as the surface around the images is.
QImage Centred_Window(const QImage& frame, int centre_x, int half_width) {
    QImage window(frame.size(), QImage::Format_RGB32);
    window.fill(Qt::black);
    QPainter painter(&window);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(half_width - centre_x, 0), frame);
    return window;
}

}  // namespace

// Image_Center_X[k] plus the projection's offset of model point (0, 0, 0), the point the model
// turns about: Focal_Int * Scale * Eye[k].x / (Eye.z + Focal) (the projection's own formula).
int Model_Centre_X(const Scene& scene, int k) {
    const double camera_z = static_cast<double>(scene.Eye[0].z) + scene.Focal;
    return Round_I32(scene.Image_Center_X[k] +
                     Div(scene.Focal_Int * double{scene.Eye[k].x} * scene.Scale, camera_z));
}

Eye_Drawing Design_Drawing(const Scene& scene, Renderer& renderer) {
    return {[&scene, &renderer](int eye) { return Draw_Eye(scene, renderer, eye); },
            [&scene, &renderer] { Draw_Scene(scene, renderer); }, [&scene] { return Design_Corners(scene); }};
}

bool Capture_Eyes(const Scene& scene, Renderer& renderer, const Eye_Drawing& drawing, Stereo_Frames& frames) {
    if (!renderer.Device) return false;
    bool drawn = true;
    for (int k = 0; k < Eye_Count && drawn; ++k) {
        drawn = drawing.Draw_Eye(k);
        frames.Eye[k] =
            Centred_Window(Back_Buffer_Image(*renderer.Device), Model_Centre_X(scene, k), scene.Half_Width);
    }
    return drawn;
}

bool Capture_Eyes(const Scene& scene, Renderer& renderer, Stereo_Frames& frames) {
    return Capture_Eyes(scene, renderer, Design_Drawing(scene, renderer), frames);
}

bool Show_Stereo_Mode(const Scene& scene, Renderer& renderer, const Eye_Drawing& drawing, const Stereo_Mode& mode,
                      const Picture_Placement& placement) {
    Stereo_Frames frames;
    if (!Capture_Eyes(scene, renderer, drawing, frames)) return false;
    Present_Image(*renderer.Device, Compose_Picture(frames, mode.Format, mode.Anaglyph, placement));
    return true;
}

bool Show_Stereo_Mode(const Scene& scene, Renderer& renderer, const Stereo_Mode& mode,
                      const Picture_Placement& placement) {
    return Show_Stereo_Mode(scene, renderer, Design_Drawing(scene, renderer), mode, placement);
}

bool Capture_Frames(const Scene& scene, Renderer& renderer, const Eye_Drawing& drawing, Stereo_Frames& frames) {
    if (!renderer.Device) return false;
    frames.Pair = Back_Buffer_Image(*renderer.Device);
    const bool drawn = Capture_Eyes(scene, renderer, drawing, frames);
    // The pair again, so that the back buffer holds what the window shows for whoever reads it
    // next; presenting the same frame again changes nothing on screen.
    drawing.Draw_Pair();
    return drawn;
}

bool Capture_Frames(const Scene& scene, Renderer& renderer, Stereo_Frames& frames) {
    return Capture_Frames(scene, renderer, Design_Drawing(scene, renderer), frames);
}
