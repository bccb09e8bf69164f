// OSMesa renders straight into our memory; glFinish leaves the frame in Pixels_. Every GL entry
// point is taken from OSMesa itself (osmesa_gl.h).

#include "llvmpipe_mesh_frame.h"

#include "osmesa_gl.h"  // first: it asks gl.h for the entry points' declarations

#include <GL/osmesa.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "render/device.h"

namespace {

// eye: eye x, eye y, eye z + focal, image centre x; proj: focal * scale, half height; port: the
// half viewport's left edge and half width. Pixel centres as in llvmpipe_frame.cpp, y flipped, so
// the clockwise (drawn) faces are GL's back faces and the front faces are culled. Depth: the
// camera distance, nearer passes.
const char* const Vertex_Shader = R"(#version 120
uniform mat3 turn;
uniform vec3 light;
uniform float lit;
uniform vec4 eye;
uniform vec2 proj;
uniform vec2 port;
uniform float half_height;
uniform float focal;
void main() {
    vec3 p = turn * gl_Vertex.xyz;
    float inv = 1.0 / (eye.z - p.z);
    vec2 s = vec2(eye.w + proj.x * (eye.x - p.x) * inv, proj.y + proj.x * (eye.y - p.y) * inv);
    float intensity = lit > 0.5 ? max(dot(turn * gl_Normal, light), 0.0) : 1.0;
    gl_FrontColor = vec4(gl_Color.rgb * min(intensity, 1.0), 1.0);
    gl_TexCoord[0] = gl_MultiTexCoord0;
    float w = 1.0 / (inv * focal);
    vec2 ndc = vec2((s.x - port.x + 0.5) / port.y - 1.0, 1.0 - (s.y + 0.5) / half_height);
    gl_Position = vec4(ndc * w, clamp(-p.z / 1000.0, -1.0, 1.0) * w, w);
}
)";

}  // namespace

struct Llvmpipe_Mesh_Frame::Context {
    OSMesaContext Mesa = nullptr;
    GLuint Program = 0, Texture = 0;
    GLint Turn = -1, Light = -1, Lit = -1, Eye = -1, Proj = -1, Port = -1, Focal = -1;
};

Llvmpipe_Mesh_Frame::Llvmpipe_Mesh_Frame(int width, int height, const IDirect3DTexture8* texture)
    : Gl_(new Context), Width_(width), Height_(height), Pixels_(std::size_t(width) * height) {
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    Gl_->Mesa = OSMesaCreateContextExt(OSMESA_BGRA, 24, 0, 0, nullptr);
    if (Gl_->Mesa == nullptr ||
        !OSMesaMakeCurrent(Gl_->Mesa, Pixels_.data(), GL_UNSIGNED_BYTE, width, height))
        throw std::runtime_error("llvmpipe: no OSMesa context");
    OSMesaPixelStore(OSMESA_Y_UP, 0);
    Load_Osmesa_Functions();

    const GLuint program = Gl_->Program = gl.glCreateProgram();
    gl.glAttachShader(program, Compile_Shader(GL_VERTEX_SHADER, Vertex_Shader));
    gl.glAttachShader(program, Compile_Shader(GL_FRAGMENT_SHADER, Textured_Fragment_Shader));
    gl.glLinkProgram(program);
    GLint linked = 0;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) throw std::runtime_error("llvmpipe: the shaders do not link");
    gl.glUseProgram(program);
    Gl_->Turn = gl.glGetUniformLocation(program, "turn");
    Gl_->Light = gl.glGetUniformLocation(program, "light");
    Gl_->Lit = gl.glGetUniformLocation(program, "lit");
    Gl_->Eye = gl.glGetUniformLocation(program, "eye");
    Gl_->Proj = gl.glGetUniformLocation(program, "proj");
    Gl_->Port = gl.glGetUniformLocation(program, "port");
    Gl_->Focal = gl.glGetUniformLocation(program, "focal");
    gl.glUniform1f(gl.glGetUniformLocation(program, "half_height"), height / 2.0f);
    gl.glUniform1i(gl.glGetUniformLocation(program, "texture0"), 0);
    gl.glUniform1i(gl.glGetUniformLocation(program, "textured"), texture != nullptr);

    if (texture != nullptr) {
        gl.glGenTextures(1, &Gl_->Texture);
        gl.glBindTexture(GL_TEXTURE_2D, Gl_->Texture);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->Width, texture->Height, 0, GL_BGRA,
                        GL_UNSIGNED_BYTE, texture->Texels.data());
    }
    gl.glEnable(GL_DEPTH_TEST);
    gl.glDepthFunc(GL_LESS);
    gl.glDisable(GL_BLEND);
    gl.glEnable(GL_CULL_FACE);
    gl.glCullFace(GL_FRONT);
    gl.glClearColor(0, 0, 0, 1);
    gl.glClearDepth(1.0);
    gl.glEnableClientState(GL_VERTEX_ARRAY);
    gl.glEnableClientState(GL_NORMAL_ARRAY);
    gl.glEnableClientState(GL_COLOR_ARRAY);
    gl.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
}

Llvmpipe_Mesh_Frame::~Llvmpipe_Mesh_Frame() {
    OSMesaDestroyContext(Gl_->Mesa);
    delete Gl_;
}

std::string Llvmpipe_Mesh_Frame::Renderer() const {
    return reinterpret_cast<const char*>(gl.glGetString(GL_RENDERER));
}

void Llvmpipe_Mesh_Frame::Draw(const Scene& scene, const Mesh& mesh, const Matrix3& turn) {
    // GL's matrices are column-major: the transpose of ours, row by row.
    float m[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[c * 3 + r] = turn.m[r][c];
    gl.glUniformMatrix3fv(Gl_->Turn, 1, GL_FALSE, m);
    gl.glUniform1f(Gl_->Lit, scene.Lighting_On ? 1.0f : 0.0f);
    gl.glUniform3f(Gl_->Light, scene.Light_Dir.x, scene.Light_Dir.y, scene.Light_Dir.z);
    gl.glUniform1f(Gl_->Focal, scene.Focal);
    gl.glUniform2f(Gl_->Proj, float(scene.Focal_Int * scene.Scale), scene.Half_Height);
    gl.glVertexPointer(3, GL_FLOAT, 0, mesh.Positions.data());
    gl.glNormalPointer(GL_FLOAT, 0, mesh.Normals.data());
    gl.glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, 0, mesh.Colors.data());
    gl.glTexCoordPointer(2, GL_FLOAT, 0, mesh.Tex_Coords.data());
    gl.glViewport(0, 0, Width_, Height_);
    gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const int half = Width_ / 2;
    for (int k = 0; k < Eye_Count; ++k) {
        const bool left_half = scene.Image_Center_X[k] < half;
        const int x0 = left_half ? 0 : half;
        gl.glViewport(x0, 0, half, Height_);
        gl.glUniform2f(Gl_->Port, float(x0), half / 2.0f);
        gl.glUniform4f(Gl_->Eye, scene.Eye[k].x, scene.Eye[k].y, scene.Eye[k].z + scene.Focal,
                       scene.Image_Center_X[k]);
        gl.glDrawElements(GL_TRIANGLES, GLsizei(mesh.Indices.size()), GL_UNSIGNED_INT, mesh.Indices.data());
    }
    gl.glFinish();
}
