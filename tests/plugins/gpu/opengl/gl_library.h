// Both GPU libraries loaded side by side through dlopen, driven with the same words.
#pragma once
#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tavu_plugin.h"
#include "tests/support/test_paths.h"

namespace gltest {

struct GpuLibrary {
    void* handle = nullptr;
    PSEgetLibNameFn name = nullptr;
    GPUinitFn init = nullptr;
    GPUopenFn open = nullptr;
    GPUcloseFn close = nullptr;
    GPUwriteDataFn writeData = nullptr;
    GPUwriteStatusFn writeStatus = nullptr;
    GPUreadDataFn readData = nullptr;
    GPUreadStatusFn readStatus = nullptr;
    GPUdmaChainFn dmaChain = nullptr;
    GPUupdateLaceFn updateLace = nullptr;
    GPUfreezeFn freeze = nullptr;
    GPUgetScreenPicFn screenPic = nullptr;

    bool load(const std::string& file) {
        handle = dlopen((distDir() + "/Plugins/" + file).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) return false;
        bind(name, "PSEgetLibName");
        bind(init, "GPUinit");
        bind(open, "GPUopen");
        bind(close, "GPUclose");
        bind(writeData, "GPUwriteData");
        bind(writeStatus, "GPUwriteStatus");
        bind(readData, "GPUreadData");
        bind(readStatus, "GPUreadStatus");
        bind(dmaChain, "GPUdmaChain");
        bind(updateLace, "GPUupdateLace");
        bind(freeze, "GPUfreeze");
        bind(screenPic, "GPUgetScreenPic");
        return name && init && open && close && writeData && writeStatus && readData && readStatus && dmaChain &&
               updateLace && freeze && screenPic;
    }
    template <typename T>
    void bind(T& fn, const char* symbol) {
        fn = reinterpret_cast<T>(dlsym(handle, symbol));
    }
    // Video memory through the saved-state block.
    std::vector<uint16_t> vram() {
        auto block = std::make_unique<GpuFreeze>();
        block->version = 1;
        freeze(1, block.get());
        const auto* words = reinterpret_cast<const uint16_t*>(block->vram);
        return std::vector<uint16_t>(words, words + 1024 * 512);
    }
};

// An unattended host window keeping the last presented frame.
struct FrameHost {
    TavuHostWindow window{};
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    FrameHost() {
        window.version = TAVU_HOST_WINDOW_VERSION;
        window.automation = 1;
        window.context = this;
        window.presentFrame = [](void* c, const uint32_t* p, int w, int h) {
            auto* self = static_cast<FrameHost*>(c);
            self->pixels.assign(p, p + static_cast<size_t>(w) * h);
            self->width = w;
            self->height = h;
        };
    }
};

// Points the plug-ins at a settings file with the renderer's scale and dithering.
inline void writeSettings(const std::string& dir, int scale, int drawDither) {
    std::string path = dir + "/TavuPSX-plugins.ini";
    std::ofstream(path) << "[GPU]\nDazoTNT\\InternalScale=" << scale << "\nDazoTNT\\DrawDither=" << drawDither
                        << "\nDazoD3D\\InternalScale=" << scale << "\n";
    setenv("TAVU_PLUGIN_SETTINGS", path.c_str(), 1);
}

}  // namespace gltest
