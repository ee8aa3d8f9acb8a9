// An off-screen OpenGL 3.3 core context through EGL, loaded with dlopen: surfaceless where
// Mesa offers it, otherwise the default display with a surfaceless or 1x1 pbuffer context.
#pragma once
#include <string>

namespace dazo {

// Creates the context, makes it current and loads the GL functions. On failure returns
// false with a short reason and leaves nothing behind.
bool openGlContext(std::string& reason);
void closeGlContext();
bool glContextOpen();
// Makes the context current on the calling thread when it is not already.
void ensureGlCurrent();

}  // namespace dazo
