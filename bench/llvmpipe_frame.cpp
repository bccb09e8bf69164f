// OSMesa renders straight into our memory: glFinish leaves the frame in Pixels_, which is the
// read-back our own Present into memory stands for.
//
// Every GL entry point is taken from OSMesa itself (osmesa_gl.h).

#include "llvmpipe_frame.h"

#include "osmesa_gl.h"  // first: it asks gl.h for the entry points' declarations

#include <GL/osmesa.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "render/device.h"

namespace {

// Pixel centres: ours at integer coordinates, GL's at +0.5. GL's y runs up, so y is flipped,
// which turns our clockwise faces (the ones drawn) into GL's back faces: the front faces are
// culled. OSMesa is asked to keep GL's top row at the start of our memory, as our rows run.
const char* const Vertex_Shader = R"(#version 120
uniform vec2 half_size;
void main() {
    float w = 1.0 / gl_Vertex.w;
    vec2 ndc = vec2((gl_Vertex.x + 0.5) / half_size.x - 1.0, 1.0 - (gl_Vertex.y + 0.5) / half_size.y);
    gl_Position = vec4(ndc * w, 0.0, w);
    gl_FrontColor = gl_Color;
    gl_TexCoord[0] = gl_MultiTexCoord0;
}
)";

}  // namespace

struct Llvmpipe_Frame::Context {
    OSMesaContext Mesa = nullptr;
    GLuint Program = 0, Texture = 0;
};

Llvmpipe_Frame::Llvmpipe_Frame(int width, int height, const IDirect3DTexture8* texture)
    : Gl_(new Context), Pixels_(std::size_t(width) * height) {
    // Read when the context is made: llvmpipe rather than softpipe, and no rasteriser threads.
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    setenv("LP_NUM_THREADS", "0", 1);
    Gl_->Mesa = OSMesaCreateContextExt(OSMESA_BGRA, 0, 0, 0, nullptr);
    if (Gl_->Mesa == nullptr ||
        !OSMesaMakeCurrent(Gl_->Mesa, Pixels_.data(), GL_UNSIGNED_BYTE, width, height))
        throw std::runtime_error("llvmpipe: no OSMesa context");
    OSMesaPixelStore(OSMESA_Y_UP, 0);
    Load_Osmesa_Functions();

    Gl_->Program = gl.glCreateProgram();
    gl.glAttachShader(Gl_->Program, Compile_Shader(GL_VERTEX_SHADER, Vertex_Shader));
    gl.glAttachShader(Gl_->Program, Compile_Shader(GL_FRAGMENT_SHADER, Textured_Fragment_Shader));
    gl.glLinkProgram(Gl_->Program);
    gl.glUseProgram(Gl_->Program);
    gl.glUniform2f(gl.glGetUniformLocation(Gl_->Program, "half_size"), width / 2.0f, height / 2.0f);
    gl.glUniform1i(gl.glGetUniformLocation(Gl_->Program, "texture0"), 0);
    gl.glUniform1i(gl.glGetUniformLocation(Gl_->Program, "textured"), texture != nullptr);

    if (texture != nullptr) {
        gl.glGenTextures(1, &Gl_->Texture);
        gl.glBindTexture(GL_TEXTURE_2D, Gl_->Texture);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->Width, texture->Height, 0, GL_BGRA,
                        GL_UNSIGNED_BYTE, texture->Texels.data());
    }
    gl.glViewport(0, 0, width, height);
    gl.glDisable(GL_DEPTH_TEST);
    gl.glDisable(GL_BLEND);
    gl.glEnable(GL_CULL_FACE);
    gl.glCullFace(GL_FRONT);
    gl.glClearColor(0, 0, 0, 1);
    gl.glEnableClientState(GL_VERTEX_ARRAY);
    gl.glEnableClientState(GL_COLOR_ARRAY);
    gl.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
}

Llvmpipe_Frame::~Llvmpipe_Frame() {
    OSMesaDestroyContext(Gl_->Mesa);
    delete Gl_;
}

std::string Llvmpipe_Frame::Renderer() const {
    return reinterpret_cast<const char*>(gl.glGetString(GL_RENDERER));
}

void Llvmpipe_Frame::Draw(const Scene& scene) {
    const Lit_Vertex* base = &scene.Lit_Vertices[0][0][0];
    gl.glVertexPointer(4, GL_FLOAT, sizeof(Lit_Vertex), &base->sx);
    gl.glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(Lit_Vertex), &base->color);
    gl.glTexCoordPointer(2, GL_FLOAT, sizeof(Lit_Vertex), &base->tu);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    for (int i = 1; i <= scene.Visible_Count; ++i)
        for (int k = 0; k < Eye_Count; ++k)
            gl.glDrawArrays(GL_TRIANGLE_FAN, GLint(&scene.Lit_Vertices[k][scene.Draw_List[i]][0] - base), 4);
    gl.glFinish();
}
