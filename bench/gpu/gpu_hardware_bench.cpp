// Drawing benchmark of the hardware renderer gpuDazoOpenGL, loaded as the runner loads it: the
// busy game frame of gpu_bench (2,000 textured, shaded triangles) followed by GPUupdateLace,
// at internal scales 1, 4 and 8. Prints frames per second and milliseconds per frame of wall
// time (a software OpenGL such as llvmpipe draws on several threads).
//   gpu_hardware_bench [library.so] [frames]: at most `frames` frames (30) a scale, and no more
//   than about 10 seconds of them, so that slow software OpenGL still finishes.
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/gpu/gpu_bench_scene.h"
#include "tavu_plugin.h"

namespace {

struct Gpu {
    GPUinitFn init;
    GPUshutdownFn shutdown;
    GPUopenFn open;
    GPUcloseFn close;
    GPUwriteStatusFn writeStatus;
    GPUwriteDataMemFn writeDataMem;
    GPUupdateLaceFn updateLace;
};

int presented = 0, presentedWidth = 0, presentedHeight = 0;
uint32_t cycles = 0;

void present(void*, const uint32_t*, int width, int height) {
    ++presented;
    presentedWidth = width;
    presentedHeight = height;
}
uint32_t emulatedCycles(void*) { return cycles; }

template <typename Fn>
bool bind(void* library, Fn& slot, const char* name) {
    slot = reinterpret_cast<Fn>(dlsym(library, name));
    if (!slot) std::fprintf(stderr, "gpu_hardware_bench: the library has no %s\n", name);
    return slot != nullptr;
}

void send(const Gpu& gpu, std::vector<uint32_t> words) {
    gpu.writeDataMem(words.data(), static_cast<int>(words.size()));
}

}  // namespace

int main(int argc, char** argv) {
    std::string library = argc > 1 && argv[1][0] ? argv[1] : std::string(TAVU_DIST_DIR) + "/Plugins/gpuDazoOpenGL.so";
    int frames = argc > 2 ? std::atoi(argv[2]) : 30;
    if (frames < 1) frames = 1;

    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::printf("gpu_hardware_bench: cannot load %s: %s\n", library.c_str(), dlerror());
        return 1;
    }
    Gpu gpu{};
    if (!bind(handle, gpu.init, "GPUinit") || !bind(handle, gpu.shutdown, "GPUshutdown") ||
        !bind(handle, gpu.open, "GPUopen") || !bind(handle, gpu.close, "GPUclose") ||
        !bind(handle, gpu.writeStatus, "GPUwriteStatus") || !bind(handle, gpu.writeDataMem, "GPUwriteDataMem") ||
        !bind(handle, gpu.updateLace, "GPUupdateLace"))
        return 1;

    // The plug-in reads its settings when it opens: one settings file per scale.
    char folder[] = "/tmp/gpu_hardware_bench_XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("gpu_hardware_bench: temporary folder");
        return 1;
    }
    const std::string settings = std::string(folder) + "/TavuPSX-plugins.ini";
    setenv("TAVU_PLUGIN_SETTINGS", settings.c_str(), 1);

    TavuHostWindow window{};
    window.version = TAVU_HOST_WINDOW_VERSION;
    window.automation = 1;  // no frame limit, no dialogs
    window.presentFrame = present;
    window.emulatedCycles = emulatedCycles;

    const benchscene::Scene scene = benchscene::buildScene();
    std::printf("gpu_hardware_bench: %s, up to %d frames of %d textured shaded triangles (about %.0f pixels at 1x)\n",
                library.c_str(), frames, scene.triangles, scene.pixels);
    for (int scale : {1, 4, 8}) {
        std::ofstream(settings, std::ios::trunc) << "[GPU]\nDazoTNT\\InternalScale=" << scale
                                                 << "\nDazoTNT\\DrawDither=1\n";
        gpu.init();
        if (gpu.open(&window) != 0) {
            std::printf("gpu_hardware_bench: no OpenGL context could be made here; nothing measured\n");
            gpu.shutdown();
            break;
        }
        // A 320 x 240 display of the frame buffer at 0,0, then the texture and its palette.
        for (uint32_t w : {0x00000000u, 0x03000000u, 0x05000000u, 0x06C60260u, 0x07042018u, 0x08000001u})
            gpu.writeStatus(w);
        send(gpu, benchscene::textureUpload());
        auto frame = [&] {
            send(gpu, scene.stream);
            cycles += 499200;  // one frame of emulated time
            gpu.updateLace();
        };
        frame();  // warm up: shaders, textures
        presented = 0;
        auto start = std::chrono::steady_clock::now();
        double wall = 0;
        int drawn = 0;
        while (drawn < frames && (drawn < 2 || wall < 10.0)) {
            frame();
            ++drawn;
            wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        std::printf("  %dx: %.2f frames per second, %.2f ms per frame (%d frames of %d x %d presented)\n", scale,
                    drawn / wall, wall / drawn * 1000.0, presented, presentedWidth, presentedHeight);
        gpu.close();
        gpu.shutdown();
    }
    std::remove(settings.c_str());
    rmdir(folder);
    return 0;
}
