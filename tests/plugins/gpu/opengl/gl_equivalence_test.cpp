// gpuDazoOpenGL against gpuNuvexSoft: the same command streams must leave the same video
// memory (exactly at 1x; at 4x the top-left subpixel of every pixel, read back through the
// saved state, is the 1x result), the same CPU read-backs and the same picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <random>

#include "tests/plugins/gpu/opengl/gl_library.h"

using namespace gltest;

namespace {

uint32_t xy(int x, int y) { return (static_cast<uint32_t>(y & 0xFFFF) << 16) | static_cast<uint32_t>(x & 0xFFFF); }

// Data steps go to the GP0 port and Status steps to GP1. A Read step reads one word from each
// renderer and ignores value.
struct Step {
    enum Kind { Data, Status, Read } kind;
    uint32_t value;
};

// one() rolls a family until it finds one that is in the mask, so a mask without any of these bits
// would loop forever.
enum Family : unsigned {
    kPolygons = 1,
    kTextured = 2,
    kRectangles = 4,
    kLines = 8,
    kTransfers = 16,
    kEnvironment = 32,
    kAll = 63,
};

// Random but well-formed command streams over a random video memory.
class StreamMaker {
public:
    // The same seed and families give the same steps, which makes every failing stream
    // reproducible.
    StreamMaker(uint32_t seed, unsigned families) : rng_(seed), families_(families) {}
    // Reset, drawing environment and the upload of the whole video memory.
    static constexpr size_t kSetupSteps = 5 + 3 + 1024 * 512 / 2;

    std::vector<Step> make(int primitives) {
        steps_.clear();
        status(0x00000000);
        data({0xE3000000, 0xE4000000 | (511u << 10) | 1023u, 0xE5000000, 0xE6000000});
        // Whole video memory: mask bits, transparent texels and palettes all occur.
        data({0xA0000000, xy(0, 0), xy(1024, 512)});
        for (int i = 0; i < 1024 * 512 / 2; ++i) {
            uint32_t w = rng_();
            // Seven words in eight have both pixels' bit 15 cleared. One in sixteen has its low
            // pixel zeroed, which gives transparent texels.
            if (rng_() % 8) w &= 0x7FFF7FFF;
            if (rng_() % 16 == 0) w &= 0xFFFF0000;
            data(w);
        }
        for (int i = 0; i < primitives; ++i) one();
        return steps_;
    }

private:
    std::mt19937 rng_;
    unsigned families_;
    std::vector<Step> steps_;

    // Both ends are inclusive, so range(-40, 560) has 601 values.
    int range(int lo, int hi) { return lo + static_cast<int>(rng_() % static_cast<uint32_t>(hi - lo + 1)); }
    void data(uint32_t w) { steps_.push_back({Step::Data, w}); }
    void data(std::initializer_list<uint32_t> ws) {
        for (uint32_t w : ws) data(w);
    }
    void status(uint32_t w) { steps_.push_back({Step::Status, w}); }
    // Vertices can lie outside the 0-511 by 0-255 area on every side, so clipping and the drawing
    // area get exercised.
    uint32_t vertex() { return xy(range(-40, 560), range(-40, 300)); }
    uint32_t colour() { return rng_() & 0xFFFFFF; }
    // The palette x (in units of 16) takes bits 0-5 and the row 480-495 takes the bits above. The
    // result sits in the upper half of the first vertex's texture word.
    uint32_t clut() { return (static_cast<uint32_t>(range(480, 495)) << 6 | static_cast<uint32_t>(range(0, 31))) << 16; }
    uint32_t page() {
        // Page x is 8-11, with random y, semi-transparency and bit 9 bits, and a colour depth of
        // 0-2, so 4-, 8- and 15-bit textures all occur.
        uint32_t p = static_cast<uint32_t>(range(8, 11)) | (rng_() & 1) << 4 | (rng_() & 0x60) |
                     static_cast<uint32_t>(range(0, 2)) << 7 | (rng_() & 0x200);
        return p << 16;
    }
    uint32_t uv() { return rng_() & 0xFFFF; }

    void one() {
        for (;;) {
            unsigned family = 1u << (rng_() % 6);
            if (!(families_ & family)) continue;
            switch (family) {
                // 0x1B keeps the Gouraud, quad, semi-transparent and raw bits but drops texturing;
                // case kTextured adds 0x04 back.
                case kPolygons: polygon(rng_() & 0x1B); return;
                case kTextured: polygon(0x04 | (rng_() & 0x1B)); return;
                case kRectangles: rectangle(); return;
                case kLines: line(); return;
                case kTransfers: transfer(); return;
                default: environment(); return;
            }
        }
    }
    void polygon(uint32_t bits) {
        const uint32_t op = 0x20 | bits;
        const bool gouraud = op & 0x10, quad = op & 0x08, textured = op & 0x04;
        // 0x2FF covers page, semi mode, depth and bit 9. It is sent for only one polygon in four,
        // so the previous mode often carries over.
        if (rng_() % 4 == 0) data(0xE1000000 | (rng_() & 0x2FF));  // dither and semi mode of untextured ones
        data((op << 24) | colour());
        // The first vertex's colour is in the command word, so only the later Gouraud vertices get
        // their own colour word. Vertex 0's texture word carries the palette and vertex 1's
        // carries the page.
        for (int n = 0; n < (quad ? 4 : 3); ++n) {
            if (gouraud && n > 0) data(colour());
            data(vertex());
            if (textured) data(uv() | (n == 0 ? clut() : n == 1 ? page() : 0));
        }
    }
    void rectangle() {
        const uint32_t op = 0x60 | (rng_() & 0x1F);
        // Each rectangle gets a draw mode with random bits 12-13, which are the flips the stream
        // is named for.
        data(0xE1000000 | (static_cast<uint32_t>(range(8, 11)) | (rng_() & 0x10) | (rng_() & 0x60) |
                           static_cast<uint32_t>(range(0, 2)) << 7 | (rng_() & 0x3000)));
        data((op << 24) | colour());
        data(vertex());
        if (op & 0x04) data(uv() | clut());
        // Size bits 3-4 equal to 0 mean a variable size, which needs this word; the other three
        // sizes are fixed.
        if (((op >> 3) & 3) == 0) data(xy(range(0, 300), range(0, 200)));
    }
    void line() {
        // 0x1A keeps the Gouraud, poly-line and semi-transparent bits.
        const uint32_t op = 0x40 | (rng_() & 0x1A);
        if (rng_() % 2) data(0xE1000000 | (rng_() & 0x260));
        data((op << 24) | colour());
        const int vertices = (op & 0x08) ? range(2, 6) : 2;
        for (int n = 0; n < vertices; ++n) {
            if ((op & 0x10) && n > 0) data(colour());
            data(vertex());
        }
        // This word ends the poly-line, so every poly-line of 2-6 vertices is closed before the
        // next command.
        if (op & 0x08) data(0x55555555);
    }
    void transfer() {
        switch (rng_() % 5) {
            // Fills start anywhere and reach up to 200 x 200, so they can run past the right and
            // bottom edges.
            case 0: data({0x02000000 | colour(), xy(range(0, 1023), range(0, 511)), xy(range(0, 200), range(0, 200))}); return;
            case 1: {
                int sx = range(0, 1023), sy = range(0, 511);
                int dx = rng_() % 2 ? sx + range(-20, 20) : range(0, 1023), dy = rng_() % 2 ? sy + range(-20, 20) : range(0, 511);
                data({0x80000000, xy(sx, sy), xy(dx & 1023, dy & 511), xy(range(1, 128), range(1, 128))});
                return;
            }
            case 2: case 3: {
                // Often over the palettes, which the palette cache must not see until reloaded.
                int w = range(1, 40), h = range(1, 20);
                data({0xA0000000, xy(range(0, 1023), rng_() % 2 ? range(478, 500) : range(0, 511)), xy(w, h)});
                // Two pixels per word, rounded up: a 3 x 3 upload needs 5 words.
                for (int i = 0; i < (w * h + 1) / 2; ++i) data(rng_());
                return;
            }
            default: {
                int w = range(1, 64), h = range(1, 32);
                data({0xC0000000, xy(range(0, 1023), range(0, 511)), xy(w, h)});
                // One Read step for each word of the download drains it fully before the next
                // command.
                for (int i = 0; i < (w * h + 1) / 2; ++i) steps_.push_back({Step::Read, 0});
                return;
            }
        }
    }
    void environment() {
        switch (rng_() % 6) {
            case 0: data(0xE2000000 | (rng_() & 0xFFFFF)); return;
            case 1: data(0xE6000000 | (rng_() & 3)); return;
            // Each offset, -30 to 30, is an 11-bit two's complement value: x in bits 0-10 and y in
            // bits 11-21.
            case 2: data(0xE5000000 | (static_cast<uint32_t>(range(-30, 30)) & 0x7FF) |
                         ((static_cast<uint32_t>(range(-30, 30)) & 0x7FF) << 11)); return;
            case 3:
                // The random drawing area keeps its top-left at or above 100, 60 and its
                // bottom-right at or below 1023, 511.
                data({0xE3000000 | static_cast<uint32_t>(range(0, 100)) | static_cast<uint32_t>(range(0, 60)) << 10,
                      0xE4000000 | static_cast<uint32_t>(range(300, 1023)) | static_cast<uint32_t>(range(200, 511)) << 10});
                return;
            case 4: data(0x01000000); return;
            // Puts back the full drawing area, no texture window and no mask settings, undoing the
            // other cases.
            default: data({0xE3000000, 0xE4000000 | (511u << 10) | 1023u, 0xE2000000, 0xE6000000}); return;
        }
    }
};

class GlEquivalence : public ::testing::Test {
protected:
    // Both libraries are loaded once per suite and shared by every test; only the frame hosts are
    // per test.
    static GpuLibrary soft, hard;
    static bool loaded;
    FrameHost softHost, hardHost;

    static void SetUpTestSuite() {
        loaded = soft.load("gpuNuvexSoft.so") && hard.load("gpuDazoOpenGL.so");
    }
    // Opens both at the scale; false (test skipped) without OpenGL.
    bool openBoth(int scale, int drawDither) {
        // Each test its own folder: ctest runs them side by side.
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        writeSettings(scratchDir("gl_equivalence_" + test), scale, drawDither);
        soft.init();
        hard.init();
        soft.open(&softHost.window);
        // Only the hardware renderer's open decides whether the test runs; the software one's
        // result is not checked.
        return hard.open(&hardHost.window) == 0;
    }
    void TearDown() override {
        if (!loaded) return;
        soft.close();
        hard.close();
    }
    // Feeds both; returns how many read-back words differed.
    int run(const std::vector<Step>& steps) {
        int readDiffs = 0;
        for (const Step& s : steps) {
            if (s.kind == Step::Data) {
                soft.writeData(s.value);
                hard.writeData(s.value);
            } else if (s.kind == Step::Status) {
                soft.writeStatus(s.value);
                hard.writeStatus(s.value);
            } else {
                // != evaluates both sides, so each renderer's download moves on by one word on
                // every Read step.
                readDiffs += soft.readData() != hard.readData();
            }
        }
        return readDiffs;
    }
    // A state the hardware renderer saved, loaded into both, draws on the same.
    void expectSavedStateCrossesRenderers(uint32_t seed, int primitives) {
        auto block = std::make_unique<GpuFreeze>();
        block->version = 1;
        // The hardware renderer saves, the software one loads that block, then the hardware one
        // reloads it, so both continue from the same saved state.
        ASSERT_EQ(hard.freeze(1, block.get()), 1);
        ASSERT_EQ(soft.freeze(0, block.get()), 1);
        ASSERT_EQ(hard.freeze(0, block.get()), 1);
        std::vector<Step> more = StreamMaker(seed, kAll).make(primitives);
        // The reset, environment and upload are dropped as well, so both the drawing environment
        // and the memory come from the loaded state.
        more.erase(more.begin(), more.begin() + StreamMaker::kSetupSteps);  // keep the loaded memory
        EXPECT_EQ(run(more), 0);
        expectSameVram(soft, hard);
    }
    static void expectSameVram(GpuLibrary& a, GpuLibrary& b) {
        std::vector<uint16_t> va = a.vram(), vb = b.vram();
        int diffs = 0;
        for (size_t i = 0; i < va.size(); ++i) {
            if (va[i] == vb[i]) continue;
            // Every difference is counted, but only the first five are reported.
            if (++diffs <= 5)
                ADD_FAILURE() << "pixel (" << i % 1024 << ", " << i / 1024 << "): soft " << std::hex << va[i] << " gl "
                              << vb[i];
        }
        EXPECT_EQ(diffs, 0);
    }
};

GpuLibrary GlEquivalence::soft, GlEquivalence::hard;
bool GlEquivalence::loaded = false;

struct StreamCase {
    const char* name;
    unsigned families;
    int primitives;
};

const StreamCase kStreams[] = {
    {"flat and shaded polygons", kPolygons | kEnvironment, 400},
    {"textured polygons, 4/8/15-bit, raw, windows", kTextured | kEnvironment, 400},
    {"rectangles with flips", kRectangles | kEnvironment, 300},
    {"lines and poly-lines", kLines | kEnvironment, 300},
    {"fills, copies, uploads and downloads", kTransfers | kPolygons, 300},
    {"everything mixed", kAll, 800},
};


TEST_F(GlEquivalence, SameVideoMemoryAsTheSoftwareRendererAt1x) {
    ASSERT_TRUE(loaded) << dlerror();
    if (!openBoth(1, 0)) GTEST_SKIP() << "no OpenGL 3.3 here";
    uint32_t seed = 100;
    for (const StreamCase& c : kStreams) {
        SCOPED_TRACE(c.name);
        // The seed goes up once per stream, so each case draws a different, reproducible stream;
        // at 1x the saved-state check gets seed 106.
        EXPECT_EQ(run(StreamMaker(seed++, c.families).make(c.primitives)), 0) << "read-back words differ";
        expectSameVram(soft, hard);
    }
    expectSavedStateCrossesRenderers(seed, 200);
}

TEST_F(GlEquivalence, UpscaledTopLeftSubpixelsKeepTheSameWords) {
    ASSERT_TRUE(loaded) << dlerror();
    uint32_t seed = 200;
    // 4x as games are played; 3x for a scale that is no power of two.
    for (int scale : {4, 3}) {
        if (!openBoth(scale, 1)) GTEST_SKIP() << "no OpenGL 3.3 here";
        for (const StreamCase& c : kStreams) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(scale) + "x");
            // At 3x only a quarter of the primitives are drawn: 400 becomes 100.
            EXPECT_EQ(run(StreamMaker(seed++, c.families).make(c.primitives / (scale == 4 ? 1 : 4))), 0)
                << "read-back words differ";
            expectSameVram(soft, hard);
        }
        expectSavedStateCrossesRenderers(seed, 100);
        soft.close();
        hard.close();
    }
}

// Box average of each scale x scale block, channel by channel.
std::vector<uint32_t> downscale(const FrameHost& f, int scale) {
    // Integer division drops any partial block at the right or bottom.
    const int w = f.width / scale, h = f.height / scale;
    std::vector<uint32_t> out(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint32_t sum[3] = {};
            for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx) {
                    uint32_t p = f.pixels[static_cast<size_t>(y * scale + dy) * f.width + x * scale + dx];
                    for (int c = 0; c < 3; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
                }
            uint32_t n = static_cast<uint32_t>(scale * scale), p = 0;
            // The average is rounded: at scale 4, n is 16 and a sum of 100 gives (100 + 8) / 16 =
            // 6. Byte 3 of the result stays 0.
            for (int c = 0; c < 3; ++c) p |= ((sum[c] + n / 2) / n) << (8 * c);
            out[static_cast<size_t>(y) * w + x] = p;
        }
    }
    return out;
}

TEST_F(GlEquivalence, PresentedPictureMatches) {
    ASSERT_TRUE(loaded) << dlerror();
    struct Mode {
        const char* name;
        uint32_t gp1;
    };
    const Mode modes[] = {{"320 x 240, 15-bit", 0x08000001}, {"320 x 240, 24-bit", 0x08000011},
                          {"640 x 480 interlaced", 0x08000027}};
    for (int scale : {1, 4}) {
        if (!openBoth(scale, 1)) GTEST_SKIP() << "no OpenGL 3.3 here";
        for (const Mode& m : modes) {
            SCOPED_TRACE(std::string(m.name) + " at " + std::to_string(scale) + "x");
            // Textured polygons over random noise textures sample other texels between pixel
            // centres when upscaled, so the upscaled comparison leaves them out.
            run(StreamMaker(300, kPolygons | kRectangles | kLines | (scale == 1 ? unsigned(kTextured) : 0u)).make(scale == 1 ? 200 : 60));
            // GP1(03) turns the display on and GP1(05) starts it at x 12, y 8, packed as 12 | 8 <<
            // 10. The mode comes last.
            run({{Step::Status, 0x03000000}, {Step::Status, 0x05000000 | 12 | (8 << 10)}, {Step::Status, m.gp1}});
            // The frame reaches each host here, which sets the sizes and pixels compared below.
            soft.updateLace();
            hard.updateLace();
            ASSERT_EQ(hardHost.width, softHost.width * scale);
            ASSERT_EQ(hardHost.height, softHost.height * scale);
            if (scale == 1) {
                int diffs = 0;
                // At 1x every presented pixel must be equal.
                for (size_t i = 0; i < softHost.pixels.size(); ++i) diffs += softHost.pixels[i] != hardHost.pixels[i];
                EXPECT_EQ(diffs, 0);
                continue;
            }
            // Upscaled edges differ; the picture as a whole must not.
            std::vector<uint32_t> small = downscale(hardHost, scale);
            double total = 0;
            for (size_t i = 0; i < small.size(); ++i)
                for (int c = 0; c < 3; ++c)
                    total += std::abs(int((small[i] >> (8 * c)) & 0xFF) - int((softHost.pixels[i] >> (8 * c)) & 0xFF));
            // The mean covers three channels of every downscaled pixel and is in units of 255.
            double mean = total / (3.0 * static_cast<double>(small.size()));
            std::printf("%s at %dx: mean channel difference %.2f\n", m.name, scale, mean);
            EXPECT_LT(mean, 3.0);
        }
        // Both renderers are closed so that the next scale's openBoth starts from init with new
        // settings.
        soft.close();
        hard.close();
    }
}

}  // namespace
