#include "plugins/gpu/screen_pic.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "plugins/gpu/gpu_state.h"

namespace nuvex {
namespace {

constexpr int kPicW = 128, kPicH = 96;
std::vector<uint8_t> overlay;

}  // namespace

void takeScreenPicture(uint8_t* picture) {
    if (!picture) return;
    Frame frame;
    buildDisplayFrame(frame);
    // Each picture pixel is the average of the screen pixels it covers.
    for (int py = 0; py < kPicH; ++py) {
        int y0 = py * frame.height / kPicH, y1 = std::max(y0 + 1, (py + 1) * frame.height / kPicH);
        for (int px = 0; px < kPicW; ++px) {
            int x0 = px * frame.width / kPicW, x1 = std::max(x0 + 1, (px + 1) * frame.width / kPicW);
            uint32_t r = 0, g = 0, b = 0, n = 0;
            for (int y = y0; y < y1; ++y) {
                for (int x = x0; x < x1; ++x) {
                    uint32_t p = frame.pixels[static_cast<size_t>(y) * frame.width + x];
                    r += (p >> 16) & 0xFF;
                    g += (p >> 8) & 0xFF;
                    b += p & 0xFF;
                    ++n;
                }
            }
            uint8_t* out = picture + (py * kPicW + px) * 3;
            out[0] = static_cast<uint8_t>(b / n);
            out[1] = static_cast<uint8_t>(g / n);
            out[2] = static_cast<uint8_t>(r / n);
        }
    }
}

void setOverlayPicture(const uint8_t* picture) {
    if (!picture) {
        overlay.clear();
        return;
    }
    overlay.assign(picture, picture + kPicW * kPicH * 3);
}

bool overlayShown() { return !overlay.empty(); }

void drawOverlay(Frame& frame) {
    if (overlay.empty()) return;
    int w = std::min(kPicW, frame.width), h = std::min(kPicH, frame.height);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &overlay[(y * kPicW + x) * 3];
            frame.pixels[static_cast<size_t>(y) * frame.width + x] =
                (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
        }
    }
}

}  // namespace nuvex
