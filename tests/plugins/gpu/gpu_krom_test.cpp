// End to end: the public krom GPU test programs run through tavurun in automation mode,
// and the dumped screen is compared with the picture each program should show.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/runner_process.h"
#include "tests/support/test_paths.h"

namespace {

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // 3 bytes a pixel
    const uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

uint32_t be32(const std::string& s, size_t at) {
    return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) |
           (uint32_t(uint8_t(s[at + 2])) << 8) | uint8_t(s[at + 3]);
}

// 8-bit RGB or RGBA, not interlaced: what the test pictures and our dumps use.
bool decodePng(const std::string& file, Image& out) {
    if (file.size() < 8 || file.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return false;
    std::string idat;
    int colourType = -1;
    for (size_t pos = 8; pos + 12 <= file.size();) {
        uint32_t length = be32(file, pos);
        std::string type = file.substr(pos + 4, 4);
        if (pos + 12 + length > file.size()) return false;
        if (type == "IHDR") {
            out.width = static_cast<int>(be32(file, pos + 8));
            out.height = static_cast<int>(be32(file, pos + 12));
            if (uint8_t(file[pos + 16]) != 8 || uint8_t(file[pos + 20]) != 0) return false;
            colourType = uint8_t(file[pos + 17]);
        } else if (type == "IDAT") {
            idat += file.substr(pos + 8, length);
        }
        pos += 12 + length;
    }
    if ((colourType != 2 && colourType != 6) || out.width <= 0 || out.height <= 0 || out.width > 4096 ||
        out.height > 4096)
        return false;
    const int bpp = colourType == 6 ? 4 : 3;
    const size_t stride = static_cast<size_t>(out.width) * bpp;
    std::vector<uint8_t> raw((stride + 1) * out.height);
    uLongf rawSize = raw.size();
    if (uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(idat.data()), idat.size()) != Z_OK ||
        rawSize != raw.size())
        return false;
    std::vector<uint8_t> prev(stride, 0), line(stride);
    out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
    for (int y = 0; y < out.height; ++y) {
        const uint8_t* src = &raw[y * (stride + 1)];
        uint8_t filter = src[0];
        for (size_t i = 0; i < stride; ++i) {
            int a = i >= size_t(bpp) ? line[i - bpp] : 0, b = prev[i], c = i >= size_t(bpp) ? prev[i - bpp] : 0;
            int v = src[1 + i];
            switch (filter) {
                case 1: v += a; break;
                case 2: v += b; break;
                case 3: v += (a + b) / 2; break;
                case 4: {
                    int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                    v += (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
                    break;
                }
                default: break;
            }
            line[i] = static_cast<uint8_t>(v);
        }
        for (int x = 0; x < out.width; ++x)
            for (int k = 0; k < 3; ++k) out.rgb[(static_cast<size_t>(y) * out.width + x) * 3 + k] = line[x * bpp + k];
        prev = line;
    }
    return true;
}

// Pixels of `expected` that differ from `got` (shifted down by `offset` lines). The pictures
// were captured with a different colour response, so each of our channel values is first
// mapped to the value it most often shows as in the expected picture; a wrong shape or a
// wrong blend still stands out, as our same value would need two different pictures.
int countMismatches(const Image& expected, const Image& got, int offset) {
    std::map<int, std::map<int, int>> seen;
    const int w = std::min(expected.width, got.width);
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k) ++seen[got.at(x, y + offset)[k]][expected.at(x, y)[k]];
    int mapping[256] = {};
    for (auto& [ours, theirs] : seen) {
        int best = 0, count = -1;
        for (auto& [value, n] : theirs)
            if (n > count) { best = value; count = n; }
        mapping[ours] = best;
    }
    int bad = 0;
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint8_t* e = expected.at(x, y);
            const uint8_t* g = got.at(x, y + offset);
            for (int k = 0; k < 3; ++k) {
                if (std::abs(mapping[g[k]] - e[k]) > 24) {
                    ++bad;
                    break;
                }
            }
        }
    }
    return bad;
}

struct Program {
    const char* path;      // under testroms/krom, without .exe / .png
    double allowed;        // fraction of pixels that may differ
};

// Shaded quads differ most: the pictures interpolate a quad's colours across all four corners,
// while the console (and this renderer) draws a quad as two triangles.
const Program kPrograms[] = {
    {"HelloWorld/16BPP/HelloWorld16BPP", 0.002},
    {"GPU/16BPP/MemoryTransfer/MemoryTransfer16BPP", 0.002},
    {"GPU/16BPP/RenderRectangle/RenderRectangle16BPP", 0.002},
    {"GPU/16BPP/RenderTextureRectangle/CLUT4BPP/RenderTextureRectangleCLUT4BPP", 0.002},
    {"GPU/16BPP/RenderLine/RenderLine16BPP", 0.005},
    {"GPU/16BPP/RenderPolygon/RenderPolygon16BPP", 0.035},
    {"GPU/16BPP/RenderTexturePolygon/15BPP/RenderTexturePolygon15BPP", 0.035},
};

void PrintTo(const Program& p, std::ostream* os) { *os << p.path; }

class KromPicture : public ::testing::TestWithParam<Program> {};

TEST_P(KromPicture, MatchesItsPicture) {
    const Program& p = GetParam();
    const std::string base = std::string("testroms/krom/") + p.path;
    if (!sharedAvailable(base + ".exe") || !sharedAvailable(base + ".png")) GTEST_SKIP() << "no " << base;
    std::string name = p.path;
    name = name.substr(name.rfind('/') + 1);
    std::string folder = prepareRunnerFolder("gpu_krom_" + name, defaultIni());
    RunnerResult r = runRunner(folder, "/BOOTEXE " + sharedDir() + "/" + base + ".exe",
                               {{"TAVU_FRAMES", "30"}, {"TAVU_DUMP", folder}}, 60);
    ASSERT_EQ(r.status, 0) << r.errors;
    Image expected, got;
    ASSERT_TRUE(decodePng(readFile(sharedDir() + "/" + base + ".png"), expected));
    ASSERT_TRUE(decodePng(readFile(folder + "/screen.png"), got)) << "no screen.png";
    ASSERT_EQ(got.width, expected.width);
    ASSERT_GE(got.height, expected.height);
    // The pictures leave out the first lines of the frame: try every vertical offset.
    int best = expected.width * expected.height, bestOffset = 0;
    for (int offset = 0; offset <= std::min(16, got.height - expected.height); ++offset) {
        int bad = countMismatches(expected, got, offset);
        if (bad < best) {
            best = bad;
            bestOffset = offset;
        }
    }
    const double fraction = static_cast<double>(best) / (expected.width * expected.height);
    EXPECT_LE(fraction, p.allowed) << best << " pixels differ at offset " << bestOffset;
}

INSTANTIATE_TEST_SUITE_P(Krom, KromPicture, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<Program>& info) {
                             std::string n = info.param.path;
                             return n.substr(n.rfind('/') + 1);
                         });

}  // namespace
