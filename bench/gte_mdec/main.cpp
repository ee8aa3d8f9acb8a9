// Speed of the geometry coprocessor commands (calls a second) and of MDEC decoding
// (macroblocks a second; a 320 × 240 movie frame is 300 macroblocks, 30 frames a second).
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>

#include "runner/bus/memory_map.h"
#include "runner/cpu/gte.h"
#include "runner/devices/mdec.h"
#include "runner/shell/runner_config.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

void setUpGeometry() {
    std::memset(&gte, 0, sizeof(gte));
    const uint32_t rotation[5] = {0x00000FA0, 0x0F000100, 0x00200FB0, 0xFF800040, 0x00000FC0};
    for (int i = 0; i < 5; ++i) {
        gte.r[32 + i] = rotation[i];
        gte.r[40 + i] = rotation[4 - i];
        gte.r[48 + i] = 0x08000800;
    }
    gte.r[37] = 10; gte.r[38] = 20; gte.r[39] = 2000;
    gte.r[45] = 0x200; gte.r[46] = 0x100; gte.r[47] = 0x80;
    gte.r[53] = 0x800; gte.r[54] = 0x400; gte.r[55] = 0x200;
    gte.r[56] = 160 << 16; gte.r[57] = 120 << 16;
    gte.r[58] = 300; gte.r[59] = 0xFFFFFF00u; gte.r[60] = 0x1400000;
    gte.r[6] = 0x20806040;
    gte.r[8] = 0x800;
}

void benchGte(const char* name, uint32_t word) {
    setUpGeometry();
    const GteFunction run = gteLookup(word);
    const long calls = 5000000;
    const auto start = Clock::now();
    for (long i = 0; i < calls; ++i) {
        // Vary the input so nothing is hoisted out of the loop.
        gte.r[0] = static_cast<uint32_t>((i & 0x3FF) | ((i & 0x1FF) << 16));
        gte.r[1] = static_cast<uint32_t>(500 + (i & 0x7FF));
        gte.r[2] = gte.r[0] ^ 0x00100010;
        gte.r[4] = gte.r[0] ^ 0x00200020;
        run(&gte, word);
    }
    std::printf("GTE %-6s %8.1f million calls/s (interpreter lookup per call excluded)\n", name,
                calls / seconds(start) / 1e6);
    const auto start2 = Clock::now();
    for (long i = 0; i < calls; ++i) {
        gte.r[0] = static_cast<uint32_t>(i & 0x3FF);
        gteCommand(word);
    }
    std::printf("GTE %-6s %8.1f million calls/s through gteCommand\n", name, calls / seconds(start2) / 1e6);
}

// A synthetic stream with the density of real movie frames: about 16 codes a block.
uint32_t writeStream(uint32_t at, int macroblocks) {
    std::mt19937 rng(1);
    uint32_t p = at;
    auto put = [&](uint16_t code) {
        std::memcpy(MainRam + p, &code, 2);
        p += 2;
    };
    for (int mb = 0; mb < macroblocks; ++mb) {
        for (int b = 0; b < 6; ++b) {
            put(static_cast<uint16_t>((4u << 10) | (rng() & 0x1FF)));
            int k = 0;
            for (int c = 0; c < 15; ++c) {
                const int run = static_cast<int>(rng() % 3);
                if (k + run + 1 > 62) break;
                k += run + 1;
                put(static_cast<uint16_t>((run << 10) | (((rng() % 31) - 15) & 0x3FF)));
            }
            put(0xFE00);
        }
    }
    return (p - at + 3) / 4;
}

void benchMdec(bool depth15) {
    const int macroblocks = 300;
    uint8_t quant[128];
    for (int i = 0; i < 128; ++i) quant[i] = static_cast<uint8_t>(2 + i / 4);
    std::memcpy(MainRam + 0x10000, quant, 128);
    mdecWriteCommand(0x40000001);
    mdecInputTransfer(0x80010000, 0x00010020, 0x01000201);
    const uint32_t words = writeStream(0x20000, macroblocks);
    const uint32_t mbWords = depth15 ? 128 : 192;
    const int frames = 200;
    const auto start = Clock::now();
    for (int f = 0; f < frames; ++f) {
        mdecWriteCommand((depth15 ? 0x38000000u : 0x30000000u) | (words & 0xFFFF));
        mdecInputTransfer(0x80020000, (words << 16) | 1, 0x01000201);
        mdecOutputTransfer(0x80100000, ((macroblocks * mbWords / 32) << 16) | 32, 0x01000200);
    }
    const double rate = frames * macroblocks / seconds(start);
    std::printf("MDEC %s-bit %10.0f macroblocks/s (%.1f x the 180,000/s target of 20 movies at 30 fps)\n",
                depth15 ? "15" : "24", rate, rate / 180000.0);
}

}  // namespace

int main() {
    config.skipMovies = 0;
    benchGte("RTPS", 0x0180001);
    benchGte("RTPT", 0x0280030);
    benchGte("NCDT", 0x0F80416);
    benchGte("NCCT", 0x118043F);
    benchGte("MVMVA", 0x0486012);
    benchGte("AVSZ3", 0x158002D);
    mdecReset();
    benchMdec(true);
    benchMdec(false);
    return 0;
}
