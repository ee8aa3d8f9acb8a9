// The renderer's GLSL programs: primitives with the console's pixel rules, scaling video
// memory up (CPU uploads) and down (read-back on the 1x grid), and the display picture.
#pragma once
#include <string>

#include "plugins/gpu/opengl/gl_functions.h"

namespace dazo {

struct GlPrograms {
    GLuint primitive = 0;
    GLuint scaleUp = 0;
    GLuint scaleDown = 0;
    GLuint display = 0;
};

// False with the compiler's message when a program does not build.
bool buildPrograms(GlPrograms& programs, std::string& error);
void deletePrograms(GlPrograms& programs);

// Primitive flag bits (the flags word of a primitive record).
enum PrimitiveFlags : int {
    kKindTriangle = 0,
    kKindRectangle = 1,
    kKindPixel = 2,
    kFlagTextured = 1 << 2,
    kFlagGouraud = 1 << 3,
    kFlagRaw = 1 << 4,
    kFlagDither = 1 << 5,
    kFlagSemi = 1 << 6,
    kSemiModeShift = 7,
    kFlagCheckMask = 1 << 9,
    kFlagSetMask = 1 << 10,
    kDepthShift = 11,
};

}  // namespace dazo
