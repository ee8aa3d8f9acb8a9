// Drawing benchmark of gpuNuvexSoft: a busy game frame replayed as a GP0 stream — 2,000
// textured, shaded triangles covering about 300,000 pixels of a 320 x 240 screen — and
// the time one frame takes, with primitives and pixels per second.
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/gpu/gpu_bench_scene.h"
#include "bench/gpu/thread_clock.h"
#include "plugins/gpu/gp0.h"
#include "plugins/gpu/gp1.h"
#include "plugins/gpu/gpu_state.h"

int main(int argc, char** argv) {
    int frames = argc > 1 ? std::atoi(argv[1]) : 200;
    if (frames < 1) frames = 1;
    using namespace nuvex;
    using namespace benchscene;
    resetGpu();
    gp1Write(0x00000000);
    for (int y = 0; y < kTextureHeight; ++y)
        for (int x = 0; x < kTextureWidth; ++x) gpu.vram[(kTextureY + y) * 1024 + kTextureX + x] = texel(x, y);
    for (int i = 0; i < kPaletteSize; ++i) gpu.vram[kPaletteY * 1024 + kPaletteX + i] = paletteEntry(i);

    const Scene scene = buildScene();
    const std::vector<uint32_t>& stream = scene.stream;
    const int triangles = scene.triangles;
    const double pixels = scene.pixels;
    for (uint32_t w : stream) gp0Write(w);  // warm up
    auto start = std::chrono::steady_clock::now();
    double cpuStart = threadSeconds();
    for (int f = 0; f < frames; ++f)
        for (uint32_t w : stream) gp0Write(w);
    double seconds = threadSeconds() - cpuStart;
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double perFrame = seconds / frames;
    std::printf("gpu_bench: %d frames of %d textured shaded triangles, about %.0f pixels each frame\n", frames,
                triangles, pixels);
    std::printf("  %.3f ms of CPU time per frame (target under 4 ms); %.3f ms wall\n", perFrame * 1000.0,
                wall / frames * 1000.0);
    std::printf("  %.2f million primitives per second\n", triangles / perFrame / 1e6);
    std::printf("  %.1f million pixels per second\n", pixels / perFrame / 1e6);
    return 0;
}
