// The turn a drag gives the model, shared by the window's frame pass and by whatever replays
// its drags later (the snapshot tool reading a settings file).

#include "model/numeric.h"
#include "model/rotation.h"
#include "view/view.h"

Drag_Angles Angles_Of_Drag(std::int16_t dx, std::int16_t dy) {
    // 0.01 radian per pixel: down turns about +x, right turns about -y.
    return {F32(-dy * 0.01), F32(dx * 0.01)};
}

void Turn_By_Drag(Scene& scene, std::int16_t dx, std::int16_t dy) {
    const Drag_Angles a = Angles_Of_Drag(dx, dy);
    Rotate_Model(scene, a.X, a.Y, 0.0f);
}
