// The 128 x 96 pictures of the plug-in interface (3 bytes blue, green, red; rows from the
// top): taking one of the screen, and showing one over the picture.
#pragma once
#include <cstdint>

#include "plugins/gpu/display_frame.h"

namespace nuvex {

void takeScreenPicture(uint8_t* picture);
void setOverlayPicture(const uint8_t* picture);  // null removes it
bool overlayShown();
// Draws the overlay into the top-left corner of the frame.
void drawOverlay(Frame& frame);

}  // namespace nuvex
