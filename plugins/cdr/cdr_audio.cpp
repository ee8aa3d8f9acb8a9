#include "cdr/cdr_audio.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tavu::cdr {

bool AudioPlayer::startDevice() {
    if (device_) return true;
    if (!sdlStarted_) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            if (!warned_) std::fprintf(stderr, "cdrmirl: no audio output (%s), CD audio stays silent\n", SDL_GetError());
            warned_ = true;
            return false;
        }
        sdlStarted_ = true;
    }
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = 2048;
    want.callback = &AudioPlayer::fill;
    want.userdata = this;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device_) {
        if (!warned_) std::fprintf(stderr, "cdrmirl: no audio output (%s), CD audio stays silent\n", SDL_GetError());
        warned_ = true;
        return false;
    }
    return true;
}

bool AudioPlayer::play(Disc* disc, int32_t address) {
    if (!disc || !startDevice()) return false;
    SDL_LockAudioDevice(device_);
    disc_ = disc;
    next_ = address;
    used_ = kRawSectorSize;
    playing_ = true;
    SDL_UnlockAudioDevice(device_);
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void AudioPlayer::stop() {
    if (!device_) return;
    SDL_LockAudioDevice(device_);
    playing_ = false;
    SDL_UnlockAudioDevice(device_);
    SDL_PauseAudioDevice(device_, 1);
}

void AudioPlayer::shutdown() {
    if (device_) SDL_CloseAudioDevice(device_);
    device_ = 0;
    playing_ = false;
    disc_ = nullptr;
    if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    sdlStarted_ = false;
}

// Runs on SDL's audio thread: 44.1 kHz 16-bit stereo is exactly what a sound sector holds.
void SDLCALL AudioPlayer::fill(void* self, Uint8* stream, int length) {
    auto* player = static_cast<AudioPlayer*>(self);
    while (length > 0) {
        if (player->used_ >= kRawSectorSize) {
            if (!player->playing_ || !player->disc_) {
                std::memset(stream, 0, static_cast<size_t>(length));
                return;
            }
            int32_t address = player->next_;
            const Track* track = player->disc_->trackAt(address);
            if (!track || !track->audio || !player->disc_->read(address, player->sector_)) {
                player->playing_ = false;  // end of the sound, or a data track
                continue;
            }
            player->next_ = address + 1;
            player->used_ = 0;
        }
        int n = std::min(length, kRawSectorSize - player->used_);
        std::memcpy(stream, player->sector_ + player->used_, static_cast<size_t>(n));
        player->used_ += n;
        stream += n;
        length -= n;
    }
}

}  // namespace tavu::cdr
