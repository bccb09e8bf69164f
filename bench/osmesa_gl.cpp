// OSMesa's own entry points for the llvmpipe comparisons (see osmesa_gl.h for why).

#include "osmesa_gl.h"

#include <GL/osmesa.h>

#include <stdexcept>
#include <string>

Gl_Functions gl;

void Load_Osmesa_Functions() {
#define DUOMIRA_GL_LOAD(name)                                                   \
    gl.name = reinterpret_cast<decltype(&::name)>(OSMesaGetProcAddress(#name)); \
    if (gl.name == nullptr) throw std::runtime_error("llvmpipe: OSMesa lacks " #name);
    DUOMIRA_GL_FUNCTIONS(DUOMIRA_GL_LOAD)
#undef DUOMIRA_GL_LOAD
}

GLuint Compile_Shader(GLenum kind, const char* source) {
    const GLuint shader = gl.glCreateShader(kind);
    gl.glShaderSource(shader, 1, &source, nullptr);
    gl.glCompileShader(shader);
    GLint ok = 0;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        gl.glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        throw std::runtime_error(std::string("llvmpipe: shader does not compile: ") + log);
    }
    return shader;
}

const char* const Textured_Fragment_Shader = R"(#version 120
uniform sampler2D texture0;
uniform bool textured;
void main() {
    gl_FragColor = textured ? texture2D(texture0, gl_TexCoord[0].st) * gl_Color : gl_Color;
}
)";
