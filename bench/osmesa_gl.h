#pragma once
// The GL entry points the llvmpipe comparisons call, taken from OSMesa itself, and what both
// comparisons' programs share:
//   Load_Osmesa_Functions()          once a context is current; throws when OSMesa lacks one
//   gl.glCreateShader(...)           each call through the table
//   Compile_Shader(kind, source)     throws with the compiler's log
//   Textured_Fragment_Shader         the texel, modulated by the interpolated colour
// Qt links the system's libGL, whose functions of the same names dispatch to a GLX context and
// would do nothing here: hence a table of OSMesa's own.

#define GL_GLEXT_PROTOTYPES 1  // declarations only, for the types of the entry points
#include <GL/gl.h>
#include <GL/glext.h>

// clang-format off
#define DUOMIRA_GL_FUNCTIONS(F)                                                                    \
    F(glCreateShader) F(glShaderSource) F(glCompileShader) F(glGetShaderiv) F(glGetShaderInfoLog)  \
    F(glCreateProgram) F(glAttachShader) F(glLinkProgram) F(glGetProgramiv) F(glUseProgram)        \
    F(glGetUniformLocation) F(glUniform1f) F(glUniform2f) F(glUniform3f) F(glUniform4f)            \
    F(glUniform1i) F(glUniformMatrix3fv) F(glGenTextures) F(glBindTexture) F(glTexParameteri)      \
    F(glTexImage2D) F(glViewport) F(glDisable) F(glEnable) F(glCullFace) F(glDepthFunc)            \
    F(glClearColor) F(glClearDepth) F(glEnableClientState) F(glVertexPointer) F(glNormalPointer)   \
    F(glColorPointer) F(glTexCoordPointer) F(glClear) F(glDrawArrays) F(glDrawElements)            \
    F(glFinish) F(glGetString)
// clang-format on

struct Gl_Functions {
#define DUOMIRA_GL_MEMBER(name) decltype(&::name) name = nullptr;
    DUOMIRA_GL_FUNCTIONS(DUOMIRA_GL_MEMBER)
#undef DUOMIRA_GL_MEMBER
};

extern Gl_Functions gl;  // the current context's, filled by Load_Osmesa_Functions

void Load_Osmesa_Functions();
GLuint Compile_Shader(GLenum kind, const char* source);

extern const char* const Textured_Fragment_Shader;
