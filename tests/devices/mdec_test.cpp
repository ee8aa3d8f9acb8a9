// The motion decoder driven the way a program drives it: command word, table load, decode
// command, then the input and output transfers on main RAM.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "runner/bus/memory_map.h"
#include "runner/devices/mdec.h"
#include "runner/devices/mdec_decode.h"
#include "runner/shell/run_log.h"
#include "runner/shell/runner_config.h"
#include "support/png_image.h"
#include "support/test_paths.h"

namespace {

constexpr uint32_t kIn = 0x01000201;
constexpr uint32_t kOut = 0x01000200;
constexpr uint32_t kTables = 0x20000;
constexpr uint32_t kStream = 0x30000;
constexpr uint32_t kPixels = 0x100000;

uint32_t blockControl(uint32_t words) { return (words / 16) << 16 | 16; }

class Mdec : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(MainRam, 0, kMainRamSize);
        std::memset(&mdec, 0, sizeof(mdec));
        config.skipMovies = 0;
        mdecReset();
    }
    void TearDown() override { config.skipMovies = 0; }
    // Flat tables: every byte 8, so the DC step is 32 and a lone DC s gives the value s.
    void loadTables(uint8_t luminance = 8, uint8_t colour = 8) {
        std::memset(MainRam + kTables, luminance, 64);
        std::memset(MainRam + kTables + 64, colour, 64);
        mdecWriteCommand(0x40000001);
        mdecInputTransfer(0x80000000 | kTables, blockControl(32), kIn);
    }
    // Codes written at the stream position; returns the count of words.
    uint32_t writeCodes(const std::vector<uint16_t>& codes, uint32_t at = kStream) {
        for (size_t i = 0; i < codes.size(); ++i) {
            const uint32_t o = (at + 2 * i) & (kMainRamSize - 1);
            MainRam[o] = static_cast<uint8_t>(codes[i]);
            MainRam[(o + 1) & (kMainRamSize - 1)] = static_cast<uint8_t>(codes[i] >> 8);
        }
        return static_cast<uint32_t>((codes.size() + 1) / 2);
    }
    void decode(bool depth15, uint32_t outputWords, uint32_t at = kStream) {
        mdecWriteCommand((depth15 ? 0x38000000u : 0x30000000u) | 0x100);
        mdecInputTransfer(0x80000000 | at, blockControl(16), kIn);
        mdecOutputTransfer(0x80000000 | kPixels, blockControl(outputWords), kOut);
    }
    // One macroblock of DC terms only (colour 0, colour 1, Y0..Y3).
    static std::vector<uint16_t> dcMacroblock(int c0, int c1, int y) {
        std::vector<uint16_t> codes;
        for (int dc : {c0, c1, y, y, y, y}) {
            codes.push_back(static_cast<uint16_t>((1u << 10) | (static_cast<uint32_t>(dc) & 0x3FF)));
            codes.push_back(0xFE00);
        }
        return codes;
    }
    const uint8_t* out() const { return MainRam + kPixels; }
};

TEST_F(Mdec, RegistersAndCommands) {
    EXPECT_EQ(mdecReadStatus(), 0u);
    mdecWriteCommand(0x3800ABCD);
    EXPECT_EQ(mdec.command, 0x3800ABCDu);
    EXPECT_EQ(mdec.decodeWordCount, 0xABCDu);
    mdecWriteCommand(0x3801FFFF);  // bit 16 set: not a decode command
    EXPECT_EQ(mdec.decodeWordCount, 0xABCDu);
    mdecWriteCommand(0x2000FFFF);  // no depth bit 28
    EXPECT_EQ(mdec.decodeWordCount, 0xABCDu);
    EXPECT_EQ(mdecReadStatus(), 0u);
}

TEST_F(Mdec, TableLoadPrescalesInZigZagOrder) {
    for (int i = 0; i < 128; ++i) MainRam[kTables + i] = static_cast<uint8_t>(i + 1);
    mdecWriteCommand(0x40000000);  // luminance-only table command: ignored
    mdecInputTransfer(0x80000000 | kTables, blockControl(32), kIn);
    EXPECT_EQ(mdec.luminanceTable[5], 0);
    mdecWriteCommand(0x40000001);
    mdecInputTransfer(0x80000000 | kTables, blockControl(32), 0x01000200);  // wrong channel control
    EXPECT_EQ(mdec.luminanceTable[5], 0);
    mdecInputTransfer(0x80000000 | kTables, blockControl(32), kIn);
    for (int i = 0; i < 64; ++i) {
        const int n = MdecZigZag[i];
        EXPECT_EQ(mdec.luminanceTable[i], ((i + 1) * MdecAanScale[n]) >> 12) << i;
        EXPECT_EQ(mdec.colourTable[i], ((i + 65) * MdecAanScale[n]) >> 12) << i;
    }
    // The prescale factors are the rounded AAN values 16384 · a(u) · a(v).
    for (int n = 0; n < 64; ++n) {
        auto a = [](int k) { return k == 0 ? 1.0 : std::sqrt(2.0) * std::cos(k * M_PI / 16); };
        EXPECT_EQ(MdecAanScale[n], std::lround(16384 * a(n / 8) * a(n % 8))) << n;
    }
}

TEST_F(Mdec, FlatMacroblocksInBothDepths) {
    loadTables();
    const struct { int c0, c1, y; uint8_t b0, b1, b2; } cases[] = {
        {0, 0, 0, 128, 128, 128},
        {0, 0, 100, 228, 228, 228},
        {50, 0, 0, 216, 110, 128},
        {0, 50, 0, 128, 92, 198},
        {0, 0, -300, 0, 0, 0},
        {0, 0, 300, 255, 255, 255},
    };
    for (const auto& c : cases) {
        writeCodes(dcMacroblock(c.c0, c.c1, c.y));
        decode(false, 192);
        for (int p : {0, 17, 255}) {
            EXPECT_EQ(out()[3 * p], c.b0) << c.c0 << " " << c.c1 << " " << c.y;
            EXPECT_EQ(out()[3 * p + 1], c.b1);
            EXPECT_EQ(out()[3 * p + 2], c.b2);
        }
        decode(true, 128);
        uint16_t px = 0;
        std::memcpy(&px, out() + 2 * 200, 2);
        EXPECT_EQ(px, (c.b2 >> 3) << 10 | (c.b1 >> 3) << 5 | (c.b0 >> 3));
    }
}

TEST_F(Mdec, ColourTermsWrapIn24BitOutputOnly) {
    loadTables(8, 255);
    // Colour DC 511 · table 1020 >> 5 = 16287: t0 = 28860, far outside ±768.
    writeCodes(dcMacroblock(511, 0, 0));
    decode(false, 192);
    const int t0 = (7258 * ((511 * 1020) >> 5)) >> 12;
    const int t1 = (-1407 * ((511 * 1020) >> 5)) >> 12;
    EXPECT_EQ(out()[0], std::clamp(t0 % 768 + 128, 0, 255));
    EXPECT_EQ(out()[1], std::clamp(t1 % 768 + 128, 0, 255));
    decode(true, 128);
    uint16_t px = 0;
    std::memcpy(&px, out(), 2);
    EXPECT_EQ(px & 0x1F, 0x1F) << "15-bit output clamps without the remainder";
    EXPECT_EQ((px >> 5) & 0x1F, 0);
}

TEST_F(Mdec, OutputCountsAndContinuation) {
    loadTables();
    std::vector<uint16_t> codes;
    for (int i = 0; i < 4; ++i) {
        auto mb = dcMacroblock(0, 0, 10 * (i + 1));
        codes.insert(codes.end(), mb.begin(), mb.end());
    }
    writeCodes(codes);
    std::memset(MainRam + kPixels, 0xEE, 4096);
    decode(true, 256);  // two whole 15-bit macroblocks, 1024 bytes
    EXPECT_NE(MainRam[kPixels + 1023], 0xEE);
    EXPECT_EQ(MainRam[kPixels + 1024], 0xEE);
    std::memset(MainRam + kPixels, 0xEE, 4096);
    mdecWriteCommand(0x30000100);
    mdecInputTransfer(0x80000000 | kStream, blockControl(16), kIn);
    mdecOutputTransfer(0x80000000 | kPixels, 200u << 16 | 1, kOut);  // 200 words
    EXPECT_NE(MainRam[kPixels + 1535], 0xEE) << "a partial macroblock is written whole";
    EXPECT_EQ(MainRam[kPixels + 1536], 0xEE);
    EXPECT_EQ(out()[0], 138);
    EXPECT_EQ(out()[768], 148);
    // The next output transfer continues in the same stream.
    mdecOutputTransfer(0x80000000 | kPixels, 192u << 16 | 1, kOut);
    EXPECT_EQ(out()[0], 158);
}

TEST_F(Mdec, MovieSkippingAndBadTransfersLeaveRamAlone) {
    loadTables();
    writeCodes(dcMacroblock(0, 0, 50));
    std::memset(MainRam + kPixels, 0xEE, 1024);
    config.skipMovies = 1;
    decode(false, 192);
    EXPECT_EQ(MainRam[kPixels], 0xEE);
    config.skipMovies = 0;

    const std::string dir = scratchDir("mdec_bad_transfers");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    runLogOpen();
    mdecWriteCommand(0x30000100);
    mdecInputTransfer(0x1F800000, blockControl(16), kIn);
    mdecInputTransfer(0x801FFFF0, blockControl(16), kIn);
    mdecOutputTransfer(0xBFC00000, blockControl(192), kOut);
    mdecOutputTransfer(0x801FFF00, blockControl(192), kOut);
    runLogClose();
    std::ifstream log("log.txt");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(text, "BAD MDEC-IN (ADRESS)\nBAD MDEC-IN (SIZE)\nBAD MDEC-OUT (ADRESS)\nBAD MDEC-OUT (SIZE)\n");
    EXPECT_EQ(MainRam[0x1FFF00], 0);
    EXPECT_EQ(MainRam[kPixels], 0xEE);
}

TEST_F(Mdec, BlockEndsAtPosition63AndSkipsPadding) {
    loadTables();
    // Colour block 0: DC, then a run straight to position 63 with no end code after it.
    // Colour block 1 follows at once; its third code runs past 63, which ends the block and
    // is used up. Two padding end codes, then the luminance blocks, flat at 40.
    std::vector<uint16_t> codes = {0x0400, static_cast<uint16_t>(62u << 10), 0x0400, 0x0000,
                                   static_cast<uint16_t>(62u << 10 | 5), 0xFE00, 0xFE00};
    for (int b = 0; b < 4; ++b) {
        codes.push_back(static_cast<uint16_t>(0x0400 | 40));
        codes.push_back(0xFE00);
    }
    writeCodes(codes);
    decode(false, 192);
    EXPECT_EQ(out()[0], 168);
    EXPECT_EQ(out()[1], 168);
    EXPECT_EQ(mdec.inputPosition, kStream + 2 * codes.size());
}

TEST_F(Mdec, StreamWrapsInsideRam) {
    loadTables();
    const uint32_t at = kMainRamSize - 6;
    writeCodes(dcMacroblock(0, 0, 20), at);
    mdecWriteCommand(0x30000100);
    mdecInputTransfer(0x80000000 | at, 0x00010001, kIn);
    mdecOutputTransfer(0x80000000 | kPixels, 192u << 16 | 1, kOut);
    EXPECT_EQ(out()[0], 148);
    EXPECT_EQ(mdec.inputPosition, (at + 24) & (kMainRamSize - 1));
    // A count ending in a macroblock that would pass RAM's end writes only up to the end.
    mdecWriteCommand(0x30000100);
    mdecInputTransfer(0x80000000 | at, 0x00010001, kIn);
    mdecOutputTransfer(0x80000000 | (kMainRamSize - 16), 0x00010004, kOut);
    EXPECT_EQ(MainRam[kMainRamSize - 1], 148);
}

// The integer transform against a floating-point 2-D inverse DCT of the same coefficients.
TEST(MdecTransform, FollowsTheFloatingPointTransform) {
    std::mt19937 rng(7);
    double worst = 0;
    for (int round = 0; round < 200; ++round) {
        int32_t block[64] = {};
        double freq[64] = {};  // natural-order frequency values without the AAN prescale
        const int terms = 1 + static_cast<int>(rng() % 12);
        for (int t = 0; t < terms; ++t) {
            const int n = t == 0 ? 0 : static_cast<int>(rng() % 64);
            const double v = static_cast<double>(static_cast<int>(rng() % 801) - 400);
            freq[n] = v;
            block[n] = static_cast<int32_t>(std::lround(v * MdecAanScale[n] / 4096.0));
        }
        int last = 0;
        for (int k = 0; k < 64; ++k)
            if (block[MdecZigZag[k]] != 0) last = k;
        mdecInverseTransform(block, last + 1);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                double s = 0;
                for (int u = 0; u < 8; ++u)
                    for (int v = 0; v < 8; ++v) {
                        const double cu = u == 0 ? std::sqrt(0.5) : 1.0, cv = v == 0 ? std::sqrt(0.5) : 1.0;
                        s += cu * cv * freq[u * 8 + v] * std::cos((2 * y + 1) * u * M_PI / 16) *
                             std::cos((2 * x + 1) * v * M_PI / 16);
                    }
                worst = std::max(worst, std::fabs(s / 4 - block[y * 8 + x]));
            }
        }
    }
    std::printf("largest difference from the exact transform: %.2f\n", worst);
    EXPECT_LT(worst, 3.0);
}

// Colour conversion against the formulas written out pixel by pixel, for values inside and
// far outside the usual range.
TEST(MdecColour, ConversionFollowsTheFormulas) {
    std::mt19937 rng(3);
    auto clampByte = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, 0, 255)); };
    for (int round = 0; round < 300; ++round) {
        int32_t blocks[6][64];
        const int32_t spread = round % 3 == 0 ? 900 : round % 3 == 1 ? 5000 : 0x7FFFFFFF;
        for (auto& block : blocks)
            for (int32_t& v : block) v = static_cast<int32_t>(static_cast<int64_t>(rng()) % (2LL * spread + 1) - spread);
        uint8_t out24[768], out15[512];
        mdecConvert24(blocks, out24);
        mdecConvert15(blocks, out15);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const int64_t lum = blocks[2 + 2 * (y >= 8) + (x >= 8)][(y % 8) * 8 + x % 8];
                const int64_t c1 = blocks[0][(y / 2) * 8 + x / 2], c2 = blocks[1][(y / 2) * 8 + x / 2];
                int64_t t[3] = {(7258 * c1) >> 12, ((-1407 * c1) >> 12) + ((-2925 * c2) >> 12), (5742 * c2) >> 12};
                uint16_t px = 0;
                std::memcpy(&px, out15 + (16 * y + x) * 2, 2);
                EXPECT_EQ(px, (clampByte(lum + t[2] + 128) >> 3) << 10 | (clampByte(lum + t[1] + 128) >> 3) << 5 |
                                  (clampByte(lum + t[0] + 128) >> 3));
                for (int k = 0; k < 3; ++k) {
                    if (t[k] < -768 || t[k] > 768) t[k] %= 768;
                    ASSERT_EQ(out24[(16 * y + x) * 3 + k], clampByte(lum + t[k] + 128)) << round << " " << x << "," << y;
                }
            }
        }
    }
}

// Arbitrary stream and table contents: bounded decoding, no access outside RAM.
TEST_F(Mdec, CorruptStreamsAndTablesAreSafe) {
    std::mt19937 rng(99);
    for (uint32_t i = 0; i < kMainRamSize; i += 4) {
        const uint32_t v = rng();
        std::memcpy(MainRam + i, &v, 4);
    }
    for (int round = 0; round < 20; ++round) {
        mdecWriteCommand(0x40000001);
        mdecInputTransfer(0x80000000 | (rng() & 0x1FFF00), blockControl(32), kIn);
        mdecWriteCommand((round & 1 ? 0x38000000u : 0x30000000u) | (rng() & 0xFFFF));
        mdecInputTransfer(0x80000000 | (rng() & 0x1FFFFE), 0x00010001, kIn);
        if (round == 0) mdec.inputPosition = kMainRamSize - 1;  // odd, at the very end
        mdecOutputTransfer(0x80000000 | kPixels, 0x00010000 | 192 * 20, kOut);
    }
    SUCCEED();
}

// --- Real stream against the console's capture ---------------------------------------

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

double psnr(double squaredErrorSum, size_t count, double peak) {
    const double mse = squaredErrorSum / static_cast<double>(count);
    return mse == 0 ? 99.0 : 10 * std::log10(peak * peak / mse);
}

class MdecSunset : public Mdec {
protected:
    void SetUp() override {
        if (!sharedAvailable("testdata/mdec-sunset/sunset.mdec")) GTEST_SKIP() << "shared test data absent";
        Mdec::SetUp();
        const std::string dir = sharedDir() + "/testdata/mdec-sunset/";
        const auto quant = readFile(dir + "quant.bin");
        stream = readFile(dir + "sunset.mdec");
        ASSERT_EQ(quant.size(), 128u);
        ASSERT_GT(stream.size(), 0u);
        std::memcpy(MainRam + kTables, quant.data(), 128);
        std::memcpy(MainRam + kStream, stream.data(), stream.size());
        mdecWriteCommand(0x40000001);
        mdecInputTransfer(0x80000000 | kTables, blockControl(32), kIn);
    }
    // Capture's 1024 × 512 halfwords (5-bit fields shown as value << 3, bit 15 lost).
    std::vector<uint16_t> capture(const std::string& name) {
        PngImage picture;
        const auto bytes = readFile(sharedDir() + "/testdata/mdec-sunset/" + name);
        EXPECT_TRUE(decodePng(std::string(bytes.begin(), bytes.end()), picture));
        const int w = picture.width, h = picture.height;
        const std::vector<uint8_t>& rgb = picture.rgb;
        EXPECT_EQ(w, 1024);
        EXPECT_EQ(h, 512);
        std::vector<uint16_t> vram(static_cast<size_t>(w) * h);
        for (size_t i = 0; i < vram.size() && i * 3 + 2 < rgb.size(); ++i)
            vram[i] = static_cast<uint16_t>((rgb[3 * i] >> 3) | (rgb[3 * i + 1] >> 3) << 5 | (rgb[3 * i + 2] >> 3) << 10);
        return vram;
    }
    void decodeAll(uint32_t depth) {
        const uint32_t words = static_cast<uint32_t>(stream.size() / 4);
        mdecWriteCommand((1u << 29) | (depth << 27) | words);
        mdecInputTransfer(0x80000000 | kStream, (words << 16) | 1, kIn);
        const uint32_t mbWords = depth == 3 ? 128 : 192;
        mdecOutputTransfer(0x80000000 | kPixels, (300 * mbWords / 16) << 16 | 16, kOut);
    }
    std::vector<uint8_t> stream;
};

TEST_F(MdecSunset, FifteenBitPictureMatchesTheConsole) {
    decodeAll(3);
    const auto vram = capture("vram-15bit.png");
    double err = 0;
    size_t n = 0;
    for (int mb = 0; mb < 300; ++mb) {
        const int col = mb / 15, row = mb % 15;
        for (int p = 0; p < 256; ++p) {
            uint16_t ours = 0;
            std::memcpy(&ours, MainRam + kPixels + mb * 512 + p * 2, 2);
            const uint16_t real = vram[(row * 16 + p / 16) * 1024 + col * 16 + p % 16];
            for (int s = 0; s < 15; s += 5) {
                const double d = static_cast<double>(((ours >> s) & 31) - ((real >> s) & 31)) * 8;
                err += d * d;
                ++n;
            }
        }
    }
    const double db = psnr(err, n, 255);
    std::printf("MDEC sunset 15-bit PSNR: %.2f dB\n", db);
    EXPECT_GE(db, 30.0);
}

TEST_F(MdecSunset, TwentyFourBitPictureMatchesTheConsole) {
    decodeAll(2);
    const auto vram = capture("vram-24bit.png");
    double err = 0, channelErr[3] = {0, 0, 0};
    size_t n = 0;
    for (int mb = 0; mb < 300; ++mb) {
        const int col = mb / 15, row = mb % 15;
        for (int p = 0; p < 256; ++p) {
            for (int c = 0; c < 3; ++c) {
                const uint8_t ours = MainRam[kPixels + mb * 768 + p * 3 + c];
                const int byteX = (col * 16 + p % 16) * 3 + c;
                const uint16_t half = vram[(row * 16 + p / 16) * 1024 + byteX / 2];
                int real = (byteX & 1) ? half >> 8 : half & 0xFF;
                // The capture lost bit 15 of each halfword: take the top bit nearer our byte.
                if ((byteX & 1) && std::abs((real | 0x80) - ours) < std::abs(real - ours)) real |= 0x80;
                const double d = static_cast<double>(ours - real);
                err += d * d;
                channelErr[c] += d * d;
                ++n;
            }
        }
    }
    const double db = psnr(err, n, 255);
    std::printf("MDEC sunset 24-bit PSNR: %.2f dB (bytes 0, 1, 2: %.2f, %.2f, %.2f dB)\n", db,
                psnr(channelErr[0], n / 3, 255), psnr(channelErr[1], n / 3, 255), psnr(channelErr[2], n / 3, 255));
    EXPECT_GE(db, 30.0);
}

}  // namespace
