// Showing each finished frame through the runner's window: overlay, optional smoothing and
// scan lines, the frame limiter, the frame-rate title and the screenshot key.
#pragma once
#include <string>

#include "plugins/gpu/display_frame.h"
#include "plugins/gpu/settings.h"
#include "tavu_plugin.h"

namespace nuvex {

constexpr int kScreenshotKey = 0x77;  // F8

void openPresenter(TavuHostWindow* host, const GpuSettings& settings);
// A renderer with its own picture of video memory: its name for the title bar, messages and
// screenshot files, and the routine building each frame (null: the software picture).
void setPresenterSource(const char* name, const char* screenshotPrefix, void (*frameSource)(Frame&));
void closePresenter();
// Called once per VSync.
void presentFrame();

// Smooth (bilinear) scaling of a frame.
void scaleBilinear(const Frame& in, Frame& out, int width, int height);
// Writes the display area as the next free "snap/NuvexSoft_NNN.png"; returns its path or "".
std::string saveScreenshot(const Frame& frame, const std::string& folder = "snap");

}  // namespace nuvex
