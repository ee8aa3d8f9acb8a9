#include "plugins/gpu/opengl/egl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>

#include "plugins/gpu/opengl/gl_functions.h"

namespace dazo {
namespace {

struct Egl {
    void* library = nullptr;
    PFNEGLGETPROCADDRESSPROC getProcAddress = nullptr;
    PFNEGLGETDISPLAYPROC getDisplay = nullptr;
    PFNEGLINITIALIZEPROC initialize = nullptr;
    PFNEGLTERMINATEPROC terminate = nullptr;
    PFNEGLBINDAPIPROC bindApi = nullptr;
    PFNEGLCHOOSECONFIGPROC chooseConfig = nullptr;
    PFNEGLCREATECONTEXTPROC createContext = nullptr;
    PFNEGLDESTROYCONTEXTPROC destroyContext = nullptr;
    PFNEGLCREATEPBUFFERSURFACEPROC createPbuffer = nullptr;
    PFNEGLDESTROYSURFACEPROC destroySurface = nullptr;
    PFNEGLMAKECURRENTPROC makeCurrent = nullptr;
    PFNEGLQUERYSTRINGPROC queryString = nullptr;
    PFNEGLRELEASETHREADPROC releaseThread = nullptr;
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
};

Egl egl;
thread_local EGLContext currentOnThread = EGL_NO_CONTEXT;

void* glProc(const char* name) { return reinterpret_cast<void*>(egl.getProcAddress(name)); }

bool hasExtension(const char* list, const char* name) {
    if (!list) return false;
    std::string all = std::string(" ") + list + " ";
    return all.find(std::string(" ") + name + " ") != std::string::npos;
}

template <typename T>
bool bind(T& fn, const char* name) {
    fn = reinterpret_cast<T>(dlsym(egl.library, name));
    return fn != nullptr;
}

bool fail(std::string& reason, const std::string& why) {
    reason = why;
    closeGlContext();
    return false;
}

}  // namespace

bool openGlContext(std::string& reason) {
    closeGlContext();
    egl.library = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!egl.library) return fail(reason, "libEGL.so.1 not found");
    if (!bind(egl.getProcAddress, "eglGetProcAddress") || !bind(egl.getDisplay, "eglGetDisplay") ||
        !bind(egl.initialize, "eglInitialize") || !bind(egl.terminate, "eglTerminate") ||
        !bind(egl.bindApi, "eglBindAPI") || !bind(egl.chooseConfig, "eglChooseConfig") ||
        !bind(egl.createContext, "eglCreateContext") || !bind(egl.destroyContext, "eglDestroyContext") ||
        !bind(egl.createPbuffer, "eglCreatePbufferSurface") || !bind(egl.destroySurface, "eglDestroySurface") ||
        !bind(egl.makeCurrent, "eglMakeCurrent") || !bind(egl.queryString, "eglQueryString") ||
        !bind(egl.releaseThread, "eglReleaseThread"))
        return fail(reason, "libEGL.so.1 lacks EGL 1.4 entry points");

    const char* clientExtensions = egl.queryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            egl.getProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay) {
            egl.display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            if (egl.display != EGL_NO_DISPLAY && !egl.initialize(egl.display, nullptr, nullptr))
                egl.display = EGL_NO_DISPLAY;
        }
    }
    if (egl.display == EGL_NO_DISPLAY) {
        egl.display = egl.getDisplay(EGL_DEFAULT_DISPLAY);
        if (egl.display == EGL_NO_DISPLAY || !egl.initialize(egl.display, nullptr, nullptr)) {
            egl.display = EGL_NO_DISPLAY;
            return fail(reason, "no EGL display");
        }
    }
    if (!egl.bindApi(EGL_OPENGL_API)) return fail(reason, "EGL cannot bind desktop OpenGL");
    const bool surfaceless = hasExtension(egl.queryString(egl.display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context");
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE,
                                    surfaceless ? 0 : EGL_PBUFFER_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!egl.chooseConfig(egl.display, configAttribs, &config, 1, &count) || count < 1)
        return fail(reason, "no EGL configuration for OpenGL");
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    egl.context = egl.createContext(egl.display, config, EGL_NO_CONTEXT, contextAttribs);
    if (egl.context == EGL_NO_CONTEXT) return fail(reason, "the driver refused a 3.3 core context");
    if (!surfaceless) {
        const EGLint pbufferAttribs[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        egl.surface = egl.createPbuffer(egl.display, config, pbufferAttribs);
        if (egl.surface == EGL_NO_SURFACE) return fail(reason, "no pbuffer surface");
    }
    if (!egl.makeCurrent(egl.display, egl.surface, egl.surface, egl.context))
        return fail(reason, "cannot make the context current");
    currentOnThread = egl.context;
    const char* missing = nullptr;
    if (!loadGlFunctions(glProc, &missing)) return fail(reason, std::string("missing ") + missing);
    return true;
}

void closeGlContext() {
    if (egl.display != EGL_NO_DISPLAY) {
        egl.makeCurrent(egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (egl.context != EGL_NO_CONTEXT) egl.destroyContext(egl.display, egl.context);
        if (egl.surface != EGL_NO_SURFACE) egl.destroySurface(egl.display, egl.surface);
        egl.terminate(egl.display);
        egl.releaseThread();
    }
    // The EGL library stays loaded: drivers do not all survive being unloaded.
    void* library = egl.library;
    egl = Egl{};
    egl.library = library;
    currentOnThread = EGL_NO_CONTEXT;
    gl = GlFunctions{};
}

bool glContextOpen() { return egl.context != EGL_NO_CONTEXT; }

void ensureGlCurrent() {
    if (currentOnThread == egl.context) return;
    if (egl.makeCurrent(egl.display, egl.surface, egl.surface, egl.context)) currentOnThread = egl.context;
}

}  // namespace dazo
