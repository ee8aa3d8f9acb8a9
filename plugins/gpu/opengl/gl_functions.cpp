#include "plugins/gpu/opengl/gl_functions.h"

namespace dazo {

GlFunctions gl;

bool loadGlFunctions(void* (*getProc)(const char*), const char** missing) {
#define DAZO_GL_LOAD(type, name)                                  \
    gl.name = reinterpret_cast<type>(getProc("gl" #name));        \
    if (!gl.name) {                                               \
        if (missing) *missing = "gl" #name;                       \
        return false;                                             \
    }
    DAZO_GL_FUNCTIONS(DAZO_GL_LOAD)
#undef DAZO_GL_LOAD
    return true;
}

}  // namespace dazo
