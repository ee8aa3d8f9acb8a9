// CD audio: plays the disc's sound sectors through SDL2's audio output from a given address
// until stopped or until the sound track runs out.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>

#include "cdr/cdr_disc.h"

namespace tavu::cdr {

class AudioPlayer {
public:
    ~AudioPlayer() { shutdown(); }
    // False, with one line on stderr the first time, when no audio output can be had.
    bool play(Disc* disc, int32_t address);
    void stop();
    // Closes the output; the disc may go away afterwards.
    void shutdown();
    bool playing() const { return playing_; }
    // The next sector to be played.
    int32_t position() const { return next_; }

private:
    bool startDevice();
    static void SDLCALL fill(void* self, Uint8* stream, int length);

    SDL_AudioDeviceID device_ = 0;
    bool sdlStarted_ = false;
    bool warned_ = false;
    Disc* disc_ = nullptr;
    std::atomic<int32_t> next_{0};
    std::atomic<bool> playing_{false};
    uint8_t sector_[kRawSectorSize] = {};
    int used_ = kRawSectorSize;
};

}  // namespace tavu::cdr
