/*
 * Builds the picture the display shows: the frame is sized to the display mode's width and height,
 * cleared to black, and, only when the display is enabled, filled row by row from video memory at
 * the display origin, one halfword per pixel in 15-bit mode or three packed bytes per pixel in
 * 24-bit mode.
 */
#include "plugins/gpu/display_frame.h"

#include "plugins/gpu/draw_backend.h"
#include "plugins/gpu/gp1.h"
#include "plugins/gpu/vram.h"

namespace nuvex {

void buildDisplayFrame(Frame& frame) {
    frame.width = displayWidth();
    frame.height = displayHeight();
    frame.pixels.assign(static_cast<size_t>(frame.width) * frame.height, 0);
    const Display& d = gpu.display;
    if (!d.enabled) return;
    const bool depth24 = displayIs24Bit();
    // Whole VRAM-wide rows are requested because the horizontal read wraps around the line, so a
    // hardware renderer first copies them back into gpu.vram.
    drawBackend().vramNeeded(0, d.startY, kVramWidth, frame.height);
    for (int y = 0; y < frame.height; ++y) {
        const uint16_t* row = vramRow(d.startY + y);
        uint32_t* out = &frame.pixels[static_cast<size_t>(y) * frame.width];
        if (!depth24) {
            for (int x = 0; x < frame.width; ++x) out[x] = pixel15ToRgb(row[(d.startX + x) & (kVramWidth - 1)]);
            continue;
        }
        // Three bytes per pixel packed across the halfwords of the line.
        const int startByte = d.startX * 2;
        auto byteAt = [row](int offset) -> uint32_t {
            uint16_t h = row[(offset >> 1) & (kVramWidth - 1)];
            return (offset & 1) ? (h >> 8) : (h & 0xFF);
        };
        for (int x = 0; x < frame.width; ++x) {
            // With startX 2, startByte is 4 and pixel 1 reads bytes 7, 8 and 9: the high byte of
            // halfword 3, then both bytes of halfword 4.
            int o = startByte + x * 3;
            out[x] = (byteAt(o) << 16) | (byteAt(o + 1) << 8) | byteAt(o + 2);
        }
    }
}

}  // namespace nuvex
