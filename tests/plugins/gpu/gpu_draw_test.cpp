// Drawing into video memory through GP0: fill rules, clipping, size limits, shading,
// semi-transparency, textures, rectangles, lines and the mask bit.
#include <gtest/gtest.h>

#include "tests/plugins/gpu/gpu_test_support.h"

using namespace gputest;

namespace {

// Each test starts from freshGpu(). Tests with several cases call it again so that each case draws
// into empty memory.
class GpuDraw : public ::testing::Test {
protected:
    void SetUp() override { freshGpu(); }
};

// Writes a block of pixels through a CPU to VRAM copy.
void upload(int x, int y, int w, int h, const uint16_t* pixels) {
    gp0({0xA0000000, xy(x, y), xy(w, h)});
    int n = w * h;
    for (int i = 0; i < n; i += 2) {
        uint32_t lo = pixels[i], hi = (i + 1 < n) ? pixels[i + 1] : 0;
        GPUwriteData(lo | (hi << 16));
    }
}

// The quad spans 0..10 on both axes, but the right column and bottom row are left out, giving 10 x
// 10 = 100 pixels.
TEST_F(GpuDraw, FlatQuadLeavesOutLastColumnAndRow) {
    gp0({0x280000FF, xy(0, 0), xy(10, 0), xy(0, 10), xy(10, 10)});
    EXPECT_EQ(px(0, 0), rgb15(31, 0, 0));
    EXPECT_EQ(px(9, 9), rgb15(31, 0, 0));
    EXPECT_EQ(px(10, 0), 0);
    EXPECT_EQ(px(0, 10), 0);
    EXPECT_EQ(countDrawn(0, 0, 15, 15), 100);
}

// E1 bit 5 selects mode 1, additive blending. Colour 0x08 becomes red 1, so a pixel drawn twice
// would read red 2. The first triangle covers 4+3+2+1 = 10 pixels and the second 0+1+2+3 = 6.
TEST_F(GpuDraw, TrianglesSharingAnEdgeDrawEachPixelOnce) {
    // Additive blending would show a pixel drawn twice as a doubled value.
    gp0({0xE1000020});
    struct Case { uint32_t a, b, c; int pixels; };
    const Case cases[] = {
        {xy(0, 0), xy(4, 0), xy(0, 4), 10},
        {xy(4, 0), xy(4, 4), xy(0, 4), 6},
    };
    for (const Case& c : cases) gp0({0x22000008, c.a, c.b, c.c});
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(px(x, y), rgb15(1, 0, 0)) << x << "," << y;
    EXPECT_EQ(countDrawn(0, 0, 8, 8), 16);

    freshGpu();
    gp0({0x200000F8, cases[0].a, cases[0].b, cases[0].c});
    EXPECT_EQ(countDrawn(0, 0, 8, 8), cases[0].pixels);
    // Vertex order does not matter.
    freshGpu();
    gp0({0x200000F8, cases[1].c, cases[1].b, cases[1].a});
    EXPECT_EQ(countDrawn(0, 0, 8, 8), cases[1].pixels);
}

// The E3 and E4 words hold x in the low 10 bits and y from bit 10. The area 10..19 is inclusive on
// both axes, giving 10 x 10 = 100 pixels.
TEST_F(GpuDraw, ClipsToDrawingAreaAndAddsOffset) {
    gp0({0xE3000000 | (10u << 10) | 10u, 0xE4000000 | (19u << 10) | 19u});
    gp0({0x28FFFFFF, xy(0, 0), xy(30, 0), xy(0, 30), xy(30, 30)});
    EXPECT_EQ(countDrawn(0, 0, 40, 40), 100);
    EXPECT_NE(px(10, 10), 0);
    EXPECT_NE(px(19, 19), 0);

    freshGpu();
    // Offset (100, -5) in 11-bit fields.
    gp0({0xE5000000 | ((static_cast<uint32_t>(-5) & 0x7FF) << 11) | 100u});
    // With offset (100, -5), the 2x2 quad at (0..1, 10..11) lands at (100..101, 5..6).
    gp0({0x28FFFFFF, xy(0, 10), xy(2, 10), xy(0, 12), xy(2, 12)});
    EXPECT_EQ(countDrawn(95, 0, 110, 20), 4);
    EXPECT_NE(px(100, 5), 0);
    EXPECT_NE(px(101, 6), 0);
}

// A width of 1023 or a height of 511 still draws. A span of 1024 (-1 to 1023) or 512, or a y
// spread of 2000, draws nothing.
TEST_F(GpuDraw, PrimitivesBeyondTheSizeLimitAreNotDrawn) {
    struct Case { uint32_t a, b, c; bool drawn; };
    const Case cases[] = {
        {xy(0, 0), xy(1023, 0), xy(0, 5), true},
        {xy(-1, 0), xy(1023, 0), xy(0, 5), false},
        {xy(0, 0), xy(5, 0), xy(0, 511), true},
        {xy(0, 0), xy(5, 0), xy(0, 512), false},
        {xy(0, 0), xy(5, -1000), xy(0, 1000), false},
    };
    for (const Case& c : cases) {
        freshGpu();
        gp0({0x20FFFFFF, c.a, c.b, c.c});
        EXPECT_EQ(countDrawn(0, 0, 1023, 511) > 0, c.drawn);
    }
    // Lines follow the same limits.
    freshGpu();
    gp0({0x40FFFFFF, xy(-1, 3), xy(1023, 3)});
    EXPECT_EQ(countDrawn(0, 0, 1023, 10), 0);
    gp0({0x40FFFFFF, xy(0, 3), xy(1023, 3)});
    // Lines include both end points, so 0..1023 gives 1024 pixels.
    EXPECT_EQ(countDrawn(0, 0, 1023, 10), 1024);
}

// The vertices are red at (0,0), green at (64,0) and blue at (0,64), with 0xF8 becoming 31.
// Halfway to the green vertex, red and green are each about 15.
TEST_F(GpuDraw, GouraudShadingHitsVertexColours) {
    gp0({0x300000F8, xy(0, 0), 0x0000F800, xy(64, 0), 0x00F80000, xy(0, 64)});
    EXPECT_EQ(px(0, 0), rgb15(31, 0, 0));
    uint16_t mid = px(32, 0);
    EXPECT_NEAR(mid & 0x1F, 15, 1);
    EXPECT_NEAR((mid >> 5) & 0x1F, 15, 1);
    EXPECT_EQ((mid >> 10) & 0x1F, 0);
    uint16_t nearB = px(0, 63);
    EXPECT_GE((nearB >> 10) & 0x1F, 29);
}

// The words go through GPUwriteData one by one, which works just like gp0. Colour 16 becomes 16 >>
// 3 = 2.
TEST_F(GpuDraw, DitherAppliesToShadedPolygonsOnly) {
    // All vertices 16: without dither every channel is 2; with it the 4x4 pattern shows.
    const uint32_t shaded[] = {0x30101010, xy(0, 0), 0x00101010, xy(8, 0), 0x00101010, xy(0, 8)};
    for (uint32_t w : shaded) GPUwriteData(w);
    EXPECT_EQ(px(0, 0), rgb15(2, 2, 2));
    EXPECT_EQ(px(1, 0), rgb15(2, 2, 2));
    freshGpu();
    // E1 bit 9 turns dithering on. Worked values: 16-4 = 12 gives 1, 16+2 = 18 gives 2, and 16-2 =
    // 14 gives 1.
    gp0({0xE1000200});
    for (uint32_t w : shaded) GPUwriteData(w);
    EXPECT_EQ(px(0, 0), rgb15(1, 1, 1));  // -4
    EXPECT_EQ(px(1, 0), rgb15(2, 2, 2));  // 0
    EXPECT_EQ(px(0, 1), rgb15(2, 2, 2));  // +2
    EXPECT_EQ(px(1, 1), rgb15(1, 1, 1));  // -2
    // A flat polygon and a rectangle stay undithered.
    gp0({0x20101010, xy(20, 0), xy(28, 0), xy(20, 8), 0x60101010, xy(40, 0), xy(4, 4)});
    EXPECT_EQ(px(20, 0), rgb15(2, 2, 2));
    EXPECT_EQ(px(40, 0), rgb15(2, 2, 2));
}

TEST_F(GpuDraw, SemiTransparencyModes) {
    const uint16_t back = rgb15(20, 10, 4);
    // Blue sits in bits 16..23, so 4 << 19 is byte 32, which becomes 4.
    const uint32_t front = (4u << 19) | (30u << 11) | (8u << 3);  // r 8, g 30, b 4
    struct Case { uint32_t mode; uint16_t expected; };
    // The expected values, against back (20,10,4) and front (8,30,4): mode 0 averages to
    // (14,20,4); mode 1 adds and clamps at 31; mode 2 is back minus front clamped at 0, giving
    // (12,0,0); mode 3 is back plus front/4, giving (22,17,5).
    const Case cases[] = {
        {0, rgb15(14, 20, 4)},
        {1, rgb15(28, 31, 8)},
        {2, rgb15(12, 0, 0)},
        {3, rgb15(22, 17, 5)},
    };
    for (const Case& c : cases) {
        freshGpu();
        setPx(5, 5, back);
        // 0x6A is a semi-transparent 1x1 rectangle and 0x22 a semi-transparent triangle. 0x68 is
        // opaque, so it always writes the front colour.
        gp0({0xE1000000 | (c.mode << 5), 0x6A000000 | front, xy(5, 5)});
        EXPECT_EQ(px(5, 5), c.expected) << "mode " << c.mode;
        // The same through a polygon, and opaque commands ignore the mode.
        setPx(6, 6, back);
        gp0({0x22000000 | front, xy(6, 6), xy(7, 6), xy(6, 7)});
        EXPECT_EQ(px(6, 6), c.expected) << "mode " << c.mode;
        setPx(8, 8, back);
        gp0({0x68000000 | front, xy(8, 8)});
        EXPECT_EQ(px(8, 8), rgb15(8, 30, 4));
    }
}

// The low 4 bits of the page field are x/64 (8 = 512, 10 = 640, 11 = 704), and bits 7..8 are the
// depth (2 = 15-bit, 0 = 4-bit, 1 = 8-bit). The palette y of 300 sits at bit 6 of the upper half
// of clutWord.
TEST_F(GpuDraw, TextureDepthsAndPalettes) {
    // 15-bit page at x 512, 4-bit at 640, 8-bit at 704; palette at (0, 300).
    const uint16_t direct[4] = {0x001F, 0x03E0, 0x0000, 0x801F};
    upload(512, 0, 4, 1, direct);
    uint16_t clut[256];
    for (int i = 0; i < 256; ++i) clut[i] = static_cast<uint16_t>(0x0100 + i);
    upload(0, 300, 256, 1, clut);
    const uint16_t nibbles[1] = {0x3210};
    upload(640, 0, 1, 1, nibbles);
    const uint16_t bytes[2] = {0x0201, 0x00FF};
    upload(704, 0, 2, 1, bytes);
    const uint32_t clutWord = (300u << 6) << 16;

    struct Case { uint32_t page; uint16_t expected[4]; };
    const Case cases[] = {
        {8 | (2u << 7), {0x001F, 0x03E0, 0x7777, 0x801F}},  // texel 0 leaves the target
        {10 | (0u << 7), {0x0100, 0x0101, 0x0102, 0x0103}},
        {11 | (1u << 7), {0x0101, 0x0102, 0x01FF, 0x0100}},
    };
    for (const Case& c : cases) {
        for (int x = 0; x < 4; ++x) setPx(x, 100, 0x7777);
        // 0x65 is a raw 4x1 textured rectangle. The colour word carries no colour, yet the texels
        // come through unchanged.
        gp0({0xE1000000 | c.page, 0x65000000, xy(0, 100), clutWord, xy(4, 1)});
        for (int x = 0; x < 4; ++x) EXPECT_EQ(px(x, 100), c.expected[x]) << "page " << c.page << " x " << x;
    }
}

TEST_F(GpuDraw, TextureBlendingWindowAndFlip) {
    uint16_t row[16];
    for (int i = 0; i < 16; ++i) row[i] = static_cast<uint16_t>(rgb15(i + 1, 31, 8));
    upload(512, 0, 16, 1, row);
    const uint32_t page = 8 | (2u << 7);
    // Colour 0x80 leaves texels as they are, 0x40 halves them.
    gp0({0xE1000000 | page, 0x64808080, xy(0, 0), 0, xy(1, 1), 0x64404040, xy(1, 0), 0, xy(1, 1)});
    EXPECT_EQ(px(0, 0), rgb15(1, 31, 8));
    EXPECT_EQ(px(1, 0), rgb15(0, 15, 4));
    // Window of 8 texels at offset 8: u 0..3 reads texels 8..11.
    gp0({0xE2000000 | (1u << 10) | 1u, 0x65000000, xy(0, 1), 0, xy(4, 1)});
    for (int x = 0; x < 4; ++x) EXPECT_EQ(px(x, 1), row[8 + x]);
    // Flipped rectangle reads u backwards from its start.
    gp0({0xE2000000, 0xE1000000 | page | 0x1000, 0x65000000, xy(0, 2), 3, xy(4, 1)});
    for (int x = 0; x < 4; ++x) EXPECT_EQ(px(x, 2), row[3 - x]);
}

TEST_F(GpuDraw, TexturedQuadMapsTexelsOneToOne) {
    uint16_t tex[32 * 16];
    for (int v = 0; v < 16; ++v)
        for (int u = 0; u < 32; ++u) tex[v * 32 + u] = static_cast<uint16_t>(((u + v * 32) & 0x7FFF) | 1);
    upload(512, 0, 32, 16, tex);
    // Bits 5..6 of the page hold semi-transparency mode 3. It does not affect the opaque 0x2D
    // command, but it does show in the status word.
    const uint32_t page = (8u | (2u << 7) | (3u << 5)) << 16;
    gp0({0x2D000000, xy(0, 0), 0, xy(16, 0), page | 16, xy(0, 16), 16u << 8, xy(16, 16), (16u << 8) | 16});
    int wrong = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) wrong += px(x, y) != tex[y * 32 + x];
    EXPECT_EQ(wrong, 0);
    // The polygon's page became the drawing mode shown in the status.
    EXPECT_EQ(GPUreadStatus() & 0x1FF, 8u | (2u << 7) | (3u << 5));
}

TEST_F(GpuDraw, SemiTransparentTexturesBlendOnlyMaskedTexels) {
    const uint16_t texels[2] = {rgb15(8, 8, 8), static_cast<uint16_t>(0x8000 | rgb15(8, 8, 8))};
    upload(512, 0, 2, 1, texels);
    setPx(0, 0, rgb15(4, 4, 4));
    setPx(1, 0, rgb15(4, 4, 4));
    // 0x67 is a semi-transparent raw rectangle in additive mode. The texel without bit 15 is drawn
    // as-is (8); the one with bit 15 blends to 4+8 = 12 and keeps bit 15.
    gp0({0xE1000000 | 8 | (2u << 7) | (1u << 5), 0x67000000, xy(0, 0), 0, xy(2, 1)});
    EXPECT_EQ(px(0, 0), rgb15(8, 8, 8));
    EXPECT_EQ(px(1, 0), 0x8000 | rgb15(12, 12, 12));
}

TEST_F(GpuDraw, RectangleSizes) {
    struct Case { uint32_t op; uint32_t size; int pixels; };
    // 0x68, 0x70 and 0x78 have fixed sizes of 1, 8x8 and 16x16. 0x60 takes a size word: 5x3 draws
    // 15 pixels, and a width of 0 draws none.
    const Case cases[] = {{0x68, 0, 1}, {0x70, 0, 64}, {0x78, 0, 256}, {0x60, xy(5, 3), 15}, {0x60, xy(0, 3), 0}};
    for (const Case& c : cases) {
        freshGpu();
        if (c.op == 0x60) gp0({0x60FFFFFF, xy(2, 2), c.size});
        else gp0({(c.op << 24) | 0xFFFFFF, xy(2, 2)});
        EXPECT_EQ(countDrawn(0, 0, 40, 40), c.pixels) << std::hex << c.op;
    }
}

TEST_F(GpuDraw, MaskBitSetAndCheck) {
    // E6 bit 0 sets bit 15 on drawn pixels, so the white rectangle reads 0xFFFF.
    gp0({0xE6000001, 0x60FFFFFF, xy(0, 0), xy(2, 1)});
    EXPECT_EQ(px(0, 0), 0xFFFF);
    setPx(0, 1, 0x8001);
    setPx(1, 1, 0x0001);
    // E6 bit 1 skips pixels that already have bit 15 set, so 0x8001 stays and 0x0001 becomes
    // green. This E6 also clears bit 0, so status bits 11..12 read only bit 12.
    gp0({0xE6000002, 0x6000F800, xy(0, 1), xy(2, 1)});
    EXPECT_EQ(px(0, 1), 0x8001);
    EXPECT_EQ(px(1, 1), rgb15(0, 31, 0));
    EXPECT_EQ(GPUreadStatus() & 0x1800, 0x1000u);
}

TEST_F(GpuDraw, LinesAndPolyLines) {
    gp0({0x40FFFFFF, xy(0, 0), xy(5, 0)});
    EXPECT_EQ(countDrawn(0, 0, 10, 0), 6);
    gp0({0x40FFFFFF, xy(0, 2), xy(3, 5)});
    for (int i = 0; i < 4; ++i) EXPECT_NE(px(i, 2 + i), 0);
    EXPECT_EQ(countDrawn(0, 2, 10, 6), 4);
    // Poly-line of two segments; the word after the marker is a new command.
    gp0({0x48FFFFFF, xy(0, 10), xy(5, 10), xy(5, 15), 0x55555555, 0x6800001F, xy(20, 20)});
    EXPECT_EQ(countDrawn(0, 10, 10, 16), 11);
    EXPECT_EQ(px(20, 20), rgb15(3, 0, 0));
    // Shaded poly-line ending on the other marker form.
    gp0({0x580000F8, xy(0, 30), 0x00F80000, xy(8, 30), 0x0000F800, xy(8, 38), 0x50005000});
    EXPECT_EQ(px(0, 30), rgb15(31, 0, 0));
    EXPECT_EQ(px(8, 30), rgb15(0, 0, 31));
    EXPECT_EQ(px(8, 38), rgb15(0, 31, 0));
    gp0({0x6800001F, xy(30, 30)});
    EXPECT_EQ(px(30, 30), rgb15(3, 0, 0));
}

TEST_F(GpuDraw, FillIgnoresAreaRoundsAndWraps) {
    // The drawing area shrinks to the single point (100,100), yet the fill still draws outside it.
    gp0({0xE3000000 | (100u << 10) | 100u, 0xE4000000 | (100u << 10) | 100u});
    // Fill x 5 rounds down to 0 and width 17 rounds up to 32, so x covers 0..31.
    gp0({0x020000F8, xy(5, 0), xy(17, 2)});
    EXPECT_EQ(countDrawn(0, 0, 63, 3, 0), 64);  // x 0..31, 2 rows
    EXPECT_EQ(px(31, 1), rgb15(31, 0, 0));
    EXPECT_EQ(px(32, 1), 0);
    // x 1008..1039 wraps to 1008..1023 and 0..15, and y 510..513 wraps to 510, 511, 0 and 1.
    gp0({0x0200F800, xy(1008, 510), xy(32, 4)});
    EXPECT_EQ(px(1023, 511), rgb15(0, 31, 0));
    EXPECT_EQ(px(15, 1), rgb15(0, 31, 0));
    EXPECT_EQ(px(15, 0), rgb15(0, 31, 0));
}

}  // namespace
