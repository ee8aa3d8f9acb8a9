// cdrmirl: the CD-ROM plug-in. Its settings (group "CDR/Mirl"): Image, the disc image to
// read (.cue, .bin, .iso, or a device such as /dev/sr0); Drive, the drive used when Image is
// empty (default /dev/cdrom).
#pragma once

#include "cdr/cdr_audio.h"

namespace tavu::cdr {

constexpr const char* kImageKey = "CDR/Mirl/Image";
constexpr const char* kDriveKey = "CDR/Mirl/Drive";
constexpr const char* kDefaultDrive = "/dev/cdrom";

// The player behind CDRplay and CDRstop.
const AudioPlayer& audioPlayer();

}  // namespace tavu::cdr

extern "C" {
uint32_t PSEgetLibType(void);
const char* PSEgetLibName(void);
uint32_t PSEgetLibVersion(void);
long CDRinit(void);
long CDRshutdown(void);
long CDRopen(void);
long CDRclose(void);
long CDRgetTN(uint8_t* buffer);
long CDRgetTD(uint8_t track, uint8_t* buffer);
long CDRreadTrack(uint8_t* position);
uint8_t* CDRgetBuffer(void);
long CDRplay(uint8_t* position);
long CDRstop(void);
long CDRconfigure(void);
void CDRabout(void);
long CDRtest(void);
}
