#include "plugins/gpu/status.h"

#include <algorithm>

#include "plugins/gpu/gpu_state.h"
#include "plugins/gpu/transfer.h"

namespace nuvex {
namespace {

struct DrawingTime {
    uint32_t (*clock)(void*) = nullptr;
    void* context = nullptr;
    uint32_t start = 0, length = 0;  // busy from start for length cycle units
    bool byDma = false;
    bool feedingByDma = false;
    uint32_t lastWord = 0;        // when the last command word arrived
    bool decoding = false;        // lastWord is recent enough to matter
    uint32_t frameStart = 0;      // the last vertical blank began here
    uint32_t frameLength = 0;     // the frame before it lasted this long (0: not known yet)
    bool frameStarted = false;
};

DrawingTime drawing;

// The GPU draws about a pixel a clock at 53 MHz; a cycle unit is about 1.3 CPU clocks at
// 33.9 MHz, so a pixel costs about half a unit. Every primitive also pays for its setup.
constexpr uint32_t kSetupUnits = 32;
// Taking a command word from the FIFO: the console reads "not ready for a command" a few
// instructions after the CPU's last word even when that word starts nothing (gpustat).
constexpr uint32_t kDecodeUnits = 24;
// Longer than any program would wait: a frame.
constexpr uint32_t kLongestBusy = 312 * 1600;

bool busy() {
    if (!drawing.clock || drawing.length == 0) return false;
    uint32_t elapsed = drawing.clock(drawing.context) - drawing.start;
    return elapsed < drawing.length;
}

bool decoding() {
    if (!drawing.decoding) return false;
    if (drawing.clock(drawing.context) - drawing.lastWord < kDecodeUnits) return true;
    drawing.decoding = false;
    return false;
}

// Bit 31: in 480-line mode the field, changing per frame; otherwise the parity of the scan
// line being sent, changing per line, and 0 during the vertical blank or with the display
// off. The frame measured between two blanks gives the line length; the blank is the lines
// the display range leaves.
bool drawingOddLine() {
    const Display& d = gpu.display;
    const bool lines480 = (d.mode & 0x20) && (d.mode & 0x04);
    if (lines480 || !drawing.clock || drawing.frameLength == 0) return gpu.oddField;
    // With the display off no line is sent (the console reads 0 after a reset).
    if (!d.enabled) return false;
    const uint32_t total = (d.mode & 0x08) ? 314 : 263;
    const uint32_t lineUnits = drawing.frameLength / total;
    if (lineUnits == 0) return gpu.oddField;
    const uint32_t line = (drawing.clock(drawing.context) - drawing.frameStart) / lineUnits;
    const uint32_t visible = static_cast<uint32_t>(std::clamp(d.rangeY2 - d.rangeY1, 0, static_cast<int>(total)));
    const uint32_t blank = total - visible;
    if (line < blank || line >= total) return false;
    return ((static_cast<uint32_t>(d.rangeY1) + line - blank) & 1) != 0;
}

}  // namespace

bool drawingClocked = false;

void setDrawingClock(uint32_t (*clock)(void*), void* context) {
    drawing = DrawingTime{};
    drawing.clock = clock;
    drawing.context = context;
    drawingClocked = clock != nullptr;
}

void setFeedingByDma(bool byDma) { drawing.feedingByDma = byDma; }

void addDrawingTime(uint32_t pixels) {
    if (!drawing.clock) return;
    uint32_t units = pixels / 2 + kSetupUnits;
    uint32_t now = drawing.clock(drawing.context);
    if (busy()) {
        uint32_t left = drawing.length - (now - drawing.start);
        drawing.length = (now - drawing.start) + std::min(kLongestBusy, left + units);
        drawing.byDma = drawing.byDma || drawing.feedingByDma;
    } else {
        drawing.start = now;
        drawing.length = std::min(kLongestBusy, units);
        drawing.byDma = drawing.feedingByDma;
    }
}

void stopDrawing() {
    drawing.length = 0;
    drawing.decoding = false;
}

void noteTimedCommandWord() {
    drawing.lastWord = drawing.clock(drawing.context);
    drawing.decoding = true;
}

uint32_t readStatus() {
    const DrawEnv& env = gpu.env;
    const Display& d = gpu.display;
    uint32_t s = env.drawMode & 0x7FF;
    if (env.setMask) s |= 1u << 11;
    if (env.checkMask) s |= 1u << 12;
    bool interlaced = d.mode & 0x20;
    if (!interlaced || gpu.oddField) s |= 1u << 13;
    if (d.mode & 0x80) s |= 1u << 14;
    if (env.drawMode & 0x800) s |= 1u << 15;
    if (d.mode & 0x40) s |= 1u << 16;
    s |= (d.mode & 3) << 17;
    if (d.mode & 0x04) s |= 1u << 19;
    if (d.mode & 0x08) s |= 1u << 20;
    if (d.mode & 0x10) s |= 1u << 21;
    if (interlaced) s |= 1u << 22;
    if (!d.enabled) s |= 1u << 23;
    if (gpu.irq) s |= 1u << 24;
    const bool working = busy();
    const bool readyCommand = !working && !decoding();
    const bool readyRead = gpu.download.active;
    const bool readyDma = !(working && drawing.byDma);
    if (readyCommand) s |= 1u << 26;
    if (readyRead) s |= 1u << 27;
    if (readyDma) s |= 1u << 28;
    s |= (d.dmaDirection & 3) << 29;
    switch (d.dmaDirection & 3) {
        case 1: s |= 1u << 25; break;  // the FIFO has room
        case 2: if (readyDma) s |= 1u << 25; break;
        case 3: if (readyRead) s |= 1u << 25; break;
        default: break;
    }
    if (drawingOddLine()) s |= 1u << 31;
    return s;
}

uint32_t readData() { return downloadWord(); }

void advanceField() {
    if (drawing.clock) {
        const uint32_t now = drawing.clock(drawing.context);
        if (drawing.frameStarted) drawing.frameLength = now - drawing.frameStart;
        drawing.frameStart = now;
        drawing.frameStarted = true;
    }
    gpu.oddField = !gpu.oddField;
    ++gpu.frameCount;
}

}  // namespace nuvex
