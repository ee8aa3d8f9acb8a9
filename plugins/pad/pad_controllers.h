// Game controllers through SDL2's game-controller layer (no window, no video): the first
// two pads go to ports 1 and 2; pads may come and go while the machine runs.
#pragma once

#include <cstdint>

namespace tavu::pad {

class Controllers {
public:
    // Starts SDL's game-controller subsystem; false (with a line on stderr) when it cannot,
    // and the plug-in goes on with the keyboard alone.
    bool start();
    void stop();
    bool running() const { return running_; }
    // Notices pads plugged in or pulled out and refreshes their state; once per frame.
    void poll();
    // Active-low button word of the pad on port 0 or 1; kNothingPressed without a pad.
    uint16_t buttons(int port) const;
    bool connected(int port) const;

private:
    void* pads_[2] = {nullptr, nullptr};  // SDL_GameController*
    int32_t ids_[2] = {-1, -1};           // joystick instance ids
    bool running_ = false;
};

}  // namespace tavu::pad
