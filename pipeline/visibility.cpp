// The conservative back-face test shared by both eyes: a face stays on the draw list when
// either camera lies on its front side or in its plane. A face only one eye can see is drawn
// for both, and the device's own culling removes it from the other eye's image.
#include "pipeline.h"

namespace {

struct Camera {
    double x, y, z;  // model units; z = Eye.z + Focal, the centre of projection
};

// Signed offset of the camera along the face normal, to compare with Plane_Offset. The terms
// are summed in this order, y first, and the result is stored as float32.
float Camera_Offset(const Camera& c, const Vector3& n) {
    return F32(c.y * n.y + c.x * n.x + c.z * n.z);
}

Camera Camera_Of(const Scene& scene, int k) {
    return {scene.Eye[k].x, scene.Eye[k].y, scene.Eye[k].z + static_cast<double>(scene.Focal)};
}

}  // namespace

void Cull_Faces(Scene& scene) {
    const Camera cameras[Eye_Count] = {Camera_Of(scene, 0), Camera_Of(scene, 1)};
    std::int16_t count = 0;
    for (int j = 1; j <= scene.Face_Count; ++j) {
        const Face_Record& face = scene.Faces[j];
        const float e0 = Camera_Offset(cameras[0], face.Normal);
        const float e1 = Camera_Offset(cameras[1], face.Normal);
        if (e0 >= face.Plane_Offset || e1 >= face.Plane_Offset) {  // exact: in the plane counts as seen
            count = Add<std::int16_t>(count, 1);
            scene.Draw_List[count] = static_cast<std::int16_t>(j);
        }
    }
    scene.Visible_Count = count;
}

std::int16_t Faces_Seen_By_Eye(const Scene& scene, int eye) {
    const Camera camera = Camera_Of(scene, eye);
    std::int16_t count = 0;
    for (int i = 1; i <= scene.Visible_Count; ++i) {
        const Face_Record& face = scene.Faces[scene.Draw_List[i]];
        if (Camera_Offset(camera, face.Normal) >= face.Plane_Offset) count = Add<std::int16_t>(count, 1);
    }
    return count;
}
