// The busy game frame the GPU benchmarks replay: 2,000 textured, shaded triangles of about
// 150 pixels each over a 320 x 240 screen, with an 8-bit texture page and its palette.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace benchscene {

// The texture page: 128 halfwords x 256 lines at x 640; its palette: 256 entries at y 480.
constexpr int kTextureX = 640, kTextureY = 0, kTextureWidth = 128, kTextureHeight = 256;
constexpr int kPaletteX = 0, kPaletteY = 480, kPaletteSize = 256;

inline uint16_t texel(int x, int y) { return static_cast<uint16_t>((x * 7 + y * 13) * 0x0101); }
inline uint16_t paletteEntry(int i) { return static_cast<uint16_t>(0x8000 | (i * 97)); }

struct Scene {
    std::vector<uint32_t> stream;  // GP0 words of one frame, drawing settings first
    int triangles = 0;
    double pixels = 0;             // covered pixels, overdraw counted
};

inline uint32_t xy(int x, int y) {
    return (static_cast<uint32_t>(y & 0xFFFF) << 16) | static_cast<uint32_t>(x & 0xFFFF);
}

inline Scene buildScene() {
    const uint32_t clut = (static_cast<uint32_t>(kPaletteY) << 6 | (kPaletteX >> 4)) << 16;
    const uint32_t page = (static_cast<uint32_t>(kTextureX / 64) | (1u << 7)) << 16;
    Scene scene;
    scene.triangles = 2000;
    scene.stream = {0xE3000000, 0xE4000000 | (239u << 10) | 319u, 0xE5000000, 0xE1000200};
    std::mt19937 rng(42);
    long long area2 = 0;
    for (int t = 0; t < scene.triangles; ++t) {
        // Triangles of about 150 pixels each, as in a frame drawn over about four times.
        int cx = static_cast<int>(rng() % 300) + 10, cy = static_cast<int>(rng() % 220) + 10;
        int x[3], y[3];
        x[0] = cx - 8; y[0] = cy - 8;
        x[1] = cx + 8 + static_cast<int>(rng() % 3); y[1] = cy - 7;
        x[2] = cx - 7; y[2] = cy + 8 + static_cast<int>(rng() % 3);
        area2 += std::llabs(static_cast<long long>(x[1] - x[0]) * (y[2] - y[0]) -
                            static_cast<long long>(x[2] - x[0]) * (y[1] - y[0]));
        scene.stream.push_back(0x34000000 | (rng() & 0xFFFFFF));
        for (int v = 0; v < 3; ++v) {
            if (v > 0) scene.stream.push_back(rng() & 0xFFFFFF);
            scene.stream.push_back(xy(x[v], y[v]));
            uint32_t uv = (rng() & 0xFF) | ((rng() & 0xFF) << 8);
            scene.stream.push_back(uv | (v == 0 ? clut : v == 1 ? page : 0));
        }
    }
    scene.pixels = static_cast<double>(area2) / 2.0;
    return scene;
}

// GP0 words that upload the texture page and the palette (CPU to VRAM copies).
inline std::vector<uint32_t> textureUpload() {
    std::vector<uint32_t> words;
    auto copy = [&words](int x0, int y0, int w, int h, uint16_t (*value)(int, int)) {
        words.push_back(0xA0000000);
        words.push_back(xy(x0, y0));
        words.push_back(xy(w, h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; x += 2)
                words.push_back(value(x, y) | static_cast<uint32_t>(value(x + 1, y)) << 16);
    };
    copy(kTextureX, kTextureY, kTextureWidth, kTextureHeight, texel);
    copy(kPaletteX, kPaletteY, kPaletteSize, 1, [](int x, int) { return paletteEntry(x); });
    return words;
}

}  // namespace benchscene
