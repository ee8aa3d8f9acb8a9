// Drawing rules checked against what the console itself left in video memory: pixels read
// from the console's memory after the public ps1-tests programs drew the same primitives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "tests/plugins/gpu/gpu_test_support.h"

using namespace gputest;

namespace {

class ConsoleRules : public ::testing::Test {
protected:
    void SetUp() override { freshGpu(); }
};

struct Pixel {
    int x, y;
    uint16_t value;
};

void expectPixels(std::initializer_list<Pixel> pixels) {
    for (const Pixel& p : pixels)
        EXPECT_EQ(px(p.x, p.y) & 0x7FFF, p.value) << "at " << p.x << "," << p.y;
}

// Red, green and blue corners of the shading test's triangles, undithered and dithered.
TEST_F(ConsoleRules, GouraudTriangles) {
    gp0({0x02FFFFFF, xy(0, 0), xy(320, 480)});
    gp0({0xE1000400, 0x300000FF, xy(40, 223), 0x0000FF00, xy(280, 223), 0x00FF0000, xy(160, 16)});
    gp0({0xE1000600, 0x300000FF, xy(40, 463), 0x0000FF00, xy(280, 463), 0x00FF0000, xy(160, 256)});
    expectPixels({
        {150, 30, 0x7FFF}, {154, 30, 0x7401}, {158, 30, 0x7401}, {162, 30, 0x7420}, {166, 30, 0x7420},
        {100, 120, 0x3C10}, {120, 120, 0x3C4D}, {140, 120, 0x3CAA}, {160, 120, 0x3D08}, {220, 120, 0x3E00},
        {45, 220, 0x001F}, {91, 220, 0x00D8}, {137, 220, 0x0192}, {229, 220, 0x0306}, {275, 220, 0x03E0},
        // dithered
        {136, 300, 0x6006}, {152, 300, 0x6024}, {168, 300, 0x6081}, {184, 300, 0x60C0},
        {45, 460, 0x001F}, {91, 460, 0x00D9}, {137, 460, 0x0192}, {275, 460, 0x03E0},
    });
}

// Lines step one pixel along the longer axis; on the other, x rounds halves down and y rounds
// them up. End points of the lines test and pixels where the console's line moves over.
TEST_F(ConsoleRules, LineStepping) {
    struct Case {
        int x0, y0, x1, y1;
        std::initializer_list<Pixel> drawn;  // value 1: drawn, 0: left alone
    };
    const Case cases[] = {
        {16, 24, 96, 25, {{55, 24, 1}, {56, 24, 0}, {56, 25, 1}}},
        {16, 40, 96, 43, {{29, 40, 1}, {30, 41, 1}, {55, 41, 1}, {56, 42, 1}, {82, 42, 1}, {83, 43, 1}}},
        {174, 16, 182, 96, {{174, 21, 1}, {175, 21, 0}, {175, 22, 1}}},
        {228, 205, 224, 216, {{228, 206, 1}, {227, 207, 1}, {226, 210, 1}, {225, 212, 1}, {224, 215, 1}}},
    };
    for (const Case& c : cases) {
        freshGpu();
        gp0({0x40FFFFFF, xy(c.x0, c.y0), xy(c.x1, c.y1)});
        for (const Pixel& p : c.drawn)
            EXPECT_EQ(px(p.x, p.y) != 0, p.value != 0) << c.x0 << "," << c.y0 << " at " << p.x << "," << p.y;
        int steps = std::max(std::abs(c.x1 - c.x0), std::abs(c.y1 - c.y0));
        EXPECT_EQ(countDrawn(0, 0, 300, 300), steps + 1);
    }
}

// Circle segments of the lines test in every direction: the console's pixels, all of them.
// Going left or up the rounding stays tied to the direction of travel, not to the screen.
TEST_F(ConsoleRules, LineDirections) {
    struct Case {
        int x0, y0, x1, y1;
        std::vector<std::pair<int, int>> pixels;
    };
    const Case cases[] = {
        {216, 224, 205, 228, {{215, 224}, {216, 224}, {212, 225}, {213, 225}, {214, 225}, {210, 226},
                              {211, 226}, {207, 227}, {208, 227}, {209, 227}, {205, 228}, {206, 228}}},
        {176, 216, 172, 205, {{172, 205}, {172, 206}, {173, 207}, {173, 208}, {173, 209}, {174, 210},
                              {174, 211}, {175, 212}, {175, 213}, {175, 214}, {176, 215}, {176, 216}}},
        {184, 176, 195, 172, {{194, 172}, {195, 172}, {191, 173}, {192, 173}, {193, 173}, {189, 174},
                              {190, 174}, {186, 175}, {187, 175}, {188, 175}, {184, 176}, {185, 176}}},
        {195, 228, 184, 224, {{184, 224}, {185, 224}, {186, 225}, {187, 225}, {188, 225}, {189, 226},
                              {190, 226}, {191, 227}, {192, 227}, {193, 227}, {194, 228}, {195, 228}}},
        {176, 184, 184, 176, {{184, 176}, {183, 177}, {182, 178}, {181, 179}, {180, 180}, {179, 181},
                              {178, 182}, {177, 183}, {176, 184}}},
    };
    for (const Case& c : cases) {
        freshGpu();
        gp0({0x40FFFFFF, xy(c.x0, c.y0), xy(c.x1, c.y1)});
        for (const auto& [x, y] : c.pixels) EXPECT_NE(px(x, y), 0) << c.x0 << "," << c.y0 << " at " << x << "," << y;
        EXPECT_EQ(countDrawn(0, 0, 300, 300), static_cast<int>(c.pixels.size())) << c.x0 << "," << c.y0;
    }
}

// Dithering covers flat lines as well as shaded ones; shaded lines interpolate like polygons.
TEST_F(ConsoleRules, LineColours) {
    gp0({0xE1000600, 0x400000AA, xy(84, 100), xy(84, 100), 0x400000AA, xy(84, 102), xy(86, 102)});
    gp0({0x400000AA, xy(84, 163), xy(91, 163)});
    gp0({0x50000000, xy(84, 229), 0x000000FF, xy(147, 229), 0x50000000, xy(84, 200), 0x000000FF, xy(118, 200)});
    gp0({0xE1000400, 0x50000000, xy(16, 200), 0x000000FF, xy(50, 200)});
    expectPixels({
        {84, 100, 0x14}, {84, 102, 0x14}, {85, 102, 0x15}, {86, 102, 0x14}, {84, 163, 0x15}, {91, 163, 0x15},
        {93, 229, 0x04}, {102, 229, 0x09}, {111, 229, 0x0D}, {120, 229, 0x12}, {138, 229, 0x1B}, {147, 229, 0x1F},
        {99, 200, 0x0E}, {109, 200, 0x17}, {114, 200, 0x1B},
        {31, 200, 0x0E}, {41, 200, 0x17}, {46, 200, 0x1C},
    });
}

// The palette cache, after the clut-cache program: a palette drawn with once is kept until
// another position, a deeper texture or GP0(01) reloads it.
TEST_F(ConsoleRules, PaletteCache) {
    enum Step { Draw4, Draw8, Draw15, Rewrite, Flush, SetDepth8 };
    struct Case {
        const char* name;
        std::initializer_list<Step> steps;  // ends with the draw whose colours are checked
        bool oldColours;
    };
    const Case cases[] = {
        {"rewrite alone", {Draw8, Rewrite, Draw8}, true},
        {"flush", {Draw8, Rewrite, Flush, Draw8}, false},
        {"4-bit then 8-bit", {Draw4, Rewrite, Draw8}, false},
        {"8-bit then 4-bit", {Draw8, Rewrite, Draw4}, true},
        {"15-bit loads nothing", {Draw15, Rewrite, Draw4}, false},
        {"depth change alone", {Draw4, Rewrite, SetDepth8, Draw4}, true},
    };
    for (const Case& c : cases) {
        freshGpu();
        // Palette of 256 entries at (0, 20) whose entry n is n; 8-bit texels 0..255 at (0, 1).
        gp0({0xA0000000, xy(0, 20), xy(256, 1)});
        for (uint32_t n = 0; n < 256; n += 2) GPUwriteData(n | ((n + 1) << 16));
        gp0({0xA0000000, xy(0, 1), xy(128, 1)});
        for (uint32_t n = 0; n < 256; n += 4) GPUwriteData(n | ((n + 1) << 8) | ((n + 2) << 16) | ((n + 3) << 24));
        uint32_t depth = 1;
        for (Step step : c.steps) {
            switch (step) {
                case Draw4: case Draw8: case Draw15:
                    depth = step == Draw4 ? 0 : (step == Draw8 ? 1 : 2);
                    gp0({0xE1000000 | (depth << 7), 0x65808080, xy(0, 40), ((20u << 6) << 16) | (1u << 8), xy(256, 1)});
                    break;
                case Rewrite: gp0({0x02FFFFFF, xy(0, 20), xy(256, 1)}); break;
                case Flush: gp0({0x01000000}); break;
                case SetDepth8: gp0({0xE1000080}); break;
            }
        }
        // Pixel 6 shows entry 6 (8-bit texel 6) or 3 (4-bit: the high nibble of byte 3): its
        // own number before the rewrite, white after it.
        const uint16_t expected = c.oldColours ? (depth == 0 ? 3 : 6) : 0x7FFF;
        EXPECT_EQ(px(6, 40), expected) << c.name;
    }
}

}  // namespace
