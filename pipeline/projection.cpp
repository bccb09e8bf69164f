// The off-axis stereo projection. Both cameras look down -z from the same distance and
// differ only in x (and y); each eye's image is centred on its own Image_Center_X. One camera
// distance per corner serves both eyes, so a corner's rhw is the same in both records.
#include "pipeline.h"

namespace {

// A step that is one operation on float32 operands runs in float32 (see F32 in numeric.h: the
// result is the same as forming it in double); a step of several operations runs in double and
// is rounded once where it is stored.
struct View {
    float eye_z;                               // Eye[0].z: both eyes share it, model units
    float focal;                               // pixels
    double focal_int;                          // pixels per model unit at camera distance 1, before Scale
    double scale;                              // image scale
    float half_height;                         // pixels
    float center_x[Eye_Count];                 // pixels
    float eye_x[Eye_Count], eye_y[Eye_Count];  // model units
    bool copy_color;                           // lighting off: the face colour goes to the device unchanged
};

View View_Of(const Scene& scene) {
    View v{};
    v.eye_z = scene.Eye[0].z;
    v.focal = scene.Focal;
    v.focal_int = scene.Focal_Int;
    v.scale = scene.Scale;
    v.half_height = scene.Half_Height;  // int16: exact in float32
    for (int k = 0; k < Eye_Count; ++k) {
        v.center_x[k] = scene.Image_Center_X[k];
        v.eye_x[k] = scene.Eye[k].x;
        v.eye_y[k] = scene.Eye[k].y;
    }
    v.copy_color = !scene.Lighting_On;
    return v;
}

// Screen position and rhw of one corner for eye k, from its stored reciprocal camera distance.
// Every named step is stored as float32; the products run in the order written.
void Project_Corner(const View& v, int k, const Vector3& corner, float inv, Lit_Vertex& out) {
    const float dx = F32(v.eye_x[k] - corner.x);  // eye minus corner: model +x lands to the left
    const float dy = F32(v.eye_y[k] - corner.y);  // and model +y higher, screen y growing down
    const float px = F32(v.focal_int * dx * inv * v.scale);
    const float py = F32(v.focal_int * dy * inv * v.scale);
    out.sx = F32(v.center_x[k] + px);
    out.sy = F32(v.half_height + py);
    out.rhw = F32(inv * v.focal);
}

// Projects the four corners of face f for both eyes and stores its mean camera distance.
void Project_Face(Scene& scene, const View& v, std::int16_t f) {
    Face_Record& face = scene.Faces[f];
    Face_Corners& eye0 = scene.Lit_Vertices[0][f];
    Face_Corners& eye1 = scene.Lit_Vertices[1][f];
    float sum = 0;
    for (int j = 0; j < Corner_Count; ++j) {
        const Vector3& corner = face.Vertex[j];
        const float z = F32(double{v.eye_z} - corner.z + v.focal);  // camera distance, model units
        sum = F32(z + sum);
        const float inv = F32(Div(1.0, z));  // a corner in the camera plane raises here
        Project_Corner(v, 0, corner, inv, eye0[j]);
        if (v.copy_color) eye0[j].color = static_cast<std::uint32_t>(face.Color);
        Project_Corner(v, 1, corner, inv, eye1[j]);
        if (v.copy_color) eye1[j].color = static_cast<std::uint32_t>(face.Color);
    }
    face.Distance = F32(sum * 0.25f);
}

}  // namespace

void Project_Faces(Scene& scene) {
    const View v = View_Of(scene);
    for (int i = 1; i <= scene.Visible_Count; ++i) Project_Face(scene, v, scene.Draw_List[i]);
    if (scene.Lighting_On) {
        if (scene.Gouraud_Selected)
            Shade_Gouraud(scene);
        else
            Shade_Flat(scene);
    }
    Sort_Faces(scene, 1, scene.Visible_Count);
}
