// OSMesa renders straight into our memory: glFinish leaves the frame in Pixels_, which is the
// read-back our own Present into memory stands for.

#include "llvmpipe_frame.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/osmesa.h>

#include <cstdlib>
#include <stdexcept>

#include "render/device.h"

namespace {

// Pixel centres: ours at integer coordinates, GL's at +0.5; GL's y runs up.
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

const char* const Fragment_Shader = R"(#version 120
uniform sampler2D texture0;
uniform bool textured;
void main() {
    gl_FragColor = textured ? texture2D(texture0, gl_TexCoord[0].st) * gl_Color : gl_Color;
}
)";

GLuint Compile(GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) throw std::runtime_error("llvmpipe: shader does not compile");
    return shader;
}

}  // namespace

struct Llvmpipe_Frame::Context {
    OSMesaContext Mesa = nullptr;
    GLuint Program = 0, Texture = 0;
};

Llvmpipe_Frame::Llvmpipe_Frame(int width, int height, const IDirect3DTexture8* texture)
    : Gl_(new Context), Width_(width), Height_(height), Pixels_(std::size_t(width) * height) {
    // Read when the context is made: llvmpipe rather than softpipe, and no rasteriser threads.
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    setenv("LP_NUM_THREADS", "0", 1);
    Gl_->Mesa = OSMesaCreateContextExt(OSMESA_BGRA, 0, 0, 0, nullptr);
    if (Gl_->Mesa == nullptr || !OSMesaMakeCurrent(Gl_->Mesa, Pixels_.data(), GL_UNSIGNED_BYTE, width, height))
        throw std::runtime_error("llvmpipe: no OSMesa context");
    OSMesaPixelStore(OSMESA_Y_UP, 0);  // row 0 at the top, as in our back buffer

    Gl_->Program = glCreateProgram();
    glAttachShader(Gl_->Program, Compile(GL_VERTEX_SHADER, Vertex_Shader));
    glAttachShader(Gl_->Program, Compile(GL_FRAGMENT_SHADER, Fragment_Shader));
    glLinkProgram(Gl_->Program);
    glUseProgram(Gl_->Program);
    glUniform2f(glGetUniformLocation(Gl_->Program, "half_size"), width / 2.0f, height / 2.0f);
    glUniform1i(glGetUniformLocation(Gl_->Program, "texture0"), 0);
    glUniform1i(glGetUniformLocation(Gl_->Program, "textured"), texture != nullptr);

    if (texture != nullptr) {
        glGenTextures(1, &Gl_->Texture);
        glBindTexture(GL_TEXTURE_2D, Gl_->Texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->Width, texture->Height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     texture->Texels.data());
    }
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);  // clockwise on our screen is counter-clockwise once y runs up: front
    glCullFace(GL_BACK);
    glClearColor(0, 0, 0, 1);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
}

Llvmpipe_Frame::~Llvmpipe_Frame() {
    OSMesaDestroyContext(Gl_->Mesa);
    delete Gl_;
}

std::string Llvmpipe_Frame::Renderer() const {
    return reinterpret_cast<const char*>(glGetString(GL_RENDERER));
}

void Llvmpipe_Frame::Draw(const Scene& scene) {
    const Lit_Vertex* base = &scene.Lit_Vertices[0][0][0];
    glVertexPointer(4, GL_FLOAT, sizeof(Lit_Vertex), &base->sx);
    glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(Lit_Vertex), &base->color);
    glTexCoordPointer(2, GL_FLOAT, sizeof(Lit_Vertex), &base->tu);
    glClear(GL_COLOR_BUFFER_BIT);
    for (int i = 1; i <= scene.Visible_Count; ++i)
        for (int k = 0; k < Eye_Count; ++k)
            glDrawArrays(GL_TRIANGLE_FAN, GLint(&scene.Lit_Vertices[k][scene.Draw_List[i]][0] - base), 4);
    glFinish();
}
