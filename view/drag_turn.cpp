// The turn a drag gives the model, shared by the window's frame pass and by whatever replays
// its drags later (the snapshot tool reading a settings file).

#include "model/numeric.h"
#include "model/rotation.h"
#include "view/view.h"

void Turn_By_Drag(Scene& scene, std::int16_t dx, std::int16_t dy) {
    // 0.01 radian per pixel: down turns about +x, right turns about -y.
    Rotate_Model(scene, F32(-dy * 0.01), F32(dx * 0.01), 0.0f);
}
