#include "runner/shell/automation.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "runner/bus/memory_map.h"
#include "runner/bus/timing_state.h"
#include "runner/cpu/cpu_state.h"
#include "runner/shell/emulation_control.h"
#include "runner/shell/plugin_host.h"

namespace {

uint32_t framesToRun = 0;
std::vector<uint32_t> lastFrame;
int lastWidth = 0;
int lastHeight = 0;

uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
    static uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        ready = true;
    }
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(v >> 24);
    out.push_back(v >> 16);
    out.push_back(v >> 8);
    out.push_back(v);
}

void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    put32(out, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    put32(out, crc32(body.data(), body.size()));
}

}  // namespace

bool writePng(const std::string& path, const uint32_t* pixels, int width, int height) {
    if (width <= 0 || height <= 0) return false;
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>(height) * (width * 3 + 1));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < width; ++x) {
            uint32_t p = pixels[static_cast<size_t>(y) * width + x];
            raw.push_back(p >> 16);
            raw.push_back(p >> 8);
            raw.push_back(p);
        }
    }
    // zlib stream of stored blocks.
    std::vector<uint8_t> z = {0x78, 0x01};
    size_t pos = 0;
    do {
        size_t n = std::min<size_t>(65535, raw.size() - pos);
        z.push_back(pos + n == raw.size() ? 1 : 0);
        z.push_back(n & 0xFF);
        z.push_back(n >> 8);
        z.push_back(~n & 0xFF);
        z.push_back((~n >> 8) & 0xFF);
        z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + n);
        pos += n;
    } while (pos < raw.size());
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    put32(z, (b << 16) | a);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> ihdr;
    put32(ihdr, width);
    put32(ihdr, height);
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", {});
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    return std::fclose(f) == 0 && ok;
}

bool automationEnabled() { return std::getenv("TAVU_FRAMES") != nullptr; }

void automationStart() {
    const char* frames = std::getenv("TAVU_FRAMES");
    framesToRun = frames ? static_cast<uint32_t>(std::strtoul(frames, nullptr, 10)) : 0;
}

void automationOnVsync() {
    if (framesToRun != 0 && timing.frameCount >= framesToRun) stopEmulation("\n");
}

void automationKeepFrame(const uint32_t* pixels, int width, int height) {
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return;
    lastFrame.assign(pixels, pixels + static_cast<size_t>(width) * height);
    lastWidth = width;
    lastHeight = height;
}

void automationDump() {
    const char* dir = std::getenv("TAVU_DUMP");
    if (!dir || !*dir) return;
    std::string base(dir);
    std::error_code ignored;
    std::filesystem::create_directories(base, ignored);
    if (FILE* f = std::fopen((base + "/ram.bin").c_str(), "wb")) {
        std::fwrite(MainRam, 1, kMainRamSize, f);
        std::fclose(f);
    }
    if (FILE* f = std::fopen((base + "/cpu.txt").c_str(), "w")) {
        std::fprintf(f, "pc=%08x\nhi=%08x\nlo=%08x\n", cpu.pc, cpu.hi, cpu.lo);
        for (int r = 0; r < 32; ++r) std::fprintf(f, "r%d=%08x\n", r, cpu.gpr[r]);
        std::fprintf(f, "sr=%08x\ncause=%08x\nepc=%08x\n", cpu.cop0[12], cpu.cop0[13], cpu.cop0[14]);
        std::fclose(f);
    }
    if (gpuPlugin.GPUfreeze) {
        std::vector<uint8_t> block(TAVU_GPU_FREEZE_SIZE);
        auto* freeze = reinterpret_cast<GpuFreeze*>(block.data());
        freeze->version = 1;
        gpuPlugin.GPUfreeze(1, freeze);
        if (FILE* f = std::fopen((base + "/gpu.bin").c_str(), "wb")) {
            std::fwrite(block.data(), 1, block.size(), f);
            std::fclose(f);
        }
    }
    if (!lastFrame.empty()) writePng(base + "/screen.png", lastFrame.data(), lastWidth, lastHeight);
}
