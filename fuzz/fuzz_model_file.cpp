// Model definition files from anywhere: the bytes become Models/input.def in a scratch program
// directory and go through the real Load_Model, with its normals pass and the real texture
// loader (Textures/ holds one small image, so names that reach it load and names that should
// not are refused). A model that loads is then drawn for one frame, turned a little, through
// the pipeline and the software device, as the window would on the next pass.
//
// Findings are crashes, sanitizer reports and failed Require checks: a load that fails with a
// message other than the loader's, the normals' or the texture's, a fault escaping the loader,
// a model that loads with a non-finite value, or a face count beyond the table.

#include <cmath>
#include <memory>
#include <string>

#include "harness_support.h"
#include "model/model_file.h"
#include "model/numeric.h"
#include "model/rotation.h"
#include "pipeline/pipeline.h"
#include "render/renderer.h"
#include "support/fake_host.h"
#include "view/view.h"

namespace {

struct Harness {
    Scratch_Dir Dir = Program_Dir();
    std::unique_ptr<Scene> Scene_ = std::make_unique<Scene>();
    Renderer Renderer_{};

    Harness() {
        Fake_Host host(Dir.Path.string());
        Init_Direct3D_Offscreen(Renderer_, Window_Surface.Picture_Width, Window_Surface.Picture_Height);
        Dir.Copy_In(DUOMIRA_SOURCE_DIR "/data/Textures/Cube.png", "Textures/t.png");
    }
};

bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

void Check_Loaded(const Scene& scene) {
    Require(scene.Face_Count <= Max_Faces, "face count beyond the table");
    for (std::int16_t j = 1; j <= scene.Face_Count; ++j) {
        const Face_Record& face = scene.Faces[j];
        for (int k = 0; k < 5; ++k) Require(Finite(face.Vertex[k]), "non-finite corner");
        for (int k = 0; k < 4; ++k) Require(Finite(face.Vertex_Normal[k]), "non-finite corner normal");
        Require(Finite(face.Normal) && std::isfinite(face.Plane_Offset), "non-finite face normal");
    }
}

bool Is_Load_Message(const std::string& text) {
    return text == Load_Error_Message || text == Normals_Error_Message ||
           (text.rfind("Error ", 0) == 0 && text.find(" while loading texture.") != std::string::npos);
}

// One pass of the frame loop without the window: turn, cull, project, draw. Faults from the
// pipeline end the program with a report in the window; here they are an expected outcome.
void Draw_One_Frame(Scene& scene, Renderer& renderer) {
    try {
        Rotate_Model(scene, 0.01f, -0.02f, 0.0f);
        Cull_Faces(scene);
        Project_Faces(scene);
        Draw_Scene(scene, renderer);
    } catch (const Fault&) {
    }
    Require(scene.Visible_Count >= 0 && scene.Visible_Count <= Max_Faces, "visible count out of range");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Harness* harness = new Harness;  // kept to the end: the device outlives every input
    harness->Dir.Write("Models/input.def", Bytes(data, size));
    Scene& scene = *harness->Scene_;
    scene = Scene{};
    // The size picks the view switches, so that every input is drawn one of sixteen ways.
    View_Controls controls = Start_Up_View(scene, Window_Surface);
    Set_Cross(scene, controls, size & 1);
    Set_Lighting(scene, controls, size & 2);
    Set_Gouraud(scene, controls, size & 4);
    Set_Texture(scene, controls, size & 8);

    Fake_Host host(harness->Dir.Path.string());
    bool loaded = false;
    try {
        Load_Model(scene, harness->Dir.Path.string(), "input.def", [&](const std::string& name) {
            Load_Texture(harness->Renderer_, harness->Dir.Path.string(), name);
        });
        loaded = true;
    } catch (const Process_Ended& ended) {
        Require(ended.Exit_Code == 1, "a failed load ends with another status");
        Require(host.Messages().size() == 1 && Is_Load_Message(host.Messages()[0]),
                "a failed load shows something other than one load message");
    }
    if (!loaded) return 0;
    Require(host.Messages().empty(), "a load that succeeded showed a message");
    Check_Loaded(scene);
    Draw_One_Frame(scene, harness->Renderer_);
    return 0;
}
