// The OpenGL 3.3 core functions the renderer uses, loaded at run time through EGL so the
// library has no link-time dependency on any GL library.
#pragma once
#include <GL/glcorearb.h>

namespace dazo {

#define DAZO_GL_FUNCTIONS(X)                                                                    \
    X(PFNGLGETERRORPROC, GetError)                                                              \
    X(PFNGLGETSTRINGPROC, GetString)                                                            \
    X(PFNGLGETINTEGERVPROC, GetIntegerv)                                                        \
    X(PFNGLGENTEXTURESPROC, GenTextures)                                                        \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                                  \
    X(PFNGLBINDTEXTUREPROC, BindTexture)                                                        \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                                    \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                                          \
    X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                                                    \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                                    \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                                                        \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                                                \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                                          \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                                                \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)                                      \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)                                  \
    X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer)                                                \
    X(PFNGLREADBUFFERPROC, ReadBuffer)                                                          \
    X(PFNGLDRAWBUFFERSPROC, DrawBuffers)                                                        \
    X(PFNGLREADPIXELSPROC, ReadPixels)                                                          \
    X(PFNGLCLEARBUFFERUIVPROC, ClearBufferuiv)                                                  \
    X(PFNGLVIEWPORTPROC, Viewport)                                                              \
    X(PFNGLSCISSORPROC, Scissor)                                                                \
    X(PFNGLENABLEPROC, Enable)                                                                  \
    X(PFNGLDISABLEPROC, Disable)                                                                \
    X(PFNGLCREATESHADERPROC, CreateShader)                                                      \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                                                      \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                                                    \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                                                        \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                                              \
    X(PFNGLDELETESHADERPROC, DeleteShader)                                                      \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                                    \
    X(PFNGLATTACHSHADERPROC, AttachShader)                                                      \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                                                        \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                                      \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                                            \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                                    \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                                                          \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                                          \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                                                            \
    X(PFNGLUNIFORM4IPROC, Uniform4i)                                                            \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                                                \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                                          \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                                                \
    X(PFNGLGENBUFFERSPROC, GenBuffers)                                                          \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                                    \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                                                          \
    X(PFNGLBUFFERDATAPROC, BufferData)                                                          \
    X(PFNGLVERTEXATTRIBIPOINTERPROC, VertexAttribIPointer)                                      \
    X(PFNGLVERTEXATTRIBDIVISORPROC, VertexAttribDivisor)                                        \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)                                \
    X(PFNGLDRAWARRAYSINSTANCEDPROC, DrawArraysInstanced)                                        \
    X(PFNGLDRAWARRAYSPROC, DrawArrays)                                                          \
    X(PFNGLFINISHPROC, Finish)

struct GlFunctions {
#define DAZO_GL_MEMBER(type, name) type name = nullptr;
    DAZO_GL_FUNCTIONS(DAZO_GL_MEMBER)
#undef DAZO_GL_MEMBER
};

extern GlFunctions gl;

// Fills `gl` through the loader; false (with the first missing name) when one is absent.
bool loadGlFunctions(void* (*getProc)(const char*), const char** missing);

}  // namespace dazo
