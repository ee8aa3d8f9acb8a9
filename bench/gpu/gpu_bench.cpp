// Drawing benchmark of gpuNuvexSoft: a busy game frame replayed as a GP0 stream — 2,000
// textured, shaded triangles covering about 300,000 pixels of a 320 x 240 screen — and
// the time one frame takes, with primitives and pixels per second.
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "plugins/gpu/gp0.h"
#include "plugins/gpu/gp1.h"
#include "plugins/gpu/gpu_state.h"

namespace {

// CPU time of this thread: the machine may be shared, wall time would count other work.
double threadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

uint32_t xy(int x, int y) { return (static_cast<uint32_t>(y & 0xFFFF) << 16) | static_cast<uint32_t>(x & 0xFFFF); }

}  // namespace

int main(int argc, char** argv) {
    int frames = argc > 1 ? std::atoi(argv[1]) : 200;
    if (frames < 1) frames = 1;
    using namespace nuvex;
    resetGpu();
    gp1Write(0x00000000);
    // 8-bit texture page at x 640 with its palette at y 480, filled with a pattern.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 128; ++x) gpu.vram[y * 1024 + 640 + x] = static_cast<uint16_t>((x * 7 + y * 13) * 0x0101);
    for (int i = 0; i < 256; ++i) gpu.vram[480 * 1024 + i] = static_cast<uint16_t>(0x8000 | (i * 97));
    const uint32_t clut = (480u << 6) << 16;
    const uint32_t page = (10u | (1u << 7)) << 16;

    std::mt19937 rng(42);
    std::vector<uint32_t> stream = {0xE3000000, 0xE4000000 | (239u << 10) | 319u, 0xE5000000, 0xE1000200};
    const int triangles = 2000;
    long long area2 = 0;
    for (int t = 0; t < triangles; ++t) {
        // Triangles of about 150 pixels each, as in a frame drawn over about four times.
        int cx = static_cast<int>(rng() % 300) + 10, cy = static_cast<int>(rng() % 220) + 10;
        int x[3], y[3];
        x[0] = cx - 8; y[0] = cy - 8;
        x[1] = cx + 8 + static_cast<int>(rng() % 3); y[1] = cy - 7;
        x[2] = cx - 7; y[2] = cy + 8 + static_cast<int>(rng() % 3);
        area2 += std::llabs(static_cast<long long>(x[1] - x[0]) * (y[2] - y[0]) -
                            static_cast<long long>(x[2] - x[0]) * (y[1] - y[0]));
        stream.push_back(0x34000000 | (rng() & 0xFFFFFF));
        for (int v = 0; v < 3; ++v) {
            if (v > 0) stream.push_back(rng() & 0xFFFFFF);
            stream.push_back(xy(x[v], y[v]));
            uint32_t uv = (rng() & 0xFF) | ((rng() & 0xFF) << 8);
            stream.push_back(uv | (v == 0 ? clut : v == 1 ? page : 0));
        }
    }
    const double pixels = static_cast<double>(area2) / 2.0;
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
